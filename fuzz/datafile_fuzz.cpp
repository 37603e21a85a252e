// Fuzzes the builder's data-file readers with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./datafile_fuzz corpus -max_total_time=60
//
// The first byte of an input chooses the reader and its record form (a dBASE III file, or fixed-
// length records with the length in the second byte, or records ended by CR, LF or CR LF); the rest
// is the data file. Every record is read through the record loop; a dBASE file also has its fields
// described. Every record handed out has the reader's data length and is followed by a zero byte,
// no more records come than the file holds, and nothing may crash.
#include <cstdint>
#include <string>

#include "Bld/bldread.h"
#include "Blddef/blddef.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "datafile_fuzz";
std::string g_dir;

struct Seen {
  std::uint32_t recordLength = 0;
  std::uint64_t records = 0;
  std::uint64_t dataBytes = 0;
};

Status OnBlock(std::uint32_t, std::uint32_t recordLength, void* context) {
  static_cast<Seen*>(context)->recordLength = recordLength;
  return STATUS_OK;
}

Status OnRecord(const char* record, std::uint32_t dataLength, void* context) {
  auto* seen = static_cast<Seen*>(context);
  fuzz::Require(dataLength <= seen->recordLength, kTarget, "a record longer than the record length");
  fuzz::Require(record[seen->recordLength] == '\0', kTarget, "a record without its zero byte");
  ++seen->records;
  seen->dataBytes += dataLength;
  return STATUS_OK;
}

// A dBASE III file of two character fields and three records, the second deleted.
std::string DbaseSeed() {
  std::string header(32, '\0');
  header[0] = 3;
  header[4] = 3;                  // records
  header[8] = 32 + 2 * 32 + 1;    // header length
  header[10] = 1 + 4 + 3;         // record length: the deletion flag and the fields
  auto field = [](const char* name, char type, int length) {
    std::string d(32, '\0');
    d.replace(0, std::string(name).size(), name);
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  return std::string(1, '\0') + header + field("CODE", 'C', 4) + field("AGE", 'N', 3) + "\r" + " AB01 12" +
         "*CD02 34" + " EF03 56" + "\x1a";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  fuzz::WriteSeeds({
      {"dbase", DbaseSeed()},
      {"fixed", std::string("\x01\x05") + "AB012CD034EF05"},
      {"crlf", std::string("\x04") + "AB,01\r\nCD,02\r\nEF,03"},
      {"lf", std::string("\x03") + "line one\nline two\nline 3\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t choice = data[0] % 5;
  std::int32_t mode = GBLDDEF_FIXED_LENGTH;
  std::int32_t length = 0;
  std::size_t skip = 1;
  const char* reader = GBLDREAD_TEXT_READER;
  switch (choice) {
    case 0: reader = GBLDREAD_DBASE_READER; break;
    case 1: length = data[1]; skip = 2; break;
    case 2: mode = GBLDDEF_ENDS_CR; break;
    case 3: mode = GBLDDEF_ENDS_LF; break;
    default: mode = GBLDDEF_ENDS_CRLF; break;
  }
  const std::string path = g_dir + "/input.dat";
  fuzz::WriteBytes(path, data + skip, size - skip);
  const std::uint64_t fileSize = size - skip;

  GBuildDefinition definition;
  Seen seen;
  const Status st =
      GBld_ReadDataRecords(path, reader, mode, length, OnBlock, OnRecord, &definition, &seen, nullptr);
  if (st == STATUS_OK) {
    fuzz::Require(seen.records <= definition.GetWorkState().dataRecordCount || choice >= 2, kTarget,
                  "more records than the file announces");
  }
  fuzz::Require(seen.records * seen.recordLength <= fileSize + seen.recordLength, kTarget,
                "more record bytes than the file holds");

  if (choice == 0) {
    ReaderState state;
    std::uint8_t work[GBLDREAD_BLOCK_SIZE];
    state.workBuffer = work;
    state.blockSize = GBLDREAD_BLOCK_SIZE;
    GDbaseReader dbase;
    if (dbase.Open(path, &state) == STATUS_OK) {
      for (std::int32_t options : {0, 1}) {
        (void)dbase.Control(&state, GBLDREAD_CONTROL_OPTIONS, options, nullptr);
        std::int32_t count = 0;
        if (dbase.Control(&state, GBLDREAD_CONTROL_FIELD_COUNT, 0, &count) != STATUS_OK) continue;
        for (std::int32_t f = 0; f < count; ++f) {
          SourceFieldEntry entry;
          (void)dbase.Control(&state, GBLDREAD_CONTROL_DESCRIBE_FIELD, f, &entry);
        }
      }
      fuzz::Require(dbase.Close(&state) == STATUS_OK, kTarget, "close");
    }
  }
  (void)GLog_Clear();
  return 0;
}
