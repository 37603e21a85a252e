#include "Files/saveas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Blddef/blddef.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Marvix/closecheck.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Samples/extractgen.h"
#include "Samples/samplegen.h"
#include "Status/jobstat.h"
#include "support/testenv.h"

namespace {

class SaveAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("saveas") + "/";
    ASSERT_EQ(GSamples_MakePopulation(dir_ + GSAMPLES_POPULATION_FILE), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(dir_ + GSAMPLES_POPULATION_FILE, 0, &table_), STATUS_OK);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
  }
  void TearDown() override {
    (void)vm_.Close();
    EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope boxScope_{&boxes_};
  GRecordingDialogs dialogs_;
  GFileDialogsScope dialogScope_{&dialogs_};
  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
};

TEST_F(SaveAsTest, TheKindOfTheChosenNamePicksTheWriter) {
  for (const char* name : {"v.qxt", "v.csv", "v.wk1", "v.wks", "v.txt", "v.dat", "v.htm"}) {
    SCOPED_TRACE(name);
    dialogs_.QueuePath(dir_ + name);
    FileKind kind = 0;
    ASSERT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind), STATUS_OK);
    EXPECT_TRUE(std::filesystem::exists(dir_ + name));
  }
  // The offered types, the delimited text first.
  ASSERT_FALSE(dialogs_.shown().empty());
  EXPECT_EQ(dialogs_.shown()[0].types.size(), 8u);
  EXPECT_EQ(dialogs_.shown()[0].types[0].pattern, "*.qxt");
  EXPECT_EQ(Read(dir_ + "v.wk1").substr(0, 6), std::string("\0\0\2\0\6\4", 6));
  EXPECT_NE(Read(dir_ + "v.htm").find("<TABLE"), std::string::npos);
}

TEST_F(SaveAsTest, ANameOfAnotherKindKeepsTheDialogOpenAndReplacingAsksFirst) {
  std::ofstream(dir_ + "old.csv") << "old";
  dialogs_.QueuePath(dir_ + "v.qxd");   // refused: no writer of dimension files here
  dialogs_.QueuePath(dir_ + "old.csv"); // exists: the user says No (the safe answer)
  dialogs_.QueueCancel();
  FileKind kind = 0;
  EXPECT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind), STATUS_CANCELLED);
  EXPECT_EQ(Read(dir_ + "old.csv"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "v.qxd"));
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  boxes_.QueueAnswer(GBoxResult::Yes);
  dialogs_.QueuePath(dir_ + "old.csv");
  EXPECT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind), STATUS_OK);
  EXPECT_EQ(kind, FILEKIND_CSV);
  EXPECT_NE(Read(dir_ + "old.csv"), "old");
}

TEST_F(SaveAsTest, ExportWritesTheCurrentDimensionsItems) {
  ASSERT_EQ(vm_.SetCurrentDimension(1), STATUS_OK);
  dialogs_.QueuePath(dir_ + "items", 1);  // the second type: delimited text
  ASSERT_EQ(GMarvix_ExportView(&vm_), STATUS_OK);
  const std::string text = Read(dir_ + "items.csv");
  EXPECT_EQ(text.rfind("Code", 0), 0u) << text;
  std::int32_t items = 0;
  ASSERT_EQ(vm_.GetVisibleItemCount(1, &items), STATUS_OK);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  EXPECT_EQ(lines, static_cast<std::size_t>(items) + 1);
  // The first type: a dimension file, opened afterwards.
  std::string opened;
  dialogs_.QueuePath(dir_ + "sexes");
  ASSERT_EQ(GMarvix_ExportView(&vm_, [&](const std::string& path) {
              opened = path;
              return STATUS_OK;
            }),
            STATUS_OK);
  EXPECT_EQ(opened, dir_ + "sexes.qxd");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "sexes.qxd"));
}

// Closing a temporary table that holds work: Yes offers the save dialog with the table file type
// first; the window closes only when the table was saved. A cancelled or failed save keeps it open
// (and its temporary table with it); a failure is reported.
TEST_F(SaveAsTest, TheCloseCheckKeepsATemporaryTableUnlessItWasSaved) {
  GCloseFacts facts;
  facts.temporary = true;
  facts.docUnsaved = true;
  facts.dimensionCount = 4;
  int reported = 0;
  GCloseSteps steps;
  steps.ask = [](GBoxResult* answer) {
    *answer = GBoxResult::Yes;
    return STATUS_OK;
  };
  steps.save = [this](GCloseSave how) { return GMarvix_SaveBeforeClose(&vm_, how == GCloseSave::Export); };
  steps.report = [&reported](Status) { ++reported; };
  ASSERT_EQ(vm_.SetCurrentDimension(1), STATUS_OK);
  struct Case {
    const char* what;
    int fileType;
    std::string answer;  // empty: cancel
    bool mayClose;
    int reported;
  };
  const Case cases[] = {
      {"cancelled", 0, "", false, 0},
      {"a folder that does not exist", 0, dir_ + "missing/kept.qxt", false, 1},
      {"saved as a table file", 0, dir_ + "kept.qxt", true, 0},
      {"a structure file exports its dimension", 1, dir_ + "kept.qxd", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reported = 0;
    if (c.answer.empty()) dialogs_.QueueCancel();
    else dialogs_.QueuePath(c.answer);
    facts.fileType = c.fileType;
    bool mayClose = !c.mayClose;
    bool unsaved = false;
    ASSERT_EQ(GMarvix_DecideClose(facts, steps, &mayClose, &unsaved), STATUS_OK);
    EXPECT_EQ(mayClose, c.mayClose);
    EXPECT_EQ(unsaved, !c.mayClose);
    EXPECT_EQ(reported, c.reported);
    if (!c.answer.empty()) {
      EXPECT_EQ(std::filesystem::exists(c.answer), c.mayClose);
    }
    ASSERT_FALSE(dialogs_.shown().empty());
    const auto& shown = dialogs_.shown().back();
    if (c.fileType == 0) {
      EXPECT_EQ(shown.types.at(static_cast<std::size_t>(shown.typeIndex)).pattern, "*.qxt");
      // The whole table is kept: its page dimensions cannot be dropped.
      ASSERT_EQ(shown.checkBoxes.size(), 2u);
      EXPECT_FALSE(shown.checkBoxes[0].enabled);
      EXPECT_TRUE(shown.checkBoxes[1].Changeable(shown.typeIndex));
    }
  }
}

// The save dialog's two options, changeable under the table-file type only, decide what the new
// table holds: the page dimensions (at their current items when dropped) and the cells.
TEST_F(SaveAsTest, TheDialogsOptionsDecideWhatTheNewTableHolds) {
  ViewState* vs = nullptr;
  ASSERT_EQ(vm_.GetViewState(&vs), STATUS_OK);
  vs->rowCount = 1;
  vs->rows[0] = 0;
  vs->columnCount = 1;
  vs->columns[0] = 3;
  vs->pages.fill(-1);
  vs->pages[0] = 1;
  vs->pages[1] = 2;
  ASSERT_EQ(vm_.SetCurrentItem(1, 0), STATUS_OK);
  ASSERT_EQ(vm_.SetCurrentItem(2, 0), STATUS_OK);
  std::int32_t region = 0;
  while (GSamples_PopulationMissing(region, 0, 0, 0) || GSamples_PopulationValue(region, 0, 0, 0) == 0) ++region;
  std::int32_t regionItem = 0;
  ASSERT_EQ(vm_.GetVisibleItemIndex(0, region, &regionItem), STATUS_OK);
  struct Case {
    const char* checks;
    std::int32_t dimensions;
    bool cells;
  };
  for (const Case& c : {Case{"", 4, true}, Case{"01", 2, true}, Case{"10", 4, false}, Case{"00", 2, false}}) {
    SCOPED_TRACE(c.checks);
    const std::string path = dir_ + "opt" + c.checks + ".qxt";
    dialogs_.QueuePath(path, -1, c.checks);
    FileKind kind = 0;
    ASSERT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind), STATUS_OK);
    const auto& shown = dialogs_.shown().back().checkBoxes;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].label, "Keep page dimensions");
    EXPECT_EQ(shown[1].label, "Copy cell data");
    for (const GFileCheckBox& box : shown) {
      EXPECT_TRUE(box.checked);
      EXPECT_EQ(box.types, std::vector<int>{0});
    }
    TableHandle saved = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &saved), STATUS_OK);
    std::int32_t dimensions = 0;
    EXPECT_EQ(GOrbis_GetDimensionCount(saved, &dimensions), STATUS_OK);
    EXPECT_EQ(dimensions, c.dimensions);
    // The first year of the region: its source slot is kept; a dropped dimension leaves no index.
    std::vector<std::int32_t> items(static_cast<std::size_t>(dimensions), 0);
    items[0] = regionItem;
    std::vector<const std::int32_t*> lists;
    for (const std::int32_t& item : items) lists.push_back(&item);
    double value = 0;
    std::uint8_t flag = 0;
    ASSERT_EQ(GOrbis_ReadCellsAt(saved, nullptr, 1, lists.data(), &value, &flag), STATUS_OK);
    // Without cells the cell was never written: missing, or 0 where the table has no missing values.
    const double expected = c.cells ? GSamples_PopulationValue(region, 0, 0, 0) : 0.0;
    EXPECT_DOUBLE_EQ(flag == 0 ? value : 0.0, expected);
    EXPECT_EQ(GOrbis_CloseTable(&saved), STATUS_OK);
  }
  // Under another type the options cannot be changed and nothing of them applies.
  dialogs_.QueuePath(dir_ + "v.csv", 1, "00");
  FileKind kind = 0;
  ASSERT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind), STATUS_OK);
  EXPECT_EQ(kind, FILEKIND_CSV);
}

// A table with a build definition over a data file is offered the build definition file before
// the TSD file; an extract definition's view, or a view with nothing else to write, is offered it
// alone. A name without extension under that type is written as one, and a write that fails keeps
// the definition.
TEST_F(SaveAsTest, ATableWithABuildDefinitionSavesItAsABuildDefinitionFile) {
  ASSERT_EQ(GSamples_MakeExtract(dir_, 50), STATUS_OK);
  // Definitions are loaded into tables without cells; dimensions are tied to fields by name.
  struct Case {
    const char* table;
    std::int32_t dimensions;
    std::vector<FileKind> kinds;
  };
  const std::vector<FileKind> all = {FILEKIND_TABLE, FILEKIND_CSV, FILEKIND_TEXT, FILEKIND_HTML, FILEKIND_WKS,
                                     FILEKIND_WK1,   FILEKIND_DBF, FILEKIND_BUILD_DEFINITION, FILEKIND_TSD};
  // An extract definition's view offers its definition alone; over a data file it is one kind
  // among the table's.
  for (const Case& c : {Case{"two.qxt", 2, {FILEKIND_BUILD_DEFINITION}}, Case{"none.qxt", 0, {FILEKIND_BUILD_DEFINITION}},
                        Case{"data.qxt", 2, all}}) {
    SCOPED_TRACE(c.table);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTable(dir_ + c.table, &h, ORBIS_FORMAT_LONG), STATUS_OK);
    for (std::int32_t d = 0; d < c.dimensions; ++d) {
      ASSERT_EQ(GOrbis_InsertDimension(h, d == 0 ? "REGION" : "SEX", d), STATUS_OK);
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(h, d, "C", &item), STATUS_OK);
    }
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    ASSERT_EQ(vm.LoadBuildDefinition(dir_ + GSAMPLES_EXTRACT_FILE), STATUS_OK);
    GBuildDefinition* loaded = nullptr;
    ASSERT_EQ(vm.GetBuildDefinition(&loaded), STATUS_OK);
    EXPECT_EQ(GKutil_MapDimensionsToFields(h, loaded), STATUS_OK);
    if (c.kinds.size() > 1) {
      loaded->SetKind(GBLDDEF_DATA_SOURCE);
      loaded->sourceDataPath = dir_ + "person.txt";
      loaded->readerName = "QXTEXT.DLL";
    }
    ASSERT_EQ(vm.ReleaseBuildDefinition(&loaded), STATUS_OK);
    std::vector<FileKind> kinds;
    ASSERT_EQ(GMarvix_SaveAsKinds(&vm, &kinds), STATUS_OK);
    EXPECT_EQ(kinds, c.kinds);

    const std::string saved = dir_ + "def" + std::to_string(c.dimensions) + "_" + std::to_string(c.kinds.size());
    dialogs_.QueuePath(saved, static_cast<int>(kinds.size()) - (kinds.size() > 1 ? 2 : 1));
    FileKind kind = 0;
    ASSERT_EQ(GMarvix_SaveViewAs(&vm, "", &kind), STATUS_OK) << (boxes_.boxes().empty() ? "" : boxes_.boxes().back().text);
    EXPECT_EQ(kind, FILEKIND_BUILD_DEFINITION);
    const std::string text = Read(saved + ".qxu");
    EXPECT_EQ(text.rfind("[Input]\r\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("[Output]\r\n"), std::string::npos);

    // Into a folder that does not exist: an error, no file, the definition still the table's.
    FileKind failed = 0;
    EXPECT_NE(GMarvix_WriteViewAs(&vm, dir_ + "none/def.qxu", &failed), STATUS_OK);
    EXPECT_EQ(failed, FILEKIND_BUILD_DEFINITION);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "none/def.qxu"));
    GBuildDefinition* def = nullptr;
    ASSERT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);
    EXPECT_EQ(def->GetKind(), c.kinds.size() > 1 ? GBLDDEF_DATA_SOURCE : GBLDDEF_EXTRACT);
    EXPECT_EQ(vm.ReleaseBuildDefinition(&def), STATUS_OK);
    (void)vm.Close();
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

// A status window whose user presses Cancel (and confirms) after some messages were shown.
class CancellingWindow : public GStatusWindow {
 public:
  CancellingWindow(std::vector<std::string>* messages, std::size_t after) : messages_(messages), after_(after) {}
  void SetMessage(const std::string& text) override { messages_->push_back(text); }
  void SetTicker(const std::string&) override {}
  Status SetGauge(int) override { return STATUS_OK; }
  void ShowGauge(bool) override {}
  void EnableCancel(bool) override {}
  bool IsCancelled() const override { return messages_->size() >= after_; }
  void Pump() override {}

 private:
  std::vector<std::string>* messages_;
  std::size_t after_;
};

// Cancelling the job of a save ends the command quietly and keeps the file that was there.
TEST_F(SaveAsTest, ACancelledSaveKeepsTheOldFileAndShowsNothing) {
  std::vector<std::string> messages;
  const GStatusWindowFactory previous = GJobStatus_SetWindowFactory(
      [&messages](Status*) { return std::make_unique<CancellingWindow>(&messages, 0); });
  GJobStatus job;
  for (const char* name : {"old.csv", "old.qxt", "old.dbf", "old.wk1", "old.txt"}) {
    SCOPED_TRACE(name);
    std::ofstream(dir_ + name) << "old";
    boxes_.QueueAnswer(GBoxResult::Yes);  // replace it
    dialogs_.QueuePath(dir_ + name);
    FileKind kind = 0;
    EXPECT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind, nullptr, &job), STATUS_CANCELLED);
    EXPECT_EQ(Read(dir_ + name), "old");
    EXPECT_FALSE(job.IsRunning());
  }
  GJobStatus_SetWindowFactory(previous);
  // Only the questions before replacing were shown, no failure.
  EXPECT_EQ(boxes_.boxes().size(), 5u);
  for (const auto& box : boxes_.boxes()) EXPECT_NE(box.text.find("already exists"), std::string::npos) << box.text;
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    left += entry.path().filename().string().rfind("~mx", 0) == 0;
  EXPECT_EQ(left, 0u);
}

}  // namespace
