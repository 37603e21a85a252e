// The field transform engine: what the recode, reband and derived-field transforms share when each
// adds a new field data file to an extract (a one-dimension extract table whose items are the new
// field's codes, one code per record, and for a numeric field one number per record).
//
// A transform derives a builder from RecodeBuilder (its four hooks make the new items and texts), a
// code stream from CountingCodeStream (ReadCode gives each record's new code in the source's record
// order) and, when it keeps numbers, uses or derives from ExtractNumberStream; it calls Init once and
// Build once. Build creates the new file, lets CreateItems make its items, scans a numeric source
// for missing values, makes the file an extract, writes the codes (counting how many records carry
// each item, stored in the hidden item field named by text 736), the numbers in mode 2, lets
// Describe add texts, and closes the file. Any failure, a cancel (2) included, deletes the new file.
//
// The engine's code and number writers read GIndexEnumerator and GValueStream, which are the
// engine's ExtractCodeSource and ExtractNumberSource (Orbis/orbisext.h): Rewind is the restart of
// each of the writer's passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Freq/freq.h"
#include "Log/log.h"
#include "Log/status.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Jobphase/jobphase.h"

class GJobStatusBase;

using GIndexEnumerator = ExtractCodeSource;
using GValueStream = ExtractNumberSource;

inline constexpr TextId GBLD_TEXT_FREQUENCY_FIELD{736};
inline constexpr TextId GBLD_TEXT_CANNOT_CREATE_FIELD{6021};
// Message kinds of the transform's progress.
inline constexpr std::int32_t GBLD_KIND_TRANSFORM_START = 1;
inline constexpr std::int32_t GBLD_KIND_CREATING_FIELD = 21;
inline constexpr std::int32_t GBLD_KIND_MAKING_ITEMS = 22;
inline constexpr std::int32_t GBLD_KIND_SCANNING = 24;
// Modes of a transform.
inline constexpr int GBLD_MODE_CODED = 1;    // the new field has codes only
inline constexpr int GBLD_MODE_NUMERIC = 2;  // the new field keeps the numbers as well

// The phases of one transform, weight 1 each: items (counted, kind 22), scan (counted, kind 24),
// codes, and numbers in mode 2. Every Start gives 5000 before Init; a second Init gives 5000.
class TransformPhases : public GJobPhases {
 public:
  [[nodiscard]] Status Init(GJobStatusBase* job, int mode);
  [[nodiscard]] Status StartItemsPhase(unsigned expectedSteps);
  [[nodiscard]] Status StartScanPhase(unsigned expectedSteps);
  [[nodiscard]] Status StartCodesPhase();
  [[nodiscard]] Status StartNumbersPhase();
  bool IsInitialised() const { return initialised_; }

 private:
  bool initialised_ = false;
  int items_ = -1;
  int scan_ = -1;
  int codes_ = -1;
  int numbers_ = -1;
};

// The indices 0 .. count - 1: the items of a new field, for loading its frequency table.
class IndexCounter : public GIndexSource {
 public:
  explicit IndexCounter(std::int32_t count) : count_(count) {}
  [[nodiscard]] Status Next(std::uint32_t* index, bool* end) override;
  [[nodiscard]] Status Restart() override;

 private:
  std::int32_t count_;
  std::int32_t position_ = 0;
};

// Stores each visited count as the value of one long item field of dimension 0.
class FrequencyFieldVisitor : public GFrequencyVisitor {
 public:
  FrequencyFieldVisitor(TableHandle table, std::int32_t field) : table_(table), field_(field) {}
  [[nodiscard]] Status Visit(std::uint32_t index, std::uint32_t count, bool* stop) override;

 private:
  TableHandle table_;
  std::int32_t field_;
};

// The records of a source extract still to be read in blocks: Restart after each rewind of the
// source takes its record count, Take the size of the next block (at most count; 0 once every
// record is read) and counts its records as read.
class ExtractBlocks {
 public:
  [[nodiscard]] Status Restart(TableHandle source) {
    GLOG_CHECK(GOrbis_GetExtractRecordCount(source, &unread_));
    return STATUS_OK;
  }
  std::int32_t Take(std::int32_t count) {
    const std::int32_t n = count < unread_ ? count : unread_;
    if (n <= 0) return 0;
    unread_ -= n;
    return n;
  }

 private:
  std::int32_t unread_ = 0;
};

// A code stream that counts, per item of the new field, the records it hands out. ReadCode gives
// the next record's new code (found false at the end); RewindSource goes back to the first record.
// The counts are zeroed at the start of each of the writer's passes, so after Write they are the
// number of records per item. A code that is not an item of the new field fails with 8991 (5029
// past the last item); a field without any item (a numeric field whose codes name none) is written
// without counts.
//
// The codes are taken from the source in blocks (ReadCodes) and handed to the writer from the
// block; a failure of the source or a refused code comes out at the record it belongs to, as if
// the codes were read one at a time. The writer walks the codes twice (once to choose the width and
// the storage, once to store them). A source read one record at a time (the default ReadCodes) is
// read once: the codes of a first pass that reached the end are kept (a byte a record while the new
// field has at most 256 items, else two, for up to kKeptRecords records) and the second pass is
// served from them. A source read in blocks is read again, which costs less than keeping, unless
// it asks for its codes to be kept (KeepBlockCodes).
class CountingCodeStream : public GIndexEnumerator {
 public:
  static constexpr std::int32_t kBlock = 1024;
  static constexpr std::size_t kKeptRecords = std::size_t{1} << 26;

  [[nodiscard]] Status Next(bool* found, std::int32_t* code) final {
    if (position_ < filled_ && found != nullptr && code != nullptr) {
      *found = true;
      *code = block_[position_++];
      return STATUS_OK;
    }
    return NextBlock(found, code);
  }
  // The rest of the block being handed out (a new block once it is spent), as Next hands them out.
  [[nodiscard]] Status NextCodes(const std::int32_t** codes, std::int32_t* count) final;
  [[nodiscard]] Status Rewind(bool* empty) final;
  // Writes recordCount codes into the new table (an extract without records), then the frequency
  // field; items names the new table's items (the frequency table's entries).
  [[nodiscard]] Status Write(TableHandle newTable, std::int32_t recordCount, GIndexSource* items);
  [[nodiscard]] Status WriteFrequencyField();

 protected:
  [[nodiscard]] virtual Status ReadCode(std::int32_t* code, bool* found) = 0;
  [[nodiscard]] virtual Status RewindSource(bool* empty) = 0;
  // The next codes in record order, up to count of them (count is at most kBlock): *read is count
  // unless the source ends or fails first. A failure comes back with the codes read before it in
  // *read; those are handed out before the failure is. The default takes them one at a time from
  // ReadCode; a stream whose source reads in blocks overrides it.
  [[nodiscard]] virtual Status ReadCodes(std::int32_t* codes, std::int32_t count, std::int32_t* read);
  // A source read in blocks whose codes cost more to make again than to keep (a lookup a record):
  // its codes are kept for the second pass as those of a source read one record at a time.
  void KeepBlockCodes() { keepBlocks_ = true; }

 private:
  // Hands out the next code once the block is spent: the failure held for this record, the end,
  // or the first code of a new block.
  [[nodiscard]] Status NextBlock(bool* found, std::int32_t* code);
  // Makes the block hold a code to hand out, unless the pass is at its end (*end) or the failure
  // held for the next record comes back.
  [[nodiscard]] Status Ready(bool* end);
  // Fills the block from the kept codes or the source and counts it; a refused code cuts the block
  // short and is held as the failure of its record.
  [[nodiscard]] Status Fill();

  GSparseFrequency frequency_;
  std::vector<std::uint8_t> loaded_;   // 1 at each item index of the new field
  std::vector<std::uint32_t> counts_;  // records per item index
  TableHandle newTable_ = ORBIS_NO_TABLE;
  bool counting_ = true;
  // The block being handed out, and what follows it: the failure of the next record, or the end.
  std::vector<std::int32_t> block_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  Status held_ = STATUS_OK;
  bool ended_ = false;
  // The codes of the pass so far (keeping_), or of a whole pass (kept_), keepWidth_ bytes each,
  // and the next one to serve; whether the source hands its codes one at a time.
  std::vector<std::uint8_t> keep_;
  std::size_t keepWidth_ = 2;
  bool perRecord_ = false;
  bool keepBlocks_ = false;
  bool keeping_ = false;
  bool kept_ = false;
  bool sourceEmpty_ = false;
  std::size_t served_ = 0;
  std::int32_t expected_ = 0;
};

// The numbers of the source extract, each passed through Transform (which here changes nothing),
// stored in the unit given to Write. The numbers are read from the source 1,024 at a time.
class ExtractNumberStream : public GValueStream {
 public:
  [[nodiscard]] Status Next(bool* found, bool* missing, double* value) override;
  [[nodiscard]] Status Scale(double* unit) override;
  [[nodiscard]] Status Rewind(bool* empty) override;
  [[nodiscard]] virtual Status Transform(double* value);
  [[nodiscard]] Status Write(TableHandle source, TableHandle newTable, double unit, std::int32_t recordCount);

 protected:
  double unit_ = 1.0;
  TableHandle source_ = ORBIS_NO_TABLE;

 private:
  std::vector<double> values_;
  std::vector<std::uint8_t> below_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  ExtractBlocks records_;
};

// The mapping the recode dialog hands to the recode transform: one row per new code (texts of at
// most 19 characters, never two equal ones); each row lists the source items (item indices of the
// source field's dimension 0) that take the new code. The recode transform fills newItem.
struct RecodeRow {
  std::string newCode;
  std::int32_t newItem = 0;
  std::vector<std::int32_t> oldCodes;
};
struct RecodeTable {
  std::vector<RecodeRow> rows;
};

class RecodeBuilder {
 public:
  RecodeBuilder() = default;
  virtual ~RecodeBuilder() = default;
  RecodeBuilder(const RecodeBuilder&) = delete;
  RecodeBuilder& operator=(const RecodeBuilder&) = delete;

  // Remembers the job status and the mode and initialises the phases (5000 the second time).
  [[nodiscard]] Status Init(GJobStatusBase* job, int mode);
  // Writes the new field data file at path (which must not exist) from the open source extract.
  // numbers is used in mode 2 only (may be null in mode 1). On any failure the new file is gone.
  [[nodiscard]] Status Build(TableHandle source, CountingCodeStream* codes, ExtractNumberStream* numbers,
                             const std::string& path, const std::string& fieldName, std::int32_t formatFlag);

 protected:
  // Makes the new items in dimension 0 of the new table and gives their number.
  [[nodiscard]] virtual Status CreateItems(TableHandle newTable, std::int32_t* itemCount) = 0;
  // Called when the source has a missing value; may add an item and count it.
  [[nodiscard]] virtual Status AddMissingItem(TableHandle newTable, std::int32_t* itemCount);
  // Called once the new table exists, with its languages and dimension name.
  [[nodiscard]] virtual Status PrepareOutput(TableHandle newTable);
  // The last step: texts of the new field.
  [[nodiscard]] virtual Status Describe(TableHandle newTable);

  [[nodiscard]] Status CreateOutput(TableHandle source, const std::string& path, const std::string& fieldName,
                                    std::int32_t formatFlag, TableHandle* newTable);
  [[nodiscard]] Status CopyLanguages(TableHandle source, TableHandle newTable, const std::string& fieldName);
  [[nodiscard]] Status ScanForMissing(TableHandle source, std::int32_t recordCount, std::int32_t kind,
                                      bool* missing);
  // Closes the new table, saving it when status is 0 and deleting it otherwise; returns the close's
  // status. A close that fails also deletes the file by path.
  [[nodiscard]] Status CloseOutput(Status status, TableHandle* newTable, const std::string& path);

  TransformPhases phases_;
  GJobStatusBase* job_ = nullptr;
  int mode_ = GBLD_MODE_CODED;
};
