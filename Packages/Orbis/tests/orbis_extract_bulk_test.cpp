// Reading many extract records in one call gives what reading them one by one gives, across the
// cursors' chunks, and stops with 5648 at the end; codes of every packed width read back whole,
// also as cell offsets, and a refused code is found where it first stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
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
  // The values alone: a missing one as the mark given, or as stored (below the low limit).
  const double mark = -7.5;
  for (const double* missingAs : {&mark, static_cast<const double*>(nullptr)}) {
    ASSERT_EQ(GOrbis_RewindExtractNumbers(n, &empty), STATUS_OK);
    std::vector<double> plain(kCount);
    ASSERT_EQ(GOrbis_ReadExtractValues(n, 4097, plain.data(), missingAs), STATUS_OK);
    ASSERT_EQ(GOrbis_ReadExtractNumber(n, &plain[4097], &below[4097]), STATUS_OK);
    ASSERT_EQ(GOrbis_ReadExtractValues(n, kCount - 4098, plain.data() + 4098, missingAs), STATUS_OK);
    for (std::size_t k = 0; k < plain.size(); ++k) {
      if (!missing[k]) ASSERT_EQ(plain[k], values[k]) << k;
      else if (missingAs != nullptr && k != 4097) ASSERT_EQ(plain[k], mark) << k;
      else ASSERT_EQ(plain[k], gotValues[k]) << k;
    }
    EXPECT_EQ(GOrbis_ReadExtractValues(n, 1, moreValues, missingAs), ORBIS_PAST_LAST_RECORD);
  }
  ASSERT_EQ(GOrbis_CloseTable(&c), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&n), STATUS_OK);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

// Whole numbers stored in 16 and 32 bits, negative ones among them, read as values in runs of
// every length up to past a chunk: each run gives the numbers, a missing one as the mark, and says
// whether it held a missing one.
TEST(ExtractBulkRead, StoredWholeNumbersReadAsValuesWithTheirMissingOnes) {
  testenv::LogScope log;
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("whole");
  constexpr std::int32_t kCount = 12000;
  for (const std::int32_t range : {30000, 3000000}) {
    SCOPED_TRACE(range);
    std::vector<double> values(kCount);
    std::vector<bool> missing(kCount);
    for (std::int32_t i = 0; i < kCount; ++i) {
      values[static_cast<std::size_t>(i)] = static_cast<double>((i * 7919LL) % (2 * range + 1) - range);
      // Missing ones only in the second half, every 40th there.
      missing[static_cast<std::size_t>(i)] = i >= kCount / 2 && i % 40 == 0;
    }
    const std::string path = dir + "/n" + std::to_string(range) + ".qxd";
    ASSERT_EQ(extractfix::WriteNumeric(path, values, missing, 1, 2), STATUS_OK);
    TableHandle n = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 2, &n), STATUS_OK);
    std::uint8_t empty = 0;
    ASSERT_EQ(GOrbis_RewindExtractNumbers(n, &empty), STATUS_OK);
    const double mark = -1e9;
    std::vector<double> got(kCount);
    std::int32_t at = 0;
    for (std::int32_t run = 1; at < kCount; run = run * 3 + 1) {
      const std::int32_t take = std::min(run, kCount - at);
      bool any = true;
      ASSERT_EQ(GOrbis_ReadExtractValues(n, take, got.data() + at, &mark, &any), STATUS_OK);
      bool want = false;
      for (std::int32_t i = at; i < at + take; ++i) {
        const auto k = static_cast<std::size_t>(i);
        want = want || missing[k];
        ASSERT_EQ(got[k], missing[k] ? mark : values[k]) << i;
      }
      EXPECT_EQ(any, want) << at << " " << take;
      at += take;
    }
    ASSERT_EQ(GOrbis_CloseTable(&n), STATUS_OK);
  }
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

// Codes of 1, 2, 4, 8 and 16 bits and a run list, added as cell offsets (any, or a code's slot
// shifted) in runs that start inside a byte and cross chunks and components, with single reads
// between them; a code without an offset (past the table, or negative) is reported at its first
// record.
TEST(ExtractBulkRead, CodesAddAsCellOffsets) {
  testenv::LogScope log;
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("offsets");
  constexpr std::int32_t kCount = 140003;
  struct Case {
    std::int32_t items;
    bool runs;  // long runs of one code, which the writer keeps as a run list
    bool shifted;
  };
  for (const Case& k : {Case{2, false, false}, Case{3, false, false}, Case{13, false, false}, Case{200, false, false},
                        Case{300, false, false}, Case{4, true, false}, Case{2, false, true}, Case{3, false, true},
                        Case{13, false, true}, Case{200, false, true}, Case{300, false, true}}) {
    SCOPED_TRACE(std::to_string(k.items) + (k.shifted ? " shifted" : ""));
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < k.items; ++i) items.push_back(std::to_string(i));
    std::vector<std::int32_t> codes(kCount);
    for (std::int32_t i = 0; i < kCount; ++i)
      codes[static_cast<std::size_t>(i)] = k.runs ? (i / 1000) % k.items : (i * 7 + i / 5) % k.items;
    const std::string path = dir + "/o" + std::to_string(k.items) + (k.shifted ? "s" : "") + ".qxd";
    ASSERT_EQ(extractfix::WriteCoded(path, items, codes, 1, 2), STATUS_OK);
    TableHandle c = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 2, &c), STATUS_OK);
    std::uint8_t unset = 0;
    std::int32_t packed = 0;
    ASSERT_EQ(GOrbis_GetExtractStorage(c, &unset, &packed), STATUS_OK);
    ASSERT_EQ(packed == 0, k.runs);
    std::uint8_t empty = 0;
    ASSERT_EQ(GOrbis_RewindExtractCodes(c, &empty), STATUS_OK);
    std::int32_t refused = 0, code = 0;
    std::vector<std::int32_t> cells(kCount, 5);
    EXPECT_EQ(GOrbis_AddExtractCodeOffsets(c, 1, cells.data(), &refused, &code), STATUS_FAILURE);  // no offsets yet
    // Offsets of any kind through the table, or the usual ones (a code's slot shifted) computed.
    std::vector<std::int32_t> offsets;
    for (std::int32_t i = 0; i < k.items; ++i) offsets.push_back(k.shifted ? i << 5 : i * 1000 + 3);
    ASSERT_EQ(GOrbis_SetExtractCodeOffsets(c, offsets.data(), k.items), STATUS_OK);
    std::int32_t at = 0;
    for (const std::int32_t run : {3, 8190, 20000, 5, 70001}) {
      ASSERT_EQ(GOrbis_AddExtractCodeOffsets(c, run, cells.data() + at, &refused, &code), STATUS_OK);
      ASSERT_EQ(refused, -1);
      at += run;
      std::int32_t one = 0;
      ASSERT_EQ(GOrbis_ReadExtractCode(c, &one), STATUS_OK);
      cells[static_cast<std::size_t>(at)] += offsets[static_cast<std::size_t>(one)];
      ++at;
    }
    ASSERT_EQ(GOrbis_AddExtractCodeOffsets(c, kCount - at, cells.data() + at, &refused, &code), STATUS_OK);
    for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(cells[i], 5 + offsets[static_cast<std::size_t>(codes[i])]) << i;
    EXPECT_EQ(GOrbis_AddExtractCodeOffsets(c, 1, cells.data(), &refused, &code), ORBIS_PAST_LAST_RECORD);

    // A code refused by a negative offset, then every code from it on by a table that stops there.
    const std::int32_t cut = codes[20];
    offsets[static_cast<std::size_t>(cut)] = -1;
    for (const std::int32_t count : {k.items, cut}) {
      ASSERT_EQ(GOrbis_SetExtractCodeOffsets(c, offsets.data(), count), STATUS_OK);
      ASSERT_EQ(GOrbis_RewindExtractCodes(c, &empty), STATUS_OK);
      std::int32_t skipped[9];
      ASSERT_EQ(GOrbis_ReadExtractCodes(c, 9, skipped), STATUS_OK);
      const auto first = std::find_if(codes.begin() + 9, codes.end(), [&](std::int32_t x) {
        return x >= count || offsets[static_cast<std::size_t>(x)] < 0;
      });
      refused = code = -2;
      ASSERT_EQ(GOrbis_AddExtractCodeOffsets(c, kCount - 9, cells.data(), &refused, &code), STATUS_OK);
      EXPECT_EQ(refused, first - codes.begin() - 9);
      EXPECT_EQ(code, *first);
    }
    ASSERT_EQ(GOrbis_CloseTable(&c), STATUS_OK);
  }
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

// The stored records a pass takes block by block and decodes away from the table, handed out by
// the cursors without a copy and kept alive after the table is closed, give what the block reads
// give: codes of every packed width as cell offsets (a refused code where it first stands), numbers
// of every stored size with their missing ones. A cursor inside a byte of codes, and codes kept as
// a run list, are not handed out.
TEST(ExtractBulkRead, StoredRecordsDecodedAwayFromTheTableMatchTheBlockReads) {
  testenv::LogScope log;
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("stored");
  constexpr std::int32_t kCount = 40005;
  const std::int32_t runs[] = {8192, 16384, kCount - 8192 - 16384};
  // The pieces of one run laid end to end, each taking size(records) bytes.
  const auto gather = [](const std::vector<ExtractStoredPiece>& pieces, const std::function<std::size_t(std::uint32_t)>& size) {
    std::vector<std::uint8_t> out;
    for (const ExtractStoredPiece& piece : pieces) out.insert(out.end(), piece.bytes, piece.bytes + size(piece.records));
    return out;
  };
  for (const std::int32_t itemCount : {2, 3, 13, 200, 300}) {
    for (const bool shifted : {false, true}) {
      SCOPED_TRACE(std::to_string(itemCount) + (shifted ? " shifted" : ""));
      std::vector<std::string> items;
      for (std::int32_t i = 0; i < itemCount; ++i) items.push_back(std::to_string(i));
      std::vector<std::int32_t> codes(kCount);
      // With more than two items the last code once, in the last run, and refused.
      const bool refuse = itemCount > 2;
      for (std::int32_t i = 0; i < kCount; ++i)
        codes[static_cast<std::size_t>(i)] = (i * 7 + i / 5) % (refuse ? itemCount - 1 : itemCount);
      if (refuse) codes[30001] = itemCount - 1;
      const std::string path = dir + "/c" + std::to_string(itemCount) + (shifted ? "s" : "") + ".qxd";
      ASSERT_EQ(extractfix::WriteCoded(path, items, codes, 1, 2), STATUS_OK);
      TableHandle c = ORBIS_NO_TABLE;
      ASSERT_EQ(GOrbis_OpenTable(path, 2, &c), STATUS_OK);
      std::uint8_t empty = 0;
      ASSERT_EQ(GOrbis_RewindExtractCodes(c, &empty), STATUS_OK);
      std::vector<std::int32_t> offsets;
      for (std::int32_t i = 0; i < itemCount; ++i) offsets.push_back(shifted ? i << 6 : i * 1000 + 3);
      // The last code refused: by a negative offset, or by a table that stops before it.
      if (refuse && shifted) {
        offsets.pop_back();
      } else if (refuse) {
        offsets.back() = -1;
      }
      ASSERT_EQ(GOrbis_SetExtractCodeOffsets(c, offsets.data(), static_cast<std::int32_t>(offsets.size())), STATUS_OK);
      ExtractCodeDecoder decoder;
      ASSERT_EQ(GOrbis_GetExtractCodeDecoder(c, &decoder), STATUS_OK);
      // A cursor three codes in stands inside a byte unless codes take a byte or more.
      std::int32_t three[3];
      ASSERT_EQ(GOrbis_ReadExtractCodes(c, 3, three), STATUS_OK);
      std::vector<ExtractStoredPiece> probe;
      EXPECT_EQ(GOrbis_ShareExtractCodeBytes(c, 8, &probe), decoder.width < 8 ? STATUS_FAILURE : STATUS_OK);
      ASSERT_EQ(GOrbis_RewindExtractCodes(c, &empty), STATUS_OK);
      std::vector<std::vector<ExtractStoredPiece>> shared(std::size(runs));
      for (std::size_t r = 0; r < std::size(runs); ++r) ASSERT_EQ(GOrbis_ShareExtractCodeBytes(c, runs[r], &shared[r]), STATUS_OK);
      std::vector<ExtractStoredPiece> more;
      EXPECT_EQ(GOrbis_ShareExtractCodeBytes(c, 1, &more), ORBIS_PAST_LAST_RECORD);
      ASSERT_EQ(GOrbis_CloseTable(&c), STATUS_OK);
      std::vector<std::int32_t> cells(kCount, 5);
      std::int32_t at = 0;
      for (std::size_t r = 0; r < std::size(runs); ++r) {
        const std::int32_t run = runs[r];
        const std::vector<std::uint8_t> bytes =
            gather(shared[r], [&](std::uint32_t n) { return GOrbis_PackedCodeBytes(decoder.width, n); });
        std::int32_t refused = -2, code = -2;
        GOrbis_AddPackedCodeOffsets(decoder, bytes.data(), static_cast<std::uint32_t>(run), cells.data() + at, &refused, &code);
        const auto first = refuse ? std::find(codes.begin() + at, codes.begin() + at + run, itemCount - 1)
                                  : codes.begin() + at + run;
        const std::int32_t want = first == codes.begin() + at + run ? -1 : static_cast<std::int32_t>(first - codes.begin() - at);
        ASSERT_EQ(refused, want) << at;
        if (want >= 0) {
          EXPECT_EQ(code, itemCount - 1);
        } else {
          for (std::int32_t i = at; i < at + run; ++i) {
            const auto k = static_cast<std::size_t>(i);
            ASSERT_EQ(cells[k], 5 + offsets[static_cast<std::size_t>(codes[k])]) << i;
          }
        }
        at += run;
      }
    }
  }
  {
    std::vector<std::int32_t> codes(kCount);
    for (std::int32_t i = 0; i < kCount; ++i) codes[static_cast<std::size_t>(i)] = (i / 1000) % 4;
    const std::string path = dir + "/runs.qxd";
    ASSERT_EQ(extractfix::WriteCoded(path, {"a", "b", "c", "d"}, codes, 1, 2), STATUS_OK);
    TableHandle c = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 2, &c), STATUS_OK);
    std::uint8_t empty = 0;
    ASSERT_EQ(GOrbis_RewindExtractCodes(c, &empty), STATUS_OK);
    const std::int32_t offsets[] = {0, 1, 2, 3};
    ASSERT_EQ(GOrbis_SetExtractCodeOffsets(c, offsets, 4), STATUS_OK);
    ExtractCodeDecoder decoder;
    EXPECT_EQ(GOrbis_GetExtractCodeDecoder(c, &decoder), ORBIS_CODES_NOT_PACKED);
    std::vector<ExtractStoredPiece> pieces;
    EXPECT_EQ(GOrbis_ShareExtractCodeBytes(c, 8, &pieces), ORBIS_CODES_NOT_PACKED);
    ASSERT_EQ(GOrbis_CloseTable(&c), STATUS_OK);
  }
  // Whole numbers of 16 and 32 bits and fractions stored as doubles, missing ones among them.
  for (const double step : {1.0, 97.0, 0.25}) {
    SCOPED_TRACE(step);
    std::vector<double> values(kCount);
    std::vector<bool> missing(kCount);
    for (std::int32_t i = 0; i < kCount; ++i) {
      values[static_cast<std::size_t>(i)] = static_cast<double>((i * 7919LL) % 60001 - 30000) * step;
      missing[static_cast<std::size_t>(i)] = i % 37 == 0 && i > 9000;
    }
    const std::string path = dir + "/n" + std::to_string(step) + ".qxd";
    ASSERT_EQ(extractfix::WriteNumeric(path, values, missing, 1, 2), STATUS_OK);
    TableHandle n = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 2, &n), STATUS_OK);
    std::uint8_t empty = 0;
    ASSERT_EQ(GOrbis_RewindExtractNumbers(n, &empty), STATUS_OK);
    ExtractNumberDecoder decoder;
    ASSERT_EQ(GOrbis_GetExtractNumberDecoder(n, &decoder), STATUS_OK);
    std::vector<std::vector<ExtractStoredPiece>> shared(std::size(runs));
    for (std::size_t r = 0; r < std::size(runs); ++r) ASSERT_EQ(GOrbis_ShareExtractNumberBytes(n, runs[r], &shared[r]), STATUS_OK);
    std::vector<ExtractStoredPiece> more;
    EXPECT_EQ(GOrbis_ShareExtractNumberBytes(n, 1, &more), ORBIS_PAST_LAST_RECORD);
    ASSERT_EQ(GOrbis_CloseTable(&n), STATUS_OK);
    std::vector<double> got(kCount);
    const double mark = -1e9;
    std::int32_t at = 0;
    for (std::size_t r = 0; r < std::size(runs); ++r) {
      const std::int32_t run = runs[r];
      const std::vector<std::uint8_t> bytes = gather(shared[r], [&](std::uint32_t k) { return std::size_t{k} * decoder.size; });
      ASSERT_EQ(bytes.size(), static_cast<std::size_t>(run) * decoder.size);
      const bool any = GOrbis_DecodeExtractNumbers(decoder, bytes.data(), static_cast<std::uint32_t>(run), got.data() + at, &mark);
      bool want = false;
      for (std::int32_t i = at; i < at + run; ++i) {
        const auto k = static_cast<std::size_t>(i);
        want = want || missing[k];
        ASSERT_EQ(got[k], missing[k] ? mark : values[k]) << i;
      }
      EXPECT_EQ(any, want) << at;
      at += run;
    }
  }
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

}  // namespace
