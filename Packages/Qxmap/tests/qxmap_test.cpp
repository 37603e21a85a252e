// The map library's records, commands and queries, without a window system.
#include <cstring>

#include "Map/tests/map_testutil.h"
#include "Qxmap/qxmap.h"
#include "Samples/mapgen.h"
#include "Samples/samplegen.h"

namespace {

// Fixture whose window gets freshly constructed window data but no areas and no map list, so
// commands that need a map take their no-data paths.
class QxmapTest : public maptest::MapTest {
 protected:
  // The base SetUp runs first; the window and its data are then built anew for every test, so no
  // test sees another's changes.
  void SetUp() override {
    MapTest::SetUp();
    window_ = std::make_unique<QxmapWindow>();
    window_->data = std::make_unique<QxmapWindowData>();
  }
  // The out value starts at -7, so a query that succeeds without writing anything shows up as -7;
  // the item number is added to the failure message to tell the queries apart.
  std::intptr_t Query(std::int32_t item, std::int32_t index = 0) {
    std::intptr_t out = -7;
    EXPECT_EQ(GQxmap_Query(window_.get(), item, index, &out), STATUS_OK) << item;
    return out;
  }
  std::unique_ptr<QxmapWindow> window_;
};

// A fresh extent has top above bottom (map y grows upwards), while the map rectangle is in client
// order with top below bottom; both start at the full 31-bit range.
TEST_F(QxmapTest, NewWindowDataHasItsDefaults) {
  const QxmapWindowData& d = *window_->data;
  EXPECT_EQ(d.extent, (QxmapRect{0, 0x7FFFFFFF, 0x7FFFFFFF, 0}));
  EXPECT_EQ(d.mapRect, (QxmapRect{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}));
  EXPECT_EQ(Query(1600), 0x2400);
  EXPECT_EQ(Query(500), 0x57E7);
  EXPECT_EQ(Query(1100), 2);
  EXPECT_EQ(Query(1500), 10);
  EXPECT_EQ(Query(400, 0), 0xFF0000);
  EXPECT_EQ(Query(400, 1), 0x00FFFF);
  EXPECT_EQ(Query(400, 2), 0x0000FF);
  EXPECT_EQ(Query(200), 0);
  EXPECT_EQ(Query(1302), 1);
  EXPECT_EQ(d.selectedKey, -1);
  EXPECT_EQ(d.currentMapKey, -1);
  EXPECT_EQ(d.cityScale, 100);
  EXPECT_EQ(d.mapTable, ORBIS_NO_TABLE);
  EXPECT_EQ(d.pens[0], 0x808080u);
  std::intptr_t out = 0;
  // Class index 3 is out of range for item 300, item 700 is not a query at all, and a null window
  // fails outright rather than reporting missing data.
  EXPECT_EQ(GQxmap_Query(window_.get(), 300, 3, &out), QXMAP_BAD_COMMAND);
  EXPECT_EQ(GQxmap_Query(window_.get(), 700, 0, &out), QXMAP_BAD_COMMAND);
  EXPECT_EQ(GQxmap_Query(nullptr, 500, 0, &out), STATUS_FAILURE);
}

// Each block sends a command and then checks the stored field or reads it back through a query.
TEST_F(QxmapTest, CommandsChangeWhatTheirTableSays) {
  QxmapWindowData& d = *window_->data;
  // Footnotes keep at most 127 characters.
  const std::string longText(200, 'f');
  // A 200-character text is passed as a pointer cast to the integer argument; only the first 127
  // characters are kept.
  ASSERT_EQ(GQxmap_Command(window_.get(), 250, 1, reinterpret_cast<std::intptr_t>(longText.c_str())), STATUS_OK);
  EXPECT_EQ(d.footnote, std::string(127, 'f'));
  EXPECT_EQ(Query(1303), 1);
  // Decimals: 1 when they changed.
  EXPECT_EQ(GQxmap_Command(window_.get(), 1100, 2, 0), STATUS_OK);
  // The fresh window already has 2 decimals (query 1100 gives 2), so setting 2 returns STATUS_OK
  // and setting 4 returns 1 and raises the label-texts flag.
  EXPECT_EQ(GQxmap_Command(window_.get(), 1100, 4, 0), 1);
  EXPECT_NE(d.flags & QXMAP_FLAG_LABEL_TEXTS, 0);
  // Class colours and brushes; index 3 changes nothing.
  const QxmapBrush hatched{0x123456, 5};
  // The brush is passed by address, and query 300 returns the address of the stored brush, which
  // is compared by value.
  ASSERT_EQ(GQxmap_Command(window_.get(), 300, 1, reinterpret_cast<std::intptr_t>(&hatched)), STATUS_OK);
  EXPECT_EQ(*reinterpret_cast<const QxmapBrush*>(Query(300, 1)), hatched);
  EXPECT_EQ(GQxmap_Command(window_.get(), 300, 3, reinterpret_cast<std::intptr_t>(&hatched)), QXMAP_BAD_COMMAND);
  EXPECT_EQ(GQxmap_Command(window_.get(), 400, 3, 0x111111), QXMAP_BAD_COMMAND);
  // A plain colour for class 2 is stored as a brush with hatch 0.
  ASSERT_EQ(GQxmap_Command(window_.get(), 400, 2, 0x00AA00), STATUS_OK);
  EXPECT_EQ(Query(400, 2), 0x00AA00);
  EXPECT_EQ(d.classBrushes[2], (QxmapBrush{0x00AA00, 0}));
  // Flags are toggled; the settings and the label size stored.
  ASSERT_EQ(GQxmap_Command(window_.get(), 1600, 0x0001, 0), STATUS_OK);
  bool host = false;
  ASSERT_EQ(GQxmap_GetHostFlag(window_.get(), &host), STATUS_OK);
  EXPECT_TRUE(host);
  ASSERT_EQ(GQxmap_Command(window_.get(), 1600, 0x0001, 0), STATUS_OK);
  ASSERT_EQ(GQxmap_GetHostFlag(window_.get(), &host), STATUS_OK);
  EXPECT_FALSE(host);
  ASSERT_EQ(GQxmap_Command(window_.get(), 1400, 7, 0), STATUS_OK);
  EXPECT_TRUE(d.relayout);
  EXPECT_EQ(Query(1400), 7);
  // A label size of 12 is stored on the window as a font height of 16 and raises the font flag.
  ASSERT_EQ(GQxmap_Command(window_.get(), 1500, 12, 0), STATUS_OK);
  EXPECT_EQ(window_->labelFontHeight, 16);
  EXPECT_NE(d.flags & QXMAP_FLAG_FONT, 0);
  ASSERT_EQ(GQxmap_Command(window_.get(), 1700, 1, 0), STATUS_OK);
  EXPECT_EQ(d.protection, 1);
  // The title keeps its carriage return unchanged.
  ASSERT_EQ(GQxmap_Command(window_.get(), 200, 0, reinterpret_cast<std::intptr_t>("Region: North\rSex: Male")),
            STATUS_OK);
  EXPECT_EQ(d.title, "Region: North\rSex: Male");
  // Languages and grouping need no window.
  EXPECT_EQ(GQxmap_Command(nullptr, 1302, 0, reinterpret_cast<std::intptr_t>("FRA")), STATUS_OK);
  EXPECT_EQ(GQxmap_Command(nullptr, 1302, 0, reinterpret_cast<std::intptr_t>("deu")), QXMAP_BAD_COMMAND);
  ASSERT_EQ(GQxmap_Command(nullptr, 1301, 1, 0), STATUS_OK);
  EXPECT_TRUE(GQxmap_GetGrouping());
  ASSERT_EQ(GQxmap_Command(nullptr, 1301, 0, 0), STATUS_OK);
  EXPECT_EQ(GQxmap_Command(window_.get(), 12345, 0, 0), QXMAP_BAD_COMMAND);
  // A window command sent to a null window reports missing data.
  EXPECT_EQ(GQxmap_Command(nullptr, 500, 0, 0), QXMAP_NO_DATA);
  // Without areas there is nothing to zoom to; without a map nothing to zoom back to.
  EXPECT_EQ(GQxmap_Command(window_.get(), 1200, 3, 0), QXMAP_NO_DATA);
  EXPECT_EQ(GQxmap_Command(window_.get(), 1300, 0, 0), STATUS_OK);  // no map shown: nothing to do
}

// Each case starts from flags 0 and compares the exact flags raised. For example, 0x57E7 to 0x57E5
// changes only bit 0x0002 (paint mode), 0x57E7 to 0x47E7 changes only bit 0x1000, which raises
// nothing, and the last case sets many bits at once.
TEST_F(QxmapTest, OptionChangesRaiseTheirFlags) {
  struct Case {
    std::uint16_t from, to, flags;
  };
  const Case cases[] = {
      {0x57E7, 0x57E5, QXMAP_FLAG_PAINT_MODE},      {0x57E7, 0x57C7, QXMAP_FLAG_LABEL_TEXTS},
      {0x57E7, 0x57A7, QXMAP_FLAG_LABEL_POSITIONS}, {0x57E7, 0x56E7, QXMAP_FLAG_LABEL_VISIBILITY},
      {0x57E7, 0x47E7, 0},                          {0x0000, 0x0FF7, 0x2000 | 0x0080 | 0x0040 | 0x0020},
  };
  for (const Case& c : cases) {
    QxmapWindowData d;
    d.options = c.from;
    d.flags = 0;
    ASSERT_EQ(GQxmap_SetOptions(&d, c.to), STATUS_OK);
    EXPECT_EQ(d.flags, c.flags) << std::hex << c.to;
    EXPECT_EQ(d.options, c.to);
  }
}

// The extent covers 2000 by 1000 units and the map rectangle 200 by 100 pixels, so one pixel is 10
// units. Client (110,70) maps to x = (110-10)*10 = 1000 and y = 1000-(70-20)*10 = 500.
TEST_F(QxmapTest, TransformsRoundAndRefuseEmptyRectangles) {
  QxmapWindowData d;
  d.extent = QxmapRect{0, 1000, 2000, 0};
  d.mapRect = QxmapRect{10, 20, 210, 120};
  QxmapPoint p{110, 70};
  ASSERT_EQ(GQxmap_ClientToMap(d, &p), STATUS_OK);
  EXPECT_EQ(p, (QxmapPoint{1000, 500}));
  p = QxmapPoint{15, 20};  // 50 map units: 49.5 rounds up
  ASSERT_EQ(GQxmap_ClientToMap(d, &p), STATUS_OK);
  EXPECT_EQ(p, (QxmapPoint{50, 1000}));
  // Going the other way, x = 10+1995/10 and y = 20+(1000-5)/10 before rounding.
  p = QxmapPoint{1995, 5};
  ASSERT_EQ(GQxmap_MapToClient(d, &p), STATUS_OK);
  EXPECT_EQ(p, (QxmapPoint{210, 120}));  // 209.5 and 119.5 round up
  const QxmapMapping m = GQxmap_SetMapping(d);
  // The window extent's y is negative because map y points up while client y points down.
  EXPECT_EQ(m.windowExtent, (QxmapPoint{2000, -1000}));
  EXPECT_EQ(m.viewportOrigin, (QxmapPoint{10, 20}));
  // An extent with no width, or a map rectangle with no height, refuses the transform in either
  // direction.
  d.extent.right = 0;
  EXPECT_EQ(GQxmap_MapToClient(d, &p), QXMAP_BAD_COMMAND);
  d.mapRect.bottom = d.mapRect.top;
  EXPECT_EQ(GQxmap_ClientToMap(d, &p), QXMAP_BAD_COMMAND);

  // FitAspect shrinks the longer side: 400x300 at 1:1 becomes 300x300, and at 2:1 becomes 400x200.
  std::int32_t w = 400, h = 300;
  GQxmap_FitAspect(&w, &h, 1, 1);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 300);
  w = 400, h = 300;
  GQxmap_FitAspect(&w, &h, 2, 1);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
  // With 0x50 a 40x20 box lands at (100-20, 100-10), half its size back from the point; with 0 the
  // point stays as its top-left.
  EXPECT_EQ(GQxmap_PlaceAtAnchor(40, 20, QxmapPoint{100, 100}, 0x50), (QxmapPoint{80, 90}));
  EXPECT_EQ(GQxmap_PlaceAtAnchor(40, 20, QxmapPoint{100, 100}, 0), (QxmapPoint{100, 100}));
}

// The first layout leaves a 348-pixel square; once the footnote flag is set, at least 30 pixels
// stay free below the map and the square shape is kept.
TEST_F(QxmapTest, LayoutKeepsTheAspectAndRoomForTheFootnote) {
  QxmapWindowData d;
  d.extent = QxmapRect{0, 1000, 1000, 0};
  GQxmap_LayOutMapArea(&d, QxmapRect{0, 0, 500, 400}, 40, 0, 1, 1);
  EXPECT_EQ(d.mapRect, (QxmapRect{76, 46, 424, 394}));  // 360 square about the centre, less 6
  d.footnoteFlag = 1;
  GQxmap_LayOutMapArea(&d, QxmapRect{0, 0, 500, 400}, 40, 20, 1, 1);
  EXPECT_GE(400 - d.mapRect.bottom, 30);
  EXPECT_EQ(d.mapRect.right - d.mapRect.left, d.mapRect.bottom - d.mapRect.top);
}

// Area a's bounds are 200 units square; zooming to key 3 widens them by 100 on every side to
// {0,1000,400,600}, selects key 3 and frames its label. An unknown key fails and leaves the extent
// alone.
TEST_F(QxmapTest, ZoomAndSelectionWorkOnTheAreas) {
  window_->areas = std::make_unique<QxmapAreaArray>();
  QxmapArea a;
  a.key = 3;
  a.bounds = QxmapRect{100, 900, 300, 700};
  QxmapArea b;
  b.key = 5;
  window_->areas->areas = {a, b};
  const QxmapRect before = window_->data->extent;
  EXPECT_EQ(GQxmap_Command(window_.get(), 1200, 9, 0), STATUS_FAILURE);
  EXPECT_EQ(window_->data->extent, before);
  ASSERT_EQ(GQxmap_Command(window_.get(), 1200, 3, 0), STATUS_OK);
  EXPECT_EQ(window_->data->extent, (QxmapRect{0, 1000, 400, 600}));
  EXPECT_EQ(window_->data->selectedKey, 3);
  EXPECT_EQ(window_->areas->areas[0].labelFramed, 1);
  // Command 900 moves the framed label from key 3 to key 5 and leaves area 0 outlined.
  ASSERT_EQ(GQxmap_Command(window_.get(), 900, 5, 0), STATUS_OK);
  EXPECT_EQ(window_->areas->areas[0].labelFramed, 0);
  EXPECT_EQ(window_->areas->areas[0].outline, 1);
  EXPECT_EQ(window_->areas->areas[1].labelFramed, 1);

  QxmapArea* areas = nullptr;
  std::int32_t count = 0;
  bool present = false;
  // The area count returned must be passed back unchanged: with flags cleared, marking values
  // raises exactly the values flag, while a count one short fails.
  ASSERT_EQ(GQxmap_GetAreas(window_.get(), &areas, &count, &present), STATUS_OK);
  EXPECT_EQ(count, 2);
  window_->data->flags = 0;
  ASSERT_EQ(GQxmap_MarkValuesChanged(window_.get(), areas, count, true), STATUS_OK);
  EXPECT_EQ(window_->data->flags, QXMAP_FLAG_VALUES);
  EXPECT_EQ(GQxmap_MarkLabelsChanged(window_.get(), areas, count - 1, true), STATUS_FAILURE);
}

// A sample map file is generated, then opened in a real window; an empty path with no placement
// fails.
TEST_F(QxmapTest, MapListComesFromTheMapTable) {
  ASSERT_EQ(GSamples_MakeMap(Path(GSAMPLES_MAP_FILE)), STATUS_OK);
  std::unique_ptr<QxmapWindow> w;
  EXPECT_EQ(GQxmap_CreateMapWindow(0, "", nullptr, &w), STATUS_FAILURE);
  const QxmapRect place{0, 0, 640, 480};
  ASSERT_EQ(GQxmap_CreateMapWindow(0, Path(GSAMPLES_MAP_FILE), &place, &w), STATUS_OK);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->visible);
  // The map list has one entry for every item up to the last district.
  ASSERT_EQ(w->mapList->entries.size(), static_cast<std::size_t>(GSAMPLES_MAP_FIRST_DISTRICT + GSAMPLES_MAP_DISTRICTS));
  // The entry is packed: its members are read by copy (a reference to one would be misaligned).
  const QxmapMapEntry& entry = w->mapList->entries[GSAMPLES_MAP_COUNTRY];
  const struct {
    std::uint8_t present;
    std::int32_t key, assignedKey;
    std::uint16_t parent;
    std::int32_t component;
    QxmapRect rect;
  } country{entry.present, entry.key, entry.assignedKey, entry.parent, entry.component, entry.rect};
  EXPECT_EQ(country.present, 1);
  EXPECT_EQ(country.key, GSAMPLES_MAP_COUNTRY);
  EXPECT_EQ(country.assignedKey, QXMAP_KEY_ASSIGNED);
  EXPECT_EQ(country.parent, QXMAP_KEY_NONE);
  EXPECT_GT(country.component, 0);

  bool has = false;
  // Sub-map region entries report their own map; entry 0 does not, and the first district's parent
  // does.
  ASSERT_EQ(GQxmap_EntryHasMap(w.get(), GSAMPLES_MAP_SUBMAP_REGION, &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(GQxmap_EntryHasMap(w.get(), 0, &has), STATUS_OK);
  EXPECT_FALSE(has);
  ASSERT_EQ(GQxmap_ParentHasMap(w.get(), GSAMPLES_MAP_FIRST_DISTRICT, &has), STATUS_OK);
  EXPECT_TRUE(has);

  // Zooming back to the whole map shown: its rectangle and 500 units around it.
  std::int32_t shown = -1;
  // The country map is shown and zoomed in; zooming back restores its rectangle widened by 500 on
  // each side.
  ASSERT_EQ(GQxmap_ShowMap(w.get(), GSAMPLES_MAP_COUNTRY, &shown), STATUS_OK);
  ASSERT_EQ(GQxmap_Command(w.get(), 1200, 0, 0), STATUS_OK);
  ASSERT_EQ(GQxmap_Command(w.get(), 1300, 0, 0), STATUS_OK);
  EXPECT_EQ(w->data->extent.left, country.rect.left - 500);
  EXPECT_EQ(w->data->extent.top, country.rect.top + 500);

  // Linking table items by code, and the item texts of the map dimension.
  QxmapLinkRequest request{"R03", -5};
  ASSERT_EQ(GQxmap_Command(w.get(), 800, 42, reinterpret_cast<std::intptr_t>(&request)), STATUS_OK);
  EXPECT_EQ(request.entry, 2);
  EXPECT_EQ(std::int32_t{w->mapList->entries[2].key}, 42);
  request.code = "NOPE";
  ASSERT_EQ(GQxmap_Command(w.get(), 800, 43, reinterpret_cast<std::intptr_t>(&request)), STATUS_OK);
  EXPECT_EQ(request.entry, -1);
  std::intptr_t out = 0;
  // Query 600 returns an owned block of item texts with a fixed stride of 3 characters, so item i
  // starts at 3*i; the caller frees it with GQxmap_FreeTextBlock.
  ASSERT_EQ(GQxmap_Query(w.get(), 600, 3, &out), STATUS_OK);
  auto* block = reinterpret_cast<QxmapTextBlock*>(out);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->header.magic, QXMAP_ARRAY_MAGIC);
  EXPECT_EQ(block->header.elementSize, 3);
  EXPECT_EQ(std::string(block->texts.data(), 2), "R0");
  EXPECT_EQ(std::string(block->texts.data() + 3 * GSAMPLES_MAP_FIRST_CITY, 2), "C0");
  GQxmap_FreeTextBlock(block);
  ASSERT_EQ(GQxmap_DestroyMapWindow(&w), STATUS_OK);
}

// Exit without an Init succeeds; a second Init while initialised fails; Exit can be called again
// after the count is back to zero.
TEST(QxmapLibraryTest, InitIsCountedOnce) {
  testenv::LogScope log;
  ASSERT_EQ(GQxmap_Exit(), STATUS_OK);  // without an init: nothing
  ASSERT_EQ(GQxmap_Init(), STATUS_OK);
  EXPECT_EQ(GQxmap_Init(), STATUS_FAILURE);
  ASSERT_EQ(GQxmap_Exit(), STATUS_OK);
  ASSERT_EQ(GQxmap_Exit(), STATUS_OK);
}

}  // namespace
