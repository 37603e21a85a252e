// Every change reaches the table file when its command ends: a pasted cell, an item's note, the
// table summary and an inserted item, each made through the test channel, are in the table after
// the program is killed with SIGKILL right after the command; the program killed at random moments
// while such commands commit leaves a table the validator passes, as it was or as the commands
// left it.
#include <wx/init.h>

#include <random>

#include "Orbis/orbiscell.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisval.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

// The current dimension, and every dimension's current item.
struct Current {
  int dimension = -1;
  std::vector<int> items;
};

// The value of the cell at every dimension's current item, read through the engine.
void ExpectCellAt(TableHandle h, const Current& at, double want) {
  std::vector<std::int32_t> items(at.items.begin(), at.items.end());
  std::vector<const std::int32_t*> rows;
  for (const std::int32_t& i : items) rows.push_back(&i);
  double value = 0;
  std::uint8_t flag = 0;
  ASSERT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, rows.data(), &value, &flag), STATUS_OK);
  EXPECT_DOUBLE_EQ(value, want);
}

class CommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("commit");
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  }
  void TearDown() override { EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK); }

  // A fresh copy of the sample table, opened in a new program that shows its table window.
  std::string StartOn(Program& program, const std::string& name) {
    const std::string table = dir_ + "/" + name;
    testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    program.Start({table});
    EXPECT_TRUE(program.WaitReady());
    program.WaitFor("documents", "1");
    for (int i = 0; i < 200 && Field(program.Request("table"), "total rows") == "<missing total rows>"; ++i)
      std::this_thread::sleep_for(50ms);
    return table;
  }

  // Waits until the command has ended (its frame's state word is back to 0) and no dialog is open.
  static void WaitCommandEnd(Program& program) {
    for (int i = 0; i < 400; ++i) {
      const std::string dump = program.Request("dump");
      if (Field(dump, "command state") == "0" && Field(dump, "dialog") == "none") return;
      std::this_thread::sleep_for(25ms);
    }
    ADD_FAILURE() << "the command did not end: " << program.Request("dump");
  }

  static void ExpectValid(const std::string& path, const std::string& what) {
    bool valid = false;
    ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, ""), STATUS_OK) << what;
    EXPECT_TRUE(valid) << what << ": the validator finds an error";
  }

  static Current CurrentOf(Program& program) {
    const std::string t = program.Request("table");
    Current c;
    c.dimension = std::atoi(Field(t, "current dimension").c_str());
    c.items = Ints(Field(t, "current items"));
    return c;
  }

  // The test channel's client reaches the program whose private folder the environment names.
  static void Use(const Program& program) { ::setenv("XDG_RUNTIME_DIR", program.runtime().c_str(), 1); }

  // Pastes a value into the current cell and waits for the command's end; gives the cell.
  static Current PasteValue(Program& program, const std::string& value) {
    const Current at = CurrentOf(program);
    EXPECT_EQ(program.Request("setclipboard " + value), "ok");
    EXPECT_EQ(program.Request("command 31202"), "ok");
    for (int i = 0; i < 200 && Field(program.Request("table"), "current value") != value; ++i)
      std::this_thread::sleep_for(25ms);
    EXPECT_EQ(Field(program.Request("table"), "current value"), value);
    return at;
  }

  std::string dir_;
  wxInitializer wx_;
};

struct CommitCase {
  const char* name;
  // Makes the change through the test channel; gives what the check needs.
  std::function<void(Program&, Current*)> change;
  // Checks the reopened table.
  std::function<void(TableHandle, const Current&)> check;
};

TEST_F(CommitTest, AChangeIsInTheTableAfterAKillRightAfterItsCommand) {
  const std::vector<CommitCase> cases = {
      {"a pasted cell",
       [](Program& p, Current* at) {
         *at = CurrentOf(p);
         ASSERT_EQ(p.Request("setclipboard 4711.5"), "ok");
         ASSERT_EQ(p.Request("command 31202"), "ok");
         for (int i = 0; i < 200 && Field(p.Request("table"), "current value") != "4711.5"; ++i)
           std::this_thread::sleep_for(25ms);
         ASSERT_EQ(Field(p.Request("table"), "current value"), "4711.5");
       },
       [](TableHandle h, const Current& at) { ExpectCellAt(h, at, 4711.5); }},
      {"an item's note",
       [](Program& p, Current* at) {
         *at = CurrentOf(p);
         ASSERT_EQ(p.Request("command 31205"), "ok");
         std::string notes;
         for (int i = 0; i < 200 && (notes = p.Request("notes")).rfind("error", 0) == 0; ++i)
           std::this_thread::sleep_for(25ms);
         ASSERT_EQ(p.Request("type 2340 Kept after a kill"), "ok");
         ASSERT_EQ(p.Request("click ok"), "ok");
       },
       [](TableHandle h, const Current& at) {
         ASSERT_GE(at.dimension, 0);
         ASSERT_GT(at.items.size(), static_cast<std::size_t>(at.dimension));
         std::string note;
         for (const LanguageNumber language : {LanguageNumber{0}, GLANG_ENGLISH}) {
           std::string text;
           if (GOrbis_GetItemNote(h, at.dimension, language, at.items[at.dimension], &text, 32000) == STATUS_OK &&
               !text.empty())
             note = text;
         }
         EXPECT_EQ(note, "Kept after a kill");
       }},
      {"the table summary's author",
       [](Program& p, Current* at) {
         *at = CurrentOf(p);
         ASSERT_EQ(p.Request("command 31203"), "ok");
         for (int i = 0; i < 200 && p.Request("dialogstate").rfind("dialog: 3509", 0) != 0; ++i)
           std::this_thread::sleep_for(25ms);
         ASSERT_EQ(p.Request("type 2338 Kept after a kill"), "ok");
         ASSERT_EQ(p.Request("click ok"), "ok");
       },
       [](TableHandle h, const Current&) {
         std::string author;
         for (const LanguageNumber language : {LanguageNumber{0}, GLANG_ENGLISH}) {
           std::string text;
           if (GOrbis_GetTableAuthor(h, language, &text) == STATUS_OK && !text.empty()) author = text;
         }
         EXPECT_EQ(author, "Kept after a kill");
       }},
      {"an inserted item",
       [](Program& p, Current* at) {
         *at = CurrentOf(p);
         ASSERT_EQ(p.Request("command 31506"), "ok");
         for (int i = 0; i < 200 && p.Request("itemdlg insert") == "error none"; ++i) std::this_thread::sleep_for(25ms);
         ASSERT_EQ(p.Request("type 9335 Q1"), "ok");
         ASSERT_EQ(p.Request("click ok"), "ok");
       },
       [](TableHandle h, const Current& at) {
         std::int32_t item = -1;
         bool found = false;
         ASSERT_EQ(GOrbis_ScanItemByCode(h, at.dimension, "Q1", &item, &found), STATUS_OK);
         EXPECT_TRUE(found) << "the inserted item is not in dimension " << at.dimension;
       }},
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(Resources());
    const std::string table = StartOn(program, std::string("t") + std::to_string(&c - cases.data()) + ".qxt");
    Current at;
    c.change(program, &at);
    WaitCommandEnd(program);
    program.Kill();
    ExpectValid(table, c.name);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(table, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
    c.check(h, at);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

// The program killed at random moments while pasted cells are committed, each kill in a program
// of its own on the table the last one left (whose next open rolls back what a kill cut short):
// the table opens and passes the validator every time.
TEST_F(CommitTest, RandomKillsDuringCommitsLeaveAValidTable) {
  const char* given = std::getenv("MARVIX_COMMIT_KILLS");
  const int kills = given != nullptr ? std::max(1, std::atoi(given)) : 30;
  std::mt19937 random(20261216);
  std::string table;
  int beforeEnd = 0;
  int afterEnd = 0;
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    Program program(Resources());
    if (table.empty()) {
      table = StartOn(program, "killed.qxt");
    } else {
      program.Start({table});
      ASSERT_TRUE(program.WaitReady());
      program.WaitFor("documents", "1");
      for (int i = 0; i < 200 && Field(program.Request("table"), "total rows") == "<missing total rows>"; ++i)
        std::this_thread::sleep_for(50ms);
    }
    // A few pastes down the column, then the kill after a random wait (none up to 40 ms) while the
    // last one runs.
    const int pastes = 1 + static_cast<int>(random() % 3);
    for (int n = 0; n < pastes; ++n) {
      ASSERT_EQ(program.Request("setclipboard " + std::to_string(1000 * (k + 1) + n)), "ok");
      ASSERT_EQ(program.Request("command 31202"), "ok");
      if (n + 1 < pastes) {
        WaitCommandEnd(program);
        ASSERT_EQ(program.Request("key 317"), "ok");  // down one row
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    const bool ended = Field(program.Request("dump"), "command state") == "0";
    program.Kill();
    (ended ? afterEnd : beforeEnd) += 1;
    ExpectValid(table, "after the kill");
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(table, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK) << "after the kill";
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
  std::printf("%d kills: %d during a command or its commit, %d after it ended; the table valid after each\n",
              kills, beforeEnd, afterEnd);
}

// Changes that cannot reach the table file (another program reads it, or the file was deleted
// under the table) are not given up without a word when the window closes: the close says why
// they cannot be written and keeps the window unless the user chooses to close it anyway; once the
// reader has gone, the close writes them.
TEST_F(CommitTest, ChangesThatCannotBeWrittenAreNotDroppedSilentlyAtTheClose) {
  {
    SCOPED_TRACE("read in another program");
    Program writer(Resources());
    const std::string table = StartOn(writer, "shared.qxt");
    Program reader(Resources());
    Use(reader);
    reader.Start({table});
    ASSERT_TRUE(reader.WaitReady());
    EXPECT_NE(Field(reader.WaitFor("documents", "1"), "document").find("readonly=1"), std::string::npos);
    Use(writer);
    const Current at = PasteValue(writer, "4711.5");
    WaitCommandEnd(writer);
    // The close asks; the answer is the safe one (No): the window stays.
    ASSERT_EQ(writer.Request("command 27602"), "ok");
    for (int i = 0; i < 200 && writer.BoxLog().find("Close the table anyway?") == std::string::npos; ++i)
      std::this_thread::sleep_for(25ms);
    WaitCommandEnd(writer);
    EXPECT_EQ(Field(writer.Request("dump"), "documents"), "1");
    const std::string boxes = writer.BoxLog();
    EXPECT_NE(boxes.find("Close the table anyway?"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find(table + " is open for reading in another program"), std::string::npos) << boxes;
    Use(reader);
    ASSERT_EQ(reader.Request("quit"), "ok");
    EXPECT_EQ(reader.WaitExit(), 0);
    Use(writer);
    ASSERT_EQ(writer.Request("command 27602"), "ok");
    EXPECT_EQ(Field(writer.WaitFor("documents", "0"), "documents"), "0");
    writer.Kill();
    ExpectValid(table, "after the close");
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(table, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
    ExpectCellAt(h, at, 4711.5);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
  {
    SCOPED_TRACE("deleted under the table");
    Program program(Resources());
    const std::string table = StartOn(program, "gone.qxt");
    ASSERT_EQ(::unlink(table.c_str()), 0);
    (void)PasteValue(program, "4711.5");
    WaitCommandEnd(program);
    EXPECT_NE(program.BoxLog().find("The file " + table + " was deleted or moved"), std::string::npos)
        << program.BoxLog();
    ASSERT_EQ(program.Request("answers yes"), "ok");
    ASSERT_EQ(program.Request("command 27602"), "ok");
    EXPECT_EQ(Field(program.WaitFor("documents", "0"), "documents"), "0");
    EXPECT_NE(program.BoxLog().find("Close the table anyway?"), std::string::npos) << program.BoxLog();
    // Nothing is made in its place, and nothing is left beside its name.
    EXPECT_FALSE(testenv::FileExists(table));
    EXPECT_FALSE(testenv::FileExists(table + "-journal"));
    ASSERT_EQ(program.Request("quit"), "ok");
    EXPECT_EQ(program.WaitExit(), 0);
  }
}

}  // namespace
