// Reading many extract records in one call gives what reading them one by one gives, across the
// cursors' chunks, and stops with 5648 at the end; codes of every packed width read back whole.
#include <gtest/gtest.h>

#include <vector>

#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "support/extractfix.h"
#include "support/testenv.h"

namespace {

TEST(ExtractBulkRead, RunsOfRecordsMatchSingleReads) {
  testenv::LogScope log;
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("bulk");
  constexpr std::int32_t kCount = 20000;  // codes in chunks of 8,192, numbers in chunks of 4,096
  std::vector<std::int32_t> codes(kCount);
  std::vector<double> values(kCount);
  std::vector<bool> missing(kCount);
  for (std::int32_t i = 0; i < kCount; ++i) {
    codes[static_cast<std::size_t>(i)] = (i * 7) % 13;
    values[static_cast<std::size_t>(i)] = i * 0.5;
    missing[static_cast<std::size_t>(i)] = i % 17 == 0;
  }
  std::vector<std::string> items;
  for (int i = 0; i < 13; ++i) items.push_back(std::to_string(i));
  ASSERT_EQ(extractfix::WriteCoded(dir + "/c.qxd", items, codes, 1, 2), STATUS_OK);
  ASSERT_EQ(extractfix::WriteNumeric(dir + "/n.qxd", values, missing, 1, 2), STATUS_OK);
  TableHandle c = ORBIS_NO_TABLE, n = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(dir + "/c.qxd", 2, &c), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(dir + "/n.qxd", 2, &n), STATUS_OK);
  std::uint8_t empty = 0;
  ASSERT_EQ(GOrbis_RewindExtractCodes(c, &empty), STATUS_OK);
  ASSERT_EQ(GOrbis_RewindExtractNumbers(n, &empty), STATUS_OK);
  // Runs of uneven length, a single read between them, then a run past the end.
  std::vector<std::int32_t> gotCodes(kCount);
  std::vector<double> gotValues(kCount);
  std::vector<std::uint8_t> below(kCount);
  std::int32_t at = 0;
  for (std::int32_t run : {1, 4095, 3, 8192, 5000}) {
    ASSERT_EQ(GOrbis_ReadExtractCodes(c, run, gotCodes.data() + at), STATUS_OK);
    ASSERT_EQ(GOrbis_ReadExtractNumbers(n, run, gotValues.data() + at, below.data() + at), STATUS_OK);
    at += run;
    ASSERT_EQ(GOrbis_ReadExtractCode(c, &gotCodes[static_cast<std::size_t>(at)]), STATUS_OK);
    ASSERT_EQ(GOrbis_ReadExtractNumber(n, &gotValues[static_cast<std::size_t>(at)], &below[static_cast<std::size_t>(at)]),
              STATUS_OK);
    ++at;
  }
  const std::int32_t rest = kCount - at;
  ASSERT_EQ(GOrbis_ReadExtractCodes(c, rest, gotCodes.data() + at), STATUS_OK);
  ASSERT_EQ(GOrbis_ReadExtractNumbers(n, rest, gotValues.data() + at, below.data() + at), STATUS_OK);
  for (std::int32_t i = 0; i < kCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ASSERT_EQ(gotCodes[k], codes[k]) << i;
    ASSERT_EQ(below[k] != 0, missing[k]) << i;
    if (!missing[k]) {
      ASSERT_EQ(gotValues[k], values[k]) << i;
    }
  }
  std::int32_t more[2];
  double moreValues[2];
  std::uint8_t moreBelow[2];
  EXPECT_EQ(GOrbis_ReadExtractCodes(c, 1, more), ORBIS_PAST_LAST_RECORD);
  EXPECT_EQ(GOrbis_ReadExtractNumbers(n, 1, moreValues, moreBelow), ORBIS_PAST_LAST_RECORD);
  ASSERT_EQ(GOrbis_CloseTable(&c), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&n), STATUS_OK);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

// Codes of 1, 2, 4 and 8 bits (2, 3, 13 and 200 items), a record count that fills no byte whole,
// read in runs that cross the cursor's chunks and the file's components.
TEST(ExtractBulkRead, EveryPackedWidthReadsBackAcrossChunksAndComponents) {
  testenv::LogScope log;
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("widths");
  constexpr std::int32_t kCount = 140003;
  for (const std::int32_t itemCount : {2, 3, 13, 200}) {
    SCOPED_TRACE(itemCount);
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < itemCount; ++i) items.push_back(std::to_string(i));
    std::vector<std::int32_t> codes(kCount);
    for (std::int32_t i = 0; i < kCount; ++i) codes[static_cast<std::size_t>(i)] = (i * 7 + i / 5) % itemCount;
    const std::string path = dir + "/w" + std::to_string(itemCount) + ".qxd";
    ASSERT_EQ(extractfix::WriteCoded(path, items, codes, 1, 2), STATUS_OK);
    TableHandle c = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 2, &c), STATUS_OK);
    std::uint8_t empty = 0;
    ASSERT_EQ(GOrbis_RewindExtractCodes(c, &empty), STATUS_OK);
    std::vector<std::int32_t> got(kCount, -1);
    std::int32_t at = 0;
    for (const std::int32_t run : {7, 8191, 20000, 5}) {
      ASSERT_EQ(GOrbis_ReadExtractCodes(c, run, got.data() + at), STATUS_OK);
      at += run;
    }
    ASSERT_EQ(GOrbis_ReadExtractCodes(c, kCount - at, got.data() + at), STATUS_OK);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], codes[i]) << i;
    std::int32_t more = 0;
    EXPECT_EQ(GOrbis_ReadExtractCodes(c, 1, &more), ORBIS_PAST_LAST_RECORD);
    ASSERT_EQ(GOrbis_CloseTable(&c), STATUS_OK);
  }
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

}  // namespace
