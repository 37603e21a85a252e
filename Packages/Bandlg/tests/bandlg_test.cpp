// The band dialog's logic: numbers, equal-width bands, bands typed by hand and the numbering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bandlg/bandlg.h"
#include "Log/log.h"

namespace {

// Rebuild is called with numbering on by default, so reading the lines also renumbers the labels
// in the table.
std::vector<std::string> Texts(GBandEditor& editor, bool numbering = true) {
  std::vector<GBandlgLine> lines;
  EXPECT_EQ(editor.Rebuild(numbering, &lines), STATUS_OK);
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

// Builds the expected list line as FormatLine does, for labels shorter than 16 characters.
std::string Line(const std::string& label, const std::string& band) {
  return label + std::string(16 - label.size(), ' ') + "\t" + band;
}

// 1e12 prints with no decimals and keeps every zero, while 100 loses only the zeros after its
// point.
TEST(BandlgTest, FormatsAndReadsNumbers) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{0, "0"}, {1234.5, "1234.5"}, {0.25, "0.25"}, {12, "12"}, {-7.125, "-7.125"},
                                         {1e12, "1000000000000"}, {100, "100"}}) {
    EXPECT_EQ(GBandlg_FormatNumber(c.value), c.text);
  }
  double v = 0;
  EXPECT_TRUE(GBandlg_ParseNumber("  12.5 ", &v));
  EXPECT_EQ(v, 12.5);
  EXPECT_TRUE(GBandlg_ParseNumber("-3e2", &v));
  EXPECT_EQ(v, -300);
  for (const char* bad : {"", "   ", "12a", "a12", "1 2"}) EXPECT_FALSE(GBandlg_ParseNumber(bad, &v)) << bad;
}

// Over 0 to 100, a width of 10 gives c = 10, so 10 bands with only the last closed above. A width
// of 30 gives 4 bands, the last reaching 120.
TEST(BandlgTest, EqualWidthBandsOfTheWorkedExamples) {
  BandTable<Band> table;
  GBandEditor editor(&table);
  ASSERT_EQ(editor.SetUpForField(0, 100), STATUS_OK);
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("1", "[0,100]")}));
  EXPECT_FALSE(editor.IsModified());

  GBandlgAnswer answer;
  ASSERT_EQ(editor.MakeEqualBands("0", "10", &answer), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Done);
  EXPECT_TRUE(editor.IsModified());
  std::vector<std::string> ten = Texts(editor);
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten.front(), Line("1", "[0,10)"));
  EXPECT_EQ(ten.back(), Line("10", "[90,100]"));

  ASSERT_EQ(editor.MakeEqualBands("0", "30", &answer), STATUS_OK);
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("1", "[0,30)"), Line("2", "[30,60)"), Line("3", "[60,90)"),
                                                     Line("4", "[90,120]")}));
}

// Every refusal leaves the one set-up band in place and modified_ false. Width 0.05 over 0 to 100
// gives c = 2000, above the limit of 1000.
TEST(BandlgTest, EqualWidthBandsRefuseBadInput) {
  BandTable<Band> table;
  GBandEditor editor(&table);
  ASSERT_EQ(editor.SetUpForField(0, 100), STATUS_OK);
  struct Case {
    const char* start;
    const char* width;
    GBandlgOutcome outcome;
    std::int32_t focus;
    std::int32_t text;
  };
  const std::vector<Case> cases = {
      {"x", "10", GBandlgOutcome::Beep, 6605, 0},
      {"5", "10", GBandlgOutcome::Message, 6605, 6606},  // start above the minimum
      {"0", "0", GBandlgOutcome::Beep, 6606, 0},
      {"0", "-1", GBandlgOutcome::Beep, 6606, 0},
      {"0", "0.05", GBandlgOutcome::Message, 6606, 6605},  // 2000 bands
  };
  for (const Case& c : cases) {
    GBandlgAnswer answer;
    ASSERT_EQ(editor.MakeEqualBands(c.start, c.width, &answer), STATUS_OK);
    EXPECT_EQ(answer.outcome, c.outcome) << c.start << " " << c.width;
    EXPECT_EQ(answer.focus, c.focus);
    EXPECT_EQ(answer.text.value, c.text);
  }
  // Nothing changed: still the one band of the field.
  EXPECT_EQ(Texts(editor).size(), 1u);
  EXPECT_FALSE(editor.IsModified());
  GBandlgAnswer answer;
  // 100 / 0.1 is not above 1000, so the limit itself is still accepted.
  ASSERT_EQ(editor.MakeEqualBands("0", "0.1", &answer), STATUS_OK);  // exactly 1000 bands
  EXPECT_EQ(Texts(editor).size(), 1000u);
}

TEST(BandlgTest, BandsTypedByHandAreCheckedAndNumberedInOrder) {
  BandTable<Band> table;
  GBandEditor editor(&table);
  ASSERT_EQ(editor.SetUpForField(0, 10), STATUS_OK);
  // Removes the set-up band, which has key 0 here, so the refusals below can be seen to leave an
  // empty table.
  ASSERT_EQ(editor.RemoveBand(0), STATUS_OK);
  GBandlgAnswer answer;
  std::uint32_t key = 0;
  // Refusals: a label missing without numbering, bounds that are no numbers, an open single value.
  ASSERT_EQ(editor.AddBand("", "1", "2", true, true, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Beep);
  ASSERT_EQ(editor.AddBand("A", "x", "2", true, true, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.focus, 6608);
  ASSERT_EQ(editor.AddBand("A", "1", "", true, true, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.focus, 6609);
  ASSERT_EQ(editor.AddBand("A", "3", "3", true, false, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Beep);
  // Reversed bounds give NotAdded. None of these refusals sets modified_, and nothing has been
  // added.
  ASSERT_EQ(editor.AddBand("A", "5", "3", true, true, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::NotAdded);
  EXPECT_FALSE(editor.IsModified());
  EXPECT_TRUE(Texts(editor).empty());

  // The first accepted band comes while the table is unmodified, so it is added without an overlap
  // check and sets modified_.
  ASSERT_EQ(editor.AddBand("", "5", "10", true, true, true, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Done);
  // [0,2) and [3,3] fall outside [5,10], so both pass the overlap scan.
  ASSERT_EQ(editor.AddBand("Low", "0", "2", true, false, false, &answer, &key), STATUS_OK);
  ASSERT_EQ(editor.AddBand("", "3", "3", true, true, true, &answer, &key), STATUS_OK);
  const std::uint32_t single = key;
  EXPECT_TRUE(editor.IsModified());
  // Numbering counts only the bands with an empty or numeric label, in the table's order.
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("Low", "[0,2)"), Line("1", "[3,3]"), Line("2", "[5,10]")}));
  ASSERT_EQ(editor.RemoveBand(single), STATUS_OK);
  // After the single value is removed, [5,10] is the only numbered band left, so it becomes 1.
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("Low", "[0,2)"), Line("1", "[5,10]")}));
  ASSERT_EQ(editor.Clear(), STATUS_OK);
  EXPECT_TRUE(Texts(editor).empty());
}

// BAND_NONE leaves that side without a bound, which the overlap test treats as unbounded.
Band Make(std::int32_t lowerKind, double lower, std::int32_t upperKind, double upper) {
  Band band;
  if (lowerKind != BAND_NONE) {
    EXPECT_EQ(band.SetLower(lowerKind, lower), STATUS_OK);
  }
  if (upperKind != BAND_NONE) {
    EXPECT_EQ(band.SetUpper(upperKind, upper), STATUS_OK);
  }
  return band;
}

TEST(BandlgTest, BandsOverlapWhenSomeValueLiesInBoth) {
  constexpr std::int32_t C = BAND_CLOSED, O = BAND_OPEN, N = BAND_NONE;
  struct Case {
    Band a, b;
    bool overlap;
    const char* what;
  };
  const std::vector<Case> cases = {
      {Make(C, 1, C, 500), Make(O, 100, O, 300), true, "one inside the other"},
      {Make(C, 0, C, 10), Make(C, 5, C, 20), true, "crossing"},
      {Make(C, 0, O, 10), Make(C, 10, C, 20), false, "touching, the shared bound in the second only"},
      {Make(C, 0, C, 10), Make(O, 10, C, 20), false, "touching, the shared bound in the first only"},
      {Make(C, 0, C, 10), Make(C, 10, C, 20), true, "the shared bound in both"},
      {Make(C, 0, O, 10), Make(O, 10, C, 20), false, "the shared bound in neither"},
      {Make(C, 3, C, 3), Make(C, 0, O, 3), false, "a single value at an open end"},
      {Make(C, 3, C, 3), Make(C, 0, C, 3), true, "a single value at a closed end"},
      {Make(C, 3, C, 3), Make(C, 3, C, 3), true, "the same single value"},
      {Make(C, 0, C, 10), Make(C, 20, C, 30), false, "apart"},
      {Make(C, 90, N, 0), Make(C, 95, C, 100), true, "unbounded above"},
      {Make(C, 90, N, 0), Make(C, 0, O, 90), false, "unbounded above, touching below"},
      {Make(N, 0, C, 0), Make(C, 0, C, 5), true, "unbounded below"},
  };
  // Each case is checked in both argument orders, since Tighter must not favour either band.
  for (const Case& c : cases) {
    EXPECT_EQ(GBandlg_BandsOverlap(c.a, c.b), c.overlap) << c.what;
    EXPECT_EQ(GBandlg_BandsOverlap(c.b, c.a), c.overlap) << c.what << ", the other way round";
  }
}

TEST(BandlgTest, AnOverlappingBandIsRefusedNamingTheBandItOverlaps) {
  BandTable<Band> table;
  GBandEditor editor(&table);
  // The set-up band [1,800] covers everything, so the first typed band replaces it rather than
  // being refused.
  ASSERT_EQ(editor.SetUpForField(1, 800), STATUS_OK);
  GBandlgAnswer answer;
  std::uint32_t key = 0;
  // The first band typed takes the place of the band set up for the whole range.
  ASSERT_EQ(editor.AddBand("", "1", "500", true, true, true, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Done);
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("1", "[1,500]")}));

  // (100,300) lies inside [1,500], so the message names that band as "1 [1,500]" and focuses the
  // lower edit.
  ASSERT_EQ(editor.AddBand("", "100", "300", false, false, true, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Message);
  EXPECT_EQ(answer.text.value, 9721);
  EXPECT_EQ(answer.argument, "1 [1,500]");
  EXPECT_EQ(answer.focus, 6608);
  // [500,800] is refused because 500 is closed in both bands.
  ASSERT_EQ(editor.AddBand("Top", "500", "800", true, true, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.argument, "1 [1,500]");
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("1", "[1,500]")}));

  // Bands that only touch are taken; the refusal names the band that overlaps, not the first one.
  ASSERT_EQ(editor.AddBand("Top", "500", "800", false, true, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Done);
  // [600,600] lies inside (500,800]; "Top" is not numeric, so it keeps its label in the argument.
  ASSERT_EQ(editor.AddBand("", "600", "600", true, true, true, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Message);
  EXPECT_EQ(answer.argument, "Top (500,800]");
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("1", "[1,500]"), Line("Top", "(500,800]")}));

  // After equal-width bands a typed band must fit between them as well.
  ASSERT_EQ(editor.MakeEqualBands("0", "400", &answer), STATUS_OK);
  ASSERT_EQ(editor.AddBand("", "0", "1", true, true, true, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Message);
  EXPECT_EQ(answer.argument, "1 [0,400)");
}

}  // namespace
