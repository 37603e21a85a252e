// The language dialog's steps and the table-languages command's reading and writing, on the
// population sample (English, French and German; it holds data) and on an empty table.
#include "Derived/lngdlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Kview/tests/kview_fixture.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbislang.h"

namespace {

// Message boxes are redirected to boxes_ for the fixture's lifetime. vm_ is declared before
// editor_, so the view model already exists when editor_ is built on it.
class LanguageDialogTest : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
  }
  // Each test calls this first. The editor loads after the table is attached to the view.
  void Attach(TableHandle table) {
    table_ = table;
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(editor_.Load(), STATUS_OK);
  }
  std::vector<LanguageNumber> Languages() {
    std::vector<LanguageNumber> out;
    LanguageNumber language = 0;
    // Languages are walked by position until GetLanguageAt fails, so the list keeps the table's
    // own order, and the tests compare that order.
    for (std::int32_t p = 0; GOrbis_GetLanguageAt(table_, p, nullptr, nullptr, &language); ++p) out.push_back(language);
    return out;
  }
  // Returns each list line's current selected flag in list order, ready to pass back to GLngdlg_Ok
  // unchanged.
  std::vector<bool> Selection(const GLngDialogState& s) {
    std::vector<bool> out;
    for (const GLngLine& line : s.list) out.push_back(line.selected);
    return out;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  GTableLanguageEditor editor_{vm_};
};

// Each case lists the inputs noData, changeable and the requested mode, then the mode the dialog
// shows and which of its three mode buttons are enabled. Mode 3 is refused.
TEST_F(LanguageDialogTest, ModeButtonsFollowDataAndDefinition) {
  Attach(MakeTable("empty.qxt", {2}, false));
  struct Case {
    bool noData, changeable;
    std::int32_t mode, shown;
    std::array<bool, 3> enabled;
  } cases[] = {
      {true, false, 1, 1, {true, true, true}},
      {true, true, 1, 2, {true, false, true}},      // mode 1 is never offered with a changeable definition
      {false, false, 1, 1, {false, false, false}},  // a table with data: no mode can be chosen
      {false, true, 1, 2, {false, false, false}},
      {true, true, 0, 0, {true, false, true}},
  };
  for (const Case& c : cases) {
    GLngDialogState s;
    s.noData = c.noData;
    s.definitionChangeable = c.changeable;
    s.mode = c.mode;
    ASSERT_EQ(GLngdlg_Start(&s, editor_), STATUS_OK);
    EXPECT_EQ(s.mode, c.shown) << c.noData << c.changeable << c.mode;
    EXPECT_EQ(s.modeEnabled, c.enabled) << c.noData << c.changeable << c.mode;
    // OK with no button checked gives back the mode shown.
    bool close = false;
    ASSERT_EQ(GLngdlg_Ok(&s, editor_, -1, false, Selection(s), &close), STATUS_OK);
    EXPECT_TRUE(close);
    EXPECT_EQ(s.mode, c.shown);
  }
  GLngDialogState bad;
  bad.mode = 3;
  EXPECT_NE(GLngdlg_Start(&bad, editor_), STATUS_OK);
}

// Answers are queued in the order the two questions are asked. Choosing comboLines[1] adds
// language 2 only when both answers go through. An empty table offers 12 first-language lines and
// keeps the language list disabled until one is chosen.
TEST_F(LanguageDialogTest, FirstLanguageNeedsBothAnswers) {
  Attach(MakeTable("empty.qxt", {2}, false));
  struct Case {
    std::vector<GBoxResult> answers;
    bool chosen, fieldsAnswer;
    std::size_t boxes;
  } cases[] = {
      {{GBoxResult::Cancel}, false, false, 1},
      {{GBoxResult::Yes, GBoxResult::Cancel}, false, true, 2},  // the first answer stays
      {{GBoxResult::No, GBoxResult::Cancel}, false, false, 2},
      {{GBoxResult::No, GBoxResult::Ok}, true, false, 2},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    for (GBoxResult a : c.answers) boxes_.QueueAnswer(a);
    GLngDialogState s;
    s.noData = true;
    ASSERT_EQ(GLngdlg_Start(&s, editor_), STATUS_OK);
    ASSERT_TRUE(s.comboEnabled);
    ASSERT_EQ(s.comboLines.size(), 12u);
    EXPECT_FALSE(s.listEnabled);
    s.fieldsAnswer = !c.fieldsAnswer;  // shows that the answer is written
    bool chosen = false;
    ASSERT_EQ(GLngdlg_ChooseFirstLanguage(&s, editor_, s.comboLines[1], &chosen), STATUS_OK);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(boxes_.boxes().size(), c.boxes);
    // When the first question is cancelled, fieldsAnswer is not checked.
    if (c.answers.front() != GBoxResult::Cancel) {
      EXPECT_EQ(s.fieldsAnswer, c.fieldsAnswer);
    }
    EXPECT_EQ(Languages(), c.chosen ? std::vector<LanguageNumber>{2} : std::vector<LanguageNumber>{});
    if (!c.chosen) continue;
    // The second question names the language; the list now holds the other eleven.
    EXPECT_NE(boxes_.boxes()[1].text.find(s.comboLines[1]), std::string::npos);
    EXPECT_EQ(s.firstLanguage, 2);
    EXPECT_TRUE(s.listEnabled);
    EXPECT_FALSE(s.comboEnabled);
    EXPECT_EQ(s.list.size(), 11u);
  }
}

// The population sample has languages 1, 2 and 3. The list offers the 11 languages other than the
// first, with 2 and 3 selected.
TEST_F(LanguageDialogTest, OkAddsAndRemovesAfterOneQuestion) {
  Attach(OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE));
  GLngCommand before;
  ASSERT_EQ(GLngdlg_ReadTable(vm_, false, &before), STATUS_OK);
  EXPECT_EQ(before.firstLanguage, 1);
  EXPECT_FALSE(before.noData);
  GLngDialogState s;
  s.firstLanguage = before.firstLanguage;
  s.mode = before.mode;
  ASSERT_EQ(GLngdlg_Start(&s, editor_), STATUS_OK);
  EXPECT_EQ(s.comboLines.size(), 1u);
  EXPECT_FALSE(s.comboEnabled);
  ASSERT_EQ(s.list.size(), 11u);
  std::vector<bool> selection = Selection(s);
  EXPECT_EQ(std::count(selection.begin(), selection.end(), true), 2);  // French and German
  EXPECT_EQ(s.list[0].language, 2);
  // French and German deselected, Danish selected: one question; No changes nothing.
  selection[0] = selection[1] = false;
  selection[2] = true;
  boxes_.QueueAnswer(GBoxResult::No);
  // close starts at true, so the No answer can be seen to set it to false.
  bool close = true;
  ASSERT_EQ(GLngdlg_Ok(&s, editor_, -1, false, selection, &close), STATUS_OK);
  EXPECT_FALSE(close);
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(Languages(), (std::vector<LanguageNumber>{1, 2, 3}));
  boxes_.Clear();
  boxes_.QueueAnswer(GBoxResult::Yes);
  ASSERT_EQ(GLngdlg_Ok(&s, editor_, -1, false, selection, &close), STATUS_OK);
  EXPECT_TRUE(close);
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  // Language 4 was added and languages 2 and 3 were removed after a single Yes.
  EXPECT_EQ(Languages(), (std::vector<LanguageNumber>{1, 4}));
  EXPECT_TRUE(editor_.Flag(4));
  EXPECT_FALSE(editor_.Flag(2));
  // Only additions: no question.
  boxes_.Clear();
  selection[0] = true;
  ASSERT_EQ(GLngdlg_Ok(&s, editor_, -1, false, selection, &close), STATUS_OK);
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(Languages(), (std::vector<LanguageNumber>{1, 4, 2}));
  // A table with data keeps its missing-value setting whatever the dialog gives back; with the
  // fields answer the item fields follow the first language, the code field does not.
  s.mode = before.mode == 2 ? 0 : 2;
  s.fieldsAnswer = true;
  ASSERT_EQ(GLngdlg_WriteTable(vm_, before, s, editor_), STATUS_OK);
  std::int32_t enabled = -1, second = -1;
  ASSERT_EQ(GOrbis_GetMissingMode(table_, &enabled, &second), STATUS_OK);
  EXPECT_EQ(enabled, before.enabled);
  EXPECT_EQ(second, before.secondFlag);
  std::int32_t area = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Area", &area), STATUS_OK);
  for (std::int32_t field : {0, area}) {
    LanguageNumber language = 9;
    ASSERT_EQ(GOrbis_GetFieldLanguage(table_, 0, field, &language), STATUS_OK);
    EXPECT_EQ(language, field == 0 ? 0 : 1) << field;
  }
}

// On an empty table, mode 2 writes enabled 1 and second 1, mode 1 writes 1 and 0, and mode 0
// writes 0 and 0. The table is read again on each pass, so before matches the state last written.
// Mode 5 is refused.
TEST_F(LanguageDialogTest, EmptyTableTakesModeAndTiesFields) {
  Attach(MakeTable("empty.qxt", {2}, false));
  GLngCommand before;
  ASSERT_EQ(GLngdlg_ReadTable(vm_, false, &before), STATUS_OK);
  EXPECT_TRUE(before.noData);
  EXPECT_EQ(before.firstLanguage, 0);
  for (std::int32_t mode : {2, 1, 0}) {
    ASSERT_EQ(GLngdlg_ReadTable(vm_, false, &before), STATUS_OK);
    GLngDialogState s;
    s.noData = true;
    s.mode = mode;
    ASSERT_EQ(GLngdlg_WriteTable(vm_, before, s, editor_), STATUS_OK);
    std::int32_t enabled = -1, second = -1;
    ASSERT_EQ(GOrbis_GetMissingMode(table_, &enabled, &second), STATUS_OK);
    EXPECT_EQ(enabled, mode != 0 ? 1 : 0) << mode;
    EXPECT_EQ(second, mode == 2 ? 1 : 0) << mode;
  }
  GLngDialogState bad;
  bad.mode = 5;
  EXPECT_NE(GLngdlg_WriteTable(vm_, before, bad, editor_), STATUS_OK);
}

}  // namespace
