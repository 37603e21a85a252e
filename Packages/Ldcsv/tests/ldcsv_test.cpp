// CSV code files read into the dimension of a new table: fields added from the header, values by
// name with quotes, repeated codes and short lines; a malformed header or line with its status and
// pending text, and what stays in the table after it.
#include <gtest/gtest.h>

#include <string>

#include "Langm/langm.h"
#include "Ldcsv/ldcsv.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "support/testenv.h"

namespace {

class LdcsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("csv");
    ASSERT_EQ(GOrbis_CreateTableWithoutData(dir_ + "/d.qxd", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    std::int32_t field = 0;
    ASSERT_EQ(GOrbis_AddField(table_, 0, "Area", ORBIS_FIELD_DOUBLE, &field), STATUS_OK);
  }
  void TearDown() override {
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  Status Load(const std::string& text) {
    testenv::WriteFile(dir_ + "/codes.csv", text);
    return GLdcsv_LoadCodeFile(table_, 0, dir_ + "/codes.csv");
  }
  std::string Pending() {
    std::string text;
    EXPECT_EQ(GLog_GetMessage(&text), STATUS_OK);
    return text;
  }
  std::int32_t Items() {
    std::int32_t count = -1;
    EXPECT_EQ(GOrbis_GetItemCount(table_, 0, &count), STATUS_OK);
    return count;
  }
  std::int32_t Fields() {
    std::int32_t count = -1;
    EXPECT_EQ(GOrbis_GetFieldCount(table_, 0, &count), STATUS_OK);
    return count;
  }
  // The value of the named field of the item with the code, as the engine shows it.
  std::string Value(const std::string& code, const std::string& name) {
    std::int32_t item = -1, field = -1;
    EXPECT_EQ(GOrbis_GetItemByCode(table_, 0, code, &item), STATUS_OK);
    EXPECT_EQ(GOrbis_FindFieldByName(table_, 0, name, &field), STATUS_OK);
    std::string text;
    EXPECT_EQ(GOrbis_GetFieldTextCurrentLanguage(table_, 0, field, item, &text, 256), STATUS_OK);
    return text;
  }

  testenv::LogScope log_;
  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
};

TEST_F(LdcsvTest, ReadsItemsByHeaderNames) {
  // Name is new (a text field is added); Area is the dimension's double field, read in the C
  // locale; the code column need not come first; quotes keep a comma; a repeated code names the
  // same item and overwrites; a short line keeps its item's other fields; values are OEM text.
  ASSERT_EQ(Load("Name,Code,Area\r\nNorth,01,1500.5\r\n\"South, coast\",  02 ,2.25\r\nNord,01\r\n"
                 "Caf\x82,03,7e1\r\n"),
            STATUS_OK);
  EXPECT_EQ(Items(), 3);
  EXPECT_EQ(Fields(), 3);
  std::int32_t name = -1, type = 0;
  ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Name", &name), STATUS_OK);
  ASSERT_EQ(GOrbis_GetFieldType(table_, 0, name, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_FIELD_TEXT);
  EXPECT_EQ(Value("01", "Name"), "Nord");
  EXPECT_EQ(Value("01", "Area"), "1500.500000");
  EXPECT_EQ(Value("02", "Name"), "South, coast");
  EXPECT_EQ(Value("02", "Area"), "2.250000");
  EXPECT_EQ(Value("03", "Name"), "Caf\xE9");
  EXPECT_EQ(Value("03", "Area"), "70.000000");
}

TEST_F(LdcsvTest, EmptyFileReadsNothing) {
  EXPECT_EQ(Load(""), STATUS_OK);
  EXPECT_EQ(Items(), 0);
}

TEST_F(LdcsvTest, HeaderWithoutCodeFieldChangesNothing) {
  struct Case {
    const char* text;
    Status status;
  } cases[] = {
      {"\r\n01,North\r\n", STATUS_LDCSV_NO_CODE_FIELD},
      {"Name,code\r\nNorth,01\r\n", STATUS_LDCSV_NO_CODE_FIELD},  // the name is compared exactly
      {"Code,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32\r\n", 9345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Load(c.text), c.status);
    EXPECT_EQ(Items(), 0);
    EXPECT_EQ(Fields(), 2);
  }
  EXPECT_NE(Pending().find("codes.csv"), std::string::npos);
}

TEST_F(LdcsvTest, LineWithTooManyValuesEndsTheReadWithItsNumber) {
  EXPECT_EQ(Load("Code,Name\r\n01,North\r\n02,South\r\n03,East,extra\r\n04,West\r\n"), STATUS_LDCSV_TOO_MANY_VALUES);
  const std::string pending = Pending();
  EXPECT_NE(pending.find("codes.csv"), std::string::npos) << pending;
  EXPECT_NE(pending.find("line 3"), std::string::npos) << pending;
  // The lines before it stay, the line itself and the ones after it are not read.
  EXPECT_EQ(Items(), 2);
  EXPECT_EQ(Value("02", "Name"), "South");
}

TEST_F(LdcsvTest, EngineRefusalsEndTheRead) {
  // A value that is no number for the double field, then a code longer than 16 characters.
  EXPECT_EQ(Load("Code,Area\r\n01,1\r\n02,1,5\r\n"), STATUS_LDCSV_TOO_MANY_VALUES);
  EXPECT_NE(Load("Code,Area\r\n05,x1\r\n"), STATUS_OK);
  EXPECT_NE(Load("Code\r\nABCDEFGHIJKLMNOPQ\r\n"), STATUS_OK);
  EXPECT_EQ(Value("01", "Area"), "1.000000");
}

TEST_F(LdcsvTest, MissingFileNamesItselfInTheMessage) {
  const std::string path = dir_ + "/none.csv";
  const Status st = GLdcsv_LoadCodeFile(table_, 0, path);
  EXPECT_NE(st, STATUS_OK);
  EXPECT_EQ(Pending(), "E" + std::to_string(st) + ": Unable to open \"" + path + "\"");
}

}  // namespace
