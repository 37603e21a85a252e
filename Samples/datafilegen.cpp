/*
 * Writes generated sample people to a file in one of four layouts: fixed-width text ended by LF,
 * by CRLF or by nothing, or a dBase table. It also builds the source definition that reads that
 * file back. GSamples_WriteDataFile passes each person from GSamples_ForEachPerson to WriteRecord.
 * WriteRecord formats the person with GSamples_FixedRecord and appends the text to the Writer's
 * buffer, and Flush writes the buffer out. Field order, widths and missing marks in kFields must
 * match between the writer and the definition.
 */
#include "Samples/datafilegen.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Log/log.h"
#include "Nfile/nfile.h"

namespace {

// dbaseType goes into the dBase field descriptor and type is the name given to the source
// definition; length and decimals serve both.
struct Field {
  const char* name;
  char dbaseType;
  const char* type;
  std::int32_t length;
  std::int32_t decimals;
};

// In record order.
const Field kFields[] = {
    {"ID", 'N', "Numeric", 10, 0},   {"REGION", 'C', "Character", 2, 0}, {"SEX", 'C', "Character", 1, 0},
    {"AGE", 'N', "Numeric", 3, 0},   {"YEAR", 'N', "Character", 4, 0},   {"WEIGHT", 'N', "Numeric", 5, 0},
    {"INCOME", 'N', "Numeric", 16, 2},
};

// State kept across WriteRecord calls: id numbers records from 1. Once failed is set it stays set,
// so every later answer is a short-write status.
struct Writer {
  std::FILE* file = nullptr;
  GSamplesDataFormat format = GSamplesDataFormat::kFixedLf;
  std::int64_t id = 0;
  std::vector<char> buffer;
  bool failed = false;
};

void Put(Writer* w, const std::string& bytes) { w->buffer.insert(w->buffer.end(), bytes.begin(), bytes.end()); }

void Flush(Writer* w) {
  if (!w->buffer.empty() && std::fwrite(w->buffer.data(), 1, w->buffer.size(), w->file) != w->buffer.size()) {
    w->failed = true;
  }
  w->buffer.clear();
}

Status WriteRecord(const GSamplesPerson& person, void* user) {
  auto* w = static_cast<Writer*>(user);
  ++w->id;
  std::string record = GSamples_FixedRecord(w->id, person);
  switch (w->format) {
    case GSamplesDataFormat::kFixedLf: record += '\n'; break;
    case GSamplesDataFormat::kFixedCrLf: record += "\r\n"; break;
    case GSamplesDataFormat::kFixedNoEnd: break;
    case GSamplesDataFormat::kDbase:
      // A missing income is written as 15 spaces and a dot, and dBase blanks all 16 characters
      // instead. Each dBase record then gets a leading space as its deletion flag byte, so it is
      // one byte longer than a text record.
      if (person.incomeMissing) record.replace(record.size() - 16, 16, 16, ' ');
      record.insert(record.begin(), ' ');
      break;
  }
  Put(w, record);
  // Flushing at 1 MiB (1,048,576 bytes) keeps memory bounded whatever the count.
  if (w->buffer.size() >= (1u << 20)) Flush(w);
  return w->failed ? GLOG_TRACE(STATUS_LOG_SHORT_WRITE) : STATUS_OK;
}

std::string DbaseHeader(std::int32_t count) {
  const std::size_t fields = std::size(kFields);
  // A 32-byte header, one 32-byte descriptor per field and a 0x0D terminator: with seven fields
  // that is 32 + 224 + 1 = 257 bytes.
  const std::size_t headerLength = 32 + 32 * fields + 1;
  std::string h(headerLength, '\0');
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  h[0] = 3;
  h[1] = 126;  // 2026-12-15
  h[2] = 12;
  h[3] = 15;
  // The record count is stored little-endian at bytes 4..7 as two 16-bit halves.
  const auto n = static_cast<std::uint32_t>(count);
  put16(4, n & 0xFFFF);
  put16(6, n >> 16);
  put16(8, static_cast<std::uint32_t>(headerLength));
  // The record length includes the deletion flag byte.
  put16(10, GSAMPLES_DATA_LENGTH + 1);
  for (std::size_t i = 0; i < fields; ++i) {
    char* d = h.data() + 32 + 32 * i;
    // The rest of the 32-byte descriptor stays zero, which also ends the name.
    std::memcpy(d, kFields[i].name, std::strlen(kFields[i].name));
    d[11] = kFields[i].dbaseType;
    d[16] = static_cast<char>(kFields[i].length);
    d[17] = static_cast<char>(kFields[i].decimals);
  }
  h[headerLength - 1] = 0x0D;
  return h;
}

}  // namespace

std::string GSamples_FixedRecord(std::int64_t id, const GSamplesPerson& person) {
  char text[64];
  // Widths 10+2+1+3+4+5 give 25 characters, and the 16-character income makes 41, the sum of the
  // kFields lengths.
  std::snprintf(text, sizeof text, "%10lld%2s%1s%3d%4d%5d", static_cast<long long>(id), person.region.c_str(),
                person.sex.c_str(), person.age, person.year, person.weight);
  std::string record = text;
  if (person.incomeMissing) {
    record += std::string(15, ' ') + ".";
  } else {
    std::snprintf(text, sizeof text, "%16.2f", person.income);
    record += text;
  }
  return record;
}

Status GSamples_WriteDataFile(const std::string& path, GSamplesDataFormat format, std::int32_t count,
                              std::uint32_t seed) {
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  // Writing goes to path plus .part, which is renamed only after every write and the close
  // succeed. On any failure the .part file is removed, so path never holds a partial file.
  const std::string work = path + ".part";
  Writer w;
  w.format = format;
  w.file = std::fopen(work.c_str(), "wb");
  if (w.file == nullptr) return GLOG_TRACE(STATUS_LOG_SHORT_WRITE);
  if (format == GSamplesDataFormat::kDbase) Put(&w, DbaseHeader(count));
  Status st = GSamples_ForEachPerson(seed, count, WriteRecord, &w);
  // The dBase end-of-file mark follows the last record.
  if (format == GSamplesDataFormat::kDbase) Put(&w, std::string(1, '\x1A'));
  Flush(&w);
  if (std::fclose(w.file) != 0) w.failed = true;
  if (st == STATUS_OK && w.failed) st = GLOG_TRACE(STATUS_LOG_SHORT_WRITE);
  if (st == STATUS_OK && std::rename(work.c_str(), path.c_str()) != 0) st = GLOG_TRACE(STATUS_LOG_SHORT_WRITE);
  if (st != STATUS_OK) std::remove(work.c_str());
  return st;
}

Status GSamples_DataFileDefinition(const std::string& path, GSamplesDataFormat format, GBuildDefinition* definition) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const bool dbase = format == GSamplesDataFormat::kDbase;
  // Start positions are 1-based, and dBase records begin with the flag byte. So ID spans 2..11 in
  // dBase and 1..10 in text, and REGION spans 12..13 or 11..12.
  std::int32_t start = dbase ? 2 : 1;
  for (const Field& f : kFields) {
    SourceFieldEntry* entry = nullptr;
    GLOG_CHECK(definition->AddSourceField(f.name, f.type, std::to_string(start), std::to_string(f.length), "", "", "",
                                          "", 0, f.decimals, &entry, false));
    // The missing mark matches what WriteRecord leaves in a missing income field.
    if (std::strcmp(f.name, "INCOME") == 0) entry->missingTexts.push_back(dbase ? " " : ".");
    start += f.length;
  }
  definition->sourceDataPath = path;
  definition->readerName = dbase ? "QXDBASE.DLL" : "QXTEXT.DLL";
  switch (format) {
    case GSamplesDataFormat::kFixedLf: definition->recordLengthMode = GBLDDEF_ENDS_LF; break;
    case GSamplesDataFormat::kFixedCrLf: definition->recordLengthMode = GBLDDEF_ENDS_CRLF; break;
    case GSamplesDataFormat::kFixedNoEnd:
      definition->recordLengthMode = GBLDDEF_FIXED_LENGTH;
      definition->recordLength = GSAMPLES_DATA_LENGTH;
      break;
    case GSamplesDataFormat::kDbase:
      definition->recordLengthMode = GBLDDEF_FIXED_LENGTH;
      definition->recordLength = 0;
      break;
  }
  return STATUS_OK;
}
