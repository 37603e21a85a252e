// The built-in readers on small files written byte by byte: record ends, block rounding, deleted
// dBASE records and field descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Bld/bldread.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "support/testenv.h"

namespace {

// Opening the stream in binary mode and writing with operator<< on a std::string puts down every
// byte, embedded zero bytes of a dBASE header included, and replaces any earlier file at the path,
// so each case starts from exactly the bytes given.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Every record the reader delivers, read through the facade in blocks of at most 32 KB.
struct Opened {
  // Holds the status of choosing the reader and opening the file together, so the first failure of
  // the two is what the tests see.
  Status open = STATUS_OK;
  // Status of the last ReadBlock call; it stays STATUS_OK when the reader reached its end without
  // a failure.
  Status read = STATUS_OK;
  // Kept after Close, so tests can check what Open or the reads set in it: the record length
  // found, the rounded block size and the record total.
  ReaderState state;
  std::vector<std::string> records;
};

// Open may shrink state.blockSize, so the block buffer is sized only after it returns. Each read
// asks for a whole block, and the bytes delivered are cut into records of recordLength bytes, each
// keeping only its first dataLength bytes. For example, an 80-byte line ending in CRLF has a
// record length of 82 and yields 80 bytes.
Opened ReadAll(const std::string& reader, const std::string& path, std::int32_t mode, std::uint32_t length) {
  Opened o;
  // The work buffer is handed to the reader before Open, which can read the start of the file into
  // it, for example to look for the first line end.
  std::vector<std::uint8_t> work(GBLDREAD_BLOCK_SIZE);
  o.state.workBuffer = work.data();
  o.state.blockSize = GBLDREAD_BLOCK_SIZE;
  o.state.recordLengthMode = mode;
  o.state.recordLength = length;
  GInputDriver driver;
  o.open = driver.SelectByName(reader);
  // Open is tried only when a reader was chosen, so a bad name reports the selection's status
  // rather than Open's.
  if (o.open == STATUS_OK) o.open = driver.Open(path, &o.state);
  // Returning here skips Close, because nothing was opened.
  if (o.open != STATUS_OK) return o;
  std::vector<std::uint8_t> block(o.state.blockSize);
  o.state.blockBuffer = block.data();
  bool end = false;
  while (o.read == STATUS_OK) {
    // bytesPerRead goes in as the room in the block and comes back as the bytes delivered, so it
    // is reset before every read.
    o.state.bytesPerRead = static_cast<std::uint32_t>(block.size());
    o.read = driver.ReadBlock(&o.state, &end);
    if (o.read != STATUS_OK || end) break;
    for (std::uint32_t i = 0; i < o.state.bytesPerRead / o.state.recordLength; ++i) {
      o.records.emplace_back(reinterpret_cast<const char*>(block.data()) + i * o.state.recordLength,
                             o.state.dataLength);
    }
  }
  // Reached after both a clean end and a failed read, so Close is checked in either case.
  EXPECT_EQ(driver.Close(&o.state), STATUS_OK);
  return o;
}

// A dBASE III file of one C field "NAME" (4) and one N field "N" (3, with or without decimals),
// the records given as their bytes after the deletion flag, each flagged deleted when listed.
std::string Dbase(const std::vector<std::string>& records, const std::vector<bool>& deleted) {
  // The header is 32 fixed bytes, one 32-byte descriptor for each of the three fields, and a
  // terminator byte: 129 bytes. Only the low byte of the record count is set, so fewer than 256
  // records fit.
  std::string h(32 + 3 * 32 + 1, '\0');
  h[0] = 3;
  h[4] = static_cast<char>(records.size());
  // The header length is stored little-endian in bytes 8 and 9, here 0x81 and 0x00.
  h[8] = static_cast<char>(h.size() & 0xFF);
  h[9] = static_cast<char>(h.size() >> 8);
  // The record length is the deletion flag plus the three field widths, 1+4+3+5 = 13, so each
  // record given must be 12 bytes long.
  h[10] = 1 + 4 + 3 + 5;
  auto field = [&](int i, const char* name, char type, int length, int decimals) {
    std::memcpy(&h[32 + 32 * i], name, std::strlen(name));
    h[32 + 32 * i + 11] = type;
    h[32 + 32 * i + 16] = static_cast<char>(length);
    h[32 + 32 * i + 17] = static_cast<char>(decimals);
  };
  field(0, "NAME", 'C', 4, 0);
  // A lowercase type letter checks that the reader accepts a numeric type in either case.
  field(1, "N", 'n', 3, 0);
  field(2, "AMOUNT", 'N', 5, 2);
  h.back() = 0x0D;
  // Each record is prefixed with '*' when deleted and ' ' otherwise, then 0x1A ends the file.
  for (std::size_t i = 0; i < records.size(); ++i) h += (deleted[i] ? "*" : " ") + records[i];
  return h + "\x1A";
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("bldread");
  }
  void TearDown() override { (void)GLangm_Unload(); }
  // Returns the log message still pending, which is where the readers and the record loop put
  // their explanations.
  static std::string Pending() {
    std::string text;
    (void)GLog_GetMessage(&text);
    return text;
  }
  testenv::LogScope log_;
  std::string dir_;
};

TEST_F(ReaderTest, ReadersAreChosenByNameWithoutRegardToCase) {
  GInputDriver driver;
  EXPECT_EQ(driver.SelectByName("qxtext.dll"), STATUS_OK);
  EXPECT_EQ(driver.SelectByName("QxDbase.Dll"), STATUS_OK);
  // Names the text and dBASE readers do not match get STATUS_BLDREAD_NO_READER, whatever their
  // case.
  EXPECT_EQ(driver.SelectByName("QXODBC.DLL"), STATUS_BLDREAD_NO_READER);
  EXPECT_EQ(driver.SelectByName("QXPLUS.DLL"), STATUS_BLDREAD_NO_READER);
  ReaderState state;
  // After Release no reader is chosen, so Open fails instead of reaching a reader.
  EXPECT_EQ(driver.Release(), STATUS_OK);
  EXPECT_EQ(driver.Open(dir_ + "/x", &state), STATUS_FAILURE);
}

TEST_F(ReaderTest, LineEndsGiveTheRecordLength) {
  const std::string line(80, 'x');
  struct Case {
    const char* end;
    std::int32_t mode;
    std::uint32_t length;
  };
  // In CRLF mode the record length counts the bytes that actually end the first line: two for
  // "\r\n" or "\n\r", one for a lone "\r". The data length is 80 in every case.
  const Case cases[] = {{"\r\n", GBLDDEF_ENDS_CRLF, 82}, {"\n\r", GBLDDEF_ENDS_CRLF, 82},
                        {"\r", GBLDDEF_ENDS_CRLF, 81},   {"\n", GBLDDEF_ENDS_LF, 81},
                        {"\r", GBLDDEF_ENDS_CR, 81}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteBytes(dir_ + "/t", line + c.end + line + c.end);
    const Opened o = ReadAll(GBLDREAD_TEXT_READER, dir_ + "/t", c.mode, 0);
    ASSERT_EQ(o.open, STATUS_OK);
    EXPECT_EQ(o.read, STATUS_OK);
    EXPECT_EQ(o.state.recordLength, c.length);
    EXPECT_EQ(o.state.dataLength, 80u);
    EXPECT_EQ(o.records, std::vector<std::string>(2, line));
  }
  // A terminator at the very first byte does not end the first record.
  WriteBytes(dir_ + "/t", "\nabc\n\nabc\n");
  const Opened o = ReadAll(GBLDREAD_TEXT_READER, dir_ + "/t", GBLDDEF_ENDS_LF, 0);
  EXPECT_EQ(o.state.dataLength, 4u);
  // The first record runs from the leading "\n" to the next "\n", 5 bytes with 4 of data. The
  // empty-looking line after it then starts the second record, so both records read "\nabc".
  EXPECT_EQ(o.records, (std::vector<std::string>{"\nabc", "\nabc"}));
  // No line end in the first 32 KB.
  WriteBytes(dir_ + "/t", std::string(GBLDREAD_BLOCK_SIZE + 10, 'a') + "\n");
  // The reader looks for the first line end only within one block, so a first line longer than the
  // block fails at Open.
  EXPECT_EQ(ReadAll(GBLDREAD_TEXT_READER, dir_ + "/t", GBLDDEF_ENDS_LF, 0).open, STATUS_BLDREAD_NO_RECORD_END);
}

TEST_F(ReaderTest, FixedLengthRecordsAndTheirRest) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
  WriteBytes(dir_ + "/t", bytes);
  // Three whole records of 300 bytes, then 100 bytes that are no record: said once the three are out.
  Opened o = ReadAll(GBLDREAD_TEXT_READER, dir_ + "/t", GBLDDEF_FIXED_LENGTH, 300);
  ASSERT_EQ(o.open, STATUS_OK);
  EXPECT_EQ(o.records.size(), 3u);
  EXPECT_EQ(o.records[2], bytes.substr(600, 300));
  EXPECT_EQ(o.read, STATUS_BLDREAD_PARTIAL);
  EXPECT_EQ(o.state.totalRecords, 3u);
  // The block is rounded down to whole records: 32768 / 300 = 109 records a read.
  EXPECT_EQ(o.state.blockSize, 109u * 300u);
  o = ReadAll(GBLDREAD_TEXT_READER, dir_ + "/t", GBLDDEF_FIXED_LENGTH, 250);
  // 1000 bytes are exactly 4 records of 250, so no partial rest is reported.
  EXPECT_EQ(o.read, STATUS_OK);
  EXPECT_EQ(o.records.size(), 4u);
  EXPECT_EQ(ReadAll(GBLDREAD_TEXT_READER, dir_ + "/t", GBLDDEF_FIXED_LENGTH, 0).open, STATUS_BLDREAD_ZERO_LENGTH);
  // A mode that is none of the defined record modes is refused at Open.
  EXPECT_EQ(ReadAll(GBLDREAD_TEXT_READER, dir_ + "/t", -4, 0).open, STATUS_NOT_SUPPORTED);
}

// A file cut short after it was opened fails the read where its bytes end, rather than giving no
// records and no end for ever.
TEST_F(ReaderTest, AFileCutShortWhileReadFails) {
  WriteBytes(dir_ + "/t", std::string(1000, 'a'));
  std::vector<std::uint8_t> work(GBLDREAD_BLOCK_SIZE);
  ReaderState state;
  state.workBuffer = work.data();
  state.blockSize = GBLDREAD_BLOCK_SIZE;
  state.recordLengthMode = GBLDDEF_FIXED_LENGTH;
  state.recordLength = 100;
  GInputDriver driver;
  ASSERT_EQ(driver.SelectByName(GBLDREAD_TEXT_READER), STATUS_OK);
  ASSERT_EQ(driver.Open(dir_ + "/t", &state), STATUS_OK);
  // The file is rewritten with 500 bytes after Open has taken its size as 1000.
  WriteBytes(dir_ + "/t", std::string(500, 'a'));
  std::vector<std::uint8_t> block(state.blockSize);
  state.blockBuffer = block.data();
  Status read = STATUS_OK;
  std::uint64_t records = 0;
  bool end = false;
  // At most ten reads, so a reader that neither ends nor fails cannot hang the test; the counts
  // only add reads that succeeded.
  for (int k = 0; k < 10 && read == STATUS_OK && !end; ++k) {
    state.bytesPerRead = static_cast<std::uint32_t>(block.size());
    read = driver.ReadBlock(&state, &end);
    if (read == STATUS_OK && !end) records += state.bytesPerRead / state.recordLength;
  }
  EXPECT_EQ(read, STATUS_NFILE_SHORT_READ);
  // The 500 bytes still present are delivered as 5 records of 100 before the read that finds the
  // file short fails.
  EXPECT_EQ(records, 5u);
  EXPECT_EQ(driver.Close(&state), STATUS_OK);
}

TEST_F(ReaderTest, DeletedDbaseRecordsAreNeverDelivered) {
  const std::vector<std::string> records = {"AAAA  1 1.25", "BBBB  2 2.50", "CCCC  3 3.75", "DDDD  4 4.00",
                                            "EEEE  5 5.25"};
  WriteBytes(dir_ + "/d.dbf", Dbase(records, {false, true, true, false, false}));
  const Opened o = ReadAll(GBLDREAD_DBASE_READER, dir_ + "/d.dbf", 0, 0);
  ASSERT_EQ(o.open, STATUS_OK);
  EXPECT_EQ(o.read, STATUS_OK);
  ASSERT_EQ(o.records.size(), 3u);
  // A delivered dBASE record keeps its deletion flag byte, a blank, ahead of the field bytes.
  EXPECT_EQ(o.records[0], " " + records[0]);
  EXPECT_EQ(o.records[1], " " + records[3]);
  EXPECT_EQ(o.records[2], " " + records[4]);
  // totalRecords is the count in the header, deleted records included, not the number delivered.
  EXPECT_EQ(o.state.totalRecords, 5u);
  // Every record deleted: nothing, and no failure.
  WriteBytes(dir_ + "/d.dbf", Dbase(records, std::vector<bool>(5, true)));
  const Opened none = ReadAll(GBLDREAD_DBASE_READER, dir_ + "/d.dbf", 0, 0);
  EXPECT_EQ(none.read, STATUS_OK);
  EXPECT_TRUE(none.records.empty());
}

TEST_F(ReaderTest, DbaseFieldDescriptions) {
  WriteBytes(dir_ + "/d.dbf", Dbase({"AAAA  1 1.25"}, {false}));
  std::vector<std::uint8_t> work(GBLDREAD_BLOCK_SIZE);
  ReaderState state;
  state.workBuffer = work.data();
  state.blockSize = GBLDREAD_BLOCK_SIZE;
  GInputDriver driver;
  ASSERT_EQ(driver.SelectByName(GBLDREAD_DBASE_READER), STATUS_OK);
  ASSERT_EQ(driver.Open(dir_ + "/d.dbf", &state), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(driver.Control(&state, GBLDREAD_CONTROL_FIELD_COUNT, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  // Numeric with and without decimals, the type letter in either case.
  const std::pair<const char*, std::int32_t> want[] = {{"NAME", 1}, {"N", 5}, {"AMOUNT", 8}};
  for (std::int32_t i = 0; i < 3; ++i) {
    SourceFieldEntry entry;
    ASSERT_EQ(driver.Control(&state, GBLDREAD_CONTROL_DESCRIBE_FIELD, i, &entry), STATUS_OK);
    EXPECT_EQ(entry.name, want[i].first);
    EXPECT_EQ(entry.start, want[i].second);
    EXPECT_EQ(entry.dataType, i == 0 ? GDT_CHARACTER : GDT_NUMERIC);
  }
  SourceFieldEntry entry;
  // Field indices run from 0 to one less than the field count, so index 3 of 3 is refused.
  EXPECT_EQ(driver.Control(&state, GBLDREAD_CONTROL_DESCRIBE_FIELD, 3, &entry), STATUS_BLDREAD_NO_FIELD);
  std::string picture;
  ASSERT_EQ(driver.Control(&state, GBLDREAD_CONTROL_DATE_PICTURE, 0, &picture), STATUS_OK);
  EXPECT_EQ(picture, "yyyymmdd");
  // 9 is not one of the control codes used here, and an unknown code fails.
  EXPECT_EQ(driver.Control(&state, 9, 0, &picture), STATUS_FAILURE);
  EXPECT_EQ(driver.Close(&state), STATUS_OK);
}

// A dBASE header that disagrees with itself or with the file is refused with the file named, never
// read from shifted bytes or cut short without a word. The file: a header of 129 bytes, three
// fields making records of 13 bytes, three records, the end-of-file mark.
TEST_F(ReaderTest, DbaseHeadersThatDoNotAgreeWithTheFileAreRefused) {
  const std::string good = Dbase({"AAAA  1 1.25", "BBBB  2 2.50", "CCCC  3 3.75"}, {false, false, false});
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
    Status status;
    std::vector<std::string> said;  // besides the file's path
  };
  // Builds a damage step that overwrites the good file's bytes at a given offset, leaving its
  // length unchanged.
  auto put = [](std::size_t at, std::string bytes) {
    return [at, bytes](std::string* b) { b->replace(at, bytes.size(), bytes); };
  };
  // The sizes named in the messages follow from the good file of 129 + 3 x 13 + 1 = 169 bytes. For
  // example, a header length of 0x61 = 97 = 32 + 2 x 32 + 1 leaves room for 2 fields. A count of 1
  // record leaves 169 - 129 - 13 = 27 bytes, which are 2 more records and the end mark.
  const Case cases[] = {
      {"a header length one too large", put(8, std::string("\x82\x00", 2)), STATUS_BLDREAD_NOT_DBASE, {"130"}},
      {"a header length one field short", put(8, std::string("\x61\x00", 2)), STATUS_BLDREAD_NOT_DBASE, {"2 fields"}},
      {"no end mark after the fields", put(128, " "), STATUS_BLDREAD_NOT_DBASE, {"3 fields"}},
      {"an end mark inside the fields", put(64, "\x0D"), STATUS_BLDREAD_NOT_DBASE, {"3 fields"}},
      {"a field one byte wider", put(32 + 32 + 16, "\x04"), STATUS_BLDREAD_DBASE_LENGTH, {"14 bytes", "13 bytes"}},
      {"a record length one too large", put(10, "\x0E"), STATUS_BLDREAD_DBASE_LENGTH, {"13 bytes", "14 bytes"}},
      {"a record length of 0", put(10, std::string("\x00", 1)), STATUS_BLDREAD_DBASE_LENGTH, {}},
      {"more records counted than held", put(4, "\x04"), STATUS_BLDREAD_DBASE_LENGTH, {"4 records"}},
      {"fewer records counted than held", put(4, "\x01"), STATUS_BLDREAD_DBASE_LENGTH, {"27 bytes", "1 records", "2 more records"}},
      {"bytes after the end-of-file mark", [](std::string* b) { *b += "x"; }, STATUS_BLDREAD_DBASE_LENGTH,
       {"2 bytes", "3 records"}},
      {"another byte in place of the end-of-file mark", [](std::string* b) { b->back() = ' '; },
       STATUS_BLDREAD_DBASE_LENGTH, {"1 bytes"}},
      {"a version that is not dBASE III", put(0, "\x04"), STATUS_BLDREAD_NOT_DBASE, {}},
  };
  const std::string path = dir_ + "/d.dbf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(&bytes);
    WriteBytes(path, bytes);
    (void)GLog_SetMessage("");
    const Opened o = ReadAll(GBLDREAD_DBASE_READER, path, 0, 0);
    EXPECT_EQ(o.open, c.status);
    EXPECT_TRUE(o.records.empty());
    const std::string message = Pending();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    for (const std::string& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
  // What a dBASE file may end with: the end-of-file mark or nothing.
  for (const std::string& bytes : {good, good.substr(0, good.size() - 1)}) {
    WriteBytes(path, bytes);
    const Opened o = ReadAll(GBLDREAD_DBASE_READER, path, 0, 0);
    ASSERT_EQ(o.open, STATUS_OK);
    EXPECT_EQ(o.records.size(), 3u);
  }
}

// The record loop over a dBASE file takes a definition only when its fields lie where the header
// puts them: a header field's name at its bytes, any other field within the record.
TEST_F(ReaderTest, DbaseDefinitionMustFitTheHeader) {
  const std::string path = dir_ + "/d.dbf";
  WriteBytes(path, Dbase({"AAAA  1 1.25", "BBBB  2 2.50"}, {false, false}));
  struct Field {
    const char* name;
    const char* start;  // counted from 1, the deletion flag being byte 1
    const char* length;
  };
  struct Case {
    const char* name;
    std::vector<Field> fields;
    Status status;
    std::vector<std::string> said;
  };
  // Starts here count from 1, so NAME at offset 1 is "2". The lowercase "n" is accepted for the
  // header's "N".
  const std::vector<Field> header = {{"NAME", "2", "4"}, {"n", "6", "3"}, {"AMOUNT", "9", "5"}};
  const Case cases[] = {
      {"the header's fields", header, STATUS_OK, {}},
      {"a part of a field under a name of its own", {{"INITIAL", "2", "1"}, {"AMOUNT", "9", "5"}}, STATUS_OK, {}},
      {"a header field one byte longer", {{"NAME", "2", "5"}}, STATUS_BLDREAD_NO_FIELD, {"NAME", "2 to 6", "2 to 5"}},
      {"a header field one byte on", {{"AMOUNT", "10", "5"}}, STATUS_BLDREAD_NO_FIELD, {"AMOUNT", "10 to 14", "9 to 13"}},
      {"a field past the record", {{"REST", "12", "3"}}, STATUS_BLDREAD_NO_FIELD, {"REST", "14", "13 bytes"}},
  };
  // Counts the records delivered through the context pointer, so a refused definition can be shown
  // to stop the loop before any record.
  auto onRecord = [](const char*, std::uint32_t, void* context) -> Status {
    ++*static_cast<int*>(context);
    return STATUS_OK;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GBuildDefinition definition;
    for (const Field& f : c.fields) {
      SourceFieldEntry* entry = nullptr;
      ASSERT_EQ(definition.AddSourceField(f.name, "Character", f.start, f.length, "", "", "", "", 0, 0, &entry, false),
                STATUS_OK);
    }
    int records = 0;
    (void)GLog_SetMessage("");
    EXPECT_EQ(GBld_ReadDataRecords(path, GBLDREAD_DBASE_READER, 0, 0, nullptr, onRecord, &definition, &records,
                                   nullptr),
              c.status);
    // A definition that does not fit is refused before the first record, so none is counted.
    EXPECT_EQ(records, c.status == STATUS_OK ? 2 : 0);
    if (c.status == STATUS_OK) continue;
    const std::string message = Pending();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    for (const std::string& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

}  // namespace

namespace {

// A file the record loop cannot open: the message the build shows says what is wrong with it, not
// only that it could not be opened (the log line alone took the reader's words away).
TEST_F(ReaderTest, AFileTheLoopCannotOpenIsSaidWhy) {
  const std::string good = Dbase({"AAAA  1 1.25", "BBBB  2 2.50", "CCCC  3 3.75"}, {false, false, false});
  struct Case {
    const char* name;
    const char* reader;
    std::int32_t mode;
    std::string bytes;
    Status status;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a dBASE count past the file's end", GBLDREAD_DBASE_READER, 0, good.substr(0, 4) + "\x07" + good.substr(5),
       STATUS_BLDREAD_DBASE_LENGTH, {"7 records", "too few"}},
      {"a dBASE header cut inside its fields", GBLDREAD_DBASE_READER, 0, good.substr(0, 70),
       STATUS_BLDREAD_NOT_DBASE, {"header is cut short"}},
      {"an empty text file", GBLDREAD_TEXT_READER, GBLDDEF_ENDS_CRLF, "", STATUS_BLDREAD_NO_RECORD_END,
       {"is empty"}},
      {"a text file without its line ends", GBLDREAD_TEXT_READER, GBLDDEF_ENDS_LF, "abc\rdef\r",
       STATUS_BLDREAD_NO_RECORD_END, {"no line end in its first 8 bytes"}},
      {"fixed-length records of no length", GBLDREAD_TEXT_READER, GBLDDEF_FIXED_LENGTH, "abcdef",
       STATUS_BLDREAD_ZERO_LENGTH, {"gives them no length"}},
  };
  const std::string path = dir_ + "/data";
  auto onRecord = [](const char*, std::uint32_t, void* context) -> Status {
    ++*static_cast<int*>(context);
    return STATUS_OK;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    GBuildDefinition definition;
    int records = 0;
    (void)GLog_SetMessage("");
    EXPECT_EQ(GBld_ReadDataRecords(path, c.reader, c.mode, 0, nullptr, onRecord, &definition, &records, nullptr),
              c.status);
    EXPECT_EQ(records, 0);
    const std::string message = Pending();
    // rfind with a start position of 0 matches only at the start, so the message must begin with
    // the status code and the "Unable to open" line, with the reader's explanation after it.
    EXPECT_EQ(message.rfind("E" + std::to_string(c.status) + ": Unable to open " + path, 0), 0u) << message;
    for (const std::string& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

}  // namespace
