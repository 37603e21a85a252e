// Extract tables: making them, the information record, codes written one by one through the cursor
// and in bulk (packed and as runs), numbers with their limits and missing marks, and copying an
// extract's structure.
#include <cmath>
#include <functional>

#include "Orbis/orbisext.h"
#include "Orbis/nulljob.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

// Code source for the bulk writers: Next hands out code_(0), code_(1), … up to n_ - 1, then
// reports not found. Rewind restarts at index 0 and reports empty only when n_ is 0.
class Codes : public ExtractCodeSource {
 public:
  explicit Codes(std::function<std::int32_t(std::int32_t)> code, std::int32_t n) : code_(std::move(code)), n_(n) {}
  // Once i_ reaches n_, found is false and *code is left as the caller had it. The index advances
  // only on a found code, so repeated calls past the end keep reporting not found.
  Status Next(bool* found, std::int32_t* code) override {
    *found = i_ < n_;
    if (*found) *code = code_(i_++);
    return STATUS_OK;
  }
  // Resets to the first code so the same sequence can be taken again from the start.
  Status Rewind(bool* empty) override {
    i_ = 0;
    *empty = n_ == 0;
    return STATUS_OK;
  }

 private:
  // Maps a record index to its code; indexes run from 0 to n_ - 1.
  std::function<std::int32_t(std::int32_t)> code_;
  std::int32_t n_;
  // Index of the next code to hand out.
  std::int32_t i_ = 0;
};

// NaN in the list stands for a missing number.
class Numbers : public ExtractNumberSource {
 public:
  // Number source: it hands out values_ in order, and a NaN entry becomes a missing number.
  Numbers(std::vector<double> values, double scale) : values_(std::move(values)), scale_(scale) {}
  // A NaN entry gives missing true and value 0, so NaN itself never reaches the writer. For
  // example, {5, NaN} yields (missing false, 5) and then (missing true, 0).
  Status Next(bool* found, bool* missing, double* value) override {
    *found = i_ < values_.size();
    if (!*found) return STATUS_OK;
    *missing = std::isnan(values_[i_]);
    *value = *missing ? 0 : values_[i_];
    ++i_;
    return STATUS_OK;
  }
  // Reports the scale given at construction. The tests use 0 to get a refusal, and 10 or 0.01 to
  // change which stored width is chosen.
  Status Scale(double* scale) override {
    *scale = scale_;
    return STATUS_OK;
  }
  Status Rewind(bool* empty) override {
    i_ = 0;
    *empty = values_.empty();
    return STATUS_OK;
  }

 private:
  std::vector<double> values_;
  double scale_;
  // Index into values_ of the next number; it equals values_.size() once all have been handed out.
  std::size_t i_ = 0;
};

// Fixture with helpers that make a structure-only table, reopen it by name, read every code or
// number through the cursor, and list the stored component shapes of a closed file.
class OrbisExtractTest : public OrbisTest {
 protected:
  // A new structure-only table, open.
  TableHandle NewTable(const std::string& name) {
    TableHandle h = ORBIS_NO_TABLE;
    // Uses EXPECT rather than ASSERT so a failed create still returns h, which then holds
    // ORBIS_NO_TABLE, to the caller.
    EXPECT_EQ(GOrbis_CreateTableWithoutData(Path(name), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    return h;
  }

  // Closes *h and opens the file again by name. Callers write h = Reopen(&h, name), so the closed
  // handle is replaced by the new one.
  TableHandle Reopen(TableHandle* h, const std::string& name) {
    EXPECT_EQ(GOrbis_CloseTable(h), STATUS_OK);
    TableHandle again = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(Path(name), 0, &again), STATUS_OK);
    return again;
  }

  // Rewinds first, so reading starts at record 0 wherever the cursor stood. It stops at the first
  // try that finds nothing, rather than treating ORBIS_PAST_LAST_RECORD as a failure.
  static std::vector<std::int32_t> ReadCodes(TableHandle h) {
    std::vector<std::int32_t> codes;
    std::uint8_t empty = 9;
    EXPECT_EQ(GOrbis_RewindExtractCodes(h, &empty), STATUS_OK);
    for (;;) {
      std::uint8_t found = 0;
      std::int32_t code = 0;
      EXPECT_EQ(GOrbis_TryReadExtractCode(h, &found, &code), STATUS_OK);
      if (found == 0) break;
      codes.push_back(code);
    }
    return codes;
  }

  struct Number {
    double value;
    bool below;
  };
  // Rewinds and reads every number. below is true where the stored number lies below the low
  // limit, which is how a missing number reads back.
  static std::vector<Number> ReadNumbers(TableHandle h) {
    std::vector<Number> numbers;
    std::uint8_t empty = 9;
    EXPECT_EQ(GOrbis_RewindExtractNumbers(h, &empty), STATUS_OK);
    for (;;) {
      std::uint8_t found = 0;
      std::uint8_t below = 0;
      double value = 0;
      EXPECT_EQ(GOrbis_TryReadExtractNumber(h, &found, &value, &below), STATUS_OK);
      if (found == 0) break;
      numbers.push_back({value, below != 0});
    }
    return numbers;
  }

  // Shapes of the components of subfile s of a closed file: {element size, rank, dim1, dim2}.
  std::vector<std::array<std::int32_t, 4>> Shapes(const std::string& name, int subfile) {
    std::vector<std::array<std::int32_t, 4>> shapes;
    // Works on the closed file through EditFile. Component 0 of the codes subfile is the
    // information record, which the tests below drop before comparing shapes.
    EditFile(Path(name), [&](NodexHandle f) {
      for (std::int32_t c = 0; c < Count(f, subfile); ++c) {
        const NodexComponent comp = Read(f, subfile, c);
        shapes.push_back({static_cast<std::int32_t>(comp.elementSize), static_cast<std::int32_t>(comp.rank),
                          comp.dimension1, comp.dimension2});
      }
    });
    return shapes;
  }
};

// The width is the smallest of 1, 2, 4, 8 and 16 bits that holds codes 0 to n - 1. For example, 5
// codes need 3 bits, which round up to 4; 17 need 5, which round up to 8; 257 need 9, which round
// up to 16.
TEST_F(OrbisExtractTest, CodedExtractWidthFollowsTheNumberOfCodes) {
  const std::pair<std::int32_t, std::uint16_t> cases[] = {{2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4},
                                                          {17, 8}, {256, 8}, {257, 16}};
  for (const auto& [codes, width] : cases) {
    const std::string name = "w" + std::to_string(codes) + ".qxt";
    TableHandle h = NewTable(name);
    // Fixing the number of codes up front fixes the width, makes the storage packed, and leaves
    // the extract open for writing.
    ASSERT_EQ(GOrbis_MakeCodedExtract(h, 0, ORBIS_EXTRACT_CODED, codes), STATUS_OK);
    ExtractInfo info;
    ASSERT_EQ(GOrbis_GetExtractInfo(h, &info), STATUS_OK);
    EXPECT_EQ(info.codeWidth, width) << codes;
    EXPECT_EQ(info.codeStorage, ORBIS_EXTRACT_PACKED);
    EXPECT_EQ(info.openForWriting, 1);
    // A table that is already an extract refuses a second make, whichever make call is used.
    EXPECT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_CODED, 1), ORBIS_ALREADY_EXTRACT);
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

// On a plain table only GOrbis_IsExtract succeeds, giving 0. Every extract call tried here returns
// ORBIS_NOT_EXTRACT.
TEST_F(OrbisExtractTest, CallsOnATableThatIsNoExtract) {
  TableHandle h = NewTable("plain.qxt");
  std::uint8_t flag = 9;
  std::int32_t value = 0;
  ASSERT_EQ(GOrbis_IsExtract(h, &flag), STATUS_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(GOrbis_GetExtractKind(h, &value), ORBIS_NOT_EXTRACT);
  EXPECT_EQ(GOrbis_RewindExtractCodes(h, &flag), ORBIS_NOT_EXTRACT);
  EXPECT_EQ(GOrbis_AppendExtractCode(h, 0), ORBIS_NOT_EXTRACT);
  EXPECT_EQ(GOrbis_SetExtractInfoWord0(h, 1), ORBIS_NOT_EXTRACT);
  // 40 is passed in place of an open table's handle, and the call reports STATUS_FAILURE instead
  // of ORBIS_NOT_EXTRACT.
  EXPECT_EQ(GOrbis_GetExtractRecordCount(40, &value), STATUS_FAILURE);
}

TEST_F(OrbisExtractTest, AppendingFixesWidthOneAndReadsBackAfterReopen) {
  TableHandle h = NewTable("flags.qxt");
  ASSERT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_CODED, 1), STATUS_OK);
  std::uint8_t moved = 0;
  // Each code is put at the cursor and then the cursor moves on. The count of 3 read after
  // reopening shows that the refused code 2 added no record.
  for (std::int32_t code : {0, 1, 1}) {
    ASSERT_EQ(GOrbis_AppendExtractCode(h, code), STATUS_OK);
    ASSERT_EQ(GOrbis_NextExtractRecord(h, &moved), STATUS_OK);
  }
  EXPECT_EQ(GOrbis_AppendExtractCode(h, 2), ORBIS_CODE_TOO_WIDE);
  // Information word 0 is kept in the file and reads back as 77 after the reopen.
  ASSERT_EQ(GOrbis_SetExtractInfoWord0(h, 77), STATUS_OK);
  h = Reopen(&h, "flags.qxt");
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetExtractRecordCount(h, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  std::int32_t word = 0;
  ASSERT_EQ(GOrbis_GetExtractInfoWord0(h, &word), STATUS_OK);
  EXPECT_EQ(word, 77);
  std::uint8_t empty = 9;
  std::uint8_t flag = 9;
  ASSERT_EQ(GOrbis_RewindExtractCodes(h, &empty), STATUS_OK);
  EXPECT_EQ(empty, 0);
  // GetExtractFlag reads at the cursor without moving it, so the three ReadExtractFlag calls that
  // follow still give 0, 1, 1, and a fourth one runs past the end.
  ASSERT_EQ(GOrbis_GetExtractFlag(h, &flag), STATUS_OK);  // does not move
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(GOrbis_ReadExtractFlag(h, &flag), STATUS_OK);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(GOrbis_ReadExtractFlag(h, &flag), STATUS_OK);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(GOrbis_ReadExtractFlag(h, &flag), STATUS_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(GOrbis_ReadExtractFlag(h, &flag), ORBIS_PAST_LAST_RECORD);
  std::int32_t code = 0;
  // At the end, ReadExtractCode returns ORBIS_PAST_LAST_RECORD, while TryReadExtractCode returns
  // STATUS_OK with found set to 0.
  EXPECT_EQ(GOrbis_ReadExtractCode(h, &code), ORBIS_PAST_LAST_RECORD);
  std::uint8_t found = 9;
  EXPECT_EQ(GOrbis_TryReadExtractCode(h, &found, &code), STATUS_OK);
  EXPECT_EQ(found, 0);
  // Reopened with records, the extract is not open for writing.
  EXPECT_EQ(GOrbis_AppendExtractCode(h, 0), STATUS_FAILURE);
  Codes more([](std::int32_t) { return 0; }, 3);
  // A bulk write is refused as well, and the record count stays at 3.
  EXPECT_EQ(GOrbis_WriteExtractCodes(h, 3, &more), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_GetExtractRecordCount(h, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
}

// 256 codes take one byte each. 20,000 records fill component 1 with 16,384 bytes and leave 20,000
// - 16,384 = 3,616 for component 2; component 0 is the information record. The codes (i * 7) % 251
// stay below 256.
TEST_F(OrbisExtractTest, CursorPutsFillComponentsOf16384BytesAndChunksCrossThem) {
  TableHandle h = NewTable("put.qxt");
  ASSERT_EQ(GOrbis_MakeCodedExtract(h, 0, ORBIS_EXTRACT_CODED, 256), STATUS_OK);
  std::uint8_t moved = 0;
  for (std::int32_t i = 0; i < 20000; ++i) {
    ASSERT_EQ(GOrbis_AppendExtractCode(h, (i * 7) % 251), STATUS_OK);
    ASSERT_EQ(GOrbis_NextExtractRecord(h, &moved), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  const auto shapes = Shapes("put.qxt", ORBIS_SUBFILE_EXTRACT_CODES);
  ASSERT_EQ(shapes.size(), 3U);
  EXPECT_EQ(shapes[1], (std::array<std::int32_t, 4>{1, 1, 16384, 0}));
  EXPECT_EQ(shapes[2], (std::array<std::int32_t, 4>{1, 1, 3616, 0}));
  ASSERT_EQ(GOrbis_OpenTable(Path("put.qxt"), 0, &h), STATUS_OK);
  const std::vector<std::int32_t> codes = ReadCodes(h);
  ASSERT_EQ(codes.size(), 20000U);
  for (std::int32_t i = 0; i < 20000; ++i) ASSERT_EQ(codes[static_cast<std::size_t>(i)], (i * 7) % 251) << i;
}

// Codes handed out without a copy keep the bytes they were handed out with when a code of the
// same component is written afterwards; the table gets the new code.
TEST_F(OrbisExtractTest, ACodeWrittenAfterASharedReadLeavesTheSharedBytesAlone) {
  TableHandle h = NewTable("share.qxt");
  ASSERT_EQ(GOrbis_MakeCodedExtract(h, 0, ORBIS_EXTRACT_CODED, 256), STATUS_OK);
  std::uint8_t moved = 0;
  // Code i is stored in byte i, so the shared bytes can be checked against their indexes.
  for (std::int32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(GOrbis_AppendExtractCode(h, i), STATUS_OK);
    ASSERT_EQ(GOrbis_NextExtractRecord(h, &moved), STATUS_OK);
  }
  std::uint8_t empty = 0;
  ASSERT_EQ(GOrbis_RewindExtractCodes(h, &empty), STATUS_OK);
  std::vector<ExtractStoredPiece> pieces;
  // Eight one-byte codes all lie in one component, so they come back as a single piece.
  ASSERT_EQ(GOrbis_ShareExtractCodeBytes(h, 8, &pieces), STATUS_OK);
  ASSERT_EQ(pieces.size(), 1U);
  // Record 8 follows the shared ones in the same component; its old code lies just past them.
  ASSERT_EQ(GOrbis_AppendExtractCode(h, 200), STATUS_OK);
  ASSERT_EQ(GOrbis_NextExtractRecord(h, &moved), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // Nine bytes are read, one past the eight shared, to show that the piece still holds the old
  // code 8 where the table now has 200. The piece is read after the table is closed.
  for (std::uint8_t i = 0; i < 9; ++i) EXPECT_EQ(pieces[0].bytes[i], i);
  ASSERT_EQ(GOrbis_OpenTable(Path("share.qxt"), 0, &h), STATUS_OK);
  const std::vector<std::int32_t> codes = ReadCodes(h);
  ASSERT_EQ(codes.size(), 100U);
  EXPECT_EQ(codes[7], 7);
  EXPECT_EQ(codes[8], 200);
}

// A width of 0 at make time leaves both the width and the storage (packed or runs) to the bulk
// write.
TEST_F(OrbisExtractTest, BulkCodesChooseWidthAndStorage) {
  struct Case {
    const char* name;
    std::function<std::int32_t(std::int32_t)> code;
    std::int32_t count;
    std::uint16_t width;
    std::int32_t storage;
    std::vector<std::array<std::int32_t, 4>> components;  // after the information record
  };
  // Expected component shapes exclude the information record. For "wide", 9,000 two-byte codes
  // split into 8,192 + 808.
  const Case cases[] = {
      {"two-runs", [](std::int32_t i) { return i < 3 ? 0 : 1; }, 5, 1, ORBIS_EXTRACT_PACKED, {{1, 1, 1, 0}}},
      // 8,193 one-bit codes: the second chunk is the 1,025th byte.
      {"flags", [](std::int32_t i) { return (i % 3) == 0 ? 1 : 0; }, 8193, 1, ORBIS_EXTRACT_PACKED, {{1, 1, 1025, 0}}},
      {"sevens", [](std::int32_t) { return 7; }, 100000, 4, ORBIS_EXTRACT_RUNS, {{2, 2, 2, 2}}},
      // 5,000 runs: a full component of 4,096 entries ending with the empty run, then 905 runs.
      {"runs", [](std::int32_t i) { return (i / 100) % 4; }, 500000, 2, ORBIS_EXTRACT_RUNS,
       {{2, 2, 4096, 2}, {2, 2, 905, 2}}},
      {"wide", [](std::int32_t i) { return i * 13 % 65536; }, 9000, 16, ORBIS_EXTRACT_PACKED,
       {{2, 1, 8192, 0}, {2, 1, 808, 0}}},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ".qxt";
    TableHandle h = NewTable(name);
    ASSERT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_CODED, 0), STATUS_OK);
    Codes source(c.code, c.count);
    ASSERT_EQ(GOrbis_WriteExtractCodes(h, c.count, &source), STATUS_OK) << c.name;
    ExtractInfo info;
    ASSERT_EQ(GOrbis_GetExtractInfo(h, &info), STATUS_OK);
    EXPECT_EQ(info.codeWidth, c.width) << c.name;
    EXPECT_EQ(info.codeStorage, c.storage) << c.name;
    EXPECT_EQ(info.recordCount, c.count) << c.name;
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    auto shapes = Shapes(name, ORBIS_SUBFILE_EXTRACT_CODES);
    ASSERT_FALSE(shapes.empty());
    // Drops component 0, the information record, so only the code components are compared.
    shapes.erase(shapes.begin());
    EXPECT_EQ(shapes, c.components) << c.name;
    ASSERT_EQ(GOrbis_OpenTable(Path(name), 0, &h), STATUS_OK);
    const std::vector<std::int32_t> codes = ReadCodes(h);
    ASSERT_EQ(codes.size(), static_cast<std::size_t>(c.count)) << c.name;
    for (std::int32_t i = 0; i < c.count; ++i) ASSERT_EQ(codes[static_cast<std::size_t>(i)], c.code(i)) << c.name << i;
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

TEST_F(OrbisExtractTest, CodesThatDoNotFitAreRefused) {
  TableHandle h = NewTable("big.qxt");
  ASSERT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_CODED, 0), STATUS_OK);
  // 65,536 needs more than 16 bits, so record 5 is refused. The refused write leaves the rewriting
  // flag at 0.
  Codes tooBig([](std::int32_t i) { return i == 5 ? 65536 : 1; }, 10);
  EXPECT_EQ(GOrbis_WriteExtractCodes(h, 10, &tooBig), ORBIS_CODE_TOO_WIDE);
  ExtractInfo info;
  ASSERT_EQ(GOrbis_GetExtractInfo(h, &info), STATUS_OK);
  EXPECT_EQ(info.codesRewriting, 0);
  // A width fixed before the write holds.
  TableHandle fixed = NewTable("fixed.qxt");
  ASSERT_EQ(GOrbis_MakeCodedExtract(fixed, 0, ORBIS_EXTRACT_CODED, 4), STATUS_OK);
  // Four codes fix a width of 2 bits, so code 4 of the sequence 0 to 9 is too wide. No record of
  // the write is kept, and the count stays at 0.
  Codes wide([](std::int32_t i) { return i; }, 10);
  EXPECT_EQ(GOrbis_WriteExtractCodes(fixed, 10, &wide), ORBIS_CODE_TOO_WIDE);
  std::int32_t count = -1;
  ASSERT_EQ(GOrbis_GetExtractRecordCount(fixed, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(OrbisExtractTest, ACancelledWriteClearsItsFlag) {
  // A job status whose count report cancels, so the write stops at its first report.
  struct Cancel : GNullJobStatus {
    Status ReportNamedCount(std::int32_t, const std::string&, std::int32_t, std::uint32_t) override {
      return STATUS_CANCELLED;
    }
  } cancel;
  TableHandle h = NewTable("cancel.qxt");
  ASSERT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_CODED, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_SetStatusObject(&cancel), STATUS_OK);
  Codes source([](std::int32_t) { return 1; }, 5000);
  EXPECT_EQ(GOrbis_WriteExtractCodes(h, 5000, &source), STATUS_CANCELLED);
  // The cancelling status object is removed before further calls, so it cannot cancel them too.
  ASSERT_EQ(GOrbis_SetStatusObject(nullptr), STATUS_OK);
  std::uint8_t empty = 0;
  EXPECT_EQ(GOrbis_RewindExtractCodes(h, &empty), STATUS_OK);
  // After the cancelled write, the extract reads as empty.
  EXPECT_EQ(empty, 1);
}

TEST_F(OrbisExtractTest, NumbersKeepTheirLimitsAndMissingOnesReadBelowThem) {
  const double kMissing = NAN;
  struct Case {
    const char* name;
    std::vector<double> values;
    double scale;
    std::int32_t width;
  };
  // Widths follow the values in units of the scale. 5 to 12 fit 8; -40,000 needs 16; halves need
  // 32. With scale 10, 30 and 70 are 3 and 7 and fit 8. With scale 0.01, 0.25 and 0.5 are 25 and
  // 50 and fit 8.
  const Case cases[] = {
      {"small", {5, 7, kMissing, 5, 12}, 1, 8},
      {"long", {-40000, 10, kMissing}, 1, 16},
      {"halves", {0.5, 1.5, kMissing}, 1, 32},
      // Whole numbers in units of the scale stay integers; 35 is 3.5 tens and needs doubles.
      {"tens", {30, 70, kMissing}, 10, 8},
      {"tens-and-five", {35, 70, kMissing}, 10, 32},
      {"hundredths", {0.25, 0.5, kMissing}, 0.01, 8},
      {"huge", {1e300, -1e300, kMissing}, 1, 32},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ".qxt";
    TableHandle h = NewTable(name);
    ASSERT_EQ(GOrbis_MakeExtract(h, 1, ORBIS_EXTRACT_NUMERIC, 0), STATUS_OK);
    Numbers numbers(c.values, c.scale);
    // A count of 0 still takes every value the source has, as the read-back size shows.
    ASSERT_EQ(GOrbis_WriteExtractNumbers(h, 0, &numbers), STATUS_OK) << c.name;
    // One code per number is written after the numbers.
    Codes codes([](std::int32_t) { return 0; }, static_cast<std::int32_t>(c.values.size()));
    ASSERT_EQ(GOrbis_WriteExtractCodes(h, 0, &codes), STATUS_OK);
    ExtractInfo info;
    ASSERT_EQ(GOrbis_GetExtractInfo(h, &info), STATUS_OK);
    EXPECT_EQ(info.numericWidth, c.width) << c.name;
    h = Reopen(&h, name);
    const auto read = ReadNumbers(h);
    ASSERT_EQ(read.size(), c.values.size()) << c.name;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].below, std::isnan(c.values[i])) << c.name << " " << i;
      if (!std::isnan(c.values[i])) {
        // The tolerance is relative to the value, so 1e300 is checked to about twelve significant
        // digits.
        EXPECT_NEAR(read[i].value, c.values[i], std::fabs(c.values[i]) * 1e-12) << c.name;
      }
    }
    std::int32_t kind = 0;
    ASSERT_EQ(GOrbis_GetExtractKind(h, &kind), STATUS_OK);
    EXPECT_EQ(kind, ORBIS_EXTRACT_NUMERIC);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
  // The low limit 5 with scale 1 stores a missing number as 4.
  EditFile(Path("small.qxt"), [](NodexHandle f) {
    // Each stored element takes 2 bytes, so offset 4 is the third number, the missing one.
    const NodexComponent numbers = Read(f, ORBIS_SUBFILE_EXTRACT_NUMBERS, 0);
    ASSERT_EQ(numbers.elementSize, 2U);
    // Low limit 5 minus one unit of scale 1 gives 4, which lies below every stored value.
    EXPECT_EQ(OrbisGet16(numbers.elements + 4), 4);
  });
}

TEST_F(OrbisExtractTest, NumberWriteChecks) {
  TableHandle coded = NewTable("coded.qxt");
  ASSERT_EQ(GOrbis_MakeExtract(coded, 0, ORBIS_EXTRACT_CODED, 0), STATUS_OK);
  Numbers numbers({1, 2}, 1);
  // A coded extract refuses both writing and rewinding numbers with ORBIS_NOT_NUMERIC_EXTRACT.
  EXPECT_EQ(GOrbis_WriteExtractNumbers(coded, 2, &numbers), ORBIS_NOT_NUMERIC_EXTRACT);
  std::uint8_t empty = 0;
  EXPECT_EQ(GOrbis_RewindExtractNumbers(coded, &empty), ORBIS_NOT_NUMERIC_EXTRACT);
  TableHandle h = NewTable("scale.qxt");
  ASSERT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_NUMERIC, 0), STATUS_OK);
  Numbers zero({1, 2}, 0);
  // A scale of 0 fails the write, and an infinite value is refused as ORBIS_BAD_NUMBER.
  EXPECT_EQ(GOrbis_WriteExtractNumbers(h, 2, &zero), STATUS_FAILURE);
  Numbers infinite({1, INFINITY}, 1);
  EXPECT_EQ(GOrbis_WriteExtractNumbers(h, 2, &infinite), ORBIS_BAD_NUMBER);
}

TEST_F(OrbisExtractTest, StorageLabelAndFlagChecks) {
  TableHandle h = NewTable("label.qxt");
  ASSERT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_CODED, 0), STATUS_OK);
  std::uint8_t unset = 9;
  std::int32_t packed = 42;
  // Before any write the storage is unset, and packed keeps the caller's 42 untouched.
  ASSERT_EQ(GOrbis_GetExtractStorage(h, &unset, &packed), STATUS_OK);
  EXPECT_EQ(unset, 1);
  EXPECT_EQ(packed, 42);
  // Putting a single code is refused while the storage is still unset.
  EXPECT_EQ(GOrbis_AppendExtractCode(h, 0), ORBIS_CODES_NOT_PACKED);
  // A label of 51 characters is refused, while 50 is taken and read back whole.
  EXPECT_EQ(GOrbis_SetExtractLabel(h, std::string(51, 'x')), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_SetExtractLabel(h, std::string(50, 'x')), STATUS_OK);
  std::string label;
  ASSERT_EQ(GOrbis_GetExtractLabel(h, &label), STATUS_OK);
  EXPECT_EQ(label, std::string(50, 'x'));
  Codes source([](std::int32_t i) { return i % 200; }, 1000);
  ASSERT_EQ(GOrbis_WriteExtractCodes(h, 1000, &source), STATUS_OK);
  std::uint8_t empty = 0;
  std::uint8_t flag = 0;
  ASSERT_EQ(GOrbis_RewindExtractCodes(h, &empty), STATUS_OK);
  // Codes up to 199 make this no flag extract, so reading a flag is refused.
  EXPECT_EQ(GOrbis_GetExtractFlag(h, &flag), ORBIS_NOT_FLAG_EXTRACT);
  ASSERT_EQ(GOrbis_GetExtractStorage(h, &unset, &packed), STATUS_OK);
  EXPECT_EQ(unset, 0);
  EXPECT_EQ(packed, 1);
}

TEST_F(OrbisExtractTest, ADamagedInformationRecordRefusesTheOpen) {
  TableHandle h = NewTable("damaged.qxt");
  ASSERT_EQ(GOrbis_MakeCodedExtract(h, 0, ORBIS_EXTRACT_CODED, 4), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // Each record is written over component 0. Every one must make the open fail.
  const std::vector<std::vector<std::uint8_t>> records = {
      std::vector<std::uint8_t>(17, 0),                                   // short
      {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 1, 0, 0, 0},  // count below 0
      {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 3, 0, 1, 0, 0, 0},              // width 3
      {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 2, 0, 1, 0, 0, 0},              // records not stored
  };
  for (const auto& record : records) {
    EditFile(Path("damaged.qxt"), [&](NodexHandle f) { Write(f, ORBIS_SUBFILE_EXTRACT_CODES, 0, Bytes(record)); });
    TableHandle again = ORBIS_NO_TABLE;
    EXPECT_NE(GOrbis_OpenTable(Path("damaged.qxt"), 0, &again), STATUS_OK);
    // A refused open leaves no table slot in use.
    EXPECT_EQ(SlotsInUse(), 0);
  }
}

TEST_F(OrbisExtractTest, CopyingTheStructureKeepsLimitsAndDropsRecords) {
  TableHandle h = NewTable("source.qxt");
  ASSERT_EQ(GOrbis_MakeExtract(h, 0, ORBIS_EXTRACT_NUMERIC, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_SetExtractLabel(h, "Age"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetExtractInfoWord1(h, 99), STATUS_OK);
  Numbers numbers({10, 20, 30}, 1);
  ASSERT_EQ(GOrbis_WriteExtractNumbers(h, 3, &numbers), STATUS_OK);
  Codes codes([](std::int32_t i) { return i; }, 3);
  ASSERT_EQ(GOrbis_WriteExtractCodes(h, 3, &codes), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  const std::string copy = Path("copy.qxt");
  // A last argument of 1 is not supported, and copying a file onto itself with the guard returns
  // 5010.
  EXPECT_EQ(GOrbis_CopyExtractStructure(copy, Path("source.qxt"), 1), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(GOrbis_CopyExtractStructure(Path("source.qxt"), Path("source.qxt"), ORBIS_COPY_EXTRACT_GUARD), 5010);
  const std::string plain = MakeTable("plain.qxt", ORBIS_FILE_STRUCTURE_ONLY);
  // A plain structure-only table has no numeric extract to copy.
  EXPECT_EQ(GOrbis_CopyExtractStructure(copy, plain, ORBIS_COPY_EXTRACT_GUARD), ORBIS_NOT_NUMERIC_EXTRACT);
  ASSERT_EQ(GOrbis_CopyExtractStructure(copy, Path("source.qxt"), ORBIS_COPY_EXTRACT_GUARD), STATUS_OK);
  EXPECT_EQ(SlotsInUse(), 0);
  // The copy has no number components at all, so no records are carried over.
  EXPECT_EQ(Shapes("copy.qxt", ORBIS_SUBFILE_EXTRACT_NUMBERS).size(), 0U);
  ASSERT_EQ(GOrbis_OpenTable(copy, 0, &h), STATUS_OK);
  ExtractInfo info;
  ASSERT_EQ(GOrbis_GetExtractInfo(h, &info), STATUS_OK);
  EXPECT_EQ(info.recordCount, 0);
  EXPECT_EQ(info.openForWriting, 1);
  EXPECT_EQ(info.codeWidth, 0);
  EXPECT_EQ(info.stamp1, 99);
  // The limits 10 and 30 come from the source's values 10, 20 and 30. The label and information
  // word 1 (read here as stamp1) come with them.
  EXPECT_EQ(info.lowLimit, 10);
  EXPECT_EQ(info.highLimit, 30);
  std::string label;
  ASSERT_EQ(GOrbis_GetExtractLabel(h, &label), STATUS_OK);
  EXPECT_EQ(label, "Age");
  // New numbers below the copied limits are not taken for missing ones.
  Numbers lower({1, NAN, 2}, 1);
  ASSERT_EQ(GOrbis_WriteExtractNumbers(h, 3, &lower), STATUS_OK);
  Codes three([](std::int32_t) { return 0; }, 3);
  ASSERT_EQ(GOrbis_WriteExtractCodes(h, 3, &three), STATUS_OK);
  const auto read = ReadNumbers(h);
  ASSERT_EQ(read.size(), 3U);
  EXPECT_FALSE(read[0].below);
  EXPECT_TRUE(read[1].below);
  EXPECT_EQ(read[2].value, 2);
}

}  // namespace
