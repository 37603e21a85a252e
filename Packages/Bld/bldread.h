// The built-in readers of data files and the record loop over them.
//
// A data-source definition names its reader by the name of the old input library: "QXTEXT.DLL"
// reads fixed-length records, optionally each ended by CR, LF or CR LF; "QXDBASE.DLL" reads
// dBASE III files and passes over deleted records. No library is loaded; the two readers are
// objects of this program that keep no state of their own: everything about an open file lives
// in the ReaderState the caller owns. Offsets and counts are 64-bit.
//
// A reader never hands out a record it has not checked:
//  - a line-terminated text file takes its record length from its first line, and every later
//    record must end with the same terminator at the same place: one that does not stops the read
//    with 5795 and a pending message naming the record (a line of another length would shift every
//    record after it);
//  - an empty line-terminated file, or one without a line end in its first block, stops the open
//    with 5796 and a pending message saying which;
//  - a file that ends inside a record stops the read with 5799 once the whole records before it
//    were delivered (the pending message names the record);
//  - a dBASE header is taken only when it agrees with itself and with the file: a header length of
//    33 bytes and 32 per field, the field list's end mark (byte 13) there, field widths that with
//    the deletion flag make the record length, and the records it counts in the file with nothing
//    after them but the end-of-file mark (0x1A). Otherwise 5792 (the header) or 5793 (the records),
//    with a pending message naming the file;
//  - the record loop refuses (5794, the message naming the field and the file) a definition whose
//    source fields do not lie where the dBASE header puts them: a field of a header field's name
//    takes its bytes exactly, any other lies within the record.
//
// GBld_ReadDataRecords drives a reader block by block (blocks of at most 32,768 bytes), hands each
// record, followed by a zero byte, to a record callback and reports progress every hundredth of
// the records. A record longer than a block cannot be read this way and gives 5790.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Log/status.h"

class GBuildDefinition;
class GJobStatusBase;
struct SourceFieldEntry;

inline constexpr Status STATUS_BLDREAD_RECORD_TOO_LONG = 5790;
inline constexpr Status STATUS_BLDREAD_NO_READER = 5791;
inline constexpr Status STATUS_BLDREAD_NOT_DBASE = 5792;
inline constexpr Status STATUS_BLDREAD_DBASE_LENGTH = 5793;
inline constexpr Status STATUS_BLDREAD_NO_FIELD = 5794;
inline constexpr Status STATUS_BLDREAD_SHIFTED = 5795;
inline constexpr Status STATUS_BLDREAD_NO_RECORD_END = 5796;
inline constexpr Status STATUS_BLDREAD_ZERO_LENGTH = 5797;
inline constexpr Status STATUS_BLDREAD_FIELD_TYPE = 5798;
inline constexpr Status STATUS_BLDREAD_PARTIAL = 5799;

inline constexpr TextId GBLDREAD_TEXT_RECORD_TOO_LONG{5790};
inline constexpr TextId GBLDREAD_TEXT_SHIFTED{5795};
inline constexpr TextId GBLDREAD_TEXT_PARTIAL{5799};

inline constexpr std::uint32_t GBLDREAD_BLOCK_SIZE = 32768;

inline constexpr const char* GBLDREAD_TEXT_READER = "QXTEXT.DLL";
inline constexpr const char* GBLDREAD_DBASE_READER = "QXDBASE.DLL";

// Control operations of the readers.
inline constexpr std::int32_t GBLDREAD_CONTROL_IS_TEXT = 2;
inline constexpr std::int32_t GBLDREAD_CONTROL_FIELD_COUNT = 3;
inline constexpr std::int32_t GBLDREAD_CONTROL_DESCRIBE_FIELD = 4;
inline constexpr std::int32_t GBLDREAD_CONTROL_DATE_PICTURE = 5;
inline constexpr std::int32_t GBLDREAD_CONTROL_REWIND = 7;
inline constexpr std::int32_t GBLDREAD_CONTROL_OPTIONS = 8;

// What the caller and the reader share about one open file. The caller zeroes it (a new
// ReaderState), gives the work buffer, the record length mode, the record length for mode 0, the
// block size and, before the first read, the block buffer and the bytes per read.
struct ReaderState {
  std::uint8_t* workBuffer = nullptr;   // GBLDREAD_BLOCK_SIZE bytes, used while opening
  std::uint8_t* blockBuffer = nullptr;
  std::int32_t recordLengthMode = 0;    // 0 fixed, -1 CR, -2 LF, -3 CR LF
  std::uint32_t recordLength = 0;       // with the terminator
  std::uint32_t dataLength = 0;         // without it
  std::uint32_t blockSize = 0;
  std::uint32_t bytesPerRead = 0;
  std::uint32_t recordsInBlock = 0;
  std::FILE* file = nullptr;
  std::uint64_t position = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t recordsDelivered = 0;
  std::uint64_t totalRecords = 0;
  std::vector<std::uint8_t> header;     // dBASE only: the whole header, until Close
  std::uint32_t options = 0;
  std::uint8_t terminator[2] = {0, 0};  // the first record's line end, which every record repeats
};

class GDataReader {
 public:
  virtual ~GDataReader() = default;
  [[nodiscard]] virtual Status Open(const std::string& path, ReaderState* state) const = 0;
  // Fills the block buffer with whole records (state->bytesPerRead says how many bytes on return);
  // end is set, with nothing delivered, once the file is read.
  [[nodiscard]] virtual Status ReadBlock(ReaderState* state, bool* end) const = 0;
  [[nodiscard]] virtual Status Close(ReaderState* state) const = 0;
  [[nodiscard]] virtual Status QueryFlag(std::uint8_t* out) const = 0;
  // out points at an int (field count), a SourceFieldEntry (field description), a std::string
  // (date picture) or an std::uint8_t (operation 2), as the operation says.
  [[nodiscard]] virtual Status Control(ReaderState* state, std::int32_t operation, std::int32_t argument,
                                       void* out) const = 0;
};

class GTextReader final : public GDataReader {
 public:
  [[nodiscard]] Status Open(const std::string& path, ReaderState* state) const override;
  [[nodiscard]] Status ReadBlock(ReaderState* state, bool* end) const override;
  [[nodiscard]] Status Close(ReaderState* state) const override;
  [[nodiscard]] Status QueryFlag(std::uint8_t* out) const override;
  [[nodiscard]] Status Control(ReaderState* state, std::int32_t operation, std::int32_t argument,
                               void* out) const override;
};

class GDbaseReader final : public GDataReader {
 public:
  [[nodiscard]] Status Open(const std::string& path, ReaderState* state) const override;
  [[nodiscard]] Status ReadBlock(ReaderState* state, bool* end) const override;
  [[nodiscard]] Status Close(ReaderState* state) const override;
  [[nodiscard]] Status QueryFlag(std::uint8_t* out) const override;
  [[nodiscard]] Status Control(ReaderState* state, std::int32_t operation, std::int32_t argument,
                               void* out) const override;
};

// The facade the record loop uses: one of the registered readers, chosen by name.
class GInputDriver {
 public:
  virtual ~GInputDriver() = default;
  // Compares without regard to case; 5791 when no reader has the name.
  [[nodiscard]] Status SelectByName(const std::string& name);
  // 5000 while none is selected.
  [[nodiscard]] Status Open(const std::string& path, ReaderState* state);
  [[nodiscard]] Status ReadBlock(ReaderState* state, bool* end);
  [[nodiscard]] Status Close(ReaderState* state);
  [[nodiscard]] Status Control(ReaderState* state, std::int32_t operation, std::int32_t argument, void* out);
  Status Release();
  // Whether the selected reader is the text reader: a whole block of its records lies where its
  // number says and reads alike on any thread.
  [[nodiscard]] bool ReadsText() const;

 private:
  const GDataReader* reader_ = nullptr;
};

// Called once after the file is opened, before any record: the records in the block so far (0)
// and the record length.
using GBldBlockCallback = Status (*)(std::uint32_t count, std::uint32_t recordLength, void* context);
// Called for each record in file order with its bytes followed by a zero byte and its data length.
using GBldRecordCallback = Status (*)(const char* record, std::uint32_t dataLength, void* context);

// Work on the records of a loop shared out over threads. The records are read in batches of
// blocks; each batch is cut into runs of records (as many for each thread, in whole blocks for a
// text file, whose blocks each thread reads itself, checked as the reader checks them, before it
// looks at them: into the batch, or into a room of its own that stays in its cache, when the work
// allows), and the threads look at the runs (Look) at the same time, each taking the next
// run left. Take gets every record of
// the batch on the reading thread, in file order, a stretch of a run at a time, and deals with
// each as the record callback would. Look changes nothing that another Look or Take reads, but
// what is its worker's own (one thread at a time is a given worker). A run that TakesAlone is
// taken as soon as it and the runs before it are looked at; any other run once every run of the
// batch is, so its Take may change anything.
class GBldSharedRecordWork {
 public:
  virtual ~GBldSharedRecordWork() = default;
  // Before the runs of a batch are looked at: how many runs it has, how many workers, and the data
  // length of its records.
  [[nodiscard]] virtual Status StartBatch(std::uint32_t runs, std::uint32_t workers, std::uint32_t dataLength) = 0;
  // Whether a run of the batch started may be looked at where its worker reads it, away from the
  // batch: its records are then kept only where Look asks for them.
  [[nodiscard]] virtual bool MayLookAway() const = 0;
  // The count records of one run, recordLength bytes each (dataLength of them data), looked at by
  // the worker; any byte before end may be read. Whether Take may read them (they are kept).
  virtual bool Look(std::uint32_t worker, std::uint32_t run, const char* records, std::uint32_t count,
                    std::uint32_t recordLength, std::uint32_t dataLength, const char* end) = 0;
  // Before a run whose records were not kept is taken (every run of its batch looked at): whether
  // its Take will read them after all. They are read again first.
  [[nodiscard]] virtual Status NeedsRecords(std::uint32_t run, bool* needs) = 0;
  // Whether the run, looked at, may be taken while other runs are looked at: its Take changes
  // nothing any Look reads.
  [[nodiscard]] virtual bool TakesAlone(std::uint32_t run) const = 0;
  // The count records of a run from its first-th on (records: the first of them), up to the first
  // that fails. A record may be followed by a zero byte in place while it is dealt with (the byte
  // after the last one is there).
  [[nodiscard]] virtual Status Take(std::uint32_t run, std::uint32_t first, std::uint32_t count, char* records,
                                    std::uint32_t recordLength, std::uint32_t dataLength) = 0;
};

// How a record loop shares its records out: work null reads one record after the other (the record
// callback alone); else the records go to the work in runs on threads threads (1: the calling
// thread alone).
struct GBldSharing {
  GBldSharedRecordWork* work = nullptr;
  std::uint32_t threads = 1;
  std::uint32_t blocksPerBatch = 32;
  std::uint32_t recordsPerRun = 4096;  // at most, in a run
};

// Reads every record of the data file through the named reader. An open failure writes the log
// line "E<status>: Unable to open <path>", followed in the pending message by the reader's own
// words on what is wrong with the file when it has them. The definition's record count is set to the file's
// record count before the first record. progress may be null; its cancel answer ends the read
// with 2.
[[nodiscard]] Status GBld_ReadDataRecords(const std::string& dataPath, const std::string& readerName,
                                          std::int32_t recordLengthMode, std::int32_t recordLength,
                                          GBldBlockCallback onBlock, GBldRecordCallback onRecord,
                                          GBuildDefinition* definition, void* context, GJobStatusBase* progress);
// The same, its records shared out as sharing says: every record reaches Take (or, without
// sharing, the record callback) in file order, the progress reports and the cancel come at the
// same records, and a read that fails (a shifted or cut record) fails after the records before it
// were taken, with the same pending message.
[[nodiscard]] Status GBld_ReadDataRecordsShared(const std::string& dataPath, const std::string& readerName,
                                                std::int32_t recordLengthMode, std::int32_t recordLength,
                                                GBldBlockCallback onBlock, GBldRecordCallback onRecord,
                                                GBuildDefinition* definition, void* context,
                                                GJobStatusBase* progress, const GBldSharing& sharing);
