// The extract exports: measuring, the selection, the records, and the four formats' pieces.
#include "Export/expextract.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "Bld/bld.h"
#include "Blddef/blddef.h"
#include "Const/const.h"
#include "Dbf/dbf.h"
#include "Double/double.h"
#include "Export/export.h"
#include "Export/expview_p.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbisjob.h"
#include "Qeval/qeval.h"
#include "Srcfld/srcfld.h"

namespace {

// Records read per call from each table and the size of the read buffers; the write phase counts
// one step per block. For example, 10,000 records are read as 4096, 4096 and 1808, which is 3
// steps.
constexpr std::int32_t kBlock = 4096;
constexpr const char* kCrLf = "\r\n";

// Only the first failure is kept, so cleanup steps such as closing tables or ending a phase still
// run after an error without hiding the error that came first.
void Keep(Status* first, Status st) {
  if (*first == STATUS_OK && st != STATUS_OK) *first = st;
}

// A value right-aligned in its width at *at: blanks in front, the first width characters of a
// longer one. Byte loops: the values are a few bytes each.
inline void PutFixed(char** at, const char* text, std::size_t length, std::size_t width) {
  // The caller must have room for exactly width bytes at *at, and exactly width bytes are written.
  // For example, "12" at width 5 gives "   12", and "abcdef" at width 3 gives "abc".
  char* p = *at;
  if (length > width) length = width;
  for (std::size_t i = length; i < width; ++i) *p++ = ' ';
  for (std::size_t i = 0; i < length; ++i) *p++ = text[i];
  *at = p;
}

// The text of a value that is the double nearest to a decimal of at most 5 decimals and 15 digits
// (units of 10^-5 below 10^15, not below 10^-4 unless zero); 0 for any other value. Such a decimal
// lies within half a unit of the 15th digit of the value, so rounding the value to 15 significant
// digits gives the decimal back: its text is the plain form below, made from the integer units.
std::size_t ShortDecimalText(double value, char* buf, unsigned* decimals) {
  // Trace for 2.5: scaled is 250000, units is 250000, and 250000/1e5 equals 2.5. The integer part
  // is 2 and the fraction 50000 reduces to 5 with n=1, giving "2.5" with 1 decimal. For 0.00005,
  // units is 5, which is below 10, so 0 is returned and the general path is used.
  const double scaled = value * 1e5;
  // The negated test also turns away NaN, since every comparison with NaN is false, and
  // infinities, whose scaled value is not below 1e15.
  if (!(std::fabs(scaled) < 1e15)) return 0;
  // Rounds half away from zero to the nearest whole unit of 10^-5.
  const auto units = static_cast<std::int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
  // The quotient is the double nearest to units/10^5, so equality holds only when value is exactly
  // that decimal's double.
  if (static_cast<double>(units) / 1e5 != value) return 0;
  const std::uint64_t size = units < 0 ? static_cast<std::uint64_t>(-units) : static_cast<std::uint64_t>(units);
  if (size != 0 && size < 10) return 0;  // below 10^-4: the exponent form
  char* p = buf;
  if (units < 0) *p++ = '-';
  p = std::to_chars(p, buf + 40, size / 100000).ptr;
  std::uint32_t fraction = static_cast<std::uint32_t>(size % 100000);
  if (fraction != 0) {
    unsigned n = 5;
    // The fraction is non-zero, so this loop ends. It drops trailing zeros, for example 12340
    // becomes 1234 with n=4.
    while (fraction % 10 == 0) {
      fraction /= 10;
      --n;
    }
    *p++ = '.';
    // Digits are filled from the last place backward, so the fraction's leading zeros stay. For
    // 1.005, size is 100500 and the fraction 500 becomes 5 with n=3, giving ".005".
    for (unsigned i = n; i > 0; --i) {
      p[i - 1] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p += n;
    *decimals = n;
  }
  return static_cast<std::size_t>(p - buf);
}

// The exported text of a number into buf (room 64); its length. The plain form comes from
// std::to_chars with 15 significant digits (printf's %.15G digits); the exponent form is GDouble's.
std::size_t NumberText(double value, char* buf, unsigned* decimals) {
  *decimals = 0;
  if (const std::size_t n = ShortDecimalText(value, buf, decimals); n > 0) return n;
  // With the general format, to_chars picks fixed or scientific notation for 15 significant
  // digits. Writing stops short of buf[63].
  auto [end, ec] = std::to_chars(buf, buf + 63, value, std::chars_format::general, 15);
  // A failed conversion leaves length 0, which makes plain false and sends the value to GDouble.
  std::size_t length = ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0;
  bool plain = length > 0;
  std::size_t p = length;  // the point's place
  // Any character other than a digit, '-' or '.' marks the text as not plain. If there is no
  // point, p stays at length.
  for (std::size_t i = 0; i < length && plain; ++i) {
    const char c = buf[i];
    if (c == '.') p = i;
    else if (c != '-' && (c < '0' || c > '9')) plain = false;  // exponent, inf, nan
  }
  // Exponent, inf and nan texts come from GDouble with a 5-decimal limit, and *decimals is set by
  // its Format. If Format fails, the text is empty and so is the result.
  if (!plain) {
    GDouble d;
    d.Set(value);
    d.SetDecimalsLimit(5);
    std::string text;
    if (d.Format(&text, decimals) != STATUS_OK) text.clear();
    length = std::min<std::size_t>(text.size(), 63);
    std::memcpy(buf, text.data(), length);
    return length;
  }
  if (p < length) {
    // Extra decimals are cut, not rounded. For example, 0.123456789012345 is no exact 5-decimal
    // value, so it reaches here and becomes "0.12345" with 5 decimals.
    if (length > p + 6) length = p + 6;  // at most 5 decimals, cut
    while (length > p + 1 && buf[length - 1] == '0') --length;
    // A point left with no digits after it is dropped. For example, "3.000001" is cut to
    // "3.00000", its zeros are stripped to "3.", and the result is "3" with 0 decimals.
    if (length == p + 1) --length;
    else *decimals = static_cast<unsigned>(length - p - 1);
  }
  // A small negative value that cuts to nothing, such as -0.000001, gives "-0" here and is written
  // as "0".
  if (length == 2 && buf[0] == '-' && buf[1] == '0') {
    buf[0] = '0';
    length = 1;
  }
  return length;
}

Status OpenReadOnly(const std::string& path, TableHandle* out) {
  GLOG_CHECK(GOrbis_OpenTable(path, 2, out));
  return STATUS_OK;
}

}  // namespace

// Copies NumberText's result into out; *decimals is whatever NumberText set.
void GExport_ExtractNumberText(double value, std::string* out, unsigned* decimals) {
  char buf[64];
  const std::size_t n = NumberText(value, buf, decimals);
  out->assign(buf, n);
}

// --- Phases --------------------------------------------------------------------------------------

Status ExtractExportPhases::Init(GJobStatusBase* job) {
  // A second Init is refused. After a failure, Clear removes any phase already added and
  // initialised_ stays false.
  if (job == nullptr || initialised_) return GLOG_TRACE(STATUS_FAILURE);
  // The setup phase counts one step per field, and the write phase counts one step per block of
  // kBlock records.
  Status st = GJobPhases::Init(job, 2);
  if (st == STATUS_OK) st = AddCountedPhase(EXPORT_JOB_EXTRACT_SETUP, 1, &setup_);
  if (st == STATUS_OK) st = AddCountedPhase(EXPORT_JOB_EXTRACT_WRITE, 1, &write_);
  if (st != STATUS_OK) {
    (void)Clear();
    return GLOG_TRACE(st);
  }
  initialised_ = true;
  return STATUS_OK;
}

// Both starts need a successful Init; the count given is the phase's total number of steps.
Status ExtractExportPhases::StartSetup(unsigned fields) {
  if (!initialised_) return GLOG_TRACE(STATUS_FAILURE);
  return StartCountedPhase(setup_, fields);
}

Status ExtractExportPhases::StartWrite(unsigned steps) {
  if (!initialised_) return GLOG_TRACE(STATUS_FAILURE);
  return StartCountedPhase(write_, steps);
}

// --- The base ------------------------------------------------------------------------------------

ExtractExporter::~ExtractExporter() {
  // A setup that failed after writing the selection leaves its work file to nobody else.
  if (selectionPresent_) (void)GNfile_Delete(selectionPath_);
}

// Virtual entry point: DbfExtractExporter overrides it to put the format's limits around
// SetupExtractExport.
Status ExtractExporter::Setup(const std::string& dataPath, GSourceFieldList* fields,
                              const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                              bool useConstraint, LanguageNumber language, GJobStatusBase* job) {
  return SetupExtractExport(dataPath, fields, chosen, definition, useConstraint, language, job);
}

Status ExtractExporter::SetupExtractExport(const std::string& dataPath, GSourceFieldList* fields,
                                           const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                                           bool useConstraint, LanguageNumber language, GJobStatusBase* job) {
  // setUp_ is set before any work, so a Setup that fails part-way still cannot be repeated on the
  // same object.
  if (setUp_ || chosen.empty() || fields == nullptr || definition == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  setUp_ = true;
  GLOG_CHECK(phases_.Init(job));
  const Status started = phases_.StartSetup(static_cast<unsigned>(chosen.size()));
  // A cancel is returned untraced, and every other failure is traced.
  if (started != STATUS_OK) return started == STATUS_CANCELLED ? started : GLOG_TRACE(started);
  dataPath_ = dataPath;
  fields_ = fields;
  definition_ = definition;
  language_ = language;
  Status st = STATUS_OK;
  try {
    chosen_.clear();
    // After the first failure the loop still appends Fields but makes no more calls; the status is
    // checked after the try block.
    for (std::int32_t index : chosen) {
      Field f;
      f.index = index;
      SourceFieldEntry* entry = nullptr;
      if (st == STATUS_OK) st = fields->GetFieldName(index, &f.name);
      if (st == STATUS_OK) st = definition->GetSourceField(index, &entry);
      if (st == STATUS_OK) f.path = entry->codeFile;
      chosen_.push_back(std::move(f));
    }
    // These hold one slot per field, filled in by ReadField. types_ receives one letter per field
    // as ReadField runs, in the order of chosen_.
    widths_.assign(chosen_.size(), 0);
    decimals_.assign(chosen_.size(), 0);
    types_.clear();
  }
  GLOG_CATCH_ALL
  if (st != STATUS_OK) return GLOG_TRACE(st);

  bool hasConstraint = false;
  if (useConstraint) GLOG_CHECK(definition->HasRecordConstraint(&hasConstraint));
  if (hasConstraint) {
    std::string base;
    GLOG_CHECK(definition->GetFilePath(&base));
    GLOG_CHECK(GBld_MakeWorkFileName(base, "BOOL", &selectionPath_, true));
    std::int32_t count = 0;
    // count is the number of records that meet the constraint and becomes recordCount_, the number
    // of records written. sourceRecords_ is the selection table's full record count, and every
    // field must match it.
    GLOG_CHECK(GQeval_WriteExtractSelection(definition, selectionPath_, &count));
    selectionPresent_ = true;
    recordCount_ = static_cast<std::uint32_t>(count);
    TableHandle selection = ORBIS_NO_TABLE;
    GLOG_CHECK(OpenReadOnly(selectionPath_, &selection));
    std::uint8_t empty = 0;
    st = GOrbis_GetExtractRecordCount(selection, &sourceRecords_);
    if (st == STATUS_OK) st = GOrbis_RewindExtractCodes(selection, &empty);
    if (st == STATUS_OK) {
      try {
        // selected_ holds one byte per source record, non-zero where the selection's code is
        // non-zero, filled block by block.
        selected_.assign(static_cast<std::size_t>(sourceRecords_), 0);
        // The buffer is sized to min(records, kBlock), so a small extract allocates only what it
        // reads.
        std::vector<std::int32_t> flags(static_cast<std::size_t>(std::min(sourceRecords_, kBlock)));
        for (std::int32_t at = 0; st == STATUS_OK && at < sourceRecords_; at += kBlock) {
          const std::int32_t n = std::min(kBlock, sourceRecords_ - at);
          st = GOrbis_ReadExtractCodes(selection, n, flags.data());
          for (std::int32_t k = 0; st == STATUS_OK && k < n; ++k) selected_[static_cast<std::size_t>(at + k)] = flags[k] != 0;
        }
      }
      GLOG_CATCH_ALL
    }
    // The selection table is closed once it is open, whether or not the read succeeded.
    Keep(&st, GOrbis_CloseTable(&selection));
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }

  // Fields are measured in the chosen order, with progress reported before each one. recordLength_
  // is the sum of the widths, so widths 3, 5 and 1 give 9.
  for (std::size_t i = 0; i < chosen_.size() && st == STATUS_OK; ++i) {
    st = phases_.ReportCountInPhase(static_cast<int>(i));
    if (st == STATUS_OK) st = ReadField(i);
    if (st == STATUS_OK) recordLength_ += widths_[i];
  }
  // The phase is ended even after a failure; a cancel comes back untraced.
  Keep(&st, phases_.EndPhase());
  if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
  return st;
}

// Selects the field, checks its record count and measures it.
Status ExtractExporter::ReadField(std::size_t i) {
  Field& f = chosen_[i];
  GLOG_CHECK(fields_->Select(f.index));
  std::int32_t kind = 0;
  GLOG_CHECK(fields_->GetSelectedDataKind(&kind));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(fields_->GetSelectedTable(&table));
  std::int32_t records = 0;
  GLOG_CHECK(GOrbis_GetExtractRecordCount(table, &records));
  // Without a selection, the first field sets both counts. With a selection, both counts already
  // came from the selection table.
  if (i == 0 && !selectionPresent_) {
    sourceRecords_ = records;
    recordCount_ = static_cast<std::uint32_t>(records);
  }
  // Every field is read in step with the first (or the selection): a shorter one would end early.
  if (records != sourceRecords_) return GLOG_TRACE(STATUS_FAILURE);
  f.numeric = kind == 2;
  // This letter is also the dBASE field type that WriteHeader puts in the field's descriptor.
  types_.push_back(f.numeric ? 'N' : 'C');
  if (f.numeric) return MeasureNumericField(i);

  std::size_t width = 0;
  Status st = STATUS_OK;
  try {
    bool stop = false;
    // Every code of the field is stored by its item slot, and gaps keep inUse at 0. The width is
    // the longest code, whether or not it occurs in any record. For example, items 0 "A" and 2
    // "BBB" give inUse {1,0,1} and width 3.
    GLOG_CHECK(fields_->ForEachCode(
        [&](std::int32_t item, const std::string& code, const std::string&, bool*) -> Status {
          if (item < 0) return GLOG_TRACE(STATUS_FAILURE);
          const auto slot = static_cast<std::size_t>(item);
          if (f.codes.size() <= slot) {
            f.codes.resize(slot + 1);
            f.inUse.resize(slot + 1, 0);
          }
          f.codes[slot] = code;
          f.inUse[slot] = 1;
          width = std::max(width, code.size());
          return STATUS_OK;
        },
        &stop));
  }
  GLOG_CATCH_ALL
  if (st != STATUS_OK) return GLOG_TRACE(st);
  widths_[i] = static_cast<std::uint32_t>(std::max<std::size_t>(width, 1));
  return STATUS_OK;
}

Status ExtractExporter::MeasureNumericField(std::size_t i) {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(fields_->GetSelectedTable(&table));
  std::uint8_t empty = 0;
  GLOG_CHECK(GOrbis_RewindExtractNumbers(table, &empty));
  std::size_t width = 0;
  unsigned decimals = 0;
  Status st = STATUS_OK;
  try {
    // Missing values (below non-zero) and unselected records are skipped. The width is the longest
    // NumberText result, and the decimals are the most any value has. For example, 2.5 and 10.125
    // give width 6 and 3 decimals.
    std::vector<double> values(static_cast<std::size_t>(std::min(sourceRecords_, kBlock)));
    std::vector<std::uint8_t> below(values.size());
    for (std::int32_t at = 0; st == STATUS_OK && at < sourceRecords_; at += kBlock) {
      const std::int32_t n = std::min(kBlock, sourceRecords_ - at);
      st = GOrbis_ReadExtractNumbers(table, n, values.data(), below.data());
      for (std::int32_t k = 0; st == STATUS_OK && k < n; ++k) {
        if (below[k] != 0) continue;
        if (selectionPresent_ && selected_[static_cast<std::size_t>(at + k)] == 0) continue;
        char buf[64];
        unsigned d = 0;
        width = std::max(width, NumberText(values[k], buf, &d));
        decimals = std::max(decimals, d);
      }
    }
  }
  GLOG_CATCH_ALL
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // A field whose values are all missing still gets a column, so every variable has a place.
  widths_[i] = static_cast<std::uint32_t>(std::max<std::size_t>(width, 1));
  decimals_[i] = decimals;
  return STATUS_OK;
}

Status ExtractExporter::WriteExtractData(bool* namesChanged) {
  if (!setUp_ || namesChanged == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *namesChanged = false;
  GExportFile file;
  // A file that cannot be made leaves its own message: the file and the system's reason.
  GLOG_CHECK(file.Open(dataPath_));
  std::uint32_t header = 0;
  // WriteHeader runs before the prefix is added to recordLength_, so the dBASE header adds its 1
  // byte itself.
  GLOG_CHECK(WriteHeader(&file, &header, namesChanged));
  std::uint32_t prefix = 0;
  GLOG_CHECK(GetRecordPrefixWidth(&prefix));
  recordLength_ += prefix;
  std::string lineEnd;
  GLOG_CHECK(GetLineEnd(&lineEnd));
  // Commit is reached only after every record has been written without failure or cancel.
  const Status st = WriteRecords(&file, prefix, lineEnd);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}

Status ExtractExporter::WriteRecords(GExportFile* file, std::uint32_t prefix, const std::string& lineEnd) {
  const std::size_t n = chosen_.size();
  std::vector<TableHandle> tables(n, ORBIS_NO_TABLE);
  Status st = STATUS_OK;
  std::string missing;
  st = GetMissingText(&missing);
  // Rounds up, so 10,000 records give 3 write steps.
  const std::int32_t blocks = (sourceRecords_ + kBlock - 1) / kBlock;
  if (st == STATUS_OK) st = phases_.StartWrite(static_cast<unsigned>(blocks));
  // Each field's data file gets its own handle and is rewound, so all fields are read in step,
  // record by record.
  for (std::size_t f = 0; f < n && st == STATUS_OK; ++f) {
    st = OpenReadOnly(chosen_[f].path, &tables[f]);
    std::uint8_t empty = 0;
    if (st == STATUS_OK) {
      st = chosen_[f].numeric ? GOrbis_RewindExtractNumbers(tables[f], &empty)
                              : GOrbis_RewindExtractCodes(tables[f], &empty);
    }
  }
  try {
    // The block size is at least 1, so the buffers are never empty even for an extract with no
    // records.
    const std::size_t block = static_cast<std::size_t>(std::min(std::max(sourceRecords_, 1), kBlock));
    std::vector<std::vector<std::int32_t>> codes(n);
    std::vector<std::vector<double>> values(n);
    std::vector<std::vector<std::uint8_t>> below(n);
    for (std::size_t f = 0; f < n; ++f) {
      if (chosen_[f].numeric) {
        values[f].resize(block);
        below[f].resize(block);
      } else {
        codes[f].resize(block);
      }
    }
    // stride is room enough for one output record; out holds a whole block of records.
    const std::size_t stride = prefix + recordLength_ + lineEnd.size();
    std::vector<char> out(block * stride);
    // This is the part after the last '/', or the whole path when there is none, because npos+1
    // wraps to 0.
    const std::string fileName = dataPath_.substr(dataPath_.find_last_of('/') + 1);
    std::uint32_t written = 0;
    // The loop stops once recordCount_ records are written, so blocks past the last selected
    // record are not read.
    for (std::int32_t at = 0, b = 0; st == STATUS_OK && at < sourceRecords_ && written < recordCount_;
         at += kBlock, ++b) {
      const std::int32_t count = std::min(kBlock, sourceRecords_ - at);
      // Every field reads the same count, so index k refers to the same record in every field.
      for (std::size_t f = 0; f < n && st == STATUS_OK; ++f) {
        st = chosen_[f].numeric ? GOrbis_ReadExtractNumbers(tables[f], count, values[f].data(), below[f].data())
                                : GOrbis_ReadExtractCodes(tables[f], count, codes[f].data());
      }
      char* put = out.data();
      for (std::int32_t k = 0; st == STATUS_OK && k < count && written < recordCount_; ++k) {
        // An unselected record writes nothing at all, not even its prefix.
        if (selectionPresent_ && selected_[static_cast<std::size_t>(at + k)] == 0) continue;
        for (std::uint32_t i = 0; i < prefix; ++i) *put++ = ' ';
        for (std::size_t f = 0; f < n; ++f) {
          const std::size_t width = widths_[f];
          if (chosen_[f].numeric) {
            if (below[f][k] != 0) {
              // A missing number is written as the format's missing text, right-aligned: "-" for
              // text and all blanks for dBASE.
              PutFixed(&put, missing.data(), missing.size(), width);
            } else {
              char buf[64];
              unsigned d = 0;
              // The text is made the same way as in MeasureNumericField, so it fits the measured
              // width.
              PutFixed(&put, buf, NumberText(values[f][k], buf, &d), width);
            }
          } else {
            const std::int32_t code = codes[f][k];
            const Field& field = chosen_[f];
            // A code outside the field's used slots fails the export. The block built so far is
            // then not written, because the status is checked first.
            if (code < 0 || static_cast<std::size_t>(code) >= field.codes.size() ||
                field.inUse[static_cast<std::size_t>(code)] == 0) {
              st = GLOG_TRACE(STATUS_FAILURE);  // a code that is no item of the field
              break;
            }
            const std::string& text = field.codes[static_cast<std::size_t>(code)];
            PutFixed(&put, text.data(), text.size(), width);
          }
        }
        for (char c : lineEnd) *put++ = c;
        ++written;
      }
      // Each block's records are written in one call, then progress is reported with the block
      // number.
      if (st == STATUS_OK) st = file->Write(std::string_view(out.data(), static_cast<std::size_t>(put - out.data())));
      if (st == STATUS_OK) st = phases_.ReportNamedCountInPhase(fileName, b + 1);
    }
  }
  GLOG_CATCH_ALL
  for (TableHandle& t : tables) {
    if (t != ORBIS_NO_TABLE) Keep(&st, GOrbis_CloseTable(&t));
  }
  Keep(&st, phases_.EndPhase());
  return st;
}

Status ExtractExporter::Finish(Status) {
  // The flag is cleared before deleting, so the destructor does not delete the file again. The
  // export status is not used here.
  if (!selectionPresent_) return STATUS_OK;
  selectionPresent_ = false;
  GLOG_CHECK(GNfile_Delete(selectionPath_));
  return STATUS_OK;
}

// --- Fixed-width text ----------------------------------------------------------------------------

Status TextExtractExporter::GetMissingText(std::string* out) {
  *out = "-";
  return STATUS_OK;
}
Status TextExtractExporter::WriteHeader(GExportFile*, std::uint32_t* headerLength, bool* namesChanged) {
  *headerLength = 0;
  *namesChanged = false;
  return STATUS_OK;
}
Status TextExtractExporter::GetRecordPrefixWidth(std::uint32_t* width) {
  *width = 0;
  return STATUS_OK;
}
Status TextExtractExporter::GetLineEnd(std::string* out) {
  *out = kCrLf;
  return STATUS_OK;
}

Status ExportTextExtract(const std::string& dataPath, GSourceFieldList* fields, const std::vector<std::int32_t>& chosen,
                         GBuildDefinition* definition, bool useConstraint, LanguageNumber language,
                         GJobStatusBase* job) {
  // If Setup fails, its status is returned at once and the destructor deletes any selection file.
  // Otherwise Finish runs even after a failed write, and Keep returns the write's status first.
  TextExtractExporter exporter;
  Status st = exporter.Setup(dataPath, fields, chosen, definition, useConstraint, language, job);
  if (st != STATUS_OK) return st;
  bool changed = false;
  st = exporter.WriteExtractData(&changed);
  Keep(&st, exporter.Finish(st));
  return st;
}

// --- dBASE III -----------------------------------------------------------------------------------

Status DbfExtractExporter::Setup(const std::string& dataPath, GSourceFieldList* fields,
                                 const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                                 bool useConstraint, LanguageNumber language, GJobStatusBase* job) {
  // Too many fields are refused before anything is measured or any work file is made.
  if (chosen.size() > static_cast<std::size_t>(EXPORT_DBF_MAX_FIELDS)) {
    return GExport_Refuse(EXPORT_TEXT_TOO_MANY_FIELDS);
  }
  GLOG_CHECK(SetupExtractExport(dataPath, fields, chosen, definition, useConstraint, language, job));
  // The limits can only be checked after measuring. For example, widths summing to 65,534 are
  // refused, since with the prefix byte the record is 65,535 bytes.
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (widths_[i] > EXPORT_DBF_MAX_FIELD_WIDTH) {
      return GExport_Refuse(EXPORT_TEXT_DBF_FIELD_WIDE, chosen_[i].name, widths_[i]);
    }
  }
  if (recordLength_ + 1 > EXPORT_DBF_MAX_RECORD) return GExport_Refuse(EXPORT_TEXT_DBF_RECORD_LONG, recordLength_ + 1);
  return STATUS_OK;
}

Status DbfExtractExporter::GetMissingText(std::string* out) {
  out->clear();
  return STATUS_OK;
}
Status DbfExtractExporter::GetRecordPrefixWidth(std::uint32_t* width) {
  *width = 1;
  return STATUS_OK;
}
Status DbfExtractExporter::GetLineEnd(std::string* out) {
  // No line end is used: dBASE records follow each other at a fixed length.
  out->clear();
  return STATUS_OK;
}

Status DbfExtractExporter::WriteHeader(GExportFile* file, std::uint32_t* headerLength, bool* namesChanged) {
  *headerLength = 0;
  *namesChanged = false;
  const std::size_t n = chosen_.size();
  // The header is 32 bytes with little-endian numbers: the record count at offsets 4 to 7, the
  // header length at 8, and the record length at 10. Three fields with widths 3, 5 and 1 give
  // 32+96+1 = 129 and 9+1 = 10.
  std::string head(32, '\0');
  head[0] = 0x03;
  // The records hold the extract's texts as the program keeps them, in code page 1252.
  head[29] = static_cast<char>(GExport_DbfLanguageDriver(GExportCharset::Ansi));
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    head[at] = static_cast<char>(v & 0xFF);
    head[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  // The 32-bit count is stored as two 16-bit halves. For example, 70,000 is stored as 0x1170 at
  // offset 4 and 1 at offset 6.
  put16(4, recordCount_ & 0xFFFF);
  put16(6, recordCount_ >> 16);
  put16(8, static_cast<std::uint32_t>(32 + 32 * n + 1));
  put16(10, recordLength_ + 1);
  // A name already in use is replaced by GDbf_MakeUniqueName(k), with k rising until the name is
  // free, and namesChanged is set.
  std::set<std::string> used;
  for (std::size_t i = 0; i < n; ++i) {
    std::string name;
    GLOG_CHECK(GDbf_MakeFieldName(chosen_[i].name, &name));
    for (std::uint32_t k = 1; used.count(name) != 0; ++k) {
      *namesChanged = true;
      GLOG_CHECK(GDbf_MakeUniqueName(k, &name));
    }
    used.insert(name);
    std::string d(32, '\0');
    // At most 10 name bytes are copied and the rest stays zero. A width fits in one byte because
    // Setup refused anything over 255.
    std::memcpy(d.data(), name.data(), std::min<std::size_t>(name.size(), 10));
    d[11] = types_[i];
    d[16] = static_cast<char>(widths_[i]);
    d[17] = static_cast<char>(decimals_[i]);
    head += d;
  }
  // The end byte is the +1 counted in the header length at offset 8.
  head.push_back(0x0D);
  GLOG_CHECK(file->Write(head));
  *headerLength = static_cast<std::uint32_t>(head.size());
  return STATUS_OK;
}

Status ExportDbfExtract(const std::string& dataPath, GSourceFieldList* fields, const std::vector<std::int32_t>& chosen,
                        GBuildDefinition* definition, bool useConstraint, LanguageNumber language, GJobStatusBase* job,
                        bool* namesChanged) {
  bool changed = false;
  DbfExtractExporter exporter;
  Status st = exporter.Setup(dataPath, fields, chosen, definition, useConstraint, language, job);
  if (st != STATUS_OK) return st;
  st = exporter.WriteExtractData(&changed);
  Keep(&st, exporter.Finish(st));
  // The flag is passed back even when writing fails, but it is left untouched when Setup fails.
  if (namesChanged != nullptr) *namesChanged = changed;
  return st;
}
