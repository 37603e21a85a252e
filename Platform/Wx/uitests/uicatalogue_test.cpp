// The table catalogue as a user meets it: opened at start, switched to a folder of tables in two
// categories through the folder dialog, searched in each place it can look, a summary edited and
// a table opened from it.
#include <gtest/gtest.h>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

struct Table {
  const char* file;
  const char* title;
  const char* category;
  const char* notes;
  const char* keywords;
  const char* dimension;
  const char* code;
  const char* label;
};

constexpr Table kTables[] = {
    {"pop.qxt", "Population by district", "People", "Counted in the spring census", "census,persons", "District", "D01",
     "Southgate"},
    {"trade.qxt", "Exports of goods", "Economy", "", "", "Partner", "DE", "Germany"},
    {"jobs.qxt", "Jobs by sector", "Economy", "", "", "Sector", "X9", "Mining"},
};

void MakeTables(const std::string& dir) {
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  for (const Table& t : kTables) {
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTable(dir + "/" + t.file, &h, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(h, t.dimension, 0), STATUS_OK);
    std::int32_t field = 0, item = 0;
    ASSERT_EQ(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    ASSERT_EQ(GOrbis_AddItem(h, 0, t.code, &item), STATUS_OK);
    ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, item, t.label), STATUS_OK);
    const std::int32_t first = 0;
    ASSERT_EQ(GOrbis_PutCell(h, &first, 42.0, 0, 0), STATUS_OK);
    ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableTitle(h, 0, t.title), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableCategory(h, 0, t.category), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableNotes(h, 0, t.notes), STATUS_OK);
    ASSERT_EQ(GOrbis_SetKeywords(h, 0, t.keywords), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

// Waits until the catalogue dump shows a line.
std::string WaitCatalogue(Program& program, const std::string& line) {
  std::string dump;
  for (int i = 0; i < 200; ++i) {
    dump = program.Request("catalogue");
    if (dump.find(line) != std::string::npos) break;
    std::this_thread::sleep_for(25ms);
  }
  return dump;
}

// The files listed, in list order.
std::string Files(const std::string& dump) {
  std::string names;
  for (const std::string& f : Lines(dump, "file")) names += f.substr(1, f.find('|') - 1) + " ";
  return names;
}

TEST(CatalogueTest, AFolderIsBrowsedSearchedEverywhereAndATableOpensWithItsSummarySaved) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("catalogue");
  MakeTables(dir);
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  // Opened at start on the settings folder, which holds no table.
  std::string dump = WaitCatalogue(program, "entries: 0");
  ASSERT_EQ(Field(dump, "entries"), "0") << dump;

  // The folder through the folder dialog.
  ASSERT_EQ(program.Request("dialogs " + dir), "ok");
  // The status window of the first rebuild may still be going away: the click waits for it.
  std::string clicked;
  for (int i = 0; i < 80 && (clicked = program.Request("click 2110")) != "ok"; ++i) std::this_thread::sleep_for(25ms);
  ASSERT_EQ(clicked, "ok");
  // The rebuild shows its progress; the dialog is ready again when its search can run.
  dump = WaitCatalogue(program, "search=1 files=1");
  EXPECT_EQ(Lines(dump, "category"), (std::vector<std::string>{"*Economy", " People"})) << dump;
  EXPECT_EQ(Files(dump), "jobs trade ");
  EXPECT_TRUE(testenv::FileExists(dir + "/QXTABLES.DIR"));

  // Every category, then a search in each place.
  ASSERT_EQ(program.Request("click 2103"), "ok");
  dump = WaitCatalogue(program, "counts: 2 3");
  // OK opens the selected table: with none selected it is greyed, and a press is refused.
  EXPECT_EQ(program.Request("click ok"), "error button disabled");
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "0");
  struct Search {
    int box;
    const char* text;
    const char* found;
  };
  const Search searches[] = {{2002, "EXPORTS", "trade "}, {2004, "spring", "pop "},   {2005, "census", "pop "},
                             {2006, "partner", "trade "}, {2007, "x9", "jobs "},       {2008, "southgate", "pop "}};
  for (const Search& s : searches) {
    ASSERT_EQ(program.Request("click 2106"), "ok");
    WaitCatalogue(program, "filter: 0");
    ASSERT_EQ(program.Request("click 2104"), "ok");
    ASSERT_EQ(Field(program.WaitFor("dialog", "3017 Search the catalogue"), "dialog"), "3017 Search the catalogue");
    for (int box : {2002, 2004, 2005, 2006, 2007, 2008}) {
      ASSERT_EQ(program.Request("check " + std::to_string(box) + (box == s.box ? " 1" : " 0")), "ok");
    }
    ASSERT_EQ(program.Request(std::string("type 2009 ") + s.text), "ok");
    ASSERT_EQ(program.Request("click ok"), "ok");
    dump = WaitCatalogue(program, "filter: 1");
    EXPECT_EQ(Files(dump), s.found) << s.text;
    EXPECT_EQ(Field(dump, "filtered"), "Search results");
  }

  // The summary of the table found last: a new title saved into the table.
  ASSERT_EQ(program.Request("choose 2099 0"), "ok");
  ASSERT_EQ(Field(WaitCatalogue(program, "summary=1"), "selected title"), "Population by district");
  ASSERT_EQ(program.Request("click 2108"), "ok");
  ASSERT_EQ(Field(program.WaitFor("dialog", "3509 Summary information"), "dialog"), "3509 Summary information");
  ASSERT_EQ(program.Request("type 2335 Population & households"), "ok");
  ASSERT_EQ(program.Request("click ok"), "ok");
  dump = WaitCatalogue(program, "Population & households");
  EXPECT_EQ(Field(dump, "selected title"), "Population && households");

  // Opened by a double click; it enters the recent-file list.
  ASSERT_EQ(program.Request("activate 2099 0"), "ok");
  dump = program.WaitFor("documents", "1");
  ASSERT_EQ(Field(dump, "documents"), "1");
  EXPECT_NE(dump.find("path=" + dir + "/pop.qxt title=Population & households"), std::string::npos) << dump;
  EXPECT_EQ(Field(dump, "dialog"), "none");
  EXPECT_TRUE(HasWord(Field(dump, "enabled"), "31104"));
  // No message on the way; the one dialog was the folder's.
  EXPECT_EQ(program.BoxLog().find("[box]"), std::string::npos) << program.BoxLog();
  EXPECT_NE(program.BoxLog().find("[dialog] -> " + dir), std::string::npos) << program.BoxLog();
  ASSERT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// Quitting while the catalogue opened at start is still up, with a table opened meanwhile: the
// dialog is cancelled and the program ends cleanly (it used to free the dialog from the frame's
// destruction while the dialog's loop still ran, and abort).
TEST(CatalogueTest, QuitWithTheStartCatalogueOpenEndsCleanly) {
  Program program(Resources());
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  ASSERT_NE(WaitCatalogue(program, "entries: 0").find("entries: 0"), std::string::npos);
  ASSERT_EQ(program.Request("open " + std::string(MARVIX_SAMPLES) + "/population.qxt"), "ok");
  ASSERT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0) << program.StandardError();
}

}  // namespace
