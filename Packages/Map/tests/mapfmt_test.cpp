// The byte layouts of the map components, pinned, and damaged components refused.
#include <gtest/gtest.h>

#include "Map/mapfmt.h"
#include "Poly/poly.h"
#include "map_testutil.h"
#include "support/testenv.h"

namespace {

using maptest::Raw;
using Bytes = std::vector<std::uint8_t>;

// Only the log scope is needed, since the format functions work on memory, with no engine or
// table.
class MapFormatTest : public ::testing::Test {
 protected:
  testenv::LogScope log_;
};

TEST_F(MapFormatTest, DirectoryAndEntryRecordsHaveTheirBytes) {
  const MapDirRecord dir{3, 0xFFFF, 0x01020304, GRect(-5, 100, 200, -100)};
  Bytes bytes(MAP_DIR_RECORD);
  ASSERT_EQ(GMap_EncodeDirRecord(dir, bytes.data()), STATUS_OK);
  // Each value is little-endian. Index 3 and parent 0xFFFF take two bytes each, and 0x01020304
  // takes four as 04 03 02 01. The four rectangle values follow, with -5 as FB FF and -100 as 9C
  // FF: 16 bytes in all.
  EXPECT_EQ(bytes, (Bytes{3, 0, 0xFF, 0xFF, 4, 3, 2, 1, 0xFB, 0xFF, 100, 0, 200, 0, 0x9C, 0xFF}));
  const MapDirRecord back = GMap_DecodeDirRecord(bytes.data());
  EXPECT_EQ(back.index, 3);
  EXPECT_EQ(back.parent, 0xFFFF);
  EXPECT_EQ(back.rect, dir.rect);

  MapEntryRecord entry;
  entry.key = 0x1234;
  entry.value = 10;
  entry.rect = GRect(7, 8, 7, 8);
  entry.kind = MAP_KIND_POINT;
  entry.label = GPoint(-1, 2);
  Bytes e(MAP_ENTRY_RECORD);
  ASSERT_EQ(GMap_EncodeEntryRecord(entry, e.data()), STATUS_OK);
  // The key 0x1234 sits at bytes 2–3 as 34 12, the value 10 takes four bytes, then the rectangle
  // 7, 8, 7, 8. The label (-1, 2) is the last four bytes: FF FF then 02 00.
  EXPECT_EQ(e, (Bytes{0xFF, 0xFF, 0x34, 0x12, 10, 0, 0, 0, 7, 0, 8, 0, 7, 0, 8, 0, 2, 0, 0, 0, 0xFF, 0xFF, 2, 0}));

  // 40000 is above the signed 16-bit maximum, and -32769 is one below the minimum. Both are
  // refused with MAP_OUT_OF_RANGE.
  entry.label = GPoint(40000, 0);
  EXPECT_EQ(GMap_EncodeEntryRecord(entry, e.data()), MAP_OUT_OF_RANGE);
  EXPECT_EQ(GMap_EncodeDirRecord(MapDirRecord{0, 0, 0, GRect(0, -32769, 0, 0)}, bytes.data()), MAP_OUT_OF_RANGE);
}

TEST_F(MapFormatTest, OutlinesCarryPartSizesOnlyFromTwoPartsOn) {
  MapOutline one;
  one.parts.push_back({GPoint(0, 0), GPoint(4, 0), GPoint(0, -3)});
  NodexComponent c;
  GRect bounds;
  // One part: two header shorts (3 points, then 1 part) and six coordinates make 8 shorts, with no
  // part-size list. The bounds here are left 0, top 0, right 4, bottom -3.
  ASSERT_EQ(GMap_EncodeOutline(one, &c, &bounds), STATUS_OK);
  EXPECT_EQ(c.elementSize, 2u);
  EXPECT_EQ(c.dimension1, 8);
  EXPECT_EQ(Raw(c), (Bytes{3, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0xFD, 0xFF}));
  EXPECT_EQ(bounds, GRect(0, 0, 4, -3));

  MapOutline three;
  three.parts.push_back({GPoint(0, 0), GPoint(1, 0), GPoint(1, 1)});
  three.parts.push_back({});
  three.parts.push_back({GPoint(5, 5), GPoint(6, 5), GPoint(6, 6), GPoint(5, 6)});
  ASSERT_EQ(GMap_EncodeOutline(three, &c, &bounds), STATUS_OK);
  // 2 header shorts, 7 points × 2 coordinates = 14, plus 3 part sizes gives 19 shorts = 38 bytes.
  // The part sizes 3, 0, 4 come last, so the empty part survives the round trip.
  ASSERT_EQ(c.dimension1, 2 + 14 + 3);
  EXPECT_EQ(Raw(c).size(), 38u);
  const Bytes raw = Raw(c);
  EXPECT_EQ(Bytes(raw.end() - 6, raw.end()), (Bytes{3, 0, 0, 0, 4, 0}));
  EXPECT_EQ(bounds, GRect(0, 6, 6, 0));
  MapOutline back;
  ASSERT_EQ(GMap_DecodeOutline(c, &back), STATUS_OK);
  ASSERT_EQ(back.parts.size(), 3u);
  EXPECT_EQ(back.parts[0], three.parts[0]);
  EXPECT_TRUE(back.parts[1].empty());
  EXPECT_EQ(back.parts[2], three.parts[2]);

  MapOutline none;
  ASSERT_EQ(GMap_EncodeOutline(none, &c, &bounds), STATUS_OK);
  // An outline with no parts is just the header: 0 points, 0 parts.
  EXPECT_EQ(Raw(c), (Bytes{0, 0, 0, 0}));
  ASSERT_EQ(GMap_DecodeOutline(c, &back), STATUS_OK);
  EXPECT_TRUE(back.parts.empty());
}

TEST_F(MapFormatTest, OutlinesThatCannotBeStoredAreRefused) {
  NodexComponent c;
  GRect bounds;
  MapOutline far;
  // 32768 is one past the signed 16-bit maximum.
  far.parts.push_back({GPoint(0, 0), GPoint(32768, 0), GPoint(0, 1)});
  EXPECT_EQ(GMap_EncodeOutline(far, &c, &bounds), MAP_OUT_OF_RANGE);
  MapOutline line;
  // A part of two points cannot be a polygon, so the polygon library's too-few-points status is
  // passed through.
  line.parts.push_back({GPoint(0, 0), GPoint(1, 0)});
  EXPECT_EQ(GMap_EncodeOutline(line, &c, &bounds), POLY_TOO_FEW_POINTS);
}

TEST_F(MapFormatTest, DamagedOutlinesAreRefused) {
  struct Case {
    const char* what;
    std::uint32_t elementSize;
    std::uint32_t rank;
    std::vector<std::int16_t> values;
  };
  const Case cases[] = {
      {"bytes, not shorts", 1, 1, {3, 1, 0, 0, 1, 0, 1, 1}},
      {"a matrix", 2, 2, {}},
      {"shorter than its header", 2, 1, {3}},
      {"fewer points than N", 2, 1, {3, 1, 0, 0, 1, 0}},
      {"more values than N", 2, 1, {1, 1, 0, 0, 9}},
      {"part sizes not adding up to N", 2, 1, {3, 2, 0, 0, 1, 0, 1, 1, 1, 1}},
      {"a negative part size", 2, 1, {3, 2, 0, 0, 1, 0, 1, 1, 4, -1}},
      {"points but no part", 2, 1, {1, 0, 5, 5}},
      {"N read unsigned", 2, 1, {-1, 1, 0, 0}},
  };
  for (const Case& k : cases) {
    NodexComponent c;
    const auto n = static_cast<std::int32_t>(k.values.size());
    // The matrix case gets a 2×2 component, and every other case gets a vector of its value count.
    ASSERT_EQ(GNodex_MakeComponent(&c, k.elementSize, k.rank, k.rank == 2 ? 2 : n, k.rank == 2 ? 2 : 0), STATUS_OK);
    // Values are written only for two-byte elements, so the bytes case keeps the component as
    // made. "N read unsigned" stores -1, read as 65535 points, far more than are present.
    for (std::int32_t i = 0; i < n && k.elementSize == 2; ++i) OrbisPut16(c.elements + 2 * i, k.values[static_cast<std::size_t>(i)]);
    MapOutline out;
    EXPECT_EQ(GMap_DecodeOutline(c, &out), STATUS_FAILURE) << k.what;
  }
}

}  // namespace
