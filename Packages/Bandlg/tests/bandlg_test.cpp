// The band dialog's logic: numbers, equal-width bands, bands typed by hand and the numbering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bandlg/bandlg.h"
#include "Log/log.h"

namespace {

std::vector<std::string> Texts(GBandEditor& editor, bool numbering = true) {
  std::vector<GBandlgLine> lines;
  EXPECT_EQ(editor.Rebuild(numbering, &lines), STATUS_OK);
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

std::string Line(const std::string& label, const std::string& band) {
  return label + std::string(16 - label.size(), ' ') + "\t" + band;
}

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
  ASSERT_EQ(editor.MakeEqualBands("0", "0.1", &answer), STATUS_OK);  // exactly 1000 bands
  EXPECT_EQ(Texts(editor).size(), 1000u);
}

TEST(BandlgTest, BandsTypedByHandAreCheckedAndNumberedInOrder) {
  BandTable<Band> table;
  GBandEditor editor(&table);
  ASSERT_EQ(editor.SetUpForField(0, 10), STATUS_OK);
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
  ASSERT_EQ(editor.AddBand("A", "5", "3", true, true, false, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::NotAdded);
  EXPECT_FALSE(editor.IsModified());
  EXPECT_TRUE(Texts(editor).empty());

  ASSERT_EQ(editor.AddBand("", "5", "10", true, true, true, &answer, &key), STATUS_OK);
  EXPECT_EQ(answer.outcome, GBandlgOutcome::Done);
  ASSERT_EQ(editor.AddBand("Low", "0", "2", true, false, false, &answer, &key), STATUS_OK);
  ASSERT_EQ(editor.AddBand("", "3", "3", true, true, true, &answer, &key), STATUS_OK);
  const std::uint32_t single = key;
  EXPECT_TRUE(editor.IsModified());
  // Numbering counts only the bands with an empty or numeric label, in the table's order.
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("Low", "[0,2)"), Line("1", "[3,3]"), Line("2", "[5,10]")}));
  ASSERT_EQ(editor.RemoveBand(single), STATUS_OK);
  EXPECT_EQ(Texts(editor), (std::vector<std::string>{Line("Low", "[0,2)"), Line("1", "[5,10]")}));
  ASSERT_EQ(editor.Clear(), STATUS_OK);
  EXPECT_TRUE(Texts(editor).empty());
}

}  // namespace
