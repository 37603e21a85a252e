/*
 * Runs a recode transform in phases. RecodeBuilder::Build creates the output table, lets the
 * subclass make items, and scans the source for missing values. It then writes the codes through a
 * CountingCodeStream and, in numeric mode, the numbers through an ExtractNumberStream, before
 * describing and closing the table, which is deleted on failure. TransformPhases reports progress
 * for these steps. CountingCodeStream hands codes to the table writer a block at a time, counts
 * each code against its loaded item for the frequency field, and can keep one source pass's codes
 * in memory to replay on later rewinds.
 */
#include "Bld/recbld.h"

#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbisjob.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"

namespace {

// Keeps the first failure.
void Keep(Status* first, Status st) {
  if (*first == STATUS_OK && st != STATUS_OK) *first = st;
}

}  // namespace

// --- Phases --------------------------------------------------------------------------------------

Status TransformPhases::Init(GJobStatusBase* job, int mode) {
  // Init runs once; a second call fails.
  if (initialised_) return GLOG_TRACE(STATUS_FAILURE);
  const bool numeric = mode == GBLD_MODE_NUMERIC;
  // The numbers phase exists only in numeric mode, making four phases instead of three.
  Status st = GJobPhases::Init(job, numeric ? 4 : 3);
  if (st == STATUS_OK) st = AddCountedPhase(GBLD_KIND_MAKING_ITEMS, 1, &items_);
  if (st == STATUS_OK) st = AddCountedPhase(GBLD_KIND_SCANNING, 1, &scan_);
  if (st == STATUS_OK) st = AddPhase(1, &codes_);
  if (st == STATUS_OK && numeric) st = AddPhase(1, &numbers_);
  // Any failure undoes the phases added so far.
  if (st != STATUS_OK) {
    (void)Clear();
    return GLOG_TRACE(st);
  }
  initialised_ = true;
  return STATUS_OK;
}

Status TransformPhases::StartItemsPhase(unsigned expectedSteps) {
  if (!initialised_) return GLOG_TRACE(STATUS_FAILURE);
  return StartCountedPhase(items_, expectedSteps);
}

Status TransformPhases::StartScanPhase(unsigned expectedSteps) {
  if (!initialised_) return GLOG_TRACE(STATUS_FAILURE);
  return StartCountedPhase(scan_, expectedSteps);
}

Status TransformPhases::StartCodesPhase() {
  if (!initialised_) return GLOG_TRACE(STATUS_FAILURE);
  return StartPhase(codes_);
}

Status TransformPhases::StartNumbersPhase() {
  // Fails when no numbers phase was added, which leaves numbers_ negative.
  if (!initialised_ || numbers_ < 0) return GLOG_TRACE(STATUS_FAILURE);
  return StartPhase(numbers_);
}

// --- Small sources and visitors ------------------------------------------------------------------

Status IndexCounter::Next(std::uint32_t* index, bool* end) {
  if (index == nullptr || end == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *end = position_ >= count_;
  if (!*end) *index = static_cast<std::uint32_t>(position_++);
  return STATUS_OK;
}

Status IndexCounter::Restart() {
  position_ = 0;
  return STATUS_OK;
}

Status FrequencyFieldVisitor::Visit(std::uint32_t index, std::uint32_t count, bool*) {
  // Writes the item's record count into the frequency field at the item's index.
  GLOG_CHECK(GOrbis_SetItemFieldInt(table_, 0, field_, static_cast<std::int32_t>(index),
                                    static_cast<std::int32_t>(count)));
  return STATUS_OK;
}

// --- Counting code stream ------------------------------------------------------------------------

Status CountingCodeStream::Ready(bool* end) {
  *end = false;
  // Loops until a code is ready: an exhausted block is refilled, and a held failure or the end
  // stops the loop. A failure held by Fill is returned only after the codes before it have been
  // served.
  while (position_ >= filled_) {
    // The source's failures were traced where they arose; a refused code was traced by Fill.
    if (held_ != STATUS_OK) return held_;
    if (ended_) {
      *end = true;
      // A pass that reached its end with keeping still on has kept all its codes, so later rewinds
      // replay them.
      if (keeping_) {
        keeping_ = false;
        kept_ = true;
      }
      return STATUS_OK;
    }
    GLOG_CHECK(Fill());
  }
  return STATUS_OK;
}

Status CountingCodeStream::NextBlock(bool* found, std::int32_t* code) {
  if (found == nullptr || code == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool end = false;
  const Status st = Ready(&end);
  if (st != STATUS_OK) return st;
  *found = !end;
  // One code per call.
  if (!end) *code = block_[position_++];
  return STATUS_OK;
}

Status CountingCodeStream::NextCodes(const std::int32_t** codes, std::int32_t* count) {
  if (codes == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *count = 0;
  bool end = false;
  const Status st = Ready(&end);
  // At the end, count stays 0.
  if (st != STATUS_OK || end) return st;
  *codes = block_.data() + position_;
  *count = static_cast<std::int32_t>(filled_ - position_);
  // The whole rest of the block goes out at once; the pointer stays valid only until the next
  // Fill.
  position_ = filled_;
  return STATUS_OK;
}

Status CountingCodeStream::Fill() {
  position_ = 0;
  filled_ = 0;
  if (block_.size() < static_cast<std::size_t>(kBlock)) {
    try {
      // Sized once to kBlock codes and reused.
      block_.resize(kBlock);
    }
    GLOG_CATCH_ALL
  }
  std::int32_t* codes = block_.data();
  if (kept_) {
    // Kept codes are packed at keepWidth_ bytes each, so the byte count divided by the width is
    // the record count.
    const std::size_t records = keep_.size() / keepWidth_;
    const std::size_t n = std::min(records - served_, static_cast<std::size_t>(kBlock));
    const std::uint8_t* from = keep_.data() + served_ * keepWidth_;
    if (keepWidth_ == 1) {
      for (std::size_t i = 0; i < n; ++i) codes[i] = from[i];
    } else {
      // Two bytes, low byte first: 0x2C then 0x01 give 300.
      for (std::size_t i = 0; i < n; ++i) codes[i] = from[2 * i] | (from[2 * i + 1] << 8);
    }
    served_ += n;
    filled_ = n;
    // The end comes once every kept record has been served.
    ended_ = served_ == records;
  } else {
    std::int32_t read = 0;
    const Status st = ReadCodes(codes, kBlock, &read);
    // A negative or oversized read count is clamped to the block.
    filled_ = static_cast<std::size_t>(std::clamp(read, 0, kBlock));
    // A failure is held rather than returned, so the codes read before it are still served first.
    if (st != STATUS_OK) {
      held_ = st;
    } else if (read < kBlock) {
      ended_ = true;
    }
    // Only a source read one record at a time, or one whose codes cost more to make again than to
    // keep, is worth keeping.
    if (keeping_ && !perRecord_ && !keepBlocks_) keeping_ = false;
    if (keeping_) {
      // A code too wide to keep ends the keeping (the writer or the count refuses it anyway).
      const std::uint32_t widest = keepWidth_ == 1 ? 0xFFU : 0xFFFFU;
      // The kept total must stay within kKeptRecords.
      bool fits = keep_.size() / keepWidth_ + filled_ <= kKeptRecords;
      for (std::size_t i = 0; i < filled_ && fits; ++i) fits = static_cast<std::uint32_t>(codes[i]) <= widest;
      if (fits) {
        try {
          // The first append reserves room for the expected record count.
          if (keep_.capacity() == 0) keep_.reserve(static_cast<std::size_t>(std::max(expected_, 0)) * keepWidth_);
          const std::size_t at = keep_.size();
          keep_.resize(at + filled_ * keepWidth_);
          std::uint8_t* to = keep_.data() + at;
          if (keepWidth_ == 1) {
            for (std::size_t i = 0; i < filled_; ++i) to[i] = static_cast<std::uint8_t>(codes[i]);
          } else {
            for (std::size_t i = 0; i < filled_; ++i) {
              to[2 * i] = static_cast<std::uint8_t>(codes[i]);
              to[2 * i + 1] = static_cast<std::uint8_t>(codes[i] >> 8);
            }
          }
        } catch (...) {
          // Running out of memory only ends the keeping; the pass goes on from the source.
          fits = false;
        }
      }
      if (!fits) {
        keeping_ = false;
        // Releases the buffer's memory rather than only clearing it.
        std::vector<std::uint8_t>().swap(keep_);
      }
    }
  }
  // Counting covers source and kept codes alike, and Rewind zeroes the counts, so each pass counts
  // afresh.
  if (counting_) {
    const std::size_t items = counts_.size();
    for (std::size_t i = 0; i < filled_; ++i) {
      const std::int32_t c = codes[i];
      const auto index = static_cast<std::size_t>(c);
      // A code counts only if it names a loaded item.
      if (c >= 0 && index < items && loaded_[index] != 0) {
        ++counts_[index];
        continue;
      }
      // The records before it are handed out; this one fails.
      filled_ = i;
      // A code past the loaded range is out of range; a negative code, or one in a gap between
      // loaded indices, is not loaded.
      held_ = GLOG_TRACE(c >= 0 && index >= items ? STATUS_INDEX_RANGE : STATUS_FREQ_NOT_LOADED_INDEX);
      break;
    }
  }
  return STATUS_OK;
}

Status CountingCodeStream::ReadCodes(std::int32_t* codes, std::int32_t count, std::int32_t* read) {
  // Marks the source as read one record at a time, which lets Fill keep its codes.
  perRecord_ = true;
  *read = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    bool found = false;
    GLOG_CHECK(ReadCode(&codes[i], &found));
    // The first record not found ends the block early.
    if (!found) break;
    ++*read;
  }
  return STATUS_OK;
}

Status CountingCodeStream::Rewind(bool* empty) {
  if (empty == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Counts restart with every pass.
  std::fill(counts_.begin(), counts_.end(), 0U);
  position_ = filled_ = 0;
  held_ = STATUS_OK;
  ended_ = false;
  // Replays the kept codes without touching the source; empty is what the source pass reported.
  if (kept_) {
    served_ = 0;
    *empty = sourceEmpty_;
    return STATUS_OK;
  }
  GLOG_CHECK(RewindSource(empty));
  sourceEmpty_ = *empty;
  // A new pass from the source: its codes are kept for the next one while they are few enough
  // (Fill drops the keeping for a source that reads in blocks).
  keep_.clear();
  // Example: 256 loaded items fit in one byte each (indices 0 to 255), while 257 items, or no
  // counting at all, take two bytes.
  keepWidth_ = counting_ && loaded_.size() <= 256 ? 1 : 2;
  // Keeping starts only when the expected count is known and small enough.
  keeping_ = expected_ >= 0 && static_cast<std::size_t>(expected_) <= kKeptRecords;
  return STATUS_OK;
}

Status CountingCodeStream::Write(TableHandle newTable, std::int32_t recordCount, GIndexSource* items) {
  newTable_ = newTable;
  // The items are loaded through the frequency table, which checks them; the records are counted
  // in a plain array of the loaded indices.
  GLOG_CHECK(frequency_.LoadFromEnumerator(items));
  struct Loaded : GFrequencyVisitor {
    std::vector<std::uint8_t>* loaded;
    Status Visit(std::uint32_t index, std::uint32_t, bool*) override {
      if (index >= loaded->size()) loaded->resize(std::size_t{index} + 1, 0);
      (*loaded)[index] = 1;
      return STATUS_OK;
    }
  } visit;
  loaded_.clear();
  visit.loaded = &loaded_;
  bool stop = false;
  Status st = frequency_.ForEach(&visit, &stop);
  // The frequency table is unloaded even after a failed visit, and the first failure wins.
  Keep(&st, frequency_.Unload());
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // A field without items (a numeric field's codes name none) has nothing to count.
  counting_ = !loaded_.empty();
  // One counter per index, whether loaded or not.
  counts_.assign(loaded_.size(), 0U);
  expected_ = recordCount;
  kept_ = keeping_ = false;
  // The table writer reads its codes from this stream.
  st = GOrbis_WriteExtractCodes(newTable, recordCount, this);
  // The kept codes served their pass.
  kept_ = keeping_ = false;
  // Swapping with an empty vector releases the kept buffer.
  std::vector<std::uint8_t>().swap(keep_);
  if (st == STATUS_OK && counting_) st = WriteFrequencyField();
  // A cancel is passed on untraced.
  if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
  return st;
}

Status CountingCodeStream::WriteFrequencyField() {
  std::string name;
  // The field name is taken in language 0.
  GLOG_CHECK(GLangm_FormatTextIn(GBLD_TEXT_FREQUENCY_FIELD, 0, &name));
  bool has = false;
  GLOG_CHECK(GOrbis_HasField(newTable_, 0, name, &has));
  std::int32_t field = 0;
  // An existing field with that name is reused; otherwise a long field is added.
  if (has) {
    GLOG_CHECK(GOrbis_FindFieldByName(newTable_, 0, name, &field));
  } else {
    GLOG_CHECK(GOrbisu_AddFieldWithAttributes(newTable_, 0, name, ORBIS_FIELD_LONG, true, true, &field));
  }
  FrequencyFieldVisitor visitor(newTable_, field);
  bool stop = false;
  for (std::size_t i = 0; i < loaded_.size() && !stop; ++i) {
    // Items with no records still get a count of 0.
    if (loaded_[i] != 0) GLOG_CHECK(visitor.Visit(static_cast<std::uint32_t>(i), counts_[i], &stop));
  }
  return STATUS_OK;
}

// --- Number stream -------------------------------------------------------------------------------

Status ExtractNumberStream::Next(bool* found, bool* missing, double* value) {
  if (found == nullptr || missing == nullptr || value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Refills a block of up to 1,024 numbers when the current one is used up.
  if (position_ == filled_) {
    constexpr std::int32_t kBlock = 1024;
    const std::int32_t n = records_.Take(kBlock);
    position_ = filled_ = 0;
    // With no records left, found is false and nothing is read.
    if (n <= 0) {
      *found = false;
      return STATUS_OK;
    }
    try {
      values_.resize(kBlock);
      below_.resize(kBlock);
    }
    GLOG_CATCH_ALL
    GLOG_CHECK(GOrbis_ReadExtractNumbers(source_, n, values_.data(), below_.data()));
    filled_ = static_cast<std::size_t>(n);
  }
  *found = true;
  *missing = below_[position_] != 0;
  *value = values_[position_];
  ++position_;
  // Each value passes through Transform after it is read; here Transform leaves it unchanged.
  GLOG_CHECK(Transform(value));
  return STATUS_OK;
}

Status ExtractNumberStream::Scale(double* unit) {
  if (unit == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *unit = unit_;
  return STATUS_OK;
}

Status ExtractNumberStream::Rewind(bool* empty) {
  if (empty == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint8_t e = 0;
  // Drops any unserved block before restarting the source.
  position_ = filled_ = 0;
  GLOG_CHECK(GOrbis_RewindExtractNumbers(source_, &e));
  *empty = e != 0;
  GLOG_CHECK(records_.Restart(source_));
  return STATUS_OK;
}

Status ExtractNumberStream::Transform(double*) { return STATUS_OK; }

Status ExtractNumberStream::Write(TableHandle source, TableHandle newTable, double unit, std::int32_t recordCount) {
  // unit_ and source_ are set before the writer runs, since Next and Scale read them.
  unit_ = unit;
  source_ = source;
  const Status st = GOrbis_WriteExtractNumbers(newTable, recordCount, this);
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

// --- The builder ---------------------------------------------------------------------------------

Status RecodeBuilder::AddMissingItem(TableHandle, std::int32_t*) { return STATUS_OK; }
// Steps a subclass may leave out: each succeeds without doing anything.
Status RecodeBuilder::PrepareOutput(TableHandle) { return STATUS_OK; }
Status RecodeBuilder::Describe(TableHandle) { return STATUS_OK; }

Status RecodeBuilder::Init(GJobStatusBase* job, int mode) {
  job_ = job;
  mode_ = mode;
  GLOG_CHECK(phases_.Init(job, mode));
  return STATUS_OK;
}

Status RecodeBuilder::CopyLanguages(TableHandle source, TableHandle newTable, const std::string& fieldName) {
  struct Ctx {
    TableHandle source, target;
    const std::string* name;
    Status st = STATUS_OK;
  } ctx{source, newTable, &fieldName};
  auto visit = [](LanguageNumber language, void* user, bool* stop) -> Status {
    auto* c = static_cast<Ctx*>(user);
    bool has = false;
    Status st = GOrbis_HasLanguage(c->target, language, &has);
    // Language 0 is never added; other languages are added when the target lacks them.
    if (st == STATUS_OK && !has && language != 0) st = GOrbis_AddLanguage(c->target, language);
    std::string category;
    if (st == STATUS_OK) st = GOrbis_GetTableCategory(c->source, language, &category);
    if (st == STATUS_OK) st = GOrbis_SetTableCategory(c->target, language, category);
    if (st == STATUS_OK) st = GOrbis_SetDimensionName(c->target, 0, language, *c->name);
    // The failure is kept in ctx and the walk is stopped, while the callback itself reports
    // success.
    if (st != STATUS_OK) {
      c->st = st;
      *stop = true;
    }
    return STATUS_OK;
  };
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(source, visit, &ctx, &stop));
  // ctx.st carries the failure out of the callback.
  if (ctx.st != STATUS_OK) return GLOG_TRACE(ctx.st);
  return STATUS_OK;
}

Status RecodeBuilder::CloseOutput(Status status, TableHandle* newTable, const std::string& path) {
  // A failed build closes and deletes the table; a good one closes and saves it.
  const Status st = status != STATUS_OK ? GOrbis_CloseAndDeleteTable(newTable) : GOrbis_CloseTable(newTable);
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    // A table that could not be closed may still be open under the handle: let it go unsaved.
    if (*newTable != ORBIS_NO_TABLE) (void)GOrbis_CloseAndDeleteTable(newTable);
    // The file at path is deleted as well; the result is the close's own status, not the one
    // passed in.
    const Status del = GNfile_Delete(path);
    if (del != STATUS_OK) (void)GLOG_TRACE(del);
  }
  return st;
}

Status RecodeBuilder::CreateOutput(TableHandle source, const std::string& path, const std::string& fieldName,
                                   std::int32_t formatFlag, TableHandle* newTable) {
  GLOG_CHECK(job_->ReportStep(GBLD_KIND_CREATING_FIELD, 0));
  const Status created = GOrbis_CreateTableWithoutData(path, newTable, formatFlag);
  // Sets the error text for the path before returning the create failure.
  if (created != STATUS_OK) {
    (void)GLangm_SetErrorText(GBLD_TEXT_CANNOT_CREATE_FIELD, created, path);
    return GLOG_TRACE(created);
  }
  Status st = CopyLanguages(source, *newTable, fieldName);
  // PrepareOutput runs only after the languages are copied.
  if (st == STATUS_OK) st = PrepareOutput(*newTable);
  if (st != STATUS_OK) {
    (void)CloseOutput(st, newTable, path);
    // The table was closed with the failure and so deleted; a cancel is returned untraced.
    if (st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
    return st;
  }
  return STATUS_OK;
}

Status RecodeBuilder::ScanForMissing(TableHandle source, std::int32_t recordCount, std::int32_t kind,
                                     bool* missing) {
  *missing = false;
  // A negative record count is reported as 0 steps.
  Status st = phases_.StartScanPhase(static_cast<unsigned>(recordCount < 0 ? 0 : recordCount));
  // Only numeric extracts are scanned; other kinds report no missing values.
  if (st == STATUS_OK && kind == ORBIS_EXTRACT_NUMERIC) {
    std::uint8_t empty = 0;
    st = GOrbis_RewindExtractNumbers(source, &empty);
    // A block of 1,024 records between reports: whether any of them is missing.
    constexpr std::int32_t kScanBlock = 1024;
    std::int32_t available = 0;
    if (st == STATUS_OK) st = GOrbis_GetExtractRecordCount(source, &available);
    // Never reads past the records the extract holds.
    const std::int32_t records = std::min(recordCount, available);
    std::vector<double> values;
    try {
      values.resize(kScanBlock);
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
    // Stops at the first block with a missing value. Example: 2,500 records are read as blocks of
    // 1,024, 1,024 and 452.
    for (std::int32_t read = 0; st == STATUS_OK && read < records && !*missing; read += kScanBlock) {
      st = phases_.ReportCountInPhase(read);
      if (st == STATUS_OK) st = GOrbis_ReadExtractValues(source, std::min(kScanBlock, records - read), values.data(),
                                                         nullptr, missing);
    }
  }
  // The phase ends even after a failure, and the first failure is kept.
  Keep(&st, phases_.EndPhase());
  if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
  return st;
}

Status RecodeBuilder::Build(TableHandle source, CountingCodeStream* codes, ExtractNumberStream* numbers,
                            const std::string& path, const std::string& fieldName, std::int32_t formatFlag) {
  if (job_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The number stream is required only in numeric mode.
  if (codes == nullptr || (mode_ == GBLD_MODE_NUMERIC && numbers == nullptr)) {
    return GLOG_TRACE(STATUS_NULL_POINTER);
  }
  std::int32_t kind = 0;
  GLOG_CHECK(GOrbis_GetExtractKind(source, &kind));
  // Numeric mode needs a numeric extract.
  if (mode_ == GBLD_MODE_NUMERIC && kind != ORBIS_EXTRACT_NUMERIC) return GLOG_TRACE(ORBIS_NOT_NUMERIC_EXTRACT);

  TableHandle newTable = ORBIS_NO_TABLE;
  {
    const Status st = CreateOutput(source, path, fieldName, formatFlag, &newTable);
    if (st != STATUS_OK) return st;
  }
  std::int32_t itemCount = 0;
  ExtractInfo info;
  bool missing = false;
  // Items come first, so the missing item, added only once the scan finds a missing value, is the
  // last one.
  Status st = CreateItems(newTable, &itemCount);
  if (st == STATUS_OK) st = GOrbis_GetExtractInfo(source, &info);
  if (st == STATUS_OK) st = ScanForMissing(source, info.recordCount, kind, &missing);
  if (st == STATUS_OK && missing) st = AddMissingItem(newTable, &itemCount);
  if (st == STATUS_OK) st = job_->ReportStep(GBLD_KIND_TRANSFORM_START, 0);
  std::uint8_t unset = 0;
  std::int32_t packed = 0;
  if (st == STATUS_OK) st = GOrbis_GetExtractStorage(source, &unset, &packed);
  // When storage is unset, packing is 0.
  if (st == STATUS_OK && unset != 0) packed = 0;
  // The new extract allows missing values only if the scan found some.
  if (st == STATUS_OK) st = GOrbis_MakeExtract(newTable, missing ? 1 : 0, mode_, packed);
  if (st == STATUS_OK) st = GOrbis_SetExtractLabel(newTable, fieldName);
  std::int32_t word = 0;
  if (st == STATUS_OK) st = GOrbis_GetExtractInfoWord1(source, &word);
  // Both info words are copied from the source.
  if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord1(newTable, word);
  if (st == STATUS_OK) st = GOrbis_GetExtractInfoWord0(source, &word);
  if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord0(newTable, word);
  if (st == STATUS_OK) {
    st = phases_.StartCodesPhase();
    // The counter offers item indices 0 to itemCount - 1 to be loaded for counting.
    IndexCounter counter(itemCount);
    if (st == STATUS_OK) st = codes->Write(newTable, info.recordCount, &counter);
    Keep(&st, phases_.EndPhase());
  }
  if (st == STATUS_OK && mode_ == GBLD_MODE_NUMERIC) {
    st = phases_.StartNumbersPhase();
    // A scale of 0 is written as 1.0.
    if (st == STATUS_OK) st = numbers->Write(source, newTable, info.scale == 0 ? 1.0 : info.scale, info.recordCount);
    Keep(&st, phases_.EndPhase());
  }
  if (st == STATUS_OK) st = Describe(newTable);
  // Close runs whatever happened before, deleting the table on failure; its own failure counts
  // only if none came earlier.
  const Status closed = CloseOutput(st, &newTable, path);
  Keep(&st, closed);
  if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
  return st;
}
