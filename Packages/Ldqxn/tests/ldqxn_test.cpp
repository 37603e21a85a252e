// Dimension definition files read into a dimension of a new table: options, fields with the
// "_Decimals" position, items with their values, notes, the first-pass facts, and lines that fail
// with their status and pending text; groups that contain each other; dates put in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Blddef/bldeng.h"
#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Ldqxn/ldqxn.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbissort.h"
#include "memarr.h"
#include "support/testenv.h"

namespace {

// Each test gets loaded language texts, a started engine, its own folder and a new table in it. A
// test may close and re-create the table. TearDown closes only a table that is still open.
class LdqxnTest : public ::testing::Test {
 protected:
  // The language texts are loaded before the engine starts and before the table is created. A
  // failed ASSERT here stops SetUp, and the test body does not run.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("qxn");
    ASSERT_EQ(GOrbis_CreateTableWithoutData(dir_ + "/d.qxd", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
  }
  // Teardown undoes SetUp in reverse order. The status of the unload is ignored.
  void TearDown() override {
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  // Each call overwrites d.qxn and reads it into dimension 0. It uses default language 0 and adds
  // the file's languages, and it drops the units flag the read reports.
  Status Read(const std::string& text) {
    testenv::WriteFile(dir_ + "/d.qxn", text);
    bool units = false;
    return GLdqxn_ReadDimensionDefinition(table_, 0, dir_ + "/d.qxn", &units, 0, true);
  }
  // The pending log text that a failed read leaves, checked in the tests by substring.
  std::string Pending() {
    std::string text;
    EXPECT_EQ(GLog_GetMessage(&text), STATUS_OK);
    return text;
  }

  testenv::LogScope log_;
  std::string dir_;
  // The value ORBIS_NO_TABLE lets TearDown skip closing when SetUp stopped before it created the
  // table.
  TableHandle table_ = ORBIS_NO_TABLE;
};

// The ExtraFields, Series and Notes lines each carry one case: the Name field takes the LABEL and
// HIDDEN attributes, the "_Decimals" column fills each item's decimals instead of a text field,
// and the quoted "South, coast" keeps its comma. The note line ";First line +" ends in "+", so it
// joins the next line with no line break: "First line " plus "goes on" gives "First line goes on",
// and each line without "+" ends in CR LF.
TEST_F(LdqxnTest, ReadsOptionsFieldsItemsAndNotes) {
  ASSERT_EQ(Read("; a region list\r\n[Options]\r\nName=Region\r\nLabel=Regions of the country\r\nNewCodes=Fail\r\n"
                 "CharSet=ANSI\r\n[ExtraFields]\r\nField1=Name,Label,LABEL;HIDDEN\r\nField2=_Decimals,Integer\r\n"
                 "Field3=Area,Floating Point\r\n[Series]\r\n01,North,2,1500.5\r\n02,\"South, coast\",0\r\n"
                 "[Notes]\r\nDimensionNotes=x\r\n;First line +\r\n;goes on\r\n;second\r\n"),
            STATUS_OK);
  std::string text;
  ASSERT_EQ(GOrbis_GetDimensionName(table_, 0, 0, &text, 16), STATUS_OK);
  EXPECT_EQ(text, "Region");
  // The value starts at -1, so a call that writes nothing cannot pass. The expected 2 comes from
  // NewCodes=Fail, which is the index of "Fail" in the policy names that ldqxu.cpp writes for the
  // low bits of these flags.
  std::int32_t flags = -1;
  ASSERT_EQ(GOrbis_GetDimensionFlags(table_, 0, &flags), STATUS_OK);
  EXPECT_EQ(flags, 2);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(table_, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 2);
  std::int32_t item = -1, area = -1, name = -1;
  ASSERT_EQ(GOrbis_GetItemByCode(table_, 0, "02", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Name", &name), STATUS_OK);
  ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Area", &area), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemTextField(table_, 0, name, item, &text, 254), STATUS_OK);
  EXPECT_EQ(text, "South, coast");
  ASSERT_EQ(GOrbis_GetItemByCode(table_, 0, "01", &item), STATUS_OK);
  // The decimals are kept per item and indexed by the item number, so item 01's value "2" appears
  // at its own index.
  MemArray<std::uint8_t> decimals;
  ASSERT_EQ(GOrbis_GetItemDecimals(table_, 0, &decimals), STATUS_OK);
  std::uint8_t d = 0;
  ASSERT_EQ(decimals.Get(static_cast<std::uint32_t>(item), &d), STATUS_OK);
  EXPECT_EQ(d, 2);
  bool hidden = false;
  ASSERT_EQ(GOrbis_IsFieldHidden(table_, 0, name, &hidden), STATUS_OK);
  EXPECT_TRUE(hidden);
  ASSERT_EQ(GOrbis_GetDimensionNotes(table_, 0, 0, &text, 1000), STATUS_OK);
  EXPECT_EQ(text, "First line goes on\r\nsecond\r\n");
}

// Every dimension text comes from the file path alone, without the table. Type=T gives the
// time-series type, and Periodicity=M gives 12. The section without a language adds nothing to the
// language list, so only the language of [Options-fra] is returned.
TEST_F(LdqxnTest, OemTextUntilCharsetAndFirstPassFacts) {
  // 0x82 is e-acute in OEM; the CHARSET key only changes the lines after it.
  const std::string file = "[Options]\r\nName=Caf\x82\r\nType=T\r\nPeriodicity=M\r\n[Options-fra]\r\nName=X\r\n";
  testenv::WriteFile(dir_ + "/t.qxn", file);
  std::string text;
  ASSERT_EQ(GLdqxn_GetDimensionText(dir_ + "/t.qxn", GLNGDAT_DIMENSION_NAME, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Caf\xE9");
  ASSERT_EQ(GLdqxn_GetDimensionText(dir_ + "/t.qxn", GLNGDAT_DIMENSION_NAME, GLANG_FRENCH, &text), STATUS_OK);
  EXPECT_EQ(text, "X");
  // The type starts at 9, so a TYPE key that was not read would leave a value the test rejects.
  std::int32_t type = 9, periodicity = 0;
  ASSERT_EQ(GLdqxn_GetDimensionType(dir_ + "/t.qxn", &type, &periodicity), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_TIME_SERIES);
  EXPECT_EQ(periodicity, 12);
  std::vector<LanguageNumber> languages;
  ASSERT_EQ(GLdqxn_GetLanguages(dir_ + "/t.qxn", &languages), STATUS_OK);
  EXPECT_EQ(languages, std::vector<LanguageNumber>{GLANG_FRENCH});
}

// Each case reads into a new table with a cleared log, so the pending text belongs to that read
// alone. The expected text is matched as a substring, so an empty expectation always matches. The
// 1,100-character value is past the 1,023-character limit that the header gives.
TEST_F(LdqxnTest, BadLinesGiveTheirStatusAndText) {
  struct Case {
    const char* what;
    std::string text;
    Status status;
    const char* pending;
  };
  const std::string head = "[Options]\r\nName=R\r\n";
  const std::vector<Case> cases = {
      {"no name", "[Series]\r\nA\r\n", STATUS_FAILURE, "gives no name"},
      {"line before a section", "Name=R\r\n[Options]\r\nName=R\r\n", STATUS_FAILURE, "gives no name"},
      {"a sound file reads", "[Options]\r\nName=R\r\n", STATUS_OK, ""},
      {"unknown option", head + "Colour=red\r\n", 8492, "Colour=red"},
      {"version past any int", head + "Version=1e98\r\n", 8492, "Version=1e98"},
      {"decimals past any int", head + "[ExtraFields]\r\nField1=_Decimals,Integer\r\n[Series]\r\nA,1e98\r\n", 8492,
       "A,1e98"},
      {"new-codes letter", head + "NewCodes=Q\r\n", STATUS_FAILURE, ""},
      {"unknown section", head + "[Other]\r\n", STATUS_FAILURE, "[Other"},
      {"field type", head + "[ExtraFields]\r\nField1=A,Colour\r\n", STATUS_FAILURE, "A field line"},
      {"field attribute", head + "[ExtraFields]\r\nField1=A,Label,BOLD\r\n", STATUS_FAILURE, "A field line"},
      {"too many values", head + "[Series]\r\nA,1,2\r\n", 8494, "more values"},
      {"code twice", head + "[Series]\r\nA\r\nA\r\n", 8495, "the code A twice"},
      {"group without items", head + "[Series]\r\nA\r\n[Groups]\r\nB=A+A\r\n", ORBIS_NOT_FOUND, "group code B"},
      {"group definition", head + "[Series]\r\nA\r\n[Groups]\r\nA=B\r\n", 8496, "group A"},
      {"note language", head + "[Notes]\r\nDimensionNotes=x,zzz\r\n;n\r\n", 6431, "names a language"},
      {"over-long value", head + "[Series]\r\n" + std::string(1100, 'v') + "\r\n", 8492, "cannot be read"},
  };
  // The table is deleted and created again because a failed read keeps whatever it had set before
  // the failing line.
  for (const Case& c : cases) {
    EXPECT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTableWithoutData(dir_ + "/d.qxd", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    EXPECT_EQ(Read(c.text), c.status) << c.what;
    // Pending is called a second time only to show the text in the failure message.
    EXPECT_NE(Pending().find(c.pending), std::string::npos) << c.what << ": " << Pending();
  }
}

// The first read must fail. A single group that refers to other items in one direction only must
// read with STATUS_OK in a new table.
TEST_F(LdqxnTest, GroupsThatContainEachOtherFail) {
  // Each definition is accepted alone; only the order of the whole dimension shows the cycle.
  EXPECT_NE(Read("[Options]\r\nName=R\r\n[Series]\r\nA\r\nB\r\nC\r\n[Groups]\r\nA=B+C\r\nB=A+C\r\n"), STATUS_OK);
  EXPECT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
  ASSERT_EQ(GOrbis_CreateTableWithoutData(dir_ + "/d.qxd", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
  EXPECT_EQ(Read("[Options]\r\nName=R\r\n[Series]\r\nA\r\nB\r\nC\r\n[Groups]\r\nA=B+C\r\n"), STATUS_OK);
}

// The items are added out of date order (March, January, February 2001). After the engine sorts
// them, the dates in item order must equal the dates sorted ascending.
TEST_F(LdqxnTest, TimeSeriesItemsSortByDate) {
  ASSERT_EQ(GOrbis_SetDimensionType(table_, 0, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
  std::vector<JulianDay> days;
  for (const int month : {3, 1, 2}) {
    JulianDay day = 0;
    ASSERT_EQ(GJdate_ToDayNumber(&day, 2001, month, 1), STATUS_OK);
    std::int32_t item = -1;
    ASSERT_EQ(GOrbis_AddDateItem(table_, 0, day, &item), STATUS_OK);
    days.push_back(day);
  }
  // The sort goes through the engine call table that Blddef/bldeng.h declares, not through an
  // Orbis function.
  ASSERT_EQ(GBlddef_EngineCalls.sortTimeSeriesItems(table_), STATUS_OK);
  std::vector<std::int32_t> order;
  ASSERT_EQ(GOrbis_GetItemOrder(table_, 0, &order), STATUS_OK);
  std::vector<JulianDay> seen;
  for (const std::int32_t item : order) {
    std::int32_t day = 0;
    ASSERT_EQ(GOrbis_GetItemDatePlain(table_, 0, item, &day), STATUS_OK);
    seen.push_back(day);
  }
  std::sort(days.begin(), days.end());
  EXPECT_EQ(seen, days);
  // A table without a time series has nothing to sort.
  ASSERT_EQ(GOrbis_SetDimensionType(table_, 0, ORBIS_DIM_CODE, 0), STATUS_OK);
  EXPECT_EQ(GBlddef_EngineCalls.sortTimeSeriesItems(table_), STATUS_OK);
}

}  // namespace
