// Small field data files for tests: coded and numeric extracts written through the engine from
// vectors, with the identification numbers the test chooses. The engine must be running.
#pragma once

#include <string>
#include <vector>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"

namespace extractfix {

// Gives the engine one code per Next, in vector order. It holds a reference, so the vector must
// outlive the source and stay unchanged while it is read.
class Codes : public ExtractCodeSource {
 public:
  explicit Codes(const std::vector<std::int32_t>& codes) : codes_(codes) {}
  // found turns false once every code has been given, and code is then left untouched.
  Status Next(bool* found, std::int32_t* code) override {
    *found = at_ < codes_.size();
    if (*found) *code = codes_[at_++];
    return STATUS_OK;
  }
  // Lets the engine read the list again from the first code, and reports whether there is nothing
  // to read.
  Status Rewind(bool* empty) override {
    at_ = 0;
    *empty = codes_.empty();
    return STATUS_OK;
  }

 private:
  const std::vector<std::int32_t>& codes_;
  // The index of the next code to give.
  std::size_t at_ = 0;
};

// Like Codes, but yields values with a missing flag, from two referenced vectors that must outlive
// the source.
class Numbers : public ExtractNumberSource {
 public:
  Numbers(const std::vector<double>& values, const std::vector<bool>& missing) : values_(values), missing_(missing) {}
  // missing may be shorter than values: records past its end count as present. A missing record
  // still passes its value.
  Status Next(bool* found, bool* missing, double* value) override {
    *found = at_ < values_.size();
    if (!*found) return STATUS_OK;
    *missing = at_ < missing_.size() && missing_[at_];
    *value = values_[at_++];
    return STATUS_OK;
  }
  // A scale of 1.0 means the values are written as given.
  Status Scale(double* scale) override {
    *scale = 1.0;
    return STATUS_OK;
  }
  // Emptiness is judged from values alone.
  Status Rewind(bool* empty) override {
    at_ = 0;
    *empty = values_.empty();
    return STATUS_OK;
  }

 private:
  const std::vector<double>& values_;
  const std::vector<bool>& missing_;
  std::size_t at_ = 0;
};

// A coded extract: dimension 0 lists items, record i holds codes[i].
inline Status WriteCoded(const std::string& path, const std::vector<std::string>& items,
                         const std::vector<std::int32_t>& codes, std::int32_t serial, std::int32_t process) {
  TableHandle table = ORBIS_NO_TABLE;
  // Each later step runs only while st is STATUS_OK. The first failure skips the rest, then the
  // table is closed and deleted and that status is returned.
  GLOG_CHECK(GOrbis_CreateTableWithoutData(path, &table, ORBIS_FORMAT_LONG));
  Status st = STATUS_OK;
  for (const std::string& item : items) {
    std::int32_t slot = 0;
    // Items are added in list order into dimension 0.
    if (st == STATUS_OK) st = GOrbis_AddItem(table, 0, item, &slot);
  }
  // A coded extract on dimension 0.
  if (st == STATUS_OK) st = GOrbis_MakeExtract(table, 0, ORBIS_EXTRACT_CODED, 0);
  // The serial goes into info word 0 and the process into word 1.
  if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord0(table, serial);
  if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord1(table, process);
  // Built before the status check so it lives through the write call.
  Codes source(codes);
  if (st == STATUS_OK) st = GOrbis_WriteExtractCodes(table, static_cast<std::int32_t>(codes.size()), &source);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&table);
    return st;
  }
  GLOG_CHECK(GOrbis_CloseTable(&table));
  return STATUS_OK;
}

// A numeric extract with missing values on: record i holds values[i], missing where missing[i].
inline Status WriteNumeric(const std::string& path, const std::vector<double>& values,
                           const std::vector<bool>& missing, std::int32_t serial, std::int32_t process) {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_CreateTableWithoutData(path, &table, ORBIS_FORMAT_LONG));
  // A numeric extract on dimension 1.
  Status st = GOrbis_MakeExtract(table, 1, ORBIS_EXTRACT_NUMERIC, 0);
  if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord0(table, serial);
  if (st == STATUS_OK) st = GOrbis_SetExtractInfoWord1(table, process);
  Numbers numbers(values, missing);
  if (st == STATUS_OK) st = GOrbis_WriteExtractNumbers(table, static_cast<std::int32_t>(values.size()), &numbers);
  // One zero code per value is written after the numbers. zeros lives until the end of the
  // function, so the reference held by codes stays valid through the write.
  const std::vector<std::int32_t> zeros(values.size(), 0);
  Codes codes(zeros);
  if (st == STATUS_OK) st = GOrbis_WriteExtractCodes(table, static_cast<std::int32_t>(values.size()), &codes);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&table);
    return st;
  }
  GLOG_CHECK(GOrbis_CloseTable(&table));
  return STATUS_OK;
}

}  // namespace extractfix
