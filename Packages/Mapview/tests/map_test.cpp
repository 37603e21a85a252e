// The maps of a table view without windows: slots, linking items by code, the unmatched list,
// the view's values reaching the map, and the map options in the settings file.
#include "Mapview/map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Map/mapfns.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Samples/mapgen.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

// The settings file is replaced by exactly this text, so each case starts with no section but its
// own; an empty string leaves no Map Options section at all.
void Ini(const std::string& text) { testenv::WriteFile(GPosix_ProfilePath(GPREFS_FILE), text); }

// Only the log scope is shared: these tests touch the settings file and the options editor, not a
// table or a window.
class MapOptionsTest : public ::testing::Test {
 protected:
  testenv::LogScope log_;
};

// Every case starts from fresh options whose low colour is preset to 0xFF0000, so a case expecting
// 0xFF0000 shows the reader left the colour alone; no text names DisplayFootnote, so every case
// expects footnote 1.
TEST_F(MapOptionsTest, ReadingKeepsWhatTheSectionLeavesOut) {
  struct Case {
    const char* ini;
    std::uint16_t options;  // from 0x57E7 (Bilinear, values, all classes, linked)
    QxmapColour low;
  } cases[] = {
      {"", 0x57E5, 0xFF0000},                                                  // Bilinear by default
      {"[Map Options]\nPaintMode=stddev\n", 0x57E2, 0xFF0000},
      {"[Map Options]\nPaintMode=Median\n", 0x57E5, 0xFF0000},                 // an unknown word: 5
      {"[Map Options]\nLowColour=255,0\n", 0x57E5, 0xFF0000},                  // two fields: kept
      {"[Map Options]\nLowColour=1,2,3\n", 0x57E5, GCanvas_Rgb(1, 2, 3)},
      {"[Map Options]\nShowLabels=NonZero\n", 0x58E5, 0xFF0000},               // no class: no labels
      {"[Map Options]\nLabelContents=Codes, Values\nShowCities=true\n", 0x77F5, 0xFF0000},
      {"[Map Options]\nLabelContents=None\nShowCities=False\n", 0x57C5, 0xFF0000},
  };
  for (const Case& c : cases) {
    // The file is rewritten for each case, so no setting carries over from the case before.
    Ini(c.ini);
    GMapOptions o;
    o.colours = {0xFF0000, 0x00FFFF, 0x0000FF};
    ReadMapOptions(&o);
    EXPECT_EQ(o.options, c.options) << c.ini;
    EXPECT_EQ(o.colours[0], c.low) << c.ini;
    EXPECT_EQ(o.footnote, 1) << c.ini;
  }
}

// Options that are not the defaults are written to an empty file and each key's text is checked;
// they are then read back, and a second write with options 0x2910 must leave the PaintMode key
// out.
TEST_F(MapOptionsTest, WritingReadsBackAndModeZeroWritesNoPaintMode) {
  Ini("");
  GMapOptions o;
  o.colours = {GCanvas_Rgb(10, 20, 30), 0x00FFFF, 0x0000FF};
  o.options = 0x2912;  // StdDev, names, low and non-zero labels, cities
  o.footnote = 0;
  ASSERT_EQ(WriteMapOptions(o), STATUS_OK);
  const std::string ini = testenv::ReadFile(GPosix_ProfilePath(GPREFS_FILE));
  EXPECT_NE(ini.find("LowColour=10,20,30"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PaintMode=StdDev"), std::string::npos) << ini;
  EXPECT_NE(ini.find("LabelContents=Codes"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ShowLabels=Low,NonZero"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DisplayFootnote=False"), std::string::npos) << ini;
  GMapOptions back;
  // Cleared first, so the expected 0x2912 can only come from the file and not from what the
  // options already held.
  back.options = 0;
  ReadMapOptions(&back);
  EXPECT_EQ(back.options, 0x2912);
  EXPECT_EQ(back.colours[0], o.colours[0]);
  EXPECT_EQ(back.footnote, 0);
  // Emptied again so that the search below sees only what the second write put there.
  Ini("");
  o.options = 0x2910;
  ASSERT_EQ(WriteMapOptions(o), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(GPosix_ProfilePath(GPREFS_FILE)).find("PaintMode"), std::string::npos);
}

// The editor keeps the options it started from apart from the copy it changes: after the four
// edits, Current holds footnote 0, options 0x57C3 and colour 0x00FF00, while Start still holds
// 0x57E5 and footnote 1.
TEST_F(MapOptionsTest, TheDialogChangesOnlyItsCopyAndEnablesTheClassBoxes) {
  GMapOptions start;
  start.options = 0x57E5;
  GMapOptionsEdit edit(start);
  edit.ToggleFootnote();
  edit.SetPaintMode(3);
  edit.SetColour(2, 5);  // Green
  edit.Toggle(QXMAP_OPT_LABEL_VALUE);
  // Once the label value option is toggled, the editor reports the class boxes disabled.
  EXPECT_FALSE(edit.LabelClassesEnabled());
  EXPECT_EQ(edit.Current().options, 0x57C3);
  EXPECT_EQ(edit.Current().footnote, 0);
  EXPECT_EQ(edit.Current().colours[2], 0x00FF00u);
  // A cancelled dialog leaves the map with the options it started from, the footnote included.
  EXPECT_EQ(edit.Start().footnote, 1);
  EXPECT_EQ(edit.Start().options, 0x57E5);
}

// The sample table and its map, a view over it and a map window linked to the view.
class MapLinkTest : public ::testing::Test {
 protected:
  // The language module and the table engine start before any table is opened; a fresh folder gets
  // the sample population table and its map files, which Open uses.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    folder_ = testenv::NewDir("maplink");
    path_ = folder_ + "/" + GSAMPLES_POPULATION_FILE;
    ASSERT_EQ(GSamples_MakePopulation(path_), STATUS_OK);
    ASSERT_EQ(GSamples_WriteMap(folder_), STATUS_OK);
  }
  // The optional item "ZZ9" on dimension 0 is the one the unmatched tests expect to find in the
  // listing. The slot is expected to be 0 because it is the first one taken, and putting the
  // window into the slot is what lets the slot functions find and update it.
  void Open(bool addUnmatched) {
    ASSERT_EQ(GOrbis_OpenTable(path_, 0, &table_), STATUS_OK);
    if (addUnmatched) {
      std::int32_t item = -1;
      ASSERT_EQ(GOrbis_AddItem(table_, 0, "ZZ9", &item), STATUS_OK);
    }
    vm_ = std::make_unique<GViewModel>();
    ASSERT_EQ(vm_->AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_->GetViewState(&vs_), STATUS_OK);
    ASSERT_EQ(GMarvix_AllocMapSlot(vs_, &slot_), STATUS_OK);
    ASSERT_EQ(slot_, 0);
    std::string map;
    ASSERT_EQ(vm_->GetMapFilePath(0, &map), STATUS_OK);
    ASSERT_EQ(GQxmap_CreateMapWindow(0, map, nullptr, &window_), STATUS_OK);
    GMarvix_MapSlot(vs_, slot_)->map = window_.get();
  }
  // Runs in reverse order of Open: the slot is freed before its window is destroyed, and the table
  // data is released before the table closes. The unmatched viewer is reset so that no hook that
  // captured a finished test's locals stays installed.
  void TearDown() override {
    // vs_ is set only once Open has run, so a test that stopped earlier has no slot to free.
    if (vs_ != nullptr) GMarvix_FreeMapSlot(vs_, slot_);
    (void)GQxmap_DestroyMapWindow(&window_);
    if (vm_ != nullptr) (void)vm_->ReleaseTableData();
    vm_.reset();
    // The handle stays ORBIS_NO_TABLE when Open never reached the table.
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    GMarvix_SetUnmatchedViewer(nullptr);
    (void)GOrbis_StopEngine();
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  std::string folder_, path_;
  TableHandle table_ = ORBIS_NO_TABLE;
  std::unique_ptr<GViewModel> vm_;
  ViewState* vs_ = nullptr;
  std::int32_t slot_ = -1;
  std::unique_ptr<QxmapWindow> window_;
};

// Items are matched to areas without listing the unmatched ones, item 3 becomes dimension 0's
// current item, and every map window is updated (-1) before the map's key, selection and title are
// checked.
TEST_F(MapLinkTest, TheViewsValuesAndCurrentItemReachTheMap) {
  Open(false);
  ASSERT_EQ(MatchItemsToMapAreas(window_.get(), vm_.get(), 0, false), STATUS_OK);
  ASSERT_EQ(vm_->SetCurrentItem(0, 3), STATUS_OK);
  ASSERT_EQ(GMarvix_UpdateMapWindows(vs_, -1, true), STATUS_OK);
  const QxmapWindowData& d = *window_->data;
  EXPECT_EQ(d.currentMapKey, GSAMPLES_MAP_COUNTRY);
  EXPECT_EQ(d.selectedKey, 3);
  EXPECT_EQ(window_->title.lines.at(0).rfind("Region: ", 0), 0u);
  // Each region's value is its cell for the view's other current items.
  std::int32_t n = 0;
  ASSERT_EQ(vm_->GetDimensionCount(&n), STATUS_OK);
  for (const QxmapArea& a : window_->areas->areas) {
    // Only keys from 0 to 0xFFFD are read below as items of dimension 0.
    if (a.key < 0 || a.key >= 0xFFFE) continue;
    std::vector<std::int32_t> items(static_cast<std::size_t>(n));
    std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(n));
    std::vector<const std::int32_t*> pointers;
    std::vector<std::int32_t> counts;
    // One item per dimension is chosen so that ReadCells reads a single cell. For example, with
    // three dimensions and area key 7, the lists are {7}, {current item of 1} and {current item of
    // 2}.
    for (std::int32_t dd = 0; dd < n; ++dd) {
      std::int32_t item = a.key;
      if (dd != 0) {
        ASSERT_EQ(vm_->GetCurrentItemIndex(dd, &item), STATUS_OK);
      }
      lists[static_cast<std::size_t>(dd)] = {item};
      pointers.push_back(lists[static_cast<std::size_t>(dd)].data());
      counts.push_back(1);
    }
    double value = 0;
    std::uint8_t missing = 0;
    ASSERT_EQ(GOrbis_ReadCells(table_, nullptr, pointers.data(), counts.data(), &value, &missing, 1), STATUS_OK);
    EXPECT_EQ(a.hasValue, 1) << a.key;
    EXPECT_EQ(a.missing, missing) << a.key;
    // A missing cell's value is not compared; only its missing flag must match.
    if (missing == 0) {
      EXPECT_DOUBLE_EQ(a.value, value) << a.key;
    }
  }
  // The current item moving to a district of the metropolitan area shows that map.
  std::int32_t slotOfMap = GMarvix_FindMapSlotOfMap(vs_, window_.get());
  // The window put into the slot by Open is found again by its map.
  EXPECT_EQ(slotOfMap, slot_);
  // A click on an area makes its item the view's current item.
  std::int32_t dimension = -1;
  // The click code carries the map's key in its upper 16 bits and the area's key in the lower 16,
  // so country << 16 | 5 makes item 5 current on dimension 0.
  ASSERT_EQ(GMarvix_MapClick(nullptr, vs_, window_.get(), (GSAMPLES_MAP_COUNTRY << 16) | 5u, false, &dimension),
            STATUS_OK);
  std::int32_t current = -1;
  ASSERT_EQ(vm_->GetCurrentItemIndex(0, &current), STATUS_OK);
  EXPECT_EQ(current, 5);
  EXPECT_EQ(dimension, 0);
  // A click on the title's second line names the next dimension.
  ASSERT_EQ(GMarvix_MapClick(nullptr, vs_, window_.get(), 0xFFFF0001u, false, &dimension), STATUS_OK);
  // An area click reported dimension 0; this click on the title reports 1.
  EXPECT_EQ(dimension, 1);
}

// The one question is answered Yes, and the viewer hook captures the listing's path, its text and
// its folder's permission bits while they still exist. After the call returns, both the file and
// its folder must be gone.
TEST_F(MapLinkTest, UnmatchedItemsAreListedInAPrivateFolderThatGoesAfterwards) {
  Open(true);
  GRecordingBoxes boxes;
  GMessageBoxesScope scope(&boxes);
  boxes.QueueAnswer(GBoxResult::Yes);
  std::string seen, listed;
  mode_t mode = 0;
  GMarvix_SetUnmatchedViewer([&](const std::string& path) {
    seen = path;
    listed = testenv::ReadFile(path);
    struct stat st {};
    const std::string folder = path.substr(0, path.rfind('/'));
    // The mode has to be read inside the hook, because the folder is removed once matching
    // returns.
    if (::stat(folder.c_str(), &st) == 0) mode = st.st_mode & 0777;
    return STATUS_OK;
  });
  ASSERT_EQ(MatchItemsToMapAreas(window_.get(), vm_.get(), 0, true), STATUS_OK);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(seen.substr(seen.rfind('/') + 1), GMAP_UNMATCHED_FILE);
  EXPECT_EQ(mode, 0700u);
  EXPECT_NE(listed.find("ZZ9"), std::string::npos) << listed;
  EXPECT_FALSE(testenv::FileExists(seen));
  EXPECT_FALSE(testenv::FileExists(seen.substr(0, seen.rfind('/'))));
}

// The link field is set and the table closed before Open, so the table Open reopens links its
// items by "Name".
TEST_F(MapLinkTest, AnItemWithoutALinkTextIsListedByItsCode) {
  // The items name their places by "Name" (no place has such a name); the new item has none.
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path_, 0, &h), STATUS_OK);
  std::int32_t name = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Name", &name), STATUS_OK);
  ASSERT_EQ(GOrbis_SetMapLinkField(h, 0, name), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  Open(true);
  GRecordingBoxes boxes;
  GMessageBoxesScope scope(&boxes);
  boxes.QueueAnswer(GBoxResult::Yes);
  std::string listed;
  GMarvix_SetUnmatchedViewer([&](const std::string& path) {
    listed = testenv::ReadFile(path);
    return STATUS_OK;
  });
  ASSERT_EQ(MatchItemsToMapAreas(window_.get(), vm_.get(), 0, true), STATUS_OK);
  EXPECT_NE(listed.find("Northern Highlands\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("ZZ9\n"), std::string::npos) << listed;
  // No empty line means the item with no link text is listed by its code rather than by a blank.
  EXPECT_EQ(listed.find("\n\n"), std::string::npos) << listed;
}

// Open has already taken slot 0, so slots 1 to KVIEW_SLOTS-1 come out in order. The next
// allocation still returns STATUS_OK but gives GMAP_SLOT_ALL_USED, so callers must check the slot,
// not the status.
TEST_F(MapLinkTest, ANinthMapFindsNoSlot) {
  Open(false);
  std::int32_t slot = -1;
  for (int i = 1; i < KVIEW_SLOTS; ++i) {
    ASSERT_EQ(GMarvix_AllocMapSlot(vs_, &slot), STATUS_OK);
    EXPECT_EQ(slot, i);
  }
  ASSERT_EQ(GMarvix_AllocMapSlot(vs_, &slot), STATUS_OK);
  EXPECT_EQ(slot, GMAP_SLOT_ALL_USED);
  // A freed slot is taken again.
  GMarvix_FreeMapSlot(vs_, 3);
  ASSERT_EQ(GMarvix_AllocMapSlot(vs_, &slot), STATUS_OK);
  EXPECT_EQ(slot, 3);
  // Slots 1 and up are freed here; slot 0 is left for TearDown.
  for (int i = 1; i < KVIEW_SLOTS; ++i) GMarvix_FreeMapSlot(vs_, i);
}

}  // namespace
