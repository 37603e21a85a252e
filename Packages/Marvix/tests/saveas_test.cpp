/*
 * Tests saving and exporting a view through the save dialog seam and deciding whether a window may
 * close. SetUp builds the population sample, opens it and attaches it to a GViewModel. TearDown
 * closes the view before the table and then stops the engine. The chosen name's extension selects
 * the writer. A name of an unsupported kind keeps the dialog open, and replacing an existing file
 * asks first.
 */
#include "Marvix/saveas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Marvix/closecheck.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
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
  // The file is read in binary so the byte checks see the exact content, including zero bytes.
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
  // One dialog round per name, each answered with a path whose extension decides the file written.
  for (const char* name : {"v.qxt", "v.csv", "v.wk1", "v.wks", "v.txt", "v.dat"}) {
    SCOPED_TRACE(name);
    dialogs_.QueuePath(dir_ + name);
    FileKind kind = 0;
    ASSERT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind), STATUS_OK);
    EXPECT_TRUE(std::filesystem::exists(dir_ + name));
  }
  // The offered types, the delimited text first.
  ASSERT_FALSE(dialogs_.shown().empty());
  // The first dialog offered seven types, and its first pattern was *.qxt.
  EXPECT_EQ(dialogs_.shown()[0].types.size(), 7u);
  EXPECT_EQ(dialogs_.shown()[0].types[0].pattern, "*.qxt");
  // The first six bytes of the .wk1 file must match this fixed header exactly.
  EXPECT_EQ(Read(dir_ + "v.wk1").substr(0, 6), std::string("\0\0\2\0\6\4", 6));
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
  // Across the three dialog rounds two boxes were shown, and the No answer left old.csv as it was.
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  // With Yes queued for the replace question, the same name is written and reported as CSV.
  boxes_.QueueAnswer(GBoxResult::Yes);
  dialogs_.QueuePath(dir_ + "old.csv");
  EXPECT_EQ(GMarvix_SaveViewAs(&vm_, "", &kind), STATUS_OK);
  EXPECT_EQ(kind, FILEKIND_CSV);
  EXPECT_NE(Read(dir_ + "old.csv"), "old");
}

TEST_F(SaveAsTest, ExportWritesTheCurrentDimensionsItems) {
  ASSERT_EQ(vm_.SetCurrentDimension(1), STATUS_OK);
  // Type index 1 adds .csv to the bare name.
  dialogs_.QueuePath(dir_ + "items", 1);  // the second type: delimited text
  ASSERT_EQ(GMarvix_ExportView(&vm_), STATUS_OK);
  const std::string text = Read(dir_ + "items.csv");
  EXPECT_EQ(text.rfind("Code", 0), 0u) << text;
  std::int32_t items = 0;
  ASSERT_EQ(vm_.GetVisibleItemCount(1, &items), STATUS_OK);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  // One line per visible item of dimension 1, plus the header line that starts with "Code".
  EXPECT_EQ(lines, static_cast<std::size_t>(items) + 1);
  // The first type: a dimension file, opened afterwards.
  std::string opened;
  // With no type index, the first type is used, so .qxd is added. The callback receives the path
  // of the new file for opening.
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
  // The save step exports the current dimension when asked to export, and otherwise saves the
  // table.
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
    // mayClose starts as the opposite of the expected value, so the check proves the call wrote
    // it.
    bool mayClose = !c.mayClose;
    bool unsaved = false;
    ASSERT_EQ(GMarvix_DecideClose(facts, steps, &mayClose, &unsaved), STATUS_OK);
    EXPECT_EQ(mayClose, c.mayClose);
    EXPECT_EQ(unsaved, !c.mayClose);
    EXPECT_EQ(reported, c.reported);
    if (!c.answer.empty()) {
      // The chosen file exists only when the save succeeded, and only then may the window close.
      EXPECT_EQ(std::filesystem::exists(c.answer), c.mayClose);
    }
    ASSERT_FALSE(dialogs_.shown().empty());
    const auto& shown = dialogs_.shown().back();
    // For the table file type, the dialog's preselected type must be the *.qxt one.
    if (c.fileType == 0) {
      EXPECT_EQ(shown.types.at(static_cast<std::size_t>(shown.typeIndex)).pattern, "*.qxt");
    }
  }
}

}  // namespace
