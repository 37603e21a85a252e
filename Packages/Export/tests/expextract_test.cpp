// The extract exports on a small extract: the worked files of every format byte for byte, the
// record constraint and its work file, names made unique, quotes and comments that must not break
// the syntax, fields of another length, cancel and failure keeping the old target.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Double/double.h"
#include "Export/expextract.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Nfile/nfile.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfmt.h"
#include "Orbisu/orbisu.h"
#include "Query/query.h"
#include "Samples/extractgen.h"
#include "Srcfld/srcfld.h"
#include "support/extractfix.h"
#include "support/fileslist.h"
#include "support/smalldisk.h"
#include "support/testenv.h"

namespace {

// The same pair is set on the definition in SetUp and passed to every field file that Coded and
// Numeric write, so each file carries the ids the extract expects.
constexpr std::int32_t kSerial = 5;
constexpr std::int32_t kProcess = 6;

// A job status that cancels at one kind of report: any count report, named or not, whose kind
// equals the one given answers STATUS_CANCELLED, and every other kind goes on with STATUS_OK. Each
// test picks the export phase it wants to stop this way.
class CancelAt : public GNullJobStatus {
 public:
  explicit CancelAt(std::int32_t kind) : kind_(kind) {}
  Status ReportNamedCount(std::int32_t kind, const std::string&, std::int32_t, std::uint32_t) override {
    return kind == kind_ ? STATUS_CANCELLED : STATUS_OK;
  }
  Status ReportCount(std::int32_t kind, std::int32_t, std::uint32_t) override {
    return kind == kind_ ? STATUS_CANCELLED : STATUS_OK;
  }

 private:
  std::int32_t kind_;
};



class ExtractExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language module and the engine must be up before the definition's text stores are used
    // below; TearDown undoes both in reverse.
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("expextract");
    def_.SetKind(GBLDDEF_EXTRACT);
    def_.SetExtractPath(dir_ + "/x.qxx");
    // The extract path and ids must be set before any field is added, since Add reads
    // GetExtractPath() for each entry.
    def_.SetExtractIds(kSerial, kProcess);
    GMultiLangText* store = nullptr;
    ASSERT_EQ(def_.GetTextStore(&store), STATUS_OK);
    ASSERT_EQ(store->AddLanguage(GLANG_ENGLISH), STATUS_OK);
    ASSERT_EQ(store->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, "People"), STATUS_OK);
  }
  void TearDown() override {
    // The source field list is released while the engine still runs, before the StopEngine call
    // below.
    fields_.reset();
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // A coded field: codes with labels (an empty label: none), records by item index.
  void Coded(const std::string& name, const std::string& description,
             const std::vector<std::pair<std::string, std::string>>& items, const std::vector<std::int32_t>& records) {
    // File names are the first four characters of the field name plus a running counter, so
    // Example() makes "Regi0.qxd" and then "Inco1.qxd", the names the folder listing of the first
    // test expects.
    const std::string path = dir_ + "/" + name.substr(0, 4) + std::to_string(count_++) + ".qxd";
    std::vector<std::string> codes;
    for (const auto& item : items) codes.push_back(item.first);
    // One record per entry of records, each holding the index of its item in items.
    ASSERT_EQ(extractfix::WriteCoded(path, codes, records, kSerial, kProcess), STATUS_OK);
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &t), STATUS_OK);
    std::int32_t field = 0;
    // A text field named Label is added to dimension 0 of the code file; items whose label is
    // empty are skipped, so they have no label at all.
    ASSERT_EQ(GOrbisu_AddFieldWithAttributes(t, 0, "Label", ORBIS_FIELD_TEXT, false, true, &field), STATUS_OK);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].second.empty()) {
        ASSERT_EQ(GOrbis_SetItemFieldText(t, 0, field, static_cast<std::int32_t>(i), items[i].second), STATUS_OK);
      }
    }
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    // The code file is closed before it is registered, so the export opens it fresh.
    Add(name, description, "Coded", path);
  }
  void Numeric(const std::string& name, const std::string& description, const std::vector<double>& values,
               const std::vector<bool>& missing, const std::string& label = "") {
    const std::string path = dir_ + "/" + name.substr(0, 4) + std::to_string(count_++) + ".qxd";
    ASSERT_EQ(extractfix::WriteNumeric(path, values, missing, kSerial, kProcess), STATUS_OK);
    // A numeric field gets no code table; missing[i] marks value i as missing, and its value is
    // then ignored.
    Add(name, description, "Raw", path, label);
  }
  void Add(const std::string& name, const std::string& description, const char* type, const std::string& path,
           const std::string& label = "") {
    SourceFieldEntry* entry = nullptr;
    ASSERT_EQ(def_.AddSourceField(name, type, "0", "0", "0", "0", path, def_.GetExtractPath(), 0, 0, &entry, true),
              STATUS_OK);
    ASSERT_EQ(entry->texts->AddLanguage(GLANG_ENGLISH), STATUS_OK);
    // The dimension name is the label when one is given, else the field name;
    // DbaseNamesAreMadeUnique uses this to give three fields the same name text.
    ASSERT_EQ(entry->texts->SetText(GLANG_ENGLISH, GLNGDAT_DIMENSION_NAME, label.empty() ? name : label), STATUS_OK);
    ASSERT_EQ(entry->texts->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, description), STATUS_OK);
  }
  // The worked example: Region (A North, B12 South) and Income (1.5, missing, 100).
  void Example() {
    Coded("Region", "Region", {{"A", "North"}, {"B12", "South"}}, {0, 1, 0});
    Numeric("Income", "Income", {1.5, 0, 100}, {false, true, false});
  }
  GSourceFieldList* Fields() {
    // Each call builds a new list from the current fields, so fields added after an earlier call
    // are seen; the previous list is destroyed here.
    fields_ = std::make_unique<GAllSourceFields>();
    EXPECT_EQ(fields_->AttachEx(&def_, GLANG_ENGLISH, GLANG_ENGLISH, GSRCFLD_OWN_TEXTS), STATUS_OK);
    return fields_.get();
  }
  std::vector<std::int32_t> All() {
    std::vector<std::int32_t> out;
    // Field indexes in the order the fields were added.
    for (std::int32_t i = 0; i < def_.GetSourceFieldCount(); ++i) out.push_back(i);
    return out;
  }
  // Keeps records whose item of the named coded field is one of items.
  void Constrain(const std::string& name, const std::vector<std::int32_t>& keep, std::int32_t items) {
    // Adds one group with one constraint to the definition's query, built from the named field's
    // code file.
    GQuery* query = nullptr;
    ASSERT_EQ(def_.GetQuery(&query), STATUS_OK);
    GQueryGroup group;
    ASSERT_EQ(group.CreateInQuery(*query), STATUS_OK);
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(def_.FindSourceField(name, &f), STATUS_OK);
    GQueryConstraint c;
    ASSERT_EQ(c.CreateFromDataFile(group, name, f->codeFile), STATUS_OK);
    // Every item below items that is not in keep is deselected, so only records whose item is kept
    // pass when an export applies the query.
    for (std::int32_t i = 0; i < items; ++i) {
      if (std::find(keep.begin(), keep.end(), i) == keep.end()) {
        ASSERT_EQ(c.DeselectItem(i), STATUS_OK);
      }
    }
  }

  testenv::LogScope log_;
  std::string dir_;
  GBuildDefinition def_;
  std::unique_ptr<GSourceFieldList> fields_;
  GNullJobStatus job_;
  int count_ = 0;
};

TEST_F(ExtractExportTest, WorkedTextAndDbaseFiles) {
  Example();
  const std::string text = dir_ + "/out.txt";
  ASSERT_EQ(ExportTextExtract(text, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  // Both columns are right-aligned to their widest value (3 for "B12" and for "1.5"/"100"), and
  // the missing income is written "-".
  EXPECT_EQ(testenv::ReadFile(text), "  A1.5\r\nB12  -\r\n  A100\r\n");

  const std::string dbf = dir_ + "/out.dbf";
  bool changed = true;
  ASSERT_EQ(ExportDbfExtract(dbf, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_, &changed), STATUS_OK);
  // Both names fit dBase as they are, so the flag reporting renamed fields is cleared.
  EXPECT_FALSE(changed);
  std::string expected("\x03\0\0\0\x03\0\0\0\x61\0\x07\0", 12);
  expected += std::string(20, '\0');
  expected[29] = '\x03';  // the language driver of code page 1252
  std::string d1(32, '\0');
  d1.replace(0, 6, "REGION");
  d1[11] = 'C';
  d1[16] = 3;
  std::string d2(32, '\0');
  d2.replace(0, 6, "INCOME");
  d2[11] = 'N';
  d2[16] = 3;
  d2[17] = 1;
  // Header 32 bytes, two field descriptors of 32, the end byte 0x0D, then three records of 7 bytes
  // (dBase's leading flag byte, 3 of Region, 3 of Income): 32 + 64 + 1 + 21 = 118.
  expected += d1 + d2 + "\x0D" + "   A1.5" + " B12   " + "   A100";
  EXPECT_EQ(testenv::ReadFile(dbf).size(), 118u);
  EXPECT_EQ(testenv::ReadFile(dbf), expected);
  // Nothing but the two outputs is left in the folder.
  EXPECT_EQ(testenv::FilesIn(dir_), (std::vector<std::string>{"Inco1.qxd", "Regi0.qxd", "out.dbf", "out.txt"}));
}

TEST_F(ExtractExportTest, WorkedSpssAndSasFiles) {
  Example();
  const std::string data = dir_ + "/EXTRACT.DAT";
  const std::string sps = dir_ + "/out.sps";
  ASSERT_EQ(ExportSpssExtract(sps, data, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  // In the SPSS data file a missing value is left blank rather than written "-".
  EXPECT_EQ(testenv::ReadFile(data), "  A1.5\r\nB12   \r\n  A100\r\n");
  const std::string head = "* People\r\n   Extract definition " + dir_ + "/x.qxx.\r\n\r\n";
  // Columns are numbered from 1: V1 takes bytes 1-3 as text and V2 bytes 4-6; codes in VALUE
  // LABELS are padded like the data, so "A" appears as '  A'.
  EXPECT_EQ(testenv::ReadFile(sps), head +
                            "\r\nDATA LIST FILE='" + data + "' /\r\n   V1 1-3 (A)\r\n   V2 4-6.\r\n"
                            "\r\nVARIABLE LABELS\r\n   V1 'Region'\r\n   V2 'Income'.\r\n"
                            "\r\nVALUE LABELS\r\n   V1\r\n   '  A' 'North'\r\n   'B12' 'South' /.\r\n");
  // pspp reads the codes with the blanks the data file puts in front of them: each record's code
  // takes its label (a label for 'A' named no value read, and "  A" showed bare).
  {
    const std::string driver = dir_ + "/labels.sps", labels = dir_ + "/labels.csv";
    testenv::WriteFile(driver, "INSERT FILE='" + sps + "' SYNTAX=BATCH ERROR=STOP.\n"
                               "SAVE TRANSLATE /OUTFILE='" + labels + "' /TYPE=CSV /CELLS=LABELS /REPLACE.\n");
    // pspp runs in batch from the export folder; a nonzero exit fails the test and prints pspp's
    // log.
    const std::string run = "cd '" + dir_ + "' && pspp -b -o '" + dir_ + "/pspp.txt' '" + driver + "' > '" + dir_ +
                            "/pspp.log' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << testenv::ReadFile(dir_ + "/pspp.log");
    std::string got = testenv::ReadFile(labels);
    // Carriage returns are removed so the CSV can be split on "\n" alone.
    got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
    EXPECT_EQ(got.substr(0, got.find('\n')), "North,1.5") << got;
    EXPECT_NE(got.find("\nSouth,"), std::string::npos) << got;
    EXPECT_NE(got.find("\nNorth,100"), std::string::npos) << got;
  }

  const std::string sas = dir_ + "/out.sas";
  ASSERT_EQ(ExportSasExtract(sas, data, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  // The SAS export rewrites the same data file, now writing a missing value as "."; its format
  // codes, unlike SPSS's, are not padded.
  EXPECT_EQ(testenv::ReadFile(data), "  A1.5\r\nB12  .\r\n  A100\r\n");
  EXPECT_EQ(testenv::ReadFile(sas), "/* People\r\n   Extract definition " + dir_ + "/x.qxx */\r\n"
                        "\r\nPROC FORMAT;\r\n   VALUE $V1FT\r\n   'A' = 'North'\r\n   'B12' = 'South';\r\n"
                        "\r\nDATA;\r\nINFILE '" + data + "' LRECL=6;\r\nINPUT\r\n   V1 $ 1-3\r\n   V2 4-6;\r\n"
                        "\r\nLABEL\r\n   V1 = 'Region'\r\n   V2 = 'Income';\r\n"
                        "\r\nFORMAT\r\n   V1 $V1FT.;\r\n");
}

TEST_F(ExtractExportTest, WithoutCodedFieldsTheLabelSectionsAreEmpty) {
  // Only a numeric field, so neither script has any value label entry.
  Numeric("Income", "Income", {2, 3}, {false, false});
  const std::string data = dir_ + "/d.dat";
  const std::string sps = dir_ + "/o.sps";
  ASSERT_EQ(ExportSpssExtract(sps, data, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  // The VALUE LABELS command is still written, closed at once by its period.
  EXPECT_NE(testenv::ReadFile(sps).find("\r\nVALUE LABELS.\r\n"), std::string::npos);
  const std::string sas = dir_ + "/o.sas";
  ASSERT_EQ(ExportSasExtract(sas, data, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  const std::string text = testenv::ReadFile(sas);
  EXPECT_NE(text.find("\r\nPROC FORMAT;\r\n\r\nDATA;"), std::string::npos);
  EXPECT_NE(text.find("\r\nFORMAT;\r\n"), std::string::npos);
}

TEST_F(ExtractExportTest, ApostrophesAndCommentEndsCannotBreakTheSyntax) {
  GMultiLangText* store = nullptr;
  ASSERT_EQ(def_.GetTextStore(&store), STATUS_OK);
  ASSERT_EQ(store->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, "Survey */ of the year."), STATUS_OK);
  Coded("Place", "Owner's place", {{"O'B", "O'Brien's"}, {"C", ""}}, {0, 1});
  const std::string data = dir_ + "/it's.dat";
  const std::string sps = dir_ + "/o.sps";
  ASSERT_EQ(ExportSpssExtract(sps, data, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  const std::string spss = testenv::ReadFile(sps);
  // The SPSS comment line drops the title's final period.
  EXPECT_EQ(spss.substr(0, spss.find("\r\n")), "* Survey */ of the year");
  // An apostrophe in a quoted string is doubled, here in the data file's path.
  EXPECT_NE(spss.find("FILE='" + dir_ + "/it''s.dat'"), std::string::npos);
  EXPECT_NE(spss.find("V1 'Owner''s place'"), std::string::npos);
  EXPECT_NE(spss.find("'O''B' 'O''Brien''s'"), std::string::npos);
  EXPECT_NE(spss.find("'  C' 'C' /."), std::string::npos);  // no label: the code again
  const std::string sasPath = dir_ + "/o.sas";
  ASSERT_EQ(ExportSasExtract(sasPath, data, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  const std::string sas = testenv::ReadFile(sasPath);
  EXPECT_EQ(sas.substr(0, sas.find("\r\n")), "/* Survey * / of the year.");
}

TEST_F(ExtractExportTest, RecordConstraintKeepsSelectedRecordsAndRemovesItsWorkFile) {
  // Five records with items 0,1,2,1,0; the constraint below keeps items 1 and 2 (B12 and C), so
  // records 1, 2 and 3 remain.
  Coded("Region", "Region", {{"A", "North"}, {"B12", "South"}, {"C", "East"}}, {0, 1, 2, 1, 0});
  Numeric("Income", "Income", {1, 2.25, 3, 4, 5}, {false, false, false, false, false});
  Constrain("Region", {1, 2}, 3);
  const std::string text = dir_ + "/sel.txt";
  ASSERT_EQ(ExportTextExtract(text, Fields(), All(), &def_, true, GLANG_ENGLISH, &job_), STATUS_OK);
  // Income is measured on the selected records only: 2.25 sets width 4.
  EXPECT_EQ(testenv::ReadFile(text), "B122.25\r\n  C   3\r\nB12   4\r\n");
  // Without the flag the constraint is not applied.
  ASSERT_EQ(ExportTextExtract(text, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  // Without the query all five records are written, each 3 + 4 + 2 = 9 bytes, since 2.25 still
  // sets Income's width to 4.
  EXPECT_EQ(testenv::ReadFile(text).size(), 5u * 9);
  // The SPSS comment lists the query under the definition line.
  const std::string sps = dir_ + "/q.sps";
  ASSERT_EQ(ExportSpssExtract(sps, dir_ + "/q.dat", Fields(), All(), &def_, true, GLANG_ENGLISH, &job_), STATUS_OK);
  const std::string spss = testenv::ReadFile(sps);
  EXPECT_NE(spss.find("x.qxx\r\n      "), std::string::npos);
  // A cancel in either phase removes the selection work file too.
  for (std::int32_t kind : {EXPORT_JOB_EXTRACT_SETUP, EXPORT_JOB_EXTRACT_WRITE}) {
    // First cancel while the selection is set up, then while the records are written.
    CancelAt cancel(kind);
    EXPECT_EQ(ExportTextExtract(dir_ + "/c.txt", Fields(), All(), &def_, true, GLANG_ENGLISH, &cancel),
              STATUS_CANCELLED);
  }
  // Neither cancel leaves the target file behind.
  EXPECT_FALSE(testenv::FileExists(dir_ + "/c.txt"));
  // No selection work file (a name containing BOOL) and no temporary file (a name containing "~")
  // may remain.
  for (const std::string& name : testenv::FilesIn(dir_)) EXPECT_EQ(name.find("BOOL"), std::string::npos) << name;
  for (const std::string& name : testenv::FilesIn(dir_)) EXPECT_EQ(name.find("~"), std::string::npos) << name;
}

TEST_F(ExtractExportTest, FieldsOfAnotherLengthFailBeforeAnyFileAndTheOldTargetStays) {
  // Region has three records but Income two, so the export refuses before writing anything.
  Coded("Region", "Region", {{"A", ""}}, {0, 0, 0});
  Numeric("Income", "Income", {1, 2}, {false, false});
  const std::string text = dir_ + "/old.txt";
  testenv::WriteFile(text, "old");
  EXPECT_EQ(ExportTextExtract(text, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_), STATUS_FAILURE);
  // The existing target keeps its content.
  EXPECT_EQ(testenv::ReadFile(text), "old");
  // An empty field list is refused as well.
  EXPECT_EQ(ExportTextExtract(text, Fields(), {}, &def_, false, GLANG_ENGLISH, &job_), STATUS_FAILURE);
}

TEST_F(ExtractExportTest, CancelWhileWritingKeepsTheOldTargets) {
  Example();
  const std::string data = dir_ + "/d.dat";
  const std::string sps = dir_ + "/o.sps";
  testenv::WriteFile(data, "old data");
  testenv::WriteFile(sps, "old syntax");
  // The cancel comes while writing, after both targets could have been started.
  CancelAt cancel(EXPORT_JOB_EXTRACT_WRITE);
  EXPECT_EQ(ExportSpssExtract(sps, data, Fields(), All(), &def_, false, GLANG_ENGLISH, &cancel), STATUS_CANCELLED);
  // Both old targets survive and no "~" temporary is left.
  EXPECT_EQ(testenv::ReadFile(data), "old data");
  EXPECT_EQ(testenv::ReadFile(sps), "old syntax");
  for (const std::string& name : testenv::FilesIn(dir_)) EXPECT_EQ(name.find("~"), std::string::npos) << name;
}

// A full or a read-only disk under an exported file: the export fails with a message that names
// the file and says why, and leaves nothing on that disk.
TEST_F(ExtractExportTest, AFullOrReadOnlyDiskNamesTheFileAndWhy) {
  Example();
  const std::string folder = dir_ + "/disk";
  // The folder that RunOnSmallDisk turns into the full or read-only disk.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string onDisk = folder + "/x";
  const std::string data = dir_ + "/d.dat";
  const struct {
    testenv::SmallDisk kind;
    const char* why;
  } disks[] = {{testenv::SmallDisk::full, "No space left on device"},
               {testenv::SmallDisk::readOnly, "Read-only file system"}};
  const struct {
    const char* what;
    std::function<Status()> run;
  } exports[] = {
      {"text data", [&] { return ExportTextExtract(onDisk + ".txt", Fields(), All(), &def_, false, GLANG_ENGLISH, &job_); }},
      {"spss data", [&] {
         return ExportSpssExtract(dir_ + "/o.sps", onDisk + ".dat", Fields(), All(), &def_, false, GLANG_ENGLISH, &job_);
       }},
      {"spss syntax", [&] {
         return ExportSpssExtract(onDisk + ".sps", data, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_);
       }},
  };
  for (const auto& disk : disks) {
    for (const auto& e : exports) {
      SCOPED_TRACE(std::string(disk.why) + ", " + e.what);
      // After the export the lambda returns STATUS_FAILURE if any file besides the disk's "filler"
      // is left, so the check two lines below can tell a leftover file from the export's own
      // error.
      const testenv::SmallDiskResult r = testenv::RunOnSmallDisk(disk.kind, folder, [&] {
        const Status st = e.run();
        for (const std::string& name : testenv::FilesIn(folder))
          if (name != "filler") return STATUS_FAILURE;  // something left on the disk
        return st;
      });
      // Without a mountable file system the whole test is skipped rather than failed.
      if (!r.ran) GTEST_SKIP() << "no file system can be mounted for the test here";
      EXPECT_NE(r.status, STATUS_OK);
      EXPECT_NE(r.status, STATUS_FAILURE) << "the export left a file on the disk";
      // The message must name the file on the disk and carry the system's reason text.
      EXPECT_NE(r.message.find(onDisk), std::string::npos) << r.message;
      EXPECT_NE(r.message.find(disk.why), std::string::npos) << r.message;
    }
  }
}

TEST_F(ExtractExportTest, NarrowAndWideColumns) {
  // All missing: a column of width 1; a code of 16 characters; a code table wider than its records.
  Numeric("Gone", "Gone", {0, 0}, {true, true});
  // Three codes but records only use the first two; the column is 16 wide, as long as the longest
  // code.
  Coded("Long", "Long", {{"ABCDEFGHIJKLMNOP", ""}, {"Q", ""}, {"NEVERUSEDCODE", ""}}, {0, 1});
  const std::string text = dir_ + "/n.txt";
  // Fields in the order given: Long (index 1) first, then Gone (index 0).
  ASSERT_EQ(ExportTextExtract(text, Fields(), {1, 0}, &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(text), "ABCDEFGHIJKLMNOP-\r\n               Q-\r\n");
  const std::string data = dir_ + "/n.dat";
  const std::string sps = dir_ + "/n.sps";
  ASSERT_EQ(ExportSpssExtract(sps, data, Fields(), {0}, &def_, false, GLANG_ENGLISH, &job_), STATUS_OK);
  // In the SPSS data each missing value is a single blank, and the variable takes column 1 only.
  EXPECT_EQ(testenv::ReadFile(data), " \r\n \r\n");
  EXPECT_NE(testenv::ReadFile(sps).find("V1 1-1."), std::string::npos);
}

TEST_F(ExtractExportTest, DbaseNamesAreMadeUnique) {
  // Three fields whose name text is Age, and one that must begin with a letter.
  for (const char* name : {"Age1", "Age2", "Age3"}) Numeric(name, name, {1}, {false}, "Age");
  Numeric("Wave", "Wave", {1}, {false}, "2nd wave");
  const std::string dbf = dir_ + "/n.dbf";
  bool changed = false;
  ASSERT_EQ(ExportDbfExtract(dbf, Fields(), All(), &def_, false, GLANG_ENGLISH, &job_, &changed), STATUS_OK);
  // A name had to be changed, so the flag is set.
  EXPECT_TRUE(changed);
  const std::string bytes = testenv::ReadFile(dbf);
  std::vector<std::string> names;
  // Each descriptor is 32 bytes after the 32-byte header; its first 11 bytes hold the name, and
  // c_str() cuts it at the first zero byte.
  for (int i = 0; i < 4; ++i) names.push_back(bytes.substr(32 + 32 * i, 11).c_str());
  // "2nd wave" gets an F in front and its blank becomes an underscore.
  EXPECT_EQ(names, (std::vector<std::string>{"AGE", "AGE1", "AGE12", "F2ND_WAVE"}));

  // Names only cleaned, no collision: the flag stays false. No records: the header alone.
  Numeric("x", "x", {}, {});
  const std::string empty = dir_ + "/e.dbf";
  ASSERT_EQ(ExportDbfExtract(empty, Fields(), {4}, &def_, false, GLANG_ENGLISH, &job_, &changed), STATUS_OK);
  EXPECT_FALSE(changed);
  // With no records the file is the header, one descriptor and the end byte: 32 + 32 + 1 = 65.
  EXPECT_EQ(testenv::ReadFile(empty).size(), 32u + 32 + 1);
}

// The sample extract under a query, exported in the three formats that other programs read, and
// read back by pspp, by an independent reading of the SAS program, and by dbfread and ssconvert.
TEST_F(ExtractExportTest, OtherProgramsReadTheSampleExtract) {
  GBuildDefinition sample;
  const std::string folder = testenv::NewDir("expextract_sample");
  constexpr std::int32_t kCount = 400;
  // The sample definition and its field files are built for 400 people.
  ASSERT_EQ(GSamples_BuildExtractDefinition(folder, &sample, kCount), STATUS_OK);
  // Region 02, 05 or 10.
  {
    GQuery* query = nullptr;
    ASSERT_EQ(sample.GetQuery(&query), STATUS_OK);
    GQueryGroup group;
    ASSERT_EQ(group.CreateInQuery(*query), STATUS_OK);
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(sample.FindSourceField("REGION", &f), STATUS_OK);
    GQueryConstraint c;
    ASSERT_EQ(c.CreateFromDataFile(group, "REGION", f->codeFile), STATUS_OK);
    for (std::int32_t i = 0; i < 10; ++i) {
      // Items 1, 4 and 9 stay selected; the generated people are filtered to the same three
      // regions at the loop below.
      if (i != 1 && i != 4 && i != 9) {
        ASSERT_EQ(c.DeselectItem(i), STATUS_OK);
      }
    }
  }
  GAllSourceFields fields;
  // This list takes its texts from the code files, unlike Fields(), which uses the definition's
  // own texts.
  ASSERT_EQ(fields.AttachEx(&sample, GLANG_ENGLISH, GLANG_ENGLISH, GSRCFLD_CODE_FILE_TEXTS), STATUS_OK);
  // The expected records: values as text, null for missing, and each coded value's label.
  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, kCount, &people), STATUS_OK);
  std::vector<std::map<std::string, std::string>> labels(4);
  // The first four fields are the coded ones; each code maps to its label, or to itself when it
  // has none.
  for (std::int32_t f = 0; f < 4; ++f) {
    ASSERT_EQ(fields.Select(f), STATUS_OK);
    bool stop = false;
    ASSERT_EQ(fields.ForEachCode(
                  [&](std::int32_t, const std::string& code, const std::string& label, bool*) {
                    labels[static_cast<std::size_t>(f)][code] = label.empty() ? code : label;
                    return STATUS_OK;
                  },
                  &stop),
              STATUS_OK);
  }
  // Quotes a string for the JSON file, putting a backslash before each double quote and backslash.
  auto quote = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    return out + "\"";
  };
  std::string rows, labelRows;
  int selected = 0;
  for (const GSamplesPerson& p : people) {
    // Only people of the three kept regions form the expected rows, in their generated order.
    if (p.region != "02" && p.region != "05" && p.region != "10") continue;
    std::string income = "null";
    if (!p.incomeMissing) {
      unsigned d = 0;
      std::string text;
      // The expected income text comes from the same number formatting the export uses; the
      // decimal count is not needed here.
      GExport_ExtractNumberText(p.income, &text, &d);
      income = quote(text);
    }
    const std::vector<std::string> coded = {p.region, p.sex, std::to_string(p.age), std::to_string(p.year)};
    std::string row = "[", labelRow = "[";
    for (std::size_t f = 0; f < coded.size(); ++f) {
      row += quote(coded[f]) + ",";
      labelRow += quote(labels[f][coded[f]]) + ",";
    }
    // A row holds the four codes, the weight as std::to_string gives it and the income or null;
    // rows after the first are separated by commas.
    rows += (selected ? "," : "") + row + quote(std::to_string(p.weight)) + "," + income + "]";
    // The label rows carry null for the two numeric fields, which have no labels.
    labelRows += (selected ? "," : "") + labelRow + "null,null]";
    ++selected;
  }
  // The query must keep more than 50 of the 400 people for the comparison to mean something.
  ASSERT_GT(selected, 50);
  const std::string expected = dir_ + "/expected.json";
  // The types list the six fields: four coded (C), then two numeric (N).
  testenv::WriteFile(expected, "{\"types\": \"CCCCNN\", \"rows\": [" + rows + "], \"labels\": [" + labelRows + "]}");
  const std::string check = std::string("/usr/bin/python3 ") + EXPORT_TEST_DIR + "/extract_check.py ";
  const std::vector<std::int32_t> all = {0, 1, 2, 3, 4, 5};

  // A space and an apostrophe in the data path must survive the SPSS quoting.
  const std::string data = dir_ + "/person's data.txt";
  const std::string sps = dir_ + "/person.sps";
  ASSERT_EQ(ExportSpssExtract(sps, data, &fields, all, &sample, true, GLANG_ENGLISH, &job_), STATUS_OK);
  // The check script reads each export back and compares it with the expected JSON; its exit
  // status must be 0.
  EXPECT_EQ(std::system((check + "spss '" + sps + "' " + expected).c_str()), 0);
  const std::string sasData = dir_ + "/sas.dat";
  const std::string sas = dir_ + "/person.sas";
  ASSERT_EQ(ExportSasExtract(sas, sasData, &fields, all, &sample, true, GLANG_ENGLISH, &job_), STATUS_OK);
  EXPECT_EQ(std::system((check + "sas " + sas + " " + expected).c_str()), 0);
  const std::string dbf = dir_ + "/person.dbf";
  bool changed = false;
  ASSERT_EQ(ExportDbfExtract(dbf, &fields, all, &sample, true, GLANG_ENGLISH, &job_, &changed), STATUS_OK);
  EXPECT_EQ(std::system((check + "dbf " + dbf + " " + expected).c_str()), 0);
}

TEST(ExtractNumberText, MatchesTheShortDecimalText) {
  // A fixed seed keeps the random values the same on every run.
  std::mt19937_64 random(7);
  // "-0" is written "0", also for a negative zero itself.
  std::string zero;
  unsigned zeroDecimals = 9;
  GExport_ExtractNumberText(-0.0, &zero, &zeroDecimals);
  // A negative zero is written without its sign.
  EXPECT_EQ(zero, "0");
  std::vector<double> values = {0, -0.0000001, 1.5, 12.25, 100, -3.000001, 0.000123456, 1e-5, 1e-7, 123456789012345.0,
                                1e15, 1e20, -2.5e-12, 0.1, 1.0 / 3, 99999.999999, 2.675};
  std::uniform_real_distribution<double> wide(-1e7, 1e7);
  std::uniform_int_distribution<int> exponent(-12, 18);
  // Values from about -1e7 to 1e7 scaled by 10 to the power -19 through 11, so they cover
  // magnitudes from about 1e-19 to 1e18.
  for (int i = 0; i < 2000; ++i) values.push_back(wide(random) * std::pow(10.0, exponent(random) - 7));
  // Short decimals (the values of most data: amounts with a few decimals) of up to 16 digits and up
  // to 6 decimals, and the edges of the plain form among them.
  values.insert(values.end(), {0.0001, -0.0001, 0.00009, 0.00001, 0.00012, 9999999999.99999, -9999999999.99999,
                               10000000000.0, 99999999999999.9, 999999999999999.0, 1e14, 0.5, -0.25, 1234.5});
  std::uniform_int_distribution<std::int64_t> digits(-9999999999999999, 9999999999999999);
  std::uniform_int_distribution<int> places(0, 6), length(1, 16);
  for (int i = 0; i < 20000; ++i) {
    std::int64_t units = digits(random);
    // Drops digits until `length` remain: with a length of 3 the loop divides by 10 thirteen
    // times, leaving at most 3 digits.
    for (int cut = length(random); cut < 16; ++cut) units /= 10;
    // Then shifts 0 to 6 places behind the point, for example 123 with 2 places gives 1.23.
    values.push_back(static_cast<double>(units) / std::pow(10.0, places(random)));
  }
  for (double v : values) {
    GDouble d;
    d.Set(v);
    // The reference is GDouble's own formatting with at most 5 decimals; the text and the decimal
    // count must both match.
    d.SetDecimalsLimit(5);
    std::string expected;
    unsigned expectedDecimals = 0;
    ASSERT_EQ(d.Format(&expected, &expectedDecimals), STATUS_OK);
    std::string got;
    unsigned decimals = 99;
    GExport_ExtractNumberText(v, &got, &decimals);
    EXPECT_EQ(got, expected) << v;
    EXPECT_EQ(decimals, expectedDecimals) << v;
  }
}

}  // namespace
