// Building a table from the sample extract on the real program: person.qxx opened, Region, Sex and
// Year tied to dimensions, the weight set, the build command 31612; the finished table in its new
// window is checked cell for cell against weighted sums computed from the generator's records, and
// the working view goes on with an empty temporary table. The same definition over the generator's
// fixed-length and dBASE III files built by the same command into the view's own table. The sample extract's definition turned,
// through the test channel (no dialog sets a data source), into one over the generator's fixed-
// length data file: saved by File > Save view as a build definition file, and a field without code
// table dropped on the query view, which scans its codes from the data file.
#include <cmath>
#include <cstdlib>
#include <map>

#include "Lang/lang.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Samples/datafilegen.h"
#include "Samples/extractgen.h"
#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

class BuildCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("uibuild");
    ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, dir_));
  }
  void TearDown() override {
    // A table built from the extract and not saved is a temporary table: Exit asks about it.
    QuitProgram(program_, "no,no,no");
  }
  bool Enabled(int id) { return HasWord(Field(program_.Request("dump"), "enabled"), std::to_string(id)); }

  Program program_{Resources()};
  std::string dir_;
};

TEST_F(BuildCommandTest, BuildsTheWeightedTableInANewWindow) {
  EXPECT_EQ(Field(program_.Request("definition"), "kind"), "3");
  EXPECT_FALSE(Enabled(31612));
  ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
  ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
  ASSERT_EQ(program_.Request("tie YEAR 2 0"), "ok");
  ASSERT_EQ(program_.Request("weight WEIGHT"), "ok");
  const std::string definition = program_.Request("definition");
  EXPECT_EQ(Field(definition, "weight"), "WEIGHT");
  EXPECT_EQ(Field(definition, "complete"), "0") << definition;
  EXPECT_TRUE(Enabled(31612));
  SaveShot(program_, "build-before", "tshot");
  ASSERT_EQ(program_.Request("command 31612"), "ok");
  program_.WaitFor("documents", "2");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  const std::string dump = program_.Request("dump");
  SaveShot(program_, "build-after", "tshot");
  SaveShot(program_, "build-window");

  // Expected: the sum of the weights per region, sex and year, and every total.
  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
  std::map<std::string, double> want;
  for (const GSamplesPerson& p : people) {
    for (const std::string& r : {p.region, std::string("Total")})
      for (const std::string& s : {p.sex, std::string("Total")})
        for (const std::string& y : {std::to_string(p.year), std::string("Total")}) want[r + "|" + s + "|" + y] += p.weight;
  }
  const std::string cells = program_.Request("cells");
  EXPECT_EQ(Field(cells, "dimensions"), "3");
  // The engine orders the dimensions by their places in the view: each is known by its items
  // (ten regions, two sexes, twenty years, each with its total).
  const std::map<std::string, std::string> got = CellsByCodes(cells, {{11u, 0}, {3u, 1}, {21u, 2}});
  const std::size_t checked = ExpectCells(got, want);
  EXPECT_EQ(checked, 11u * 3u * 21u);
  // Two documents: the working view on a new temporary extract table (state 4), the finished table
  // (state 0) in the new, active window.
  const std::vector<std::string> docs = Lines(dump, "document");
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].rfind("state=4 ", 0), 0u) << docs[0];
  EXPECT_EQ(docs[1].rfind("state=0 ", 0), 0u) << docs[1];
  // Its title names the extract after a blank; its notes name the definition the user opened,
  // not the temporary file the table lives in until it is saved.
  EXPECT_NE(docs[1].find(" title=Year, Region, Sex (person)"), std::string::npos) << docs[1];
  const std::size_t at = docs[1].find(" path=") + 6;
  const std::string path = docs[1].substr(at, docs[1].find(" title=") - at);
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  std::string notes;
  EXPECT_EQ(GOrbis_GetTableNotes(h, GLANG_ENGLISH, &notes, 32000), STATUS_OK);
  EXPECT_NE(notes.find(" from " + dir_ + "/person.qxx. "), std::string::npos) << notes;
  EXPECT_EQ(notes.find(path), std::string::npos) << notes;
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  (void)GOrbis_StopEngine();
}

// The definition over the generator's data file (fixed-length records ended by CR LF, or dBASE
// III, whose records start with the deletion flag): the data source and the fields' places in the
// records; REGION without its code table.
class DataFileTest : public BuildCommandTest {
 protected:
  void SetUp() override {
    BuildCommandTest::SetUp();
    const bool dbase = Dbase();
    const std::string path = DataFolder() + (dbase ? "/person.dbf" : "/person.txt");
    ASSERT_EQ(GSamples_WriteDataFile(path, dbase ? GSamplesDataFormat::kDbase : GSamplesDataFormat::kFixedCrLf,
                                     GSAMPLES_PERSON_COUNT),
              STATUS_OK);
    ASSERT_EQ(program_.Request(std::string("datasource ") + (dbase ? "QXDBASE.DLL 0 0 " : "QXTEXT.DLL -3 0 ") + path),
              "ok");
    const int flag = dbase ? 1 : 0;
    auto at = [&](const char* name, int start, const char* rest) {
      return program_.Request(std::string("fieldat ") + name + " " + std::to_string(start + flag) + " " + rest);
    };
    ASSERT_EQ(at("REGION", 11, "2 Character nocodes"), "ok");
    ASSERT_EQ(at("SEX", 13, "1 Character"), "ok");
    ASSERT_EQ(at("AGE", 14, "3 Numeric"), "ok");
    ASSERT_EQ(at("YEAR", 17, "4 Character"), "ok");
    ASSERT_EQ(at("WEIGHT", 21, "5 Numeric"), "ok");
    ASSERT_EQ(at("INCOME", 26, "16 Numeric"), "ok");
  }
  virtual bool Dbase() const { return false; }
  virtual std::string DataFolder() { return dir_; }

  // Region, sex and year tied to the dimensions, the weight set, the build command: the view's own
  // table holds the weighted sums of the generator's records, cell for cell; the regions came from
  // the data file.
  void BuildAndCheck(const std::string& shot) {
    ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
    ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
    ASSERT_EQ(program_.Request("tie YEAR 2 0"), "ok");
    ASSERT_EQ(program_.Request("weight WEIGHT"), "ok");
    EXPECT_EQ(Field(program_.Request("definition"), "complete"), "0");
    EXPECT_TRUE(Enabled(31612));
    ASSERT_EQ(program_.Request("command 31612"), "ok") << program_.BoxLog();
    // The built table's document becomes a table (state 0) once the build is through.
    for (int i = 0; i < 400 && Field(program_.Request("dump"), "document").rfind("state=0 ", 0) != 0; ++i)
      std::this_thread::sleep_for(50ms);
    SaveShot(program_, shot, "tshot");
    std::vector<GSamplesPerson> people;
    ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
    std::map<std::string, double> want;
    for (const GSamplesPerson& p : people) want[p.region + "|" + p.sex + "|" + std::to_string(p.year)] += p.weight;
    const std::string cells = program_.Request("cells");
    const std::map<std::string, std::string> got = CellsByCodes(cells, {{10u, 0}, {2u, 1}, {20u, 2}});
    ASSERT_EQ(got.size(), 10u * 2u * 20u) << cells.substr(0, 600) << program_.BoxLog();
    for (const auto& [key, value] : got) {
      const auto it = want.find(key);
      if (it == want.end()) {
        EXPECT_TRUE(value == "missing" || value == "0") << key << " " << value;
      } else {
        EXPECT_NEAR(std::atof(value.c_str()), it->second, 1e-6) << key;
      }
    }
    // One document: the view's table, built, now a table (state 0) still to be saved, which the
    // program asks about when it closes.
    const std::vector<std::string> docs = Lines(program_.Request("dump"), "document");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].rfind("state=0 ", 0), 0u) << docs[0];
    EXPECT_EQ(program_.BoxLog(), "");
    EXPECT_EQ(program_.Request("answers no"), "ok");
  }
};

class DbaseFileTest : public DataFileTest {
 protected:
  bool Dbase() const override { return true; }
};

TEST_F(DataFileTest, BuildCommandBuildsTheTableFromTheDataFile) { BuildAndCheck("build-datafile"); }

TEST_F(DbaseFileTest, BuildCommandBuildsTheTableFromTheDbaseFile) { BuildAndCheck("build-dbase"); }

// A data file gone before the build: the message names it (it read "The file  does not exist."),
// and the view keeps its definition.
TEST_F(DataFileTest, ADataFileThatIsGoneIsNamed) {
  const std::string gone = dir_ + "/gone.txt";
  ASSERT_EQ(program_.Request("datasource QXTEXT.DLL -3 0 " + gone), "ok");
  ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
  ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
  ASSERT_EQ(program_.Request("command 31612"), "ok");
  // The build runs after the command's reply: its message comes a little later.
  for (int i = 0; i < 200 && program_.BoxLog().empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Count(program_.BoxLog(), "The file " + gone + " does not exist."), 1) << program_.BoxLog();
  EXPECT_EQ(Field(program_.Request("definition"), "source"), gone);
}

TEST_F(DataFileTest, SaveViewWritesTheBuildDefinitionFile) {
  // The data-source definition's table view offers the save an extract's greys.
  EXPECT_TRUE(Enabled(31107));
  EXPECT_EQ(program_.Request("dialogs " + dir_ + "/person.qxu"), "ok");
  EXPECT_EQ(program_.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir_ + "/person.qxu")) << program_.BoxLog();
  const std::string text = testenv::ReadFile(dir_ + "/person.qxu");
  EXPECT_EQ(text.rfind("[Input]\r\n", 0), 0u) << text.substr(0, 300);
  // The data file lies in the definition's folder: named bare.
  EXPECT_NE(text.find("Source=person.txt\r\n"), std::string::npos) << text.substr(0, 300);
  EXPECT_NE(text.find("[Output]\r\n"), std::string::npos);
}

// Region (codes from the data file), Sex and Year tied one after the other, each new dimension
// placed before the ones there: the build definition file names each dimension's own code file,
// and Region, which has none, with its texts and new-codes policy.
TEST_F(DataFileTest, SaveViewNamesEachDimensionsOwnCodeFile) {
  ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
  ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
  ASSERT_EQ(program_.Request("tie YEAR 2 0"), "ok");
  const std::string definition = program_.Request("definition");
  ASSERT_EQ(Field(definition, "field 0") + " " + Field(definition, "field 1") + " " + Field(definition, "field 2"),
            "YEAR REGION SEX");
  EXPECT_EQ(program_.Request("dialogs " + dir_ + "/person.qxu"), "ok");
  EXPECT_EQ(program_.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir_ + "/person.qxu")) << program_.BoxLog();
  const std::string text = testenv::ReadFile(dir_ + "/person.qxu");
  const std::string output = text.substr(text.find("[Output]\r\n"));
  EXPECT_NE(output.find("\r\nDim1=Year,person_year.qxd\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\r\nDim2=REGION,\"REGION\",Add,Normal\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\r\nDim3=Sex,person_sex.qxd\r\n"), std::string::npos) << output;
}

// The data file in a folder whose path leaves room for the data file's name but not for the code
// table's ("persREGI.qxd", 260 characters with the folder, one too many for a table file): the scan
// cannot create its table there.
class LongFolderTest : public DataFileTest {
 protected:
  std::string DataFolder() override {
    const std::size_t length = 247;
    std::string folder = dir_ + "/" + std::string(length - dir_.size() - 1, 'd');
    ::mkdir(folder.c_str(), 0755);
    return folder;
  }

  std::string OpenQueryView() {
    EXPECT_EQ(program_.Request("command 31609"), "ok");
    std::string q;
    for (int i = 0; i < 100 && (q = program_.Request("qview dump")).rfind("columns=", 0) != 0; ++i)
      std::this_thread::sleep_for(50ms);
    return q;
  }
};

TEST_F(LongFolderTest, ACodeTableThatCannotBeCreatedIsAskedForUnderAnotherName) {
  ASSERT_EQ(OpenQueryView().rfind("columns=0 ", 0), 0u);
  ASSERT_EQ(program_.Request("dialogs " + dir_ + "/region"), "ok");
  EXPECT_EQ(DropOnQueryCell(program_, "REGION", 0, 0), "move 11 drop 6") << program_.BoxLog();
  // Message 8296 names the table that could not be made; the save dialog offers dimension files.
  const std::string boxes = program_.BoxLog();
  EXPECT_NE(boxes.find("persREGI.qxd cannot be created. Choose another file name."), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("types *.qxd"), std::string::npos) << boxes;
  // The chosen name took the kind's extension and holds the ten regions of the data file.
  EXPECT_TRUE(testenv::FileExists(dir_ + "/region.qxd"));
  const std::string q = program_.Request("qview dump");
  EXPECT_EQ(Column(q, 0).substr(0, 30), "REGION coded ends=1 values=10:") << q << boxes;
}

TEST_F(LongFolderTest, CancellingTheQuestionDropsNothing) {
  ASSERT_EQ(OpenQueryView().rfind("columns=0 ", 0), 0u);
  ASSERT_EQ(program_.Request("dialogs cancel"), "ok");
  (void)DropOnQueryCell(program_, "REGION", 0, 0);
  const std::string boxes = program_.BoxLog();
  EXPECT_NE(boxes.find("cannot be created. Choose another file name."), std::string::npos) << boxes;
  EXPECT_EQ(program_.Request("qview dump").rfind("columns=0 ", 0), 0u);
  // Nothing else was said: the cancel ends the drop quietly.
  EXPECT_EQ(boxes.find("[box]", boxes.find("Choose another file name.")), std::string::npos) << boxes;
}

// The data file in a folder named with a space and accents: the path is handed over as the file
// system names it, and the build reads the records from there.
class AccentedFolderTest : public DataFileTest {
 protected:
  std::string DataFolder() override {
    const std::string folder = dir_ + "/donn\xC3\xA9" "es \xC3\xA9t\xC3\xA9";  // "données été" in UTF-8
    ::mkdir(folder.c_str(), 0755);
    return folder;
  }
};

TEST_F(AccentedFolderTest, BuildCommandBuildsTheTableFromTheDataFile) {
  EXPECT_EQ(Field(program_.Request("definition"), "source"), DataFolder() + "/person.txt");
  BuildAndCheck("build-accented-folder");
}

TEST_F(DataFileTest, AFieldWithoutCodeTableDroppedOnTheQueryViewHasItsCodesScanned) {
  ASSERT_EQ(program_.Request("command 31609"), "ok");
  std::string q;
  for (int i = 0; i < 100 && (q = program_.Request("qview dump")).rfind("columns=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(q.rfind("columns=0 ", 0), 0u) << q;
  EXPECT_EQ(DropOnQueryCell(program_, "REGION", 0, 0), "move 11 drop 6") << program_.BoxLog();
  q = program_.Request("qview dump");
  // The ten regions of the data file, every one selected as a dropped field's codes are.
  EXPECT_EQ(Column(q, 0).substr(0, 30), "REGION coded ends=1 values=10:") << q << program_.BoxLog();
  for (const char* code : {"\"01\"", "\"10\""}) EXPECT_NE(Column(q, 0).find(code), std::string::npos) << code;
}

}  // namespace
