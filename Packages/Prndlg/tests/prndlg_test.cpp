// The print setup's pages without their windows, on the print options of the table print engine:
// the checks and their warnings, moving between items, leaving a page, applying; and the print
// settings of those options through mvxt5.ini.
#include "Prndlg/prndlg.h"

#include <filesystem>

#include "Posix/profile.h"
#include "Prefs/prod.h"
#include "Tprint/tests/tprint_fixture.h"
#include "Tprint/tprint.h"

namespace {

using tprinttest::TablePrintTest;

class PrintSetupTest : public TablePrintTest {
 protected:
  GTablePrintOptions& Options() { return options_; }
  // Both ends are closed, so Bounds can read a lower and an upper value back from any range built
  // here. The EXPECT records a refused bound without stopping the test.
  BandRangeULong Range(std::uint32_t low, std::uint32_t high) {
    BandRangeULong r;
    EXPECT_EQ(r.SetBounds(BAND_CLOSED, low, BAND_CLOSED, high), STATUS_OK);
    return r;
  }
  std::pair<std::uint32_t, std::uint32_t> Bounds(const BandRangeULong& r) {
    std::pair<std::uint32_t, std::uint32_t> b;
    EXPECT_EQ(r.GetLower(&b.first), STATUS_OK);
    EXPECT_EQ(r.GetUpper(&b.second), STATUS_OK);
    return b;
  }
  std::pair<std::uint32_t, std::uint32_t> Height(std::uint32_t area) {
    BandRangeULong r;
    EXPECT_EQ(Options().GetAreaHeightRange(area, &r), STATUS_OK);
    return Bounds(r);
  }
  GTablePrintOptions options_;
};

using Pair = std::pair<std::uint32_t, std::uint32_t>;

// Each case fills item 0 from freshly loaded options. A failed check still answers STATUS_OK and
// reports itself in the check. The cases cover a value over 100, a non-number, a negative and a
// trailing letter; "10" over "5" puts the focus on the minimum, not the maximum. Equal ends, zero
// and blanks around " 7 " are taken.
TEST_F(PrintSetupTest, SpacingChecksEachEntryBeforeItIsTaken) {
  struct Case {
    const char* minimum;
    const char* maximum;
    TextId warning;
    std::int32_t focus;
  };
  const TextId none{0};
  for (const Case& c : std::vector<Case>{{"101", "100", GPRNDLG_TEXT_BAD_NUMBER, GPRNDLG_SPACING_MIN},
                                         {"x", "100", GPRNDLG_TEXT_BAD_NUMBER, GPRNDLG_SPACING_MIN},
                                         {"-1", "100", GPRNDLG_TEXT_BAD_NUMBER, GPRNDLG_SPACING_MIN},
                                         {"5", "101", GPRNDLG_TEXT_BAD_NUMBER, GPRNDLG_SPACING_MAX},
                                         {"5", "5x", GPRNDLG_TEXT_BAD_NUMBER, GPRNDLG_SPACING_MAX},
                                         {"10", "5", GPRNDLG_TEXT_MAX_BELOW_MIN, GPRNDLG_SPACING_MIN},
                                         {"100", "100", none, 0},
                                         {"0", "0", none, 0},
                                         {" 7 ", "9", none, 0}}) {
    // A new state for each case, so an entry taken by an earlier case cannot hide a refusal in a
    // later one.
    GPrintSpacingState s;
    ASSERT_EQ(s.Load(Options()), STATUS_OK);
    // Read before the check so that a refused entry can be shown to leave item 0's range exactly
    // as loaded.
    const Pair before = Bounds(s.Band(0));
    GPrintCheck check;
    ASSERT_EQ(s.Check(c.minimum, c.maximum, &check), STATUS_OK);
    EXPECT_EQ(check.ok, c.warning == none) << c.minimum << " " << c.maximum;
    EXPECT_EQ(check.warning, c.warning) << c.minimum << " " << c.maximum;
    EXPECT_EQ(check.focus, c.focus) << c.minimum << " " << c.maximum;
    if (!check.ok) {
      EXPECT_EQ(Bounds(s.Band(0)), before) << "a refused entry leaves the item";
    }
  }
}

TEST_F(PrintSetupTest, SpacingKeepsAnInvalidItemAndRefusesToLeaveOver100) {
  // Area 6's height is set here so that the texts shown after moving to item 3 prove item 3 reads
  // that range, 12-40.
  ASSERT_EQ(Options().SetAreaHeightRange(6, Range(12, 40)), STATUS_OK);
  GPrintSpacingState s;
  ASSERT_EQ(s.Load(Options()), STATUS_OK);
  GPrintCheck check;
  // Select checks the current item's texts, not the target's. With 10 above 5, item 0 refuses them
  // and stays current.
  ASSERT_EQ(s.Select(3, "10", "5", &check), STATUS_OK);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(s.Current(), 0u) << "the invalid item stays selected";
  // The same Select with valid texts stores 30-50 into item 0 and only then moves to item 3.
  ASSERT_EQ(s.Select(3, "30", "50", &check), STATUS_OK);
  ASSERT_TRUE(check.ok);
  EXPECT_EQ(s.Current(), 3u);
  std::string minimum;
  std::string maximum;
  ASSERT_EQ(s.Texts(&minimum, &maximum), STATUS_OK);
  EXPECT_EQ(minimum + "-" + maximum, "12-40") << "the heading block's range is shown";

  // The header took 30 above; 30 + 30 + 30 + 20 blocks leaving, edited or not.
  ASSERT_EQ(s.Select(1, "20", "40", &check), STATUS_OK);
  // The texts given to Select go into the item being left. Item 3 took 20 on the previous call,
  // and item 1 takes 30 on this one.
  ASSERT_EQ(s.Select(2, "30", "40", &check), STATUS_OK);
  // Item 2's minimum of 30 makes the heights 30 + 30 + 30 + 20 = 110, so the check passes and the
  // page still refuses to be left.
  ASSERT_EQ(s.Leave("30", "40", &check), STATUS_OK);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.warning, GPRNDLG_TEXT_OVER_100);
  EXPECT_EQ(check.focus, GPRNDLG_SPACING_MIN);
  // With item 2 at 10 the sum is 30 + 30 + 10 + 20 = 90, and leaving is allowed.
  ASSERT_EQ(s.Leave("10", "40", &check), STATUS_OK);
  EXPECT_TRUE(check.ok) << "90 in all";

  // The two widths add up on their own.
  ASSERT_EQ(s.Select(5, "10", "40", &check), STATUS_OK);
  // Item 5 takes a minimum of 60 here. Leaving with 41 in item 6 gives 60 + 41 = 101 on the
  // widths, while the heights stay at 90.
  ASSERT_EQ(s.Select(6, "60", "60", &check), STATUS_OK);
  ASSERT_EQ(s.Leave("41", "90", &check), STATUS_OK);
  EXPECT_EQ(check.warning, GPRNDLG_TEXT_OVER_100);
}

TEST_F(PrintSetupTest, SpacingAppliesEveryItemAndTheHeaderToTheFooter) {
  GPrintSpacingState s;
  ASSERT_EQ(s.Load(Options()), STATUS_OK);
  GPrintCheck check;
  // Each item's texts are taken when the next item is chosen, the last one's by the check.
  std::string low = "1";
  std::string high = "90";
  // Each pass stores the previous pass's texts into the item being left. Item 0 first takes 1-90
  // and then, on the second pass, 2-50. So item i ends with i + 2 to i + 50, and item 7's 9-57 is
  // stored by the Check below.
  for (std::size_t i = 0; i < GPRNDLG_SPACING_ITEMS; ++i) {
    ASSERT_EQ(s.Select(i, low, high, &check), STATUS_OK);
    ASSERT_TRUE(check.ok);
    low = std::to_string(i + 2);
    high = std::to_string(i + 50);
  }
  ASSERT_EQ(s.Check(low, high, &check), STATUS_OK);
  ASSERT_EQ(s.Apply(Options()), STATUS_OK);
  for (std::size_t i = 0; i < GPRNDLG_SPACING_ITEMS; ++i) {
    const GPrintSpacingItem& item = kGPrintSpacingItems[i];
    BandRangeULong r;
    // The item's height flag chooses which range of its area to read back.
    ASSERT_EQ(item.height ? Options().GetAreaHeightRange(item.area, &r) : Options().GetAreaWidthRange(item.area, &r),
              STATUS_OK);
    EXPECT_EQ(Bounds(r), Pair(i + 2, i + 50)) << "item " << i;
  }
  // The footer carries item 0's 2-50 after Apply, so item 0 is the header's height.
  EXPECT_EQ(Height(GAREA_FOOTER), Pair(2, 50));
}

class FontSetupTest : public PrintSetupTest {
 protected:
  // Style names come from the texts, so the tests compare against whatever they load. The state is
  // returned by value, already loaded.
  GPrintFontState Made() {
    std::array<std::string, 4> names;
    EXPECT_EQ(GPrintFontState::LoadStyleNames(&names), STATUS_OK);
    GPrintFontState s(names);
    EXPECT_EQ(s.Load(Options()), STATUS_OK);
    return s;
  }
};

// All cases share one state. Refused cases leave item 0 current, so the single passing case must
// stay last; after it, Select would be checking item 5.
TEST_F(FontSetupTest, SizeAndStyleAreCheckedBeforeTheItemIsLeft) {
  GPrintFontState s = Made();
  const std::array<std::string, 4> names = s.StyleNames();
  // Guards against empty style names, which would make the style cases meaningless.
  ASSERT_FALSE(names[1].empty());
  struct Case {
    std::string size;
    std::string style;
    TextId warning;
    std::int32_t focus;
  };
  const TextId none{0};
  for (const Case& c : std::vector<Case>{{"0", names[0], GPRNDLG_TEXT_BAD_SIZE, GPRNDLG_FONT_SIZE},
                                         {"128", names[0], GPRNDLG_TEXT_BAD_SIZE, GPRNDLG_FONT_SIZE},
                                         {"x", names[0], GPRNDLG_TEXT_BAD_SIZE, GPRNDLG_FONT_SIZE},
                                         {"", names[0], GPRNDLG_TEXT_BAD_SIZE, GPRNDLG_FONT_SIZE},
                                         {"12", "BOLD", GPRNDLG_TEXT_BAD_STYLE, GPRNDLG_FONT_STYLE},
                                         {"127", names[3], none, 0}}) {
    // Starting from the shown boxes keeps the face and both check boxes valid, so only the size
    // and style under test can fail.
    GPrintFontBoxes boxes = s.Boxes();
    boxes.size = c.size;
    boxes.style = c.style;
    GPrintCheck check;
    ASSERT_EQ(s.Select(5, boxes, &check), STATUS_OK);
    EXPECT_EQ(check.warning, c.warning) << c.size << " " << c.style;
    EXPECT_EQ(check.focus, c.focus) << c.size << " " << c.style;
    EXPECT_EQ(s.Current(), check.ok ? 5u : 0u) << "a refused item stays current";
    if (check.ok) {
      // The last case, 127 with the fourth style name, stores bold (weight 700) and italic into
      // item 0.
      EXPECT_EQ(s.Font(0).height, 127) << "a size outside the list is taken";
      EXPECT_EQ(s.Font(0).weight, 700);
      EXPECT_TRUE(s.Font(0).italic);
    }
  }
}

TEST_F(FontSetupTest, BoxesShowAndStoreTheFont) {
  // The fields run face, height, weight, italic, underline, strikeout. Bold without italic should
  // show as the second style name.
  ASSERT_EQ(Options().SetAreaFont(1, {"Liberation Serif", 14, 700, false, true, false}), STATUS_OK);
  GPrintFontState s = Made();
  GPrintCheck check;
  // Passing item 0's own boxes back unchanged moves to item 1 without altering item 0.
  ASSERT_EQ(s.Select(1, s.Boxes(), &check), STATUS_OK);
  GPrintFontBoxes boxes = s.Boxes();
  EXPECT_EQ(boxes.face, "Liberation Serif");
  EXPECT_EQ(boxes.size, "14");
  EXPECT_EQ(boxes.style, s.StyleNames()[1]);
  EXPECT_TRUE(boxes.underline);

  // A choice from a list is stored at once, leniently: a size being typed counts as 8.
  boxes.size = "1";
  // The third style name stores weight 400 with italic set. The 40-character face is cut to 31
  // characters, and the underline from the loaded font is kept.
  boxes.style = s.StyleNames()[2];
  boxes.strikeout = true;
  boxes.face = std::string(40, 'F');
  s.StoreLenient(boxes);
  EXPECT_EQ(s.Font(1), (GPrintAreaFont{std::string(31, 'F'), 1, 400, true, true, true}));
  // Neither value could pass Check. StoreLenient falls back to size 8 and to regular, which means
  // weight 400 and no italic.
  boxes.size = "x";
  boxes.style = "nonsense";
  s.StoreLenient(boxes);
  EXPECT_EQ(s.Font(1).height, 8);
  EXPECT_EQ(s.Font(1).weight, 400);
  EXPECT_FALSE(s.Font(1).italic);
}

TEST_F(FontSetupTest, ApplyWritesEveryItemAndTheHeaderToTheFooter) {
  GPrintFontState s = Made();
  GPrintCheck check;
  // Each Select checks the boxes the previous pass stored, sizes 6 up to 14, so every pass is
  // accepted. Sizes 6 + i and justifications i % 3 give each item distinct values to read back.
  for (std::size_t i = 0; i < GPRNDLG_FONT_ITEMS; ++i) {
    ASSERT_EQ(s.Select(i, s.Boxes(), &check), STATUS_OK);
    ASSERT_TRUE(check.ok);
    GPrintFontBoxes boxes = s.Boxes();
    boxes.size = std::to_string(6 + i);
    s.StoreLenient(boxes);
    // Items 4 and 6 have their radios disabled, but a justification still goes with them.
    ASSERT_EQ(s.SetJustification(static_cast<std::int32_t>(i % 3)), STATUS_OK);
  }
  // The item is 9 here. A justification of 3 is refused with STATUS_FAILURE and is not stored.
  EXPECT_EQ(s.SetJustification(3), STATUS_FAILURE);
  ASSERT_EQ(s.Apply(Options()), STATUS_OK);
  for (std::size_t i = 0; i < GPRNDLG_FONT_ITEMS; ++i) {
    GPrintAreaFont font;
    std::int32_t alignment = -1;
    ASSERT_EQ(Options().GetAreaFont(kGPrintFontItems[i].area, &font), STATUS_OK);
    ASSERT_EQ(Options().GetAreaAlignment(kGPrintFontItems[i].area, &alignment), STATUS_OK);
    EXPECT_EQ(font.height, static_cast<std::int32_t>(6 + i)) << "item " << i;
    EXPECT_EQ(alignment, static_cast<std::int32_t>(i % 3)) << "item " << i;
  }
  GPrintAreaFont footer;
  std::int32_t alignment = -1;
  ASSERT_EQ(Options().GetAreaFont(GAREA_FOOTER, &footer), STATUS_OK);
  ASSERT_EQ(Options().GetAreaAlignment(GAREA_FOOTER, &alignment), STATUS_OK);
  // The footer carries item 0's size 6 and justification 0, so item 0 is the header.
  EXPECT_EQ(footer.height, 6);
  EXPECT_EQ(alignment, 0);
}

TEST_F(PrintSetupTest, TextsLoadAsPrintedAndApplyOwnOnlyWhenEdited) {
  // Load reads from a report, so the layout has to be begun first; EndLayout closes it at the end.
  SetAxes({0, 1}, {3});
  ASSERT_EQ(Options().SetSource({true, "Census office"}), STATUS_OK);
  ASSERT_EQ(Options().BeginLayout(&vm_), STATUS_OK);
  GPrintTextState t;
  ASSERT_EQ(t.Load(Options()), STATUS_OK);
  EXPECT_FALSE(t.titleOwn);
  EXPECT_EQ(t.title, "Population by region, sex and age") << "the title as the report prints it";
  EXPECT_TRUE(t.sourceOwn);
  EXPECT_EQ(t.source, "Census office");

  std::string text;
  ASSERT_EQ(GPrintTextState::DefaultText(Options(), GAREA_SOURCE, &text), STATUS_OK);
  // The default differs from the own source text, and the check below shows it was built without
  // clearing useOwnText or the own text.
  EXPECT_NE(text, "Census office");
  GPrintTextOption source;
  ASSERT_EQ(Options().GetSource(&source), STATUS_OK);
  EXPECT_TRUE(source.useOwnText) << "asking for the default leaves the options";
  EXPECT_EQ(source.text, "Census office");

  // Applied without touching the title: the default template stays; the edited source is own.
  t.title = "Something typed and then left alone";
  t.source = "Mine";
  t.rowTitle = std::string(100, 'r');
  t.second = {true, "Second", false, false, true};
  t.switches = {true, false, false};
  // The title was edited in the state, but ownTitle false keeps the template: useOwnText false and
  // an empty title text. The 100-character row title, which is the edit's limit, is written whole.
  ASSERT_EQ(t.Apply(Options(), false, true), STATUS_OK);
  GPrintTextOption title;
  ASSERT_EQ(Options().GetTitle(&title), STATUS_OK);
  EXPECT_FALSE(title.useOwnText);
  EXPECT_EQ(title.text, "");
  ASSERT_EQ(Options().GetSource(&source), STATUS_OK);
  EXPECT_TRUE(source.useOwnText);
  EXPECT_EQ(source.text, "Mine");
  ASSERT_EQ(Options().GetRowTitle(&text), STATUS_OK);
  EXPECT_EQ(text, std::string(100, 'r'));
  GPrintAreaSwitches switches;
  ASSERT_EQ(Options().GetAreaSwitches(&switches), STATUS_OK);
  EXPECT_TRUE(switches.header && !switches.footer && !switches.master) << "kept with the master switch off";
  ASSERT_EQ(Options().EndLayout(), STATUS_OK);
}

// The settings of the engine's own options in mvxt5.ini.
class PrintSettingsFile : public PrintSetupTest {
 protected:
  // The file is removed so each test starts without saved settings. Making the Edition section
  // current points the settings at the section Value reads.
  void SetUp() override {
    PrintSetupTest::SetUp();
    std::filesystem::remove(testenv::HomeDir() + "/mvxt5.ini");
    GProductSettings edition;
    ASSERT_EQ(edition.SetSection("Edition"), STATUS_OK);
    ASSERT_EQ(edition.MakeCurrent(), STATUS_OK);
  }
  // The file is removed again before the base teardown, mirroring SetUp in reverse.
  void TearDown() override {
    std::filesystem::remove(testenv::HomeDir() + "/mvxt5.ini");
    PrintSetupTest::TearDown();
  }
  // "<missing>" is returned for a key that was never written.
  static std::string Value(const char* key) {
    return GPosix_GetPrivateProfileString("Edition", key, "<missing>", GPREFS_VALUE_SIZE, GPREFS_FILE);
  }
};

TEST_F(PrintSettingsFile, TheEnginesOptionsRoundTripWithTheHeaderInThePageKeys) {
  // The footer's font differs from the header's on underline and strikeout, so the load below can
  // show which font the footer ends with.
  ASSERT_EQ(Options().SetAreaFont(GAREA_HEADER, {"DejaVu Serif", 9, 700, true, true, false}), STATUS_OK);
  ASSERT_EQ(Options().SetAreaFont(GAREA_FOOTER, {"DejaVu Sans", 7, 400, false, false, true}), STATUS_OK);
  ASSERT_EQ(Options().SetAreaFont(GAREA_TITLE, {"Liberation Mono", 16, 400, false, true, true}), STATUS_OK);
  ASSERT_EQ(Options().SetAreaAlignment(GAREA_DATA, GAREA_ALIGN_LEFT), STATUS_OK);
  ASSERT_EQ(Options().SetAreaHeightRange(GAREA_HEADER, Range(3, 9)), STATUS_OK);
  ASSERT_EQ(Options().SetAreaWidthRange(GAREA_ROW_BLOCK, Range(10, 33)), STATUS_OK);
  GPrintPrefs store;
  // Fonts are written as face, height, weight, italic, underline, strikeout, with True and False.
  // The header's font is written under the Page key, and its 3-9 height under PrintHeightPage.
  ASSERT_EQ(store.Save(Options()), STATUS_OK);
  EXPECT_EQ(Value("PrintFontPage"), "DejaVu Serif,9,700,True,True,False");
  EXPECT_EQ(Value("PrintFontTitle"), "Liberation Mono,16,400,False,True,True");
  EXPECT_EQ(Value("PrintJustData"), "Left");
  EXPECT_EQ(Value("PrintHeightPage"), "3,9");
  EXPECT_EQ(Value("PrintWidthRowLabel"), "10,33");

  GTablePrintOptions fresh;
  GTablePrintOptions* loaded = &fresh;
  ASSERT_EQ(store.Load(fresh), STATUS_OK);
  for (std::uint32_t area = 0; area < 14; ++area) {
    GPrintAreaFont want;
    GPrintAreaFont got;
    // For the footer, the expected font is the header's, since the two share the Page keys.
    ASSERT_EQ(Options().GetAreaFont(area == GAREA_FOOTER ? GAREA_HEADER : area, &want), STATUS_OK);
    ASSERT_EQ(loaded->GetAreaFont(area, &got), STATUS_OK);
    if (area != 8) {
      EXPECT_EQ(got, want) << "area " << area;
    }
  }
  GPrintAreaFont footer;
  ASSERT_EQ(loaded->GetAreaFont(GAREA_FOOTER, &footer), STATUS_OK);
  // After loading, the footer has the header's underline on and strikeout off, not the values set
  // on it before saving.
  EXPECT_TRUE(footer.underline && !footer.strikeout) << "the footer ends with the header's font";
  std::int32_t alignment = -1;
  ASSERT_EQ(loaded->GetAreaAlignment(GAREA_DATA, &alignment), STATUS_OK);
  EXPECT_EQ(alignment, GAREA_ALIGN_LEFT);
}

}  // namespace
