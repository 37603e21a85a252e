// The build definition model and the small text services it stands on: lookups in kind order,
// completeness codes, field and series rules, raw values, field-type and data-type names, the
// OEM tables and the short double text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Ctrans/ctrans.h"
#include "Double/double.h"
#include "Dt/dt.h"
#include "Ft/ft.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace {

// Loads the language module for each test and unloads it afterward. The log scope catches the
// messages that Pending reads.
class BlddefTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK); }
  void TearDown() override { (void)GLangm_Unload(); }
  // Adds a source field of the given type and kind, starting at "1" with length "2" unless told
  // otherwise. It keeps no pointer to the new entry.
  Status Add(const char* name, const char* type = "Coded", const char* kind = "", const char* start = "1",
             const char* length = "2") {
    return def_.AddSourceField(name, type, start, length, "", kind, "", "", 0, 0, nullptr, false);
  }
  // Reads the pending log message. If reading fails, the failure is recorded and an empty text is
  // returned.
  std::string Pending() {
    std::string text;
    EXPECT_EQ(GLog_GetMessage(&text), STATUS_OK);
    return text;
  }
  testenv::LogScope log_;
  GBuildDefinition def_;
};

// Names must be unique across source fields and series without regard to case. "REGION" clashes
// with "Region", and a lookup of "years" finds the series "Years".
TEST_F(BlddefTest, NamesAreUniqueOverAllKindsWithoutRegardToCase) {
  ASSERT_EQ(Add("Region"), STATUS_OK);
  ASSERT_EQ(Add("AGE", "Raw", "N"), STATUS_OK);
  EXPECT_EQ(def_.AddSeries("REGION", 0), STATUS_BLDDEF_NAME_USED);
  EXPECT_NE(Pending().find("REGION"), std::string::npos);
  ASSERT_EQ(def_.AddSeries("Years", 2), STATUS_OK);
  std::int32_t index = -1;
  EntryKind kind = 0;
  bool found = false;
  ASSERT_EQ(def_.FindField("years", &index, &kind, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(kind, GBLDDEF_SERIES);
  EXPECT_EQ(def_.FindFieldOrFail("nothing", &index, &kind), STATUS_BLDDEF_NO_SUCH_NAME);
  EXPECT_NE(Pending().find("nothing"), std::string::npos);
  // Names longer than their room are refused, not cut.
  EXPECT_EQ(Add(std::string(32, 'x').c_str()), STATUS_BLDDEF_TOO_LONG);
  EXPECT_EQ(def_.AddSeries(std::string(20, 's'), 0), STATUS_BLDDEF_TOO_LONG);
  // The count is still 2, so the refused name added nothing.
  EXPECT_EQ(def_.GetSourceFieldCount(), 2);
}

TEST_F(BlddefTest, SourceFieldsPositionsAndMembers) {
  SourceFieldEntry* f = nullptr;
  // Leading, trailing and repeated spaces are removed from the name. The one-based start "1" is
  // stored as 0, and kind "D" gives a dated field.
  ASSERT_EQ(def_.AddSourceField("  A   B ", "Character", "1", "5", "", "D", "", "", 0, 0, &f, false), STATUS_OK);
  EXPECT_EQ(f->name, "A B");
  EXPECT_EQ(f->start, 0);
  EXPECT_EQ(f->fieldKind, GBLDDEF_KIND_DATED);
  // A length text of 79 characters is refused for its size, not its value. Type "Text" fails in
  // the data-type parser.
  EXPECT_EQ(Add("LONG", "Coded", "", std::string(79, '1').c_str()), STATUS_BLDDEF_TOO_LONG);
  EXPECT_EQ(Add("T", "Text"), STATUS_DT_UNKNOWN_TYPE);
  // A user field can refer to a source field by name in brackets.
  ASSERT_EQ(def_.AddUserField("U", "Raw", "[A B]*2", "", 0, ""), STATUS_OK);
  EXPECT_EQ(def_.AddUserField("V", "Numeric", nullptr, "", 1, "x"), STATUS_BLDDEF_BAD_USER_TYPE);
  ASSERT_EQ(def_.AddSeries("S", 3), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("S", "1", "A B", ""), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("S", "2", "", "Counts"), STATUS_OK);
  // A series member must be a source or user field. Naming the series itself, or a name defined
  // nowhere, fails with the exact messages shown.
  EXPECT_EQ(def_.AddSeriesMember("S", "3", "S", ""), STATUS_FAILURE);
  EXPECT_EQ(Pending(), "Series \"S\" contains invalid field \"S\". It must be a source field or a user-defined field.");
  EXPECT_EQ(def_.AddSeriesMember("S", "3", "Q", ""), STATUS_FAILURE);
  EXPECT_EQ(Pending(), "Series \"S\" contains undefined field \"Q\"");
  SeriesEntry* series = nullptr;
  ASSERT_EQ(def_.GetSeries(0, &series), STATUS_OK);
  ASSERT_EQ(series->members.size(), 2u);
  EXPECT_EQ(series->members[0].dataType, GDT_DATE);  // drawn from a Dated field
  EXPECT_EQ(series->members[1].dataType, GDT_COUNTS);
  // Deleting a user field is refused for the default kind. After the kind is set to extract, the
  // series can be deleted, and the check that follows expects no user field to be left.
  EXPECT_EQ(def_.DeleteField(0, GBLDDEF_USER_FIELD), STATUS_NOT_SUPPORTED);
  def_.SetKind(GBLDDEF_EXTRACT);
  ASSERT_EQ(def_.DeleteField(0, GBLDDEF_SERIES), STATUS_OK);
  EXPECT_EQ(def_.GetUserFieldCount(), 0);
  // An index past the source fields is refused with this status.
  EXPECT_EQ(def_.DeleteField(5, GBLDDEF_SOURCE_FIELD), STATUS_BLDDEF_TOO_LONG);
}

// The completeness code falls as more is filled in: 4 with one field, 3 once a second field and a
// data source name exist, and 2 once a table name is set.
TEST_F(BlddefTest, CompletenessAndWeightField) {
  std::int32_t code = -1;
  ASSERT_EQ(Add("ONLY"), STATUS_OK);
  ASSERT_EQ(def_.CheckComplete(&code), STATUS_OK);
  EXPECT_EQ(code, 4);
  ASSERT_EQ(Add("W", "Long"), STATUS_OK);
  def_.dataSourceName = "dsn";
  ASSERT_EQ(def_.CheckComplete(&code), STATUS_OK);
  EXPECT_EQ(code, 3);
  def_.tableName = "t";
  ASSERT_EQ(def_.CheckComplete(&code), STATUS_OK);
  EXPECT_EQ(code, 2);

  // A weight field of type Coded is refused, the message names it, and no weight field is left.
  // The Long field at index 1 is accepted, and index 2, beyond the fields, fails.
  EXPECT_EQ(def_.SetWeightField(0), STATUS_BLDDEF_NO_SUCH_NAME);
  EXPECT_NE(Pending().find("ONLY"), std::string::npos);
  EXPECT_TRUE(def_.GetWeightFieldName().empty());
  ASSERT_EQ(def_.SetWeightField(1), STATUS_OK);
  std::int32_t index = -1;
  bool found = false;
  ASSERT_EQ(def_.GetWeightField(&index, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(def_.SetWeightField(2), STATUS_FAILURE);
}

// The record holds "y", then " 12.50 " at positions 2 to 8, then the native two bytes of the short
// -7 at positions 9 and 10. Each field reads its own slice.
TEST_F(BlddefTest, RawValuesByDataType) {
  ASSERT_EQ(Add("B", "Boolean", "", "1", "1"), STATUS_OK);
  ASSERT_EQ(Add("N", "Numeric", "", "2", "7"), STATUS_OK);
  ASSERT_EQ(Add("S", "Short", "", "9", "2"), STATUS_OK);
  std::string record = "y 12.50 ";
  const std::int16_t minus = -7;
  record.append(reinterpret_cast<const char*>(&minus), 2);
  std::string text;
  // A field without texts of its own is named by its name (the data-file build reads such fields).
  ASSERT_EQ(def_.FormatFieldValue(record, 0, &text), STATUS_OK);
  // Each field gets texts for language 0. After that, formatting gives the value itself: the
  // boolean "y" becomes "1" and the numeric slice is trimmed to "12.50".
  for (int i = 0; i < 3; ++i) {
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(def_.GetSourceField(i, &f), STATUS_OK);
    ASSERT_EQ(f->texts->AddLanguage(0), STATUS_OK);
  }
  ASSERT_EQ(def_.FormatFieldValue(record, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "1");
  ASSERT_EQ(def_.FormatFieldValue(record, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "12.50");
  ASSERT_EQ(def_.FormatFieldValue(record, 2, &text), STATUS_OK);
  EXPECT_EQ(text, "-7");
  // Nine bytes cut the short field in half, so formatting it fails.
  EXPECT_EQ(def_.FormatFieldValue(record.substr(0, 9), 2, &text), STATUS_FAILURE);  // past the record end
  double v = -1;
  // A boolean "N" gives 0. A zoned "12345" with 2 decimals gives 123.45. A raw type is refused
  // outright, and a character type fails.
  ASSERT_EQ(GBlddef_RawValueToDouble(GDT_BOOLEAN, "N", 0, &v), STATUS_OK);
  EXPECT_EQ(v, 0.0);
  ASSERT_EQ(GBlddef_RawValueToDouble(GDT_ZONED, "12345", 2, &v), STATUS_OK);
  EXPECT_DOUBLE_EQ(v, 123.45);
  EXPECT_EQ(GBlddef_RawValueToDouble(GDT_RAW, "5", 0, &v), STATUS_BLDDEF_BAD_TYPE);
  EXPECT_EQ(GBlddef_RawValueToDouble(GDT_CHARACTER, "5", 0, &v), STATUS_FAILURE);
}

// The field-type walk visits 7 types. Each French name maps back to the bit value it came from. An
// English lookup of "code" is refused, 0x80 counts as a code type, and 0x10 is no type at all.
TEST(TextServicesTest, FieldTypeAndDataTypeNames) {
  const std::vector<std::pair<std::int32_t, const char*>> french = {
      {0x01, "\xC9tiquette"}, {0x02, "Entier"}, {0x04, "Entier Long"}, {0x08, "Virgule Flottante"},
      {0x20, "Bool\xE9" "en"}, {0x40, "Code"}, {0x80, "S\xE9rie Chronologique"}};
  std::vector<std::int32_t> visited;
  bool stop = true;
  ASSERT_EQ(GFt_ForEachType([&](std::int32_t t, bool*) { visited.push_back(t); return STATUS_OK; }, &stop),
            STATUS_OK);
  ASSERT_EQ(visited.size(), 7u);
  for (const auto& [type, name] : french) {
    std::string text;
    ASSERT_EQ(GFt_GetTypeName(type, &text, GLANG_FRENCH), STATUS_OK);
    EXPECT_EQ(text, name);
    std::int32_t back = 0;
    ASSERT_EQ(GFt_GetTypeFromName(name, &back, GLANG_FRENCH), STATUS_OK);
    EXPECT_EQ(back, type);
  }
  std::string text;
  ASSERT_EQ(GFt_GetTypeName(0x04, &text, GLANG_ENGLISH), STATUS_OK);
  EXPECT_EQ(text, "Long Integer");
  std::int32_t type = 0;
  EXPECT_EQ(GFt_GetTypeFromName("code", &type, GLANG_ENGLISH), STATUS_FT_UNKNOWN_NAME);
  bool code = false;
  ASSERT_EQ(GFt_IsCodeType(0x80, &code), STATUS_OK);
  EXPECT_TRUE(code);
  EXPECT_EQ(GFt_IsCodeType(0x10, &code), STATUS_FT_UNKNOWN_TYPE);

  // The data-type name "numeric" parses in lower case, while "Text" does not. Coded is not
  // numeric, Counts is, and 3 is not a data type.
  SourceDataType dt = 0;
  ASSERT_EQ(GDt_ParseTypeName("numeric", &dt, GLANG_ENGLISH), STATUS_OK);
  EXPECT_EQ(dt, GDT_NUMERIC);
  EXPECT_EQ(GDt_ParseTypeName("Text", &dt, GLANG_ENGLISH), STATUS_DT_UNKNOWN_TYPE);
  bool numeric = true;
  ASSERT_EQ(GDt_IsNumericType(GDT_CODED, &numeric), STATUS_OK);
  EXPECT_FALSE(numeric);
  ASSERT_EQ(GDt_IsNumericType(GDT_COUNTS, &numeric), STATUS_OK);
  EXPECT_TRUE(numeric);
  EXPECT_EQ(GDt_IsNumericType(3, &numeric), STATUS_DT_UNKNOWN_TYPE);
  EXPECT_EQ(GDt_GetTypeName(3, &text, GLANG_ENGLISH), STATUS_DT_UNKNOWN_TYPE);
}

// The OEM and ANSI tables are checked in both directions. Translating between the same charset
// leaves the bytes as they are, and charset 2 is not supported.
TEST(TextServicesTest, OemTablesAndShortDoubles) {
  std::string text = "\x81\xC4";
  ASSERT_EQ(TranslateCharset(&text, GCTRANS_OEM, GCTRANS_ANSI), STATUS_OK);
  EXPECT_EQ(text, "\xFC-");
  text = "\xFC";
  ASSERT_EQ(TranslateCharset(&text, GCTRANS_ANSI, GCTRANS_OEM), STATUS_OK);
  EXPECT_EQ(text, "\x81");
  ASSERT_EQ(TranslateCharset(&text, GCTRANS_OEM, GCTRANS_OEM), STATUS_OK);
  EXPECT_EQ(text, "\x81");
  EXPECT_EQ(TranslateCharset(&text, 2, 0), STATUS_NOT_SUPPORTED);

  // Value, decimals limit, expected text, and the decimal count Format is expected to report.
  struct Case {
    double value;
    int limit;
    const char* text;
    int decimals;  // -1: not set
  };
  // 2.56789 with limit 2 gives "2.56", cut rather than rounded. 3.10 drops its trailing zero and
  // reports 1 decimal, and 7.0 reports none. -0.001 with limit 2 gives "0" with 0 decimals. 1.5e20
  // takes the exponent form with three exponent digits.
  const std::vector<Case> cases = {{2.56789, 2, "2.56", 2}, {3.10, 5, "3.1", 1}, {7.0, 5, "7", -1},
                                   {-0.001, 2, "0", 0},     {1.5e20, 5, "1.5E+020", -1}, {0.125, 5, "0.125", 3}};
  for (const Case& c : cases) {
    GDouble d;
    d.Set(c.value);
    d.SetDecimalsLimit(static_cast<std::uint8_t>(c.limit));
    std::string out;
    // The count is preset to 99 so the test can tell when Format leaves it unwritten.
    unsigned decimals = 99;
    ASSERT_EQ(d.Format(&out, &decimals), STATUS_OK);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(decimals, c.decimals < 0 ? 99u : static_cast<unsigned>(c.decimals)) << c.text;
  }
}

}  // namespace

namespace {

// The code file has an English and a French options section. Its path is passed with the last flag
// true so that the field reads its texts from it.
TEST_F(BlddefTest, TextsOfADimensionDefinitionCodeFileInTheRightLanguage) {
  const std::string dir = testenv::NewDir("codefile");
  testenv::WriteFile(dir + "/r.qxn", "[Options-eng]\r\nName=Region\r\nTitle=Regions\r\n[Options-fra]\r\nName=R\x82gion\r\n");
  ASSERT_EQ(def_.AddSourceField("REGION", "Coded", "1", "2", "", "C", dir + "/r.qxn", "", 0, 0, nullptr, true),
            STATUS_OK);
  std::string text;
  ASSERT_EQ(def_.GetFieldText("REGION", GLNGDAT_DIMENSION_NAME, GLANG_FRENCH, &text), STATUS_OK);
  // The French name comes back with its bytes converted from the form they had in the file.
  EXPECT_EQ(text, "R\xE9gion");
  // Mode 8 (the name) falls back to the file's first language; another text kind finds nothing.
  ASSERT_EQ(def_.GetFieldText("REGION", GLNGDAT_DIMENSION_NAME, 3, &text), STATUS_OK);
  EXPECT_EQ(text, "Region");
  ASSERT_EQ(def_.GetFieldText("REGION", GLNGDAT_TITLE, 3, &text), STATUS_OK);
  EXPECT_EQ(text, "");
  ASSERT_EQ(def_.GetFieldText("REGION", GLNGDAT_TITLE, GLANG_ENGLISH, &text), STATUS_OK);
  EXPECT_EQ(text, "Regions");
  // Entries that are not source fields answer with their name for the name text only.
  ASSERT_EQ(def_.AddSeries("S", 0), STATUS_OK);
  ASSERT_EQ(def_.GetFieldText("S", GLNGDAT_DIMENSION_NAME, GLANG_FRENCH, &text), STATUS_OK);
  EXPECT_EQ(text, "S");
  ASSERT_EQ(def_.GetFieldText("S", GLNGDAT_TITLE, GLANG_FRENCH, &text), STATUS_OK);
  EXPECT_EQ(text, "");
}

}  // namespace

#include "Orbis/orbis.h"
#include "Samples/extractgen.h"

namespace {

// The sample extract definition writes data files into the directory. The field REG is then built
// from one of them, taking its French title from the file and its English dimension name from the
// field name.
TEST_F(BlddefTest, FieldsFromDataFilesAndSeriesItems) {
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("datafile");
  GBuildDefinition sample;
  ASSERT_EQ(GSamples_BuildExtractDefinition(dir, &sample), STATUS_OK);
  ASSERT_EQ(def_.AddFieldFromDataFile("REG", dir + "/person_region.qxd", dir + "/x.qxx", GDT_CODED), STATUS_OK);
  SourceFieldEntry* f = nullptr;
  ASSERT_EQ(def_.FindSourceField("REG", &f), STATUS_OK);
  std::string text;
  ASSERT_EQ(f->texts->GetText(GLANG_FRENCH, GLNGDAT_TITLE, &text), STATUS_OK);
  EXPECT_EQ(text, "R\xE9gion de la personne");
  ASSERT_EQ(f->texts->GetText(GLANG_ENGLISH, GLNGDAT_DIMENSION_NAME, &text), STATUS_OK);
  EXPECT_EQ(text, "REG");

  TableHandle table = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTableWithoutData(dir + "/s.qxd", &table, ORBIS_FORMAT_LONG), STATUS_OK);
  std::int32_t item = -1;
  // The table already holds item "B" in dimension 0 before the series members are added.
  ASSERT_EQ(GOrbis_AddItem(table, 0, "B", &item), STATUS_OK);
  ASSERT_EQ(def_.AddSeries("S", 3), STATUS_OK);
  for (const char* member : {"A", "B", "{x}"}) ASSERT_EQ(def_.AddSeriesMember("S", member, "", "Counts"), STATUS_OK);
  // Adding the series items adds "A" and finds the existing "B". "{x}" adds nothing, so the
  // dimension ends with 2 items.
  ASSERT_EQ(def_.AddSeriesItems("S", table, 0), STATUS_OK);
  SeriesEntry* series = nullptr;
  ASSERT_EQ(def_.GetSeries(0, &series), STATUS_OK);
  EXPECT_EQ(series->members[1].item, item);  // the existing item is kept
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(table, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 2);  // "{x}" adds nothing
  // REG is a source field, not a series, so adding its items fails.
  EXPECT_EQ(def_.AddSeriesItems("REG", table, 0), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_CloseTable(&table), STATUS_OK);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

}  // namespace
