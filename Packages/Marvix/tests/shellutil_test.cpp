/*
 * Exercises the shell's helper functions: loading texts and showing message boxes, building file
 * filters, the file-name operations, parsing definition words, reading language-specific profile
 * sections, centring windows, escaping control text, mapping dialog end codes, and the document,
 * status-pane and start-up rules. The ShellTextTest fixture loads the language module and selects
 * language 1 before each test, and unloads it afterwards, so the expected English strings rely on
 * that order. Message-box tests install a GRecordingBoxes through a GMessageBoxesScope, so no real
 * box opens; each queued answer is returned as the user's choice. The other tests need only a
 * LogScope.
 */
#include <gtest/gtest.h>

#include "Dialog/dialog.h"
#include "Langm/langm.h"
#include "Marvix/docrules.h"
#include "Marvix/marvix.h"
#include "Marvix/panes.h"
#include "Posix/profile.h"
#include "Shellutil/qxutils.h"
#include "support/testenv.h"

namespace {

class ShellTextTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test when loading fails, so no expectation runs against a module
  // that is not loaded.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
  }
  // The status of unloading is discarded; each test's SetUp loads the module afresh.
  void TearDown() override { (void)GLangm_Unload(); }
  testenv::LogScope log_;
};

// GMarvix_LoadText hands back the same buffer on every call, so a caller must copy a text before
// loading the next one. After text 921 is loaded, the first pointer reads "Table" and no longer
// matches the copy of text 13.
TEST_F(ShellTextTest, TheSharedBufferHoldsOnlyTheLastText) {
  const char* first = GMarvix_LoadText(TextId{13});
  const std::string copy = first;
  const char* second = GMarvix_LoadText(TextId{921});
  EXPECT_EQ(first, second);  // one buffer
  EXPECT_EQ(std::string(second), "Table");
  EXPECT_NE(copy, std::string(second));
}

// Captions carry the code in parentheses, as with 5000. Code 1, the inform code and the OK/Cancel
// code give the bare program title.
TEST_F(ShellTextTest, MessageCaptionsNameTheCodeExceptForOneAndTheQuestionCodes) {
  EXPECT_EQ(GMarvix_MessageCaption(5000), "Marvix Tables (5000)");
  EXPECT_EQ(GMarvix_MessageCaption(1), "Marvix Tables");
  EXPECT_EQ(GMarvix_MessageCaption(GMARVIX_MSG_INFORM), "Marvix Tables");
  EXPECT_EQ(GMarvix_MessageCaption(GMARVIX_MSG_OK_CANCEL), "Marvix Tables");
}

// Codes 0 and 2 are returned unchanged and record no box. 5000 shows a warning and returns 2. The
// OK/Cancel code adds the continue question, sets *ok from the queued Ok answer, and also returns
// 2.
TEST_F(ShellTextTest, MessageCodesZeroAndTwoShowNothing) {
  GRecordingBoxes boxes;
  GMessageBoxesScope scope(&boxes);
  EXPECT_EQ(GMarvix_ShowMessage(nullptr, "x", 0), 0);
  EXPECT_EQ(GMarvix_ShowMessage(nullptr, "x", 2), 2);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(GMarvix_ShowMessage(nullptr, "Failed", 5000), 2);
  bool ok = false;
  boxes.QueueAnswer(GBoxResult::Ok);
  EXPECT_EQ(GMarvix_ShowMessage(nullptr, "Go on", GMARVIX_MSG_OK_CANCEL, &ok), 2);
  // Boxes are recorded in call order: the 5000 warning first, then the question.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].icon, GBoxIcon::Warning);
  EXPECT_EQ(boxes.boxes()[1].text, "Go on\n\nDo you want to continue?");
  EXPECT_TRUE(ok);
}

// Each append adds a description and a pattern, each ended by '\0', and the whole list ends with
// one extra '\0'. The count of 5 shows the second append keeps only one closing terminator: 2
// pairs × 2 + 1. An unknown filter number such as 999 fails.
TEST_F(ShellTextTest, FiltersAppendPairsEndedByOneEmptyString) {
  std::string filter;
  ASSERT_EQ(GMarvix_AppendFileFilter(&filter, 1), STATUS_OK);
  ASSERT_EQ(GMarvix_AppendFileFilter(&filter, 2), STATUS_OK);
  const std::string qxt = std::string("*.qxt");
  EXPECT_NE(filter.find(qxt + '\0'), std::string::npos);
  // The last 7 characters are the final pattern "*.qxd" (5) followed by its own terminator and the
  // list's closing one.
  EXPECT_EQ(filter.substr(filter.size() - 7), std::string("*.qxd") + '\0' + '\0');
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '\0'), 5);
  EXPECT_EQ(GMarvix_AppendFileFilter(&filter, 999), STATUS_FAILURE);
  // The pair index of a path in the list.
  std::string unused;
  // FILTER_INDEX gives the 1-based index of the pair whose pattern matches the path's extension:
  // a.qxd matches the second pair. An extension that is in no pair gives 1.
  EXPECT_EQ(GMarvix_FileNameOperation(&unused, GFNOP_FILTER_INDEX, "/t/a.qxd", filter), 2);
  EXPECT_EQ(GMarvix_FileNameOperation(&unused, GFNOP_FILTER_INDEX, "/t/a.zzz", filter), 1);
  std::string ext;
  // Here the filter list is the first string and the pair index is passed as the text "2". The
  // pattern's extension is written without "*.", and the call returns 1.
  EXPECT_EQ(GMarvix_FileNameOperation(&ext, GFNOP_FILTER_EXTENSION, filter, "2"), 1);
  EXPECT_EQ(ext, "qxd");
}

// Periodicity 12 is named "Monthly", and 3 is rejected. An unknown file kind such as 9 still
// succeeds, with the general name "File".
TEST_F(ShellTextTest, NamesOfPeriodicitiesAndKinds) {
  std::string name;
  ASSERT_EQ(GMarvix_PeriodicityName(12, &name), STATUS_OK);
  EXPECT_EQ(name, "Monthly");
  EXPECT_EQ(GMarvix_PeriodicityName(3, &name), STATUS_FAILURE);
  ASSERT_EQ(GMarvix_FileKindName(2, 1, &name), STATUS_OK);
  EXPECT_EQ(name, "Dimension file");
  ASSERT_EQ(GMarvix_FileKindName(9, 1, &name), STATUS_OK);
  EXPECT_EQ(name, "File");
}

// The low bits ORed into op choose a file type: | 1 adds ".qxt" and | 2 gives ".qxd". The cases
// show several rules. An existing extension is kept and makes the call return 1. A dot in a folder
// name such as "d.x" is not taken as an extension. The relative form drops the folder when it
// matches the reference folder without regard to case ("/Data" against "/data"). Each output
// starts as "unchanged", so an expected "" proves the operation cleared it, even on a return of 1.
TEST(ShellFileNameTest, Operations) {
  struct Case {
    unsigned op;
    const char* a;
    const char* b;
    const char* out;
    int ret;
  } cases[] = {
      {GFNOP_QUALIFY, "t.qxt", "/data/x.qxt", "/data/t.qxt", 0},
      {GFNOP_QUALIFY, "/own/t.qxt", "/data/x.qxt", "/own/t.qxt", 0},
      {GFNOP_QUALIFY, "", "/data/x.qxt", "", 1},
      {GFNOP_JOIN | 1, "name", "/data", "/data/name.qxt", 0},
      {GFNOP_JOIN | 1, "name.csv", "/data/", "/data/name.csv", 1},
      {GFNOP_FOLDER, "/data/sub/t.qxt", "", "/data/sub/", 0},
      {GFNOP_FOLDER, "t.qxt", "", "", 0},
      {GFNOP_CHANGE_EXTENSION | 2, "/d.x/t.qxt", "", "/d.x/t.qxd", 0},
      {GFNOP_CHANGE_EXTENSION | 2, "/d.x/t", "", "/d.x/t.qxd", 0},
      {GFNOP_RELATIVE, "/Data/t.qxt", "/data/u.qxt", "t.qxt", 0},
      {GFNOP_RELATIVE, "/other/t.qxt", "/data/u.qxt", "/other/t.qxt", 0},
      {GFNOP_EXTENSION | 9, "", "", "qxp", 0},
      {GFNOP_NAME, "/data/t.qxt", "", "t.qxt", 0},
      {GFNOP_NAME, "", "", "", 1},
  };
  testenv::LogScope log;
  for (const Case& c : cases) {
    std::string out = "unchanged";
    // The op is printed in hex so that a failing case shows its operation and type bits.
    EXPECT_EQ(GMarvix_FileNameOperation(&out, c.op, c.a, c.b), c.ret) << std::hex << c.op << " " << c.a;
    EXPECT_EQ(out, c.out) << std::hex << c.op << " " << c.a;
  }
  std::string out;
  // A type number of 200 has no extension, so the operation fails.
  EXPECT_EQ(GMarvix_FileNameOperation(&out, GFNOP_EXTENSION | 200, "", ""), STATUS_FAILURE);
}

// The parsers ignore case: "Weekly" gives 52. "yearly" and the empty word are rejected, and
// "freely" and "time" each map to 2.
TEST(ShellFileNameTest, DefinitionWordsByTheirFirstLetter) {
  testenv::LogScope log;
  int v = -1;
  ASSERT_EQ(GMarvix_ParseNewCodesWord("freely", &v), STATUS_OK);
  EXPECT_EQ(v, 2);
  ASSERT_EQ(GMarvix_ParseDimensionTypeWord("time", &v), STATUS_OK);
  EXPECT_EQ(v, 2);
  ASSERT_EQ(GMarvix_ParsePeriodicityWord("Weekly", &v), STATUS_OK);
  EXPECT_EQ(v, 52);
  EXPECT_EQ(GMarvix_ParsePeriodicityWord("yearly", &v), STATUS_FAILURE);
  EXPECT_EQ(GMarvix_ParseNewCodesWord("", &v), STATUS_FAILURE);
}

// Three sections are written to lang.ini: the plain one, a "-fra" one, and a "-deu" one holding an
// empty value. Language 2 reads "Opts-fra" first. For language 3 the "-deu" value is empty, so the
// plain section's "plain" is used. A key found nowhere gives the default "d".
TEST(ShellSettingsTest, LanguageSectionsComeFirstWhenTheyHoldAValue) {
  ASSERT_EQ(GPosix_WritePrivateProfileString("Opts", "Name", "plain", "lang.ini"), STATUS_OK);
  ASSERT_EQ(GPosix_WritePrivateProfileString("Opts-fra", "Name", "fr", "lang.ini"), STATUS_OK);
  ASSERT_EQ(GPosix_WritePrivateProfileString("Opts-deu", "Name", "", "lang.ini"), STATUS_OK);
  std::string out;
  EXPECT_EQ(GMarvix_GetLanguageProfileString("Opts", "Name", "d", &out, "lang.ini", 2), 2);
  EXPECT_EQ(out, "fr");
  GMarvix_GetLanguageProfileString("Opts", "Name", "d", &out, "lang.ini", 3);  // empty there
  EXPECT_EQ(out, "plain");
  GMarvix_GetLanguageProfileString("Opts", "Other", "d", &out, "lang.ini", 0);
  EXPECT_EQ(out, "d");
}

// The parent is at (100, 50) with size 400×300 and the window is 200×100. x = 100 + (400 − 200) /
// 2 = 200 and y = 50 + (300 − 100) / 2 = 150. A 300×300 window in a 100×100 parent at the origin
// would centre at −100, so the result is held at the parent's origin, 0.
TEST(ShellCentreTest, ALargeWindowStopsAtTheParentsOrigin) {
  int x = 0, y = 0;
  GMarvix_CenteredOrigin(100, 50, 400, 300, 200, 100, &x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 150);
  GMarvix_CenteredOrigin(0, 0, 100, 100, 300, 300, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// A single '&' marks a mnemonic in wxWidgets labels, so each one is doubled to be shown literally.
TEST(ShellLiteralTextTest, AmpersandsAreDoubled) {
  EXPECT_EQ(GMarvix_LiteralControlText("R&D & co"), "R&&D && co");
  EXPECT_EQ(GMarvix_LiteralControlText("plain"), "plain");
}

// wxID_OK passes the given status through, and wxID_CANCEL becomes STATUS_CANCELLED.
// GDIALOG_END_FAILED keeps a given failure such as 6000 but turns STATUS_OK into STATUS_FAILURE.
// Any other end code, such as 7, fails.
TEST(DialogResultTest, EndCodesBecomeStatuses) {
  testenv::LogScope log;
  EXPECT_EQ(GDialog_StatusOfEndCode(wxID_OK, STATUS_OK), STATUS_OK);
  EXPECT_EQ(GDialog_StatusOfEndCode(wxID_CANCEL, STATUS_OK), STATUS_CANCELLED);
  EXPECT_EQ(GDialog_StatusOfEndCode(GDIALOG_END_FAILED, 6000), 6000);
  EXPECT_EQ(GDialog_StatusOfEndCode(GDIALOG_END_FAILED, STATUS_OK), STATUS_FAILURE);
  EXPECT_EQ(GDialog_StatusOfEndCode(7, STATUS_OK), STATUS_FAILURE);
  // A failing pop of the help context counts only when the run itself succeeded.
  EXPECT_EQ(GDialog_ResultAfterPop(STATUS_OK, 9010), 9010);
  // A cancelled run keeps its own status even though the pop failed.
  EXPECT_EQ(GDialog_ResultAfterPop(STATUS_CANCELLED, 9010), STATUS_CANCELLED);
  // A failed run keeps its own status when the pop succeeds.
  EXPECT_EQ(GDialog_ResultAfterPop(6000, STATUS_OK), 6000);
}

// --- Documents --------------------------------------------------------------------------------

TEST(DocRulesTest, TheKindOfTheExtensionDecidesWhatOpenDoes) {
  // The extension is compared without regard to case, as "QXD" shows. Other extensions, such as
  // "csv", an unknown extension and a missing one all give Unsupported.
  EXPECT_EQ(GMarvix_OpenActionOfPath("/d/a.qxt"), GOpenAction::Table);
  EXPECT_EQ(GMarvix_OpenActionOfPath("/d/a.QXD"), GOpenAction::DimensionFile);
  EXPECT_EQ(GMarvix_OpenActionOfPath("/d/a.qxx"), GOpenAction::ExtractDefinition);
  EXPECT_EQ(GMarvix_OpenActionOfPath("/d/a.qxu"), GOpenAction::BuildDefinition);
  EXPECT_EQ(GMarvix_OpenActionOfPath("/d/a.csv"), GOpenAction::Unsupported);
  EXPECT_EQ(GMarvix_OpenActionOfPath("/d/a.unknown"), GOpenAction::Unsupported);
  EXPECT_EQ(GMarvix_OpenActionOfPath("/d/noext"), GOpenAction::Unsupported);
}

// The cases read each GTitleFacts in this order: kind, temporary, display title, use display
// title, path, read-only, definition path. By default the title is the file name. The display
// title is used only when asked for and not empty, and never for a dimension file. A temporary
// table is shown as "Temporary table". Read-only adds " [read-only]". Temporary worksheets,
// extracts and built tables append their kind, plus the definition's file name when there is one.
// A saved worksheet falls back to its file name.
TEST_F(ShellTextTest, DocumentTitles) {
  struct Case {
    const char* name;
    GTitleFacts facts;
    const char* title;
  } cases[] = {
      {"file name", {GDOC_TABLE, false, "Population", false, "/d/p.qxt", false, ""}, "p.qxt"},
      {"display title", {GDOC_TABLE, false, "Population", true, "/d/p.qxt", false, ""}, "Population"},
      {"display title of an untitled table", {GDOC_TABLE, false, "", true, "/d/p.qxt", false, ""}, "p.qxt"},
      {"dimension file under its own name", {GDOC_DIMENSION_FILE, false, "Regions", true, "/d/r.qxd", false, ""}, "r.qxd"},
      {"temporary table", {GDOC_TABLE, true, "P", false, "/t/~qx3.qxt", false, ""}, "Temporary table"},
      {"read-only", {GDOC_TABLE, false, "P", false, "/d/p.qxt", true, ""}, "p.qxt [read-only]"},
      {"worksheet", {GDOC_WORKSHEET, true, "P", false, "/t/~qx1.qxt", false, ""}, "P (worksheet)"},
      {"extract with its definition", {GDOC_EXTRACT_TABLE, true, "", false, "/t/~qx2.qxt", false, "/d/e.qxx"}, "(extract) (e.qxx)"},
      {"built table with its definition", {GDOC_BUILT_TABLE, true, "B", false, "/t/~qx4.qxt", false, "/d/b.qxu"}, "B (built table) (b.qxu)"},
      {"a worksheet that was saved", {GDOC_WORKSHEET, false, "P", false, "/d/w.qxt", false, ""}, "w.qxt"},
  };
  for (const Case& c : cases) {
    std::string title;
    ASSERT_EQ(GMarvix_BuildTitleFrom(c.facts, &title), STATUS_OK) << c.name;
    EXPECT_EQ(title, c.title) << c.name;
  }
  // Kind 7 is not a document kind, so building the title fails.
  GTitleFacts bad{7, true, "P", false, "/p", false, ""};
  std::string title;
  EXPECT_EQ(GMarvix_BuildTitleFrom(bad, &title), STATUS_FAILURE);
}

// A trailing slash is dropped except for the root "/". The type is the lower-cased extension, or
// "*" when the extension is not known.
TEST(DocRulesTest, TheOpenCommandRemembersFolderAndType) {
  EXPECT_EQ(GMarvix_OpenFolderOf("/data/tables/"), "/data/tables");
  EXPECT_EQ(GMarvix_OpenFolderOf("/"), "/");
  EXPECT_EQ(GMarvix_OpenTypeOfPath("/d/a.QXD"), "qxd");
  EXPECT_EQ(GMarvix_OpenTypeOfPath("/d/a.weird"), "*");
}

// --- Status panes and start-up ------------------------------------------------------------------

TEST(PanesTest, Texts) {
  // Pane 1012 shows "(selected) visible/total". The selected part is dropped when it is 0, and the
  // pane is empty without a current dimension.
  GPaneFacts f;
  f.dimensionCount = 2;
  f.hasCurrentDimension = true;
  f.selected = 3;
  f.visible = 10;
  f.total = 25;
  EXPECT_EQ(GMarvix_PaneText(1012, f), "(3) 10/25");
  f.selected = 0;
  EXPECT_EQ(GMarvix_PaneText(1012, f), "10/25");
  f.hasCurrentDimension = false;
  EXPECT_EQ(GMarvix_PaneText(1012, f), "");
  // Pane 1002 maps the group state of a current group to one letter: 0 blank, 1 "T", 2 "C", 7 "P",
  // and any other state "?".
  const std::pair<int, const char*> groups[] = {{0, " "}, {1, "T"}, {2, "C"}, {7, "P"}, {4, "?"}};
  f.currentIsGroup = true;
  for (const auto& [state, letter] : groups) {
    f.groupState = state;
    EXPECT_EQ(GMarvix_PaneText(1002, f), letter);
  }
  // Pane 1003 shows "M" only once the group flag is set. Pane 1004 is blank for language 0 and
  // shows "FRA" for language 2.
  EXPECT_EQ(GMarvix_PaneText(1003, f), " ");
  f.groupFlag = true;
  EXPECT_EQ(GMarvix_PaneText(1003, f), "M");
  EXPECT_EQ(GMarvix_PaneText(1004, f), " ");
  f.language = 2;
  EXPECT_EQ(GMarvix_PaneText(1004, f), "FRA");
}

// Show command 1 becomes 3, while 0 and 2 pass through unchanged. The catalogue opens for "true"
// in any case, but not when the second argument is true. Moving a recent file matches its path
// without regard to case, keeps the stored spelling, and never adds a path that is not listed.
TEST(StartupRulesTest, ShowCommandCatalogueAndRecentFiles) {
  EXPECT_EQ(GMarvix_MainShowCommand(1), 3);
  EXPECT_EQ(GMarvix_MainShowCommand(2), 2);  // minimised stays
  EXPECT_EQ(GMarvix_MainShowCommand(0), 0);
  EXPECT_TRUE(GMarvix_OpenCatalogueAtStart("True", false));
  EXPECT_TRUE(GMarvix_OpenCatalogueAtStart("tRUE", false));
  EXPECT_FALSE(GMarvix_OpenCatalogueAtStart("No", false));
  EXPECT_FALSE(GMarvix_OpenCatalogueAtStart("false", false));
  EXPECT_FALSE(GMarvix_OpenCatalogueAtStart("True", true));
  std::vector<std::string> list = {"/a.qxt", "/b.qxt", "/c.qxt"};
  GMarvix_MoveRecentToTop(&list, "/C.QXT");
  EXPECT_EQ(list, (std::vector<std::string>{"/c.qxt", "/a.qxt", "/b.qxt"}));
  GMarvix_MoveRecentToTop(&list, "/new.qxt");  // moving never adds
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
