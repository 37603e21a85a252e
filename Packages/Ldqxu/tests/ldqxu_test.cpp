// The build definition file: the lines of a data-file definition, the constraint sections of a
// query, note wrapping, reading the data source back, and the old file kept on a failed write.
#include <gtest/gtest.h>

#include <string>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Ldqxu/ldqxu.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Query/query.h"
#include "Samples/datafilegen.h"
#include "support/testenv.h"

namespace {

class QxuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("ldqxu");
    ASSERT_EQ(GSamples_DataFileDefinition(dir_ + "/person.txt", GSamplesDataFormat::kFixedLf, &def_), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/out.qxt", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(table_, "Region", 0), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(table_, "Sex", 1), STATUS_OK);
    ASSERT_EQ(GOrbis_SetDimensionDescription(table_, 0, 0, "Region of the person"), STATUS_OK);
    ASSERT_EQ(GOrbis_SetDimensionFlags(table_, 1, 3), STATUS_OK);
    def_.SetOutputTable(table_);
    ASSERT_EQ(def_.SetDimensionField(0, "REGION"), STATUS_OK);
    ASSERT_EQ(def_.SetDimensionField(1, "SEX"), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  std::string Text() {
    std::string text;
    EXPECT_EQ(GLdqxu_FormatBuildDefinition(&def_, dir_ + "/", &text), STATUS_OK);
    return text;
  }
  std::string dir_;
  GBuildDefinition def_;
  TableHandle table_ = ORBIS_NO_TABLE;
  testenv::LogScope log_;
};

bool Has(const std::string& text, const std::string& lines) { return text.find(lines) != std::string::npos; }

TEST_F(QxuTest, DataFileDefinition) {
  std::int32_t index = 0;
  EntryKind kind = 0;
  ASSERT_EQ(def_.FindFieldOrFail("WEIGHT", &index, &kind), STATUS_OK);
  ASSERT_EQ(def_.SetWeightField(index), STATUS_OK);
  const std::string text = Text();
  EXPECT_TRUE(text.rfind("[Input]\r\nDefinition=QXTEXT.DLL,AutoLF\r\nSource=person.txt\r\n\r\n[Rules]\r\n", 0) == 0)
      << text;
  EXPECT_TRUE(Has(text, "[Rules]\r\nDim1=REGION\r\nDim2=SEX\r\nWeight=WEIGHT\r\n\r\n")) << text;
  EXPECT_TRUE(Has(text, "Dim1=Region,\"Region of the person\",Add,Normal\r\nDim2=Sex,\"\",Log,Normal\r\n")) << text;
  EXPECT_TRUE(Has(text, "IfFileExists=Update\r\nIfDataExists=Add\r\n")) << text;
  EXPECT_FALSE(Has(text, "[Output-")) << text;
  EXPECT_FALSE(Has(text, "[RecordConstraint]")) << text;
  def_.recordLengthMode = GBLDDEF_FIXED_LENGTH;
  def_.recordLength = 41;
  EXPECT_TRUE(Has(Text(), "Definition=QXTEXT.DLL,41\r\n"));
  def_.filenameParameters = "xxxxyy";
  EXPECT_TRUE(Has(Text(), "Source=person.txt\r\nFilenameParameters=xxxxyy\r\n\r\n"));
}

TEST_F(QxuTest, ConstraintsOfTwoGroups) {
  GQuery* query = nullptr;
  ASSERT_EQ(def_.GetQuery(&query), STATUS_OK);
  GQueryGroup first, second;
  ASSERT_EQ(first.CreateInQuery(*query), STATUS_OK);
  ASSERT_EQ(second.CreateInQuery(*query), STATUS_OK);
  GQueryConstraint a, b, c;
  ASSERT_EQ(a.CreateNumeric(first, "AGE"), STATUS_OK);
  ASSERT_EQ(b.CreateNumeric(first, "WEIGHT"), STATUS_OK);
  ASSERT_EQ(c.CreateNumeric(second, "INCOME"), STATUS_OK);
  BandRangeDouble band;
  ASSERT_EQ(band.SetLower(BAND_CLOSED, 30), STATUS_OK);
  std::uint32_t key = 0;
  ASSERT_EQ(a.AddBand(band, &key), STATUS_OK);
  const std::string text = Text();
  EXPECT_TRUE(Has(text, "[RecordConstraint]\r\nConstraints=3\r\nField1=AGE,Numeric,0,1\r\nField2=WEIGHT,Numeric,0,0\r\n"
                        "Field3=INCOME,Numeric,1,0\r\n\r\n[Q-Field1]\r\nV1=\">=30\"\r\n\r\n[Q-Field2]\r\n"))
      << text;
}

TEST_F(QxuTest, NoteLinesWrapAfter77Characters) {
  struct Case {
    std::string text;
    std::string lines;
  };
  const Case cases[] = {
      {std::string(77, 'a'), ";" + std::string(77, 'a') + "\r\n"},
      {std::string(78, 'a'), ";" + std::string(77, 'a') + "+\r\n;a\r\n"},
      {"  one\r\ntwo\rthree  ", ";one\r\n;two\r\n;three\r\n"},
      // An LF alone ends a line as well: a line of the file without ';' would be read as a key.
      {"one\ntwo\n[Input]\nSource=x", ";one\r\n;two\r\n;[Input]\r\n;Source=x\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(WriteWrappedNoteText(&out, c.text), STATUS_OK);
    EXPECT_EQ(out, c.lines);
  }
}

TEST_F(QxuTest, SavedFileGivesItsSourceBack) {
  const std::string path = dir_ + "/person.qxu";
  ASSERT_EQ(GLdqxu_SaveBuildDefinition(path, &def_), STATUS_OK);
  std::string source;
  ASSERT_EQ(GLdqxu_ReadDefinitionSource(path, &source), STATUS_OK);
  EXPECT_EQ(source, "person.txt");
  std::string saved;
  ASSERT_EQ(def_.GetFilePath(&saved), STATUS_OK);
  EXPECT_EQ(saved, path);
  // A definition the file cannot say leaves the file as it was.
  const std::string before = testenv::ReadFile(path);
  def_.recordLengthMode = -5;
  EXPECT_EQ(GLdqxu_SaveBuildDefinition(path, &def_), STATUS_FAILURE);
  EXPECT_EQ(testenv::ReadFile(path), before);
}

// A file that names no data source gives 5960 with the text 5954; one that cannot be read names
// itself; the source is left as it was.
TEST_F(QxuTest, AMissingOrEmptySourceIsRefusedWithItsText) {
  std::string noSource, cannotRead;
  ASSERT_EQ(GLangm_GetText(GLDQXU_TEXT_NO_SOURCE, &noSource), STATUS_OK);
  const char* const files[] = {
      "[Input]\r\nDefinition=QXTEXT.DLL\r\n",    // no Source key
      "[Input]\r\nSource=\r\n",                   // an empty value
      "[Input]\r\nSource=   \r\n",                // blanks only
      "[Rules]\r\nSource=person.txt\r\n",         // no [Input] section
      "",                                           // an empty file
  };
  int n = 0;
  for (const char* bytes : files) {
    SCOPED_TRACE(bytes);
    const std::string path = dir_ + "/s" + std::to_string(++n) + ".qxu";
    testenv::WriteFile(path, bytes);
    std::string source = "kept", message;
    (void)GLog_Clear();
    EXPECT_EQ(GLdqxu_ReadDefinitionSource(path, &source), STATUS_LDQXU_NO_SOURCE);
    EXPECT_EQ(source, "kept");
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_EQ(message, noSource);
  }
  std::string source, message;
  (void)GLog_Clear();
  EXPECT_NE(GLdqxu_ReadDefinitionSource(dir_ + "/missing.qxu", &source), STATUS_OK);
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find(dir_ + "/missing.qxu"), std::string::npos) << message;
}

// Line ends inside texts never start a line of the file: a title that holds "[Input]" and a
// Source line leaves the data source as it was, and a data source path holding a line end is
// refused with the old file kept.
TEST_F(QxuTest, TextsWithLineEndsStayOnTheirLines) {
  ASSERT_EQ(GOrbis_SetTableTitle(table_, 0, "Persons\r\n[Input]\r\nSource=other.txt"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionDescription(table_, 1, 0, "Sex\n[Rules]"), STATUS_OK);
  const std::string path = dir_ + "/person.qxu";
  ASSERT_EQ(GLdqxu_SaveBuildDefinition(path, &def_), STATUS_OK);
  const std::string text = testenv::ReadFile(path);
  EXPECT_TRUE(Has(text, "Description=Persons  [Input]  Source=other.txt\r\n")) << text;
  EXPECT_TRUE(Has(text, "Dim2=Sex,\"Sex [Rules]\",Log,Normal\r\n")) << text;
  std::string source;
  ASSERT_EQ(GLdqxu_ReadDefinitionSource(path, &source), STATUS_OK);
  EXPECT_EQ(source, "person.txt");

  def_.sourceDataPath = dir_ + "/odd\n[Input]\nname.txt";
  (void)GLog_Clear();
  EXPECT_EQ(GLdqxu_SaveBuildDefinition(path, &def_), STATUS_FAILURE);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find("holds a line break"), std::string::npos) << message;
  EXPECT_EQ(testenv::ReadFile(path), text);
}

}  // namespace
