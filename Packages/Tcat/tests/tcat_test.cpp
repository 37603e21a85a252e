/*
 * Tests the table catalogue on real folders. Each test fills a fresh folder with tables made
 * through the table engine and with extract definitions written as INI text. It then rebuilds,
 * refreshes, reads or searches the catalogue and checks the exact catalogue file text, what a
 * check finds out of date, which entries a search leaves present, and which message boxes appear.
 * The fixture loads the interface texts in language 1, starts the engine and installs recording
 * message boxes, which answer questions from a queue and keep every box shown. File times are set
 * by hand: AgeFiles before a rebuild and Touch for a later change.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Posix/profile.h"
#include "Tcat/tcat.h"
#include "support/testenv.h"

namespace {

// A small table: one dimension with codes and a "Name" label per item, and its texts.
struct TableSpec {
  // Stored as the table's title and category by MakeTable; the rebuild lists these in the
  // catalogue.
  std::string title;
  std::string category;
  std::string notes;
  std::string keywords;
  // The one dimension's name, which a dimensions search looks at.
  std::string dimension = "Region";
  // Code and "Name" label pairs, searched by the codes and labels options.
  std::vector<std::pair<std::string, std::string>> items = {{"A1", "Alpha"}};
  // pop.qxt keeps this true and trade.qxt sets it false, which is why the expected catalogue text
  // marks them Table and View.
  bool data = true;  // one cell written; without, the table is a stored view
};

// The ASSERT_ macros in this void helper return only from the helper, so a failed step leaves the
// calling test running with a half-made table.
void MakeTable(const std::string& path, const TableSpec& spec) {
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, spec.dimension, 0), STATUS_OK);
  std::int32_t field = 0;
  ASSERT_EQ(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &field), STATUS_OK);
  for (const auto& [code, label] : spec.items) {
    std::int32_t item = 0;
    ASSERT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
    ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, item, label), STATUS_OK);
  }
  // Writing one cell and flushing it is what gives the table data.
  if (spec.data) {
    const std::int32_t first = 0;
    ASSERT_EQ(GOrbis_PutCell(h, &first, 1.0, 0, 0), STATUS_OK);
    ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_SetTableTitle(h, 0, spec.title), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableCategory(h, 0, spec.category), STATUS_OK);
  // Empty notes and keywords are skipped, so the table keeps none of either.
  if (!spec.notes.empty()) {
    ASSERT_EQ(GOrbis_SetTableNotes(h, 0, spec.notes), STATUS_OK);
  }
  if (!spec.keywords.empty()) {
    ASSERT_EQ(GOrbis_SetKeywords(h, 0, spec.keywords), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// Written straight as INI text with CR LF line ends; the rebuild takes the extract's title from
// Description and its category from Category, as the first test shows with "Persons extract" under
// People.
void MakeExtract(const std::string& path, const std::string& title, const std::string& category) {
  testenv::WriteFile(path, "[Summary]\r\nProcessID=1\r\nSerialID=1\r\nDescription=" + title + "\r\nCategory=" + category +
                               "\r\n[Summary-fra]\r\nDescription=Extrait\r\n");
}

// A file changed a few seconds from now, as an edit a while later would.
void Touch(const std::string& path) {
  // UTIME_OMIT leaves the access time alone; only the modification time changes.
  timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  ::clock_gettime(CLOCK_REALTIME, &times[1]);
  // Ten seconds ahead, so the change is clearly later than any time a rebuild or write recorded
  // just before.
  times[1].tv_sec += 10;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Every file of the folder last changed long ago, so that a rebuild now sees nothing as new.
void AgeFiles(const std::string& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    // Each file gets the same old modification time, earlier than any rebuild's scan start.
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, e.path().c_str(), times, 0), 0);
  }
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Language 1 is the one whose catalogue file is QXTABLES.DIR (see the language test below), so
    // every test reads and writes that file.
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    // The recording boxes take the place of real dialogs until TearDown puts the previous ones
    // back.
    previousBoxes_ = GLangm_SetMessageBoxes(&boxes_);
    folder_ = testenv::NewDir("catalogue");
    cat_.folder = folder_;
  }
  void TearDown() override {
    // Clears the fault hook so that a failing write test cannot spill into the next test.
    GMarvix_SetCatalogueWriteFault(nullptr);
    (void)GLangm_SetMessageBoxes(previousBoxes_);
    (void)GPosix_WritePrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, nullptr, "mvxt5.ini");
    (void)GOrbis_StopEngine();
    (void)GLangm_Unload();
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string CatalogueText() const { return testenv::ReadFile(Path("QXTABLES.DIR")); }

  // Two tables in two categories and an extract definition.
  void MakeFolder() {
    MakeTable(Path("pop.qxt"), {"Population, by region", "People", "Counted every year", "census,persons", "Region",
                                {{"R01", "North"}, {"R02", "South"}}});
    MakeTable(Path("trade.qxt"), {"Exports \"fob\"", "Economy", "", "", "Partner", {{"DE", "Germany"}}, false});
    MakeExtract(Path("persons.qxx"), "Persons extract", "People");
  }
  void Rebuild() {
    // Without aging, files made moments ago might not count as older than the rebuild's scan
    // start, and the next check could find them newer and call a fresh catalogue out of date.
    AgeFiles(folder_);
    ASSERT_EQ(GMarvix_RebuildTableCatalogue(&cat_), STATUS_OK);
    ASSERT_EQ(WriteTableCatalogue(&cat_), STATUS_OK);
  }
  // The files a search of all entries finds with one option, in list order.
  std::string Found(const std::string& text, TcatSearchOption option) {
    GMarvix_ShowAllCatalogueEntries(&cat_);
    cat_.searchOptions = {};
    cat_.searchOptions[option] = true;
    cat_.searchText = text;
    EXPECT_EQ(GMarvix_SearchTableCatalogue(&cat_), STATUS_OK);
    std::string names;
    for (const CatalogueEntry& e : cat_.entries) names += e.present ? e.fileName + " " : "";
    return names;
  }
  // Uses a separate catalogue so that checking never changes cat_ or its entries.
  bool OutOfDate() {
    TableCatalogue check;
    check.folder = folder_;
    bool outOfDate = false;
    EXPECT_EQ(GMarvix_CheckTableCatalogue(&check, &outOfDate), STATUS_OK);
    return outOfDate;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxes* previousBoxes_ = nullptr;
  std::string folder_;
  TableCatalogue cat_;
};

// Categories are numbered in the order they are first met: People from pop.qxt is C1 (index 0),
// and Economy is C2. The comma in pop's title and the quote in trade's title make those fields
// quoted, with the inner quotes doubled. A blank line ends each section except the last.
TEST_F(CatalogueTest, ARebuiltFolderIsWrittenInTheFileFormatAndReadsBackWhole) {
  MakeFolder();
  Rebuild();
  EXPECT_EQ(CatalogueText(),
            "[Summary]\r\nCategories=2\r\nFiles=2\r\nExtracts=1\r\n\r\n"
            "[Categories]\r\nC1=People\r\nC2=Economy\r\n\r\n"
            "[Files]\r\nT1=pop.qxt,\"Population, by region\",0,Table\r\nT2=trade.qxt,\"Exports \"\"fob\"\"\",1,View\r\n\r\n"
            "[Extracts]\r\nX1=persons.qxx,Persons extract,0\r\n");
  TableCatalogue read;
  read.folder = folder_;
  bool outOfDate = true;
  ASSERT_EQ(ReadTableCatalogue(&read, &outOfDate), STATUS_OK);
  EXPECT_FALSE(outOfDate);
  ASSERT_EQ(read.entries.size(), 3u);
  EXPECT_EQ(read.entries[0].title, "Population, by region");
  EXPECT_EQ(read.entries[1].title, "Exports \"fob\"");
  EXPECT_EQ(read.entries[2].kind, 3);
  EXPECT_FALSE(read.entries[0].view);
  EXPECT_TRUE(read.entries[1].view);
  // Category indexes count from 0, so entries[1], trade.qxt with category 1, is the second
  // category, Economy.
  EXPECT_EQ(read.categories[static_cast<std::size_t>(read.entries[1].category)].name, "Economy");
  EXPECT_FALSE(OutOfDate());
}

// A file listed twice (once in other letters) has both entries matched; an entry whose file is
// gone makes the catalogue out of date.
TEST_F(CatalogueTest, EveryEntryOfAFileIsMatchedWhateverItsLetterCase) {
  MakeFolder();
  Rebuild();
  const std::string files = "[Files]\r\nT1=pop.qxt,\"Population, by region\",0,Table\r\n"
                            "T2=trade.qxt,\"Exports \"\"fob\"\"\",1,View\r\n";
  const std::string extracts = "\r\n[Extracts]\r\nX1=persons.qxx,Persons extract,0\r\n";
  const std::string head = "[Summary]\r\nCategories=2\r\nFiles=%d\r\nExtracts=1\r\n\r\n"
                           "[Categories]\r\nC1=People\r\nC2=Economy\r\n\r\n";
  // The head has a %d placeholder for the Files count; here it is 2, matching the two T lines.
  ASSERT_EQ(CatalogueText(), std::string(head).replace(head.find("%d"), 2, "2") + files + extracts);
  // T3 names pop.qxt again in capitals, so the count becomes 3.
  const std::string twice = files + "T3=POP.QXT,\"Population, by region\",0,Table\r\n";
  testenv::WriteFile(Path("QXTABLES.DIR"), std::string(head).replace(head.find("%d"), 2, "3") + twice + extracts);
  TableCatalogue check;
  check.folder = folder_;
  bool outOfDate = true;
  ASSERT_EQ(GMarvix_CheckTableCatalogue(&check, &outOfDate), STATUS_OK);
  EXPECT_FALSE(outOfDate);
  // Four entries were read, and every one of them, including both spellings of pop.qxt, is marked
  // present by the check.
  ASSERT_EQ(check.entries.size(), 4u);
  for (const CatalogueEntry& e : check.entries) EXPECT_TRUE(e.present) << e.fileName;

  // T4 names a file the folder never had, so the check has one listed file it cannot find.
  testenv::WriteFile(Path("QXTABLES.DIR"), std::string(head).replace(head.find("%d"), 2, "4") + twice +
                                               "T4=gone.qxt,Gone,0,Table\r\n" + extracts);
  EXPECT_TRUE(OutOfDate());
}

TEST_F(CatalogueTest, AnEmptyFolderHasThreeEmptySectionsAndEachLanguageItsOwnFile) {
  Rebuild();
  // Even with nothing to list, all four section headers and the three zero counts are written.
  EXPECT_EQ(CatalogueText(), "[Summary]\r\nCategories=0\r\nFiles=0\r\nExtracts=0\r\n\r\n[Categories]\r\n\r\n[Files]\r\n\r\n[Extracts]\r\n");
  std::string path;
  // Language 2 gets the file QXTABLES.fra, and language 1 gets QXTABLES.DIR.
  ASSERT_EQ(GMarvix_CatalogueFilePath("/t", 2, &path), STATUS_OK);
  EXPECT_EQ(path, "/t/QXTABLES.fra");
  ASSERT_EQ(GMarvix_CatalogueFilePath("/t", 1, &path), STATUS_OK);
  EXPECT_EQ(path, "/t/QXTABLES.DIR");
  EXPECT_FALSE(OutOfDate());
}

TEST_F(CatalogueTest, AFileAddedTouchedRemovedOrRetitledMakesItOutOfDate) {
  MakeFolder();
  Rebuild();
  ASSERT_FALSE(OutOfDate());

  Touch(Path("trade.qxt"));
  EXPECT_TRUE(OutOfDate()) << "touched";
  Rebuild();
  ASSERT_FALSE(OutOfDate());

  MakeTable(Path("new.qxt"), {"New", "Economy", "", ""});
  EXPECT_TRUE(OutOfDate()) << "added";
  Rebuild();
  ASSERT_FALSE(OutOfDate());

  ASSERT_EQ(::unlink(Path("persons.qxx").c_str()), 0);
  EXPECT_TRUE(OutOfDate()) << "removed";
  Rebuild();
  ASSERT_FALSE(OutOfDate());

  // A table open in the program with another title than the catalogue's (not yet saved).
  TableHandle h = ORBIS_NO_TABLE;
  // Opening the table without changing it keeps the catalogue current; only the unsaved new title
  // at 415 makes it differ.
  ASSERT_EQ(GOrbis_OpenTable(Path("pop.qxt"), 0, &h), STATUS_OK);
  EXPECT_FALSE(OutOfDate());
  ASSERT_EQ(GOrbis_SetTableTitle(h, 0, "Population 2024"), STATUS_OK);
  EXPECT_TRUE(OutOfDate()) << "retitled";
  Rebuild();
  // The rebuild lists tables in name order, and persons.qxx was removed above, so new.qxt is entry
  // 0 and pop.qxt is entry 1. The title comes from the open table, not from the file on disk.
  EXPECT_EQ(cat_.entries[1].fileName, "pop.qxt");
  EXPECT_EQ(cat_.entries[1].title, "Population 2024");
  EXPECT_FALSE(OutOfDate());
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

TEST_F(CatalogueTest, AFileChangedWhileTheCatalogueIsWrittenIsSeenAsNewer) {
  MakeFolder();
  AgeFiles(folder_);
  ASSERT_EQ(GMarvix_RebuildTableCatalogue(&cat_), STATUS_OK);
  // Written after the rebuild looked at it, before the catalogue file is written.
  MakeTable(Path("late.qxt"), {"Late", "People", "", ""});
  ASSERT_EQ(::unlink(Path("late.qxt").c_str()), 0);
  // Overwriting pop.qxt gives it a modification time after the rebuild's scan start. The write
  // stamps the catalogue file with that scan start, so the check sees pop.qxt as newer.
  testenv::WriteFile(Path("pop.qxt"), testenv::ReadFile(Path("trade.qxt")));
  ASSERT_EQ(WriteTableCatalogue(&cat_), STATUS_OK);
  EXPECT_TRUE(OutOfDate());
}

TEST_F(CatalogueTest, ADamagedTableIsListedAsUnreadableAndRebuiltEveryTime) {
  MakeFolder();
  // 300 bytes of 'x' have the .qxt extension but cannot be read as a table.
  testenv::WriteFile(Path("broken.qxt"), std::string(300, 'x'));
  Rebuild();
  // broken.qxt, pop.qxt and trade.qxt as tables, then persons.qxx as an extract.
  ASSERT_EQ(cat_.entries.size(), 4u);
  // broken.qxt comes first because tables are listed in name order.
  const CatalogueEntry& broken = cat_.entries[0];
  EXPECT_EQ(broken.fileName, "broken.qxt");
  EXPECT_EQ(broken.title, "(The file could not be read)");
  EXPECT_EQ(cat_.categories[static_cast<std::size_t>(broken.category)].name, "(The file could not be read)");
  // An entry carrying the unreadable title makes the file out of date (see the "unreadable title"
  // case below), so a folder with a damaged table is rebuilt at every check.
  EXPECT_TRUE(OutOfDate());
}

TEST_F(CatalogueTest, LinesThatDoNotFitMakeItOutOfDateAndNoCountOverrunsTheLimits) {
  MakeTable(Path("a.qxt"), {"A", "Cat", "", ""});
  // Blank lines between sections are left out here to show that the reader does not need them.
  const std::string head = "[Summary]\r\nCategories=1\r\nFiles=1\r\nExtracts=0\r\n[Categories]\r\nC1=Cat\r\n[Files]\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool outOfDate;
  };
  // Up to ten comma-separated values on a T line are accepted and eleven are not. A category
  // number must be a valid index into the categories. Counts announced in [Summary] are not taken
  // at their word. Comment lines and unknown sections are skipped, so T9 under [Other] is never
  // read as an entry.
  const std::vector<Case> cases = {
      {"sound", head + "T1=a.qxt,A,0,Table\r\n", false},
      {"two values", head + "T1=a.qxt,A\r\n", true},
      {"eleven values", head + "T1=a.qxt,A,0,Table,5,6,7,8,9,10,11\r\n", true},
      {"ten values", head + "T1=a.qxt,A,0,Table,5,6,7,8,9,10\r\n", false},
      {"unreadable title", head + "T1=a.qxt,(The file could not be read),0,Table\r\n", true},
      {"category past the list", head + "T1=a.qxt,A,1,Table\r\n", true},
      {"negative category", head + "T1=a.qxt,A,-1,Table\r\n", true},
      {"category not a number", head + "T1=a.qxt,A,x,Table\r\n", true},
      {"huge announced count", "[Summary]\r\nFiles=99999999999999999999\r\nExtracts=2147483647\r\n[Categories]\r\nC1=Cat\r\n"
                                "[Files]\r\nT1=a.qxt,A,0\r\n", false},
      {"more entries than announced", head + "T1=a.qxt,A,0\r\nT2=b.qxt,B,0\r\n", false},
      {"fewer entries than files", "[Summary]\r\nFiles=0\r\n[Categories]\r\nC1=Cat\r\n[Files]\r\nT1=a.qxt,A,0\r\n", true},
      {"a line too long", head + "T1=a.qxt," + std::string(40000, 'x') + ",0\r\n", true},
      {"comments and unknown sections", "; made by hand\r\n[Other]\r\nT9=z.qxt,Z,0\r\n" + head + "T1=a.qxt,A,0\r\n", false},
  };
  for (const Case& c : cases) {
    testenv::WriteFile(Path("QXTABLES.DIR"), c.text);
    // The catalogue file is dated ten seconds ahead, later than a.qxt, so a.qxt is not seen as
    // newer and each case's text alone decides.
    Touch(Path("QXTABLES.DIR"));
    EXPECT_EQ(OutOfDate(), c.outOfDate) << c.name;
  }
  // A catalogue announcing more entries than the record holds keeps at most the limit.
  std::string many = "[Summary]\r\nFiles=5000\r\n[Categories]\r\nC1=Cat\r\n[Files]\r\n";
  // 3,000 lines are given against an announced 5,000; the read keeps 2,675 entries and does not
  // report out of date, because ReadTableCatalogue does not compare with the folder.
  for (int i = 1; i <= 3000; ++i) many += "T" + std::to_string(i) + "=f" + std::to_string(i) + ".qxt,T,0\r\n";
  testenv::WriteFile(Path("QXTABLES.DIR"), many);
  bool outOfDate = false;
  ASSERT_EQ(ReadTableCatalogue(&cat_, &outOfDate), STATUS_OK);
  EXPECT_FALSE(outOfDate);
  EXPECT_EQ(cat_.entries.size(), static_cast<std::size_t>(TCAT_MAX_ENTRIES));
  // Categories past the limit.
  std::string cats = "[Categories]\r\n";
  // i runs from 0 through the limit, making 12,226 category lines, one past TCAT_MAX_CATEGORIES.
  for (int i = 0; i <= TCAT_MAX_CATEGORIES; ++i) cats += "C=c" + std::to_string(i) + "\r\n";
  testenv::WriteFile(Path("QXTABLES.DIR"), cats);
  ASSERT_EQ(ReadTableCatalogue(&cat_, &outOfDate), STATUS_OK);
  EXPECT_TRUE(outOfDate);
  EXPECT_LE(cat_.categories.size(), static_cast<std::size_t>(TCAT_MAX_CATEGORIES));
}

TEST_F(CatalogueTest, ACatalogueThatCannotBeReadIsAFailureNotARebuild) {
  MakeFolder();
  Rebuild();
  // A process running as root bypasses the file permission bits, so the unreadable file could not
  // be made.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_EQ(::chmod(Path("QXTABLES.DIR").c_str(), 0), 0);
  bool outOfDate = false;
  // A file that exists but cannot be opened is an error; the check must not treat it as out of
  // date and silently rebuild.
  EXPECT_NE(GMarvix_CheckTableCatalogue(&cat_, &outOfDate), STATUS_OK);
  // Restores read access so the test folder can be removed.
  ASSERT_EQ(::chmod(Path("QXTABLES.DIR").c_str(), 0644), 0);
}

TEST_F(CatalogueTest, AnInterruptedRebuildAsksWhetherToCheckEachFileAndCancelChangesNothing) {
  MakeFolder();
  testenv::WriteFile(Path("fake.qxt"), "not a table");
  Rebuild();
  const std::string before = CatalogueText();
  // The setting left by an unfinished rebuild; TearDown removes it again.
  ASSERT_EQ(GPosix_WritePrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, "True", "mvxt5.ini"), STATUS_OK);

  boxes_.QueueAnswer(GBoxResult::Cancel);
  const std::size_t entries = cat_.entries.size();
  // With Cancel answered, the rebuild stops before scanning. The entries, the catalogue file and
  // the setting are all left as they were.
  EXPECT_EQ(GMarvix_RebuildTableCatalogue(&cat_), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].buttons, GBoxButtons::YesNoCancel);
  EXPECT_NE(boxes_.boxes()[0].text.find("did not finish"), std::string::npos);
  EXPECT_EQ(cat_.entries.size(), entries);
  EXPECT_EQ(CatalogueText(), before);
  EXPECT_EQ(GPosix_GetPrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, "", 80, "mvxt5.ini"), "True");

  // Yes: each table file is tested first; the one that is not a table is named.
  boxes_.QueueAnswer(GBoxResult::Yes);
  ASSERT_EQ(GMarvix_RebuildTableCatalogue(&cat_), STATUS_OK);
  EXPECT_TRUE(cat_.careful);
  // Box 0 is the earlier cancelled question, box 1 the second question answered Yes, and box 2 the
  // message naming fake.qxt.
  ASSERT_EQ(boxes_.boxes().size(), 3u);
  EXPECT_NE(boxes_.boxes()[2].text.find("fake.qxt is not a table"), std::string::npos);
  // The default "gone" comes back only when the key is missing, so the finished rebuild has
  // removed FileFindLoading.
  EXPECT_EQ(GPosix_GetPrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, "gone", 80, "mvxt5.ini"), "gone");
}

TEST_F(CatalogueTest, ACancelledRebuildWritesNothing) {
  MakeFolder();
  struct Cancel : GCatalogueProgress {
    Status Begin() override { return STATUS_OK; }
    // Cancels at the report of the first file done. Begin succeeded, so End must still be called
    // exactly once.
    Status Report(std::int32_t done, std::uint32_t) override { return done == 1 ? STATUS_CANCELLED : STATUS_OK; }
    Status End() override {
      ++ended;
      return STATUS_OK;
    }
    int ended = 0;
  } progress;
  cat_.progress = &progress;
  EXPECT_EQ(GMarvix_RefreshTableCatalogue(&cat_), STATUS_CANCELLED);
  EXPECT_EQ(progress.ended, 1);
  // No catalogue file was ever written, so the cancelled refresh wrote nothing.
  EXPECT_FALSE(testenv::FileExists(Path("QXTABLES.DIR")));
  EXPECT_EQ(GPosix_GetPrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, "gone", 80, "mvxt5.ini"), "gone");
}

int g_failStep = -1;
// Installed as the write fault, it fails only the step numbered g_failStep, and with EIO.
int FailAt(int step) { return step == g_failStep ? EIO : 0; }

TEST_F(CatalogueTest, AWriteThatFailsAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  MakeFolder();
  Rebuild();
  const std::string before = CatalogueText();
  MakeTable(Path("more.qxt"), {"More", "Economy", "", ""});
  ASSERT_EQ(GMarvix_RebuildTableCatalogue(&cat_), STATUS_OK);
  GMarvix_SetCatalogueWriteFault(FailAt);
  // Steps 0 to 3 are creating the temporary file, writing, syncing and renaming; each one fails in
  // turn.
  for (g_failStep = 0; g_failStep < 4; ++g_failStep) {
    EXPECT_NE(WriteTableCatalogue(&cat_), STATUS_OK) << g_failStep;
    EXPECT_EQ(CatalogueText(), before) << g_failStep;
    std::size_t files = 0;
    // A name starting with '.' adds 100, so the total is 5 only when just pop, trade, persons,
    // more and QXTABLES.DIR are there and no dot-named temporary file was left behind.
    for (const auto& e : std::filesystem::directory_iterator(folder_)) files += e.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(files, 5u) << g_failStep;
  }
  GMarvix_SetCatalogueWriteFault(nullptr);
  // The same in-memory catalogue, written once the hook is cleared, replaces the old file and now
  // lists more.qxt.
  ASSERT_EQ(WriteTableCatalogue(&cat_), STATUS_OK);
  EXPECT_NE(CatalogueText().find("more.qxt"), std::string::npos);
}

TEST_F(CatalogueTest, AFolderThatCannotBeWrittenKeepsTheCatalogueInMemory) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  MakeFolder();
  // Read and execute only, so no file can be created in the folder.
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  EXPECT_EQ(GMarvix_RefreshTableCatalogue(&cat_), STATUS_OK);
  EXPECT_EQ(cat_.entries.size(), 3u);
  EXPECT_FALSE(testenv::FileExists(Path("QXTABLES.DIR")));
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
}

TEST_F(CatalogueTest, TheFolderComesFromTheSettingsAndAMissingOneIsNamed) {
  MakeFolder();
  bool valid = false;
  // The trailing '/' is dropped: FileFindDir is stored as folder_ without it.
  ASSERT_EQ(GMarvix_ApplyCatalogueFolder(&cat_, folder_ + "/", &valid), STATUS_OK);
  EXPECT_TRUE(valid);
  EXPECT_EQ(GPosix_GetPrivateProfileString(TCAT_SECTION, TCAT_KEY_FOLDER, "", 260, "mvxt5.ini"), folder_);
  EXPECT_EQ(cat_.entries.size(), 3u);
  // The caption comes from the interface texts in language 1, and opening turns on the title
  // search option.
  EXPECT_EQ(cat_.caption, "Tables by category");
  EXPECT_TRUE(cat_.searchOptions[TCAT_SEARCH_TITLE]);

  // A missing folder empties the catalogue and shows warning 861, but leaves FileFindDir unchanged
  // (checked at 595).
  ASSERT_EQ(GMarvix_ApplyCatalogueFolder(&cat_, folder_ + "/missing", &valid), STATUS_OK);
  EXPECT_FALSE(valid);
  EXPECT_TRUE(cat_.entries.empty());
  ASSERT_FALSE(boxes_.boxes().empty());
  EXPECT_EQ(boxes_.boxes().back().text, "The folder " + folder_ + "/missing does not exist.");
  EXPECT_EQ(GPosix_GetPrivateProfileString(TCAT_SECTION, TCAT_KEY_FOLDER, "", 260, "mvxt5.ini"), folder_);
}

TEST_F(CatalogueTest, SearchesLookWhereTheOptionsSayAndNarrowEachOther) {
  MakeFolder();
  MakeTable(Path("jobs.qxt"), {"Jobs", "Economy", "", "", "Sector", {{"X9", "Mining"}}});
  ASSERT_EQ(GMarvix_RefreshTableCatalogue(&cat_), STATUS_OK);
  // The search ignores letter case: "EXPORT" matches the title "Exports \"fob\"".
  EXPECT_EQ(Found("EXPORT", TCAT_SEARCH_TITLE), "trade.qxt ");
  EXPECT_EQ(Found("persons", TCAT_SEARCH_TITLE), "persons.qxx ");
  EXPECT_EQ(Found("every year", TCAT_SEARCH_NOTES), "pop.qxt ");
  EXPECT_EQ(Found("census", TCAT_SEARCH_KEYWORDS), "pop.qxt ");
  EXPECT_EQ(Found("partner", TCAT_SEARCH_DIMENSIONS), "trade.qxt ");
  EXPECT_EQ(Found("x9", TCAT_SEARCH_CODES), "jobs.qxt ");
  EXPECT_EQ(Found("germ", TCAT_SEARCH_LABELS), "trade.qxt ");
  // "germ" appears only in the label Germany, not in any code, so a codes search finds nothing.
  EXPECT_EQ(Found("germ", TCAT_SEARCH_CODES), "");
  EXPECT_TRUE(cat_.filter);
  // A second search only looks at what the first found.
  EXPECT_EQ(Found(".qxt", TCAT_SEARCH_TITLE), "jobs.qxt pop.qxt trade.qxt ");
  // Without ShowAll between them, each search starts from what the previous one left present. "o"
  // keeps the entries whose title or name holds an o, and "jobs" then leaves only jobs.qxt.
  cat_.searchText = "o";
  cat_.searchOptions = {};
  cat_.searchOptions[TCAT_SEARCH_TITLE] = true;
  ASSERT_EQ(GMarvix_SearchTableCatalogue(&cat_), STATUS_OK);
  cat_.searchText = "jobs";
  ASSERT_EQ(GMarvix_SearchTableCatalogue(&cat_), STATUS_OK);
  std::size_t left = 0;
  for (const CatalogueEntry& e : cat_.entries) left += e.present ? 1 : 0;
  EXPECT_EQ(left, 1u);
  GMarvix_ShowAllCatalogueEntries(&cat_);
  EXPECT_FALSE(cat_.filter);
  for (const CatalogueEntry& e : cat_.entries) EXPECT_TRUE(e.present);
}

TEST_F(CatalogueTest, TheProgramsCatalogueIsMadeOnceAndTheFilterResetClearsItsFlag) {
  TableCatalogue* first = nullptr;
  // With create false and no catalogue yet, the answer is null and nothing is made.
  ASSERT_EQ(GMarvix_GetTableCatalogue(&first, false), STATUS_OK);
  EXPECT_EQ(first, nullptr);
  ASSERT_EQ(GMarvix_GetTableCatalogue(&first, true), STATUS_OK);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->pending);
  first->filter = true;
  GMarvix_ResetTableCatalogueFilter();
  EXPECT_FALSE(first->filter);
  TableCatalogue* again = nullptr;
  ASSERT_EQ(GMarvix_GetTableCatalogue(&again, true), STATUS_OK);
  // A second request with create set returns the same catalogue instead of a new one.
  EXPECT_EQ(again, first);
  GMarvix_FreeTableCatalogue();
  ASSERT_EQ(GMarvix_GetTableCatalogue(&again, false), STATUS_OK);
  EXPECT_EQ(again, nullptr);
}

}  // namespace

#include "Samples/extractgen.h"

namespace {

TEST_F(CatalogueTest, AnExtractDefinitionIsSearchedThroughItsFieldDataFiles) {
  MakeFolder();
  // The sample generator adds person.qxx beside the hand-made persons.qxx; the refresh lists both.
  ASSERT_EQ(GSamples_MakeExtract(folder_, 20), STATUS_OK);
  ASSERT_EQ(GMarvix_RefreshTableCatalogue(&cat_), STATUS_OK);
  // The income field's data file names its dimension "Income, yearly"; the region field's codes
  // run from 01 to 10. The definition without fields matches nothing.
  EXPECT_EQ(Found("yearly", TCAT_SEARCH_DIMENSIONS), "person.qxx ");
  EXPECT_EQ(Found("10", TCAT_SEARCH_CODES), "person.qxx ");
  EXPECT_EQ(Found("nowhere", TCAT_SEARCH_DIMENSIONS), "");
  // Reading sound definitions showed no message at all.
  EXPECT_TRUE(boxes_.boxes().empty());

  // A definition that no longer reads as one: warning 8 with its path, no match.
  testenv::WriteFile(Path("person.qxx"), "[Summary]\r\n");
  EXPECT_EQ(Found("yearly", TCAT_SEARCH_DIMENSIONS), "");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The file " + Path("person.qxx") + " could not be opened.");
}

}  // namespace

#include "Blddef/blddef.h"
#include "Ldqxx/ldqxx.h"

namespace {

TEST_F(CatalogueTest, TheFieldsOfADefinitionAreListedByLabelAndSearchedThroughTheirDataFiles) {
  ASSERT_EQ(GSamples_MakeExtract(folder_, 20), STATUS_OK);
  // Loaded from the generated definition file, so the field list comes from what the generator
  // wrote.
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(Path(GSAMPLES_EXTRACT_FILE), &def), STATUS_OK);
  TableCatalogue fields;
  fields.caption = "Fields";
  // The caption set beforehand is kept (checked at 684), while folder becomes the definition's own
  // path.
  ASSERT_EQ(GMarvix_FillFieldCatalogue(&def, GLANG_FRENCH, &fields), STATUS_OK);
  EXPECT_EQ(fields.mode, 1);
  EXPECT_EQ(fields.caption, "Fields");
  EXPECT_EQ(fields.folder, Path(GSAMPLES_EXTRACT_FILE));
  // The coded fields are labelled "Code", the numeric ones "Montant" in French: two categories,
  // both selected.
  ASSERT_EQ(fields.categories.size(), 2u);
  EXPECT_EQ(fields.categories[0].name, "Code");
  EXPECT_EQ(fields.categories[1].name, "Montant");
  EXPECT_TRUE(fields.categories[0].selected && fields.categories[1].selected);
  ASSERT_EQ(fields.entries.size(), 6u);
  // entries[5] is INCOME, a numeric field, so it has kind 2 and the second category, Montant.
  const CatalogueEntry& income = fields.entries[5];
  EXPECT_EQ(income.fileName, "INCOME");
  EXPECT_EQ(income.nameColumn, "Revenu, annuel");
  EXPECT_EQ(income.kind, 2);
  EXPECT_EQ(income.category, 1);
  EXPECT_EQ(fields.entries[0].kind, 1);
  EXPECT_EQ(income.dataFile, Path("person_income.qxd"));

  auto found = [&](const std::string& text, TcatSearchOption option) {
    GMarvix_ShowAllCatalogueEntries(&fields);
    fields.searchOptions = {};
    fields.searchOptions[option] = true;
    fields.searchText = text;
    EXPECT_EQ(GMarvix_SearchFieldCatalogue(&fields), STATUS_OK);
    std::string names;
    for (const CatalogueEntry& e : fields.entries) names += e.present ? e.fileName + " " : "";
    return names;
  };
  // The literal is split in two because 'c' is a hex digit; otherwise the \x escape would take it
  // in and stop being a single byte.
  EXPECT_EQ(found("d\xE9" "clar", TCAT_SEARCH_TITLE), "WEIGHT INCOME ");   // the descriptions
  // Codes that contain "10": REGION's 10, AGE's 10 and YEAR's 2010.
  EXPECT_EQ(found("10", TCAT_SEARCH_CODES), "REGION AGE YEAR ");             // 10, 10, 2010
  // The data files are searched in the catalogue's language.
  EXPECT_EQ(found("annuel", TCAT_SEARCH_DIMENSIONS), "INCOME ");
  // The data files are read in French, so the English dimension text "yearly" matches nothing.
  EXPECT_EQ(found("yearly", TCAT_SEARCH_DIMENSIONS), "");
  EXPECT_TRUE(fields.filter);
}

}  // namespace
