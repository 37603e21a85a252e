// Save extract as a person uses it: person.qxx opened, a query of women made in the query view,
// File > Save extract with an SPSS program chosen in the save dialog, REGION and AGE chosen in the
// extract-field dialog with the query applied; pspp runs the program over the data file and counts
// the generator's women. A subset of the same fields without the query is saved as a new extract
// and opened. A name of another kind is refused with a warning; an existing data file is kept
// when the user says No, and the data file takes the name of the second dialog. An extract saved
// over another leaves none of the replaced one's field data files behind.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/init.h>

#include "Samples/extractgen.h"
#include "support/fileslist.h"
#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

// The row of a field in the dialog's list, or -1.
int RowOf(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" items=");
  if (at == std::string::npos) return -1;
  std::istringstream in(line.substr(at + 7));
  int row = 0;
  for (std::string item; std::getline(in, item, '|'); ++row)
    if (item == name) return row;
  return -1;
}

class SaveExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("uisaveext");
    (void)CopySampleExtract(dir_);
    program_.Start({dir_ + "/person.qxx"});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
  }
  void TearDown() override {
    QuitProgram(program_);
  }
  // The field dialog of the command, once it is up.
  std::string FieldDialog() { return WaitForDialog(program_, "7980"); }
  wxInitializer wx_;
  std::string dir_;
  Program program_{Resources()};
};

TEST_F(SaveExtractTest, SpssExportOfChosenFieldsRunsInPsppAndSubsetOpens) {
  // Without a query the record constraint cannot be applied: the check box is disabled.
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/all.sps"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  std::string d = FieldDialog();
  ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d;
  EXPECT_NE(ControlLine(d, 7980).find("disabled checked=0"), std::string::npos) << d;
  const std::string list = ControlLine(d, 7981);
  EXPECT_NE(list.find("count=6 selections= items="), std::string::npos) << list;
  // Cancel writes nothing.
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/all.sps"));

  // The query: women only.
  ASSERT_EQ(program_.Request("command 31609"), "ok");
  for (int i = 0; i < 100 && program_.Request("qview dump").rfind("columns=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(DropOnQueryCell(program_, "SEX", 0, 0), "move 11 drop 6");
  const auto [x, y] = QueryCell(program_, 0, -1);
  ASSERT_EQ(program_.Request("qview dclick " + std::to_string(x) + " " + std::to_string(y)), "ok");
  ASSERT_EQ(WaitForDialog(program_, "7210").rfind("dialog: 7210", 0), 0u);
  ASSERT_EQ(program_.Request("choose 7212 1"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);

  // SPSS: REGION and AGE, the query applied.
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/women.sps"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  d = FieldDialog();
  ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d;
  EXPECT_NE(ControlLine(d, 7980).find("enabled checked=1"), std::string::npos) << d;
  const int region = RowOf(ControlLine(d, 7981), "Region");
  const int age = RowOf(ControlLine(d, 7981), "Age");
  ASSERT_GE(region, 0) << d;
  ASSERT_GE(age, 0) << d;
  ASSERT_EQ(program_.Request("choose 7981 " + std::to_string(region) + " " + std::to_string(age)), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  for (int i = 0; i < 200 && !std::filesystem::exists(dir_ + "/women.txt"); ++i) std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/women.sps")) << program_.BoxLog();
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/women.txt")) << program_.BoxLog();

  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
  int women = 0;
  long ages = 0;
  for (const GSamplesPerson& p : people) {
    if (p.sex != "2") continue;
    ++women;
    ages += p.age;
  }
  ASSERT_GT(women, 0);
  ASSERT_LT(women, GSAMPLES_PERSON_COUNT);
  // pspp reads the data file through the program and counts the cases and the ages (the fields in
  // the list's order: V1 is the age, V2 the region, both codes).
  {
    std::ofstream driver(dir_ + "/count.sps");
    driver << "INCLUDE FILE='" << dir_ << "/women.sps'.\n"
           << "COMPUTE one=1.\nCOMPUTE age=NUMBER(V1, F2.0).\n"
           << "AGGREGATE OUTFILE=* /BREAK=one /n=N /ages=SUM(age).\n"
           << "PRINT /'cases=' n (F8.0) ' ages=' ages (F12.0).\nEXECUTE.\n";
  }
  const std::string run = "cd '" + dir_ + "' && pspp -b -O format=txt -o '" + dir_ + "/count.txt' '" + dir_ +
                          "/count.sps' > '" + dir_ + "/pspp.log' 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << testenv::ReadFile(dir_ + "/pspp.log");
  const std::string out = testenv::ReadFile(dir_ + "/count.txt") + testenv::ReadFile(dir_ + "/pspp.log");
  EXPECT_NE(out.find("cases=" + std::string(8 - std::to_string(women).size(), ' ') + std::to_string(women)),
            std::string::npos) << out;
  EXPECT_NE(out.find(" ages=" + std::string(12 - std::to_string(ages).size(), ' ') + std::to_string(ages)),
            std::string::npos) << out;

  // A subset of the same fields, every record: written as a new extract and opened.
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/part.qxx"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  d = FieldDialog();
  ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d;
  ASSERT_EQ(program_.Request("check 7980 0"), "ok");
  ASSERT_EQ(program_.Request("choose 7981 " + std::to_string(region) + " " + std::to_string(age)), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/part.qxx")) << program_.BoxLog();
  const std::string first = Field(program_.Request("dump"), "active");
  ASSERT_EQ(program_.Request("open " + dir_ + "/part.qxx"), "ok");
  const std::string two = program_.WaitFor("documents", "2");
  ASSERT_EQ(Field(two, "documents"), "2") << two << program_.BoxLog();
  // The command goes to the window in front: wait until the new extract's window is that window.
  for (int i = 0; i < 200; ++i) {
    const std::string now = program_.Request("dump");
    if (Field(now, "tabs") == "2" && Field(now, "active") != first) break;
    std::this_thread::sleep_for(50ms);
  }
  // The new extract offers its two fields, every record behind them.
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/part.txt"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  d = FieldDialog();
  ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d;
  EXPECT_NE(ControlLine(d, 7981).find("count=2 "), std::string::npos) << d;
  ASSERT_EQ(program_.Request("choose 7981 0 1"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  for (int i = 0; i < 200 && !std::filesystem::exists(dir_ + "/part.txt"); ++i) std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  std::ifstream text(dir_ + "/part.txt");
  int lines = 0;
  for (std::string line; std::getline(text, line);) ++lines;
  EXPECT_EQ(lines, GSAMPLES_PERSON_COUNT);
}

// The names the command refuses or asks about: a kind it cannot write ends with a warning and no
// file; an SPSS program whose data file exists asks, and No leads to a second dialog whose name
// the program then reads.
TEST_F(SaveExtractTest, ForeignKindWarnsAndAnExistingDataFileIsKeptOnNo) {
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/fields.csv"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("fields.csv") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("fields.csv is not a kind"), std::string::npos) << program_.BoxLog();
  EXPECT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/fields.csv"));

  testenv::WriteFile(dir_ + "/kept.txt", "mine\n");
  ASSERT_EQ(program_.Request("answers no"), "ok");
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/kept.sps|" + dir_ + "/other.txt"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  const std::string d = FieldDialog();
  ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d << program_.BoxLog();
  EXPECT_NE(program_.BoxLog().find("kept.txt exists already"), std::string::npos) << program_.BoxLog();
  ASSERT_EQ(program_.Request("choose 7981 0"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  for (int i = 0; i < 200 && !std::filesystem::exists(dir_ + "/other.txt"); ++i) std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(testenv::ReadFile(dir_ + "/kept.txt"), "mine\n");
  // The second dialog says which file it asks for.
  EXPECT_NE(program_.BoxLog().find("[dialog] save 'Save the data file as' in '" + dir_ + "/' name 'kept.txt'"),
            std::string::npos) << program_.BoxLog();
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/kept.sps")) << program_.BoxLog();
  EXPECT_NE(testenv::ReadFile(dir_ + "/kept.sps").find("FILE='" + dir_ + "/other.txt'"), std::string::npos);
}

// The data file of an SPSS program that exists already: a Yes to replacing it keeps it until the
// new one is written whole. Cancelling the field dialog, or choosing no field, leaves it as it was
// (it was deleted at the Yes); a save carried through replaces it, with no temporary file left.
TEST_F(SaveExtractTest, AYesToReplaceTheDataFileKeepsItUntilTheNewOneIsWritten) {
  testenv::WriteFile(dir_ + "/kept.txt", "mine\n");
  struct Case {
    const char* answers;  // a script differing from the last one starts again
    const char* choose;   // empty: the field dialog is cancelled
  };
  for (const Case c : {Case{"yes", ""}, Case{"yes,yes", "choose 7981"}}) {
    SCOPED_TRACE(c.answers);
    ASSERT_EQ(program_.Request(std::string("answers ") + c.answers), "ok");
    ASSERT_EQ(program_.Request("dialogs " + dir_ + "/kept.sps"), "ok");
    ASSERT_EQ(program_.Request("command 31117"), "ok");
    const std::string d = FieldDialog();
    ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d << program_.BoxLog();
    EXPECT_NE(program_.BoxLog().find("kept.txt exists already"), std::string::npos) << program_.BoxLog();
    if (*c.choose == '\0') {
      ASSERT_EQ(program_.Request("click cancel"), "ok");
    } else {
      ASSERT_EQ(program_.Request(c.choose), "ok");
      ASSERT_EQ(program_.Request("click ok"), "ok");
    }
    ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(dir_ + "/kept.txt")) << program_.BoxLog();
    EXPECT_EQ(testenv::ReadFile(dir_ + "/kept.txt"), "mine\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/kept.sps"));
  }
  // Carried through: the data file holds the records, and only the two files are new.
  ASSERT_EQ(program_.Request("answers yes,yes,yes"), "ok");
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/kept.sps"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  const std::string d = FieldDialog();
  ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d << program_.BoxLog();
  ASSERT_EQ(program_.Request("choose 7981 " + std::to_string(RowOf(ControlLine(d, 7981), "Sex"))), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  for (int i = 0; i < 200 && !std::filesystem::exists(dir_ + "/kept.sps"); ++i) std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/kept.sps")) << program_.BoxLog();
  const std::string data = testenv::ReadFile(dir_ + "/kept.txt");
  EXPECT_EQ(static_cast<int>(std::count(data.begin(), data.end(), '\n')), GSAMPLES_PERSON_COUNT);
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string().rfind("~", 0), 0u) << entry.path();
}

// The save dialog as a user meets it: titled for the command, proposing a new name beside the
// extract (never the open extract's own file, nor one that exists); choosing another type without
// typing gives the proposed name that type's extension; a name refused (the open extract itself)
// opens the dialog again, without first asking whether to replace the file, and the next name
// goes on to the field dialog.
TEST_F(SaveExtractTest, TheDialogProposesANewNameFollowsTheTypeAndAsksAgainAfterARefusal) {
  const auto boxLogHas = [&](const std::string& text) {
    for (int i = 0; i < 200 && program_.BoxLog().find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    return program_.BoxLog().find(text) != std::string::npos;
  };
  const std::string shown = "[dialog] save 'Save extract as' in '" + dir_ + "/' name '";
  const std::string types = "' types *.qxx *.dbf *.sas *.sps *.txt selected 1";
  testenv::WriteFile(dir_ + "/person1.qxx", "taken\n");

  // The open extract named, refused in words, and the dialog shown again for the next name.
  ASSERT_EQ(program_.Request("answers yes"), "ok");
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/person.qxx|" + dir_ + "/women.qxx"), "ok");
  ASSERT_EQ(program_.Request("command 31117"), "ok");
  std::string d = FieldDialog();
  ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d << program_.BoxLog();
  const std::string log = program_.BoxLog();
  EXPECT_NE(log.find(shown + "person2.qxx" + types), std::string::npos) << log;
  EXPECT_NE(log.find("person.qxx is the one open in this window"), std::string::npos) << log;
  EXPECT_NE(log.find("[dialog] -> refused " + dir_ + "/person.qxx"), std::string::npos) << log;
  EXPECT_NE(log.find("[dialog] -> " + dir_ + "/women.qxx"), std::string::npos) << log;
  EXPECT_EQ(log.find("already exists"), std::string::npos) << log;
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);

  // Each type chosen with the proposed name left as it is.
  struct Case {
    const char* answer;
    const char* chosen;
  };
  for (const Case c : {Case{"4:", "person2.sps"}, Case{"2:", "person2.dbf"}, Case{"1:", "person2.qxx"}}) {
    SCOPED_TRACE(c.answer);
    ASSERT_EQ(program_.Request(std::string("dialogs ") + c.answer), "ok");
    ASSERT_EQ(program_.Request("command 31117"), "ok");
    d = FieldDialog();
    ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d << program_.BoxLog();
    EXPECT_TRUE(boxLogHas("[dialog] -> " + dir_ + "/" + c.chosen)) << program_.BoxLog();
    ASSERT_EQ(program_.Request("click cancel"), "ok");
    ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/person2.sps"));
}

// An extract open in another window is not written over: that window would go on with a definition
// its file no longer holds, and its next edit would write the old definition back. Save extract and
// the save-as of a read-only definition (which a field command must write) warn, write nothing,
// and every window stays as it was.
TEST_F(SaveExtractTest, AnExtractOpenInAnotherWindowIsNotWrittenOver) {
  struct Case {
    const char* front;    // the extract window in front, a copy of person.qxx
    bool readOnly;
    const char* answers;  // the derived field's "save under another name?", then replacing the file
    const char* command;
  };
  const Case cases[] = {{"other.qxx", false, "yes", "31117"}, {"fixed.qxx", true, "ok,yes", "31604"}};
  const std::string before = testenv::ReadFile(dir_ + "/person.qxx");
  int documents = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string front = dir_ + "/" + c.front;
    std::filesystem::copy_file(dir_ + "/person.qxx", front);
    if (c.readOnly) std::filesystem::permissions(front, std::filesystem::perms::owner_read);
    ASSERT_EQ(program_.Request("open " + front), "ok");
    const std::string count = std::to_string(++documents);
    ASSERT_EQ(Field(program_.WaitFor("documents", count), "documents"), count) << program_.BoxLog();
    // The command goes to the window in front: wait until the new window is that window.
    for (int i = 0; i < 200 && Field(program_.Request("dump"), "active").find(c.front) == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(300ms);
    ASSERT_NE(Field(program_.Request("dump"), "active").find(c.front), std::string::npos);
    const std::size_t warned = program_.BoxLog().rfind("person.qxx is open in another window");
    ASSERT_EQ(program_.Request(std::string("answers ") + c.answers), "ok");
    ASSERT_EQ(program_.Request("dialogs " + dir_ + "/./person.qxx"), "ok");
    ASSERT_EQ(program_.Request(std::string("command ") + c.command), "ok");
    const auto warnedAgain = [&] {
      const std::size_t at = program_.BoxLog().rfind("person.qxx is open in another window");
      return at != std::string::npos && (warned == std::string::npos || at > warned);
    };
    for (int i = 0; i < 100 && !warnedAgain(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(warnedAgain()) << program_.BoxLog();
    EXPECT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
    EXPECT_EQ(testenv::ReadFile(dir_ + "/person.qxx"), before);
    EXPECT_EQ(Field(program_.Request("dump"), "documents"), count);
  }
  EXPECT_NE(program_.BoxLog().find("cannot be written. Save it under another name?"), std::string::npos);
}

// Save extract over an extract saved before: once the user agrees to replace it, the new extract
// is written and the replaced one's field data files go; the source's files stay and the new
// extract opens.
TEST_F(SaveExtractTest, AnExtractSavedOverAnotherLeavesNoneOfItsFieldFiles) {
  const auto save = [&](const std::vector<std::string>& names) {
    ASSERT_EQ(program_.Request("dialogs " + dir_ + "/part.qxx"), "ok");
    ASSERT_EQ(program_.Request("command 31117"), "ok");
    const std::string d = FieldDialog();
    ASSERT_EQ(d.rfind("dialog: 7980", 0), 0u) << d << program_.BoxLog();
    std::string rows;
    for (const std::string& name : names) rows += " " + std::to_string(RowOf(ControlLine(d, 7981), name));
    ASSERT_EQ(program_.Request("choose 7981" + rows), "ok");
    ASSERT_EQ(program_.Request("click ok"), "ok");
    ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  };
  const std::vector<std::string> before = testenv::FilesIn(dir_);
  ASSERT_NO_FATAL_FAILURE(save({"Region", "Age"}));
  ASSERT_EQ(testenv::FilesIn(dir_).size(), before.size() + 3) << program_.BoxLog();
  ASSERT_EQ(program_.Request("answers yes"), "ok");
  ASSERT_NO_FATAL_FAILURE(save({"Sex"}));
  EXPECT_NE(program_.BoxLog().find("part.qxx already exists"), std::string::npos) << program_.BoxLog();
  std::vector<std::string> want = before;
  want.push_back("part.qxx");
  want.push_back("partSEX.qxd");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(testenv::FilesIn(dir_), want) << program_.BoxLog();

  ASSERT_EQ(program_.Request("open " + dir_ + "/part.qxx"), "ok");
  const std::string two = program_.WaitFor("documents", "2");
  ASSERT_EQ(Field(two, "documents"), "2") << two << program_.BoxLog();
  for (int i = 0; i < 200 && Field(program_.Request("dump"), "active").find("part.qxx") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  const std::string definition = program_.Request("definition");
  EXPECT_EQ(Field(definition, "path"), dir_ + "/part.qxx") << definition;
  EXPECT_EQ(Field(definition, "source 0"), "SEX type=512") << definition;
  EXPECT_EQ(Field(definition, "source 1"), "<missing source 1>") << definition;
}

}  // namespace
