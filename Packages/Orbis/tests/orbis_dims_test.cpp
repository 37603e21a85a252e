// Dimensions: inserting, deleting and clearing, names, descriptions, notes and type changes.
#include "Jdate/jdate.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

// Each helper works on an open handle: the tests change a table through the API or its context,
// close it, reopen it from its path and check that the change was saved.
class OrbisDimsTest : public OrbisTest {
 protected:
  // An open table of file type 0; withData clears its no-data flag.
  TableHandle NewTable(const std::string& name, bool withData = false) {
    const std::string path = MakeTable(name);
    if (withData) {
      // The table file is edited before it is opened. Zeroing the whole 16-bit flags word of the
      // info record makes the table open as holding data. Insert then gives each new dimension a
      // first item, and delete and clear answer ORBIS_HAS_DATA.
      EditFile(path, [](NodexHandle h) {
        NodexComponent info = Read(h, 0, 2);
        OrbisPut16(info.elements + ORBIS_INFO_FLAGS, 0);
        Write(h, 0, 2, info);
      });
    }
    TableHandle h = ORBIS_NO_TABLE;
    // EXPECT rather than ASSERT, because the helper returns a value. On failure the handle stays
    // ORBIS_NO_TABLE and the test goes on to fail at its first call.
    EXPECT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    return h;
  }

  static std::string Name(TableHandle h, std::int32_t d, LanguageNumber language = 0) {
    std::string name;
    // The buffer of 16 matches the longest name the table accepts (16 passes and 17 is refused in
    // NamesAndDescriptions), so a stored name is never reported as ORBIS_TEXT_CUT here.
    EXPECT_EQ(GOrbis_GetDimensionName(h, d, language, &name, 16), STATUS_OK);
    return name;
  }

  static std::vector<std::string> Codes(TableHandle h, std::int32_t d) {
    std::vector<std::string> codes;
    const TableContext* ctx = Ctx(h);
    // Reads the in-memory item flags and skips every slot without ORBIS_ITEM_IN_USE. The result is
    // the language-0 codes of the used slots only, in slot order.
    for (std::size_t i = 0; i < ctx->dims[static_cast<std::size_t>(d)].itemFlags.size(); ++i) {
      if ((ctx->dims[static_cast<std::size_t>(d)].itemFlags[i] & ORBIS_ITEM_IN_USE) == 0) continue;
      std::string code;
      EXPECT_EQ(GOrbis_GetItemCodeText(h, d, 0, static_cast<std::int32_t>(i), &code, 16), STATUS_OK);
      codes.push_back(code);
    }
    return codes;
  }

  // A code dimension "Time" of 8 slots at the end of the table, holding the codes.
  static void AddCodeDimension(TableHandle h, const std::vector<std::string>& codes) {
    std::int32_t count = 0;
    ASSERT_EQ(GOrbis_GetDimensionCount(h, &count), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(h, "Time", count), STATUS_OK);
    TableContext* ctx = Ctx(h);
    // Room for the items (the reblocking of a growing dimension is not under test here).
    OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(count)];
    dim.allocationShift = 3;
    dim.itemSlots = 8;
    ASSERT_EQ(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(count), 2, Matrix(8, 22)), STATUS_OK);
    ASSERT_EQ(GOrbis_RebuildItemFlags(ctx, count), STATUS_OK);
    ctx->dimensionDirChanged = true;
    for (const std::string& code : codes) {
      std::int32_t item = -1;
      ASSERT_EQ(GOrbis_AddItem(h, count, code, &item), STATUS_OK) << code;
    }
  }
};

TEST_F(OrbisDimsTest, InsertedDimensionsAndTheirFirstItem) {
  TableHandle empty = NewTable("empty.qxt");
  ASSERT_EQ(GOrbis_InsertDimension(empty, "Region", 0), STATUS_OK);
  std::int32_t count = -1;
  ASSERT_EQ(GOrbis_GetItemCount(empty, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 0);

  // Both dimensions go in at position 0, so Region moves to 1 when Sex is inserted. Because the
  // table holds data, each dimension gets one item, Item1.
  TableHandle data = NewTable("data.qxt", true);
  ASSERT_EQ(GOrbis_InsertDimension(data, "Region", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(data, "Sex", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemCount(data, 1, &count), STATUS_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Codes(data, 0), std::vector<std::string>{"Item1"});
  EXPECT_EQ(Name(data, 0), "Sex");
  EXPECT_EQ(Name(data, 1), "Region");
  const std::string path = Ctx(data)->path;
  ASSERT_EQ(GOrbis_CloseTable(&data), STATUS_OK);

  // What moved is in the file under its new number.
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &data), STATUS_OK);
  ASSERT_EQ(GOrbis_GetDimensionCount(data, &count), STATUS_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Name(data, 0), "Sex");
  EXPECT_EQ(Name(data, 1), "Region");
  EXPECT_EQ(Codes(data, 1), std::vector<std::string>{"Item1"});
  std::int32_t found = -1;
  EXPECT_EQ(GOrbis_FindDimensionByName(data, "Region", 0, &found), STATUS_OK);
  EXPECT_EQ(found, 1);
  // Lookup by name is case sensitive, so "region" is not found.
  EXPECT_EQ(GOrbis_FindDimensionByName(data, "region", 0, &found), ORBIS_NO_SUCH_DIMENSION);
}

TEST_F(OrbisDimsTest, InsertionRules) {
  TableHandle h = NewTable("rules.qxt");
  // D0 to D9 fill ten positions, and the eleventh insert is refused. A duplicate name and an empty
  // name are refused before any position check.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(GOrbis_InsertDimension(h, "D" + std::to_string(i), i), STATUS_OK);
  EXPECT_EQ(GOrbis_InsertDimension(h, "D10", 10), ORBIS_TOO_MANY_DIMENSIONS);
  EXPECT_EQ(GOrbis_InsertDimension(h, "D3", 0), ORBIS_NAME_EXISTS);
  EXPECT_EQ(GOrbis_InsertDimension(h, "", 0), ORBIS_DIMENSION_NAME_BAD);

  TableHandle ts = NewTable("series.qxt");
  ASSERT_EQ(GOrbis_InsertDimension(ts, "A", 0), STATUS_OK);
  // With one dimension, valid positions are 0 and 1; 2 and -1 are out of range.
  EXPECT_EQ(GOrbis_InsertDimension(ts, "B", 2), ORBIS_BAD_DIMENSION);
  EXPECT_EQ(GOrbis_InsertDimension(ts, "B", -1), ORBIS_BAD_DIMENSION);
  // The time series goes last, at position 1. A later insert at 2, after it, is refused, as is a
  // second series at 0. An insert at 1 is accepted and pushes the series to 2.
  ASSERT_EQ(GOrbis_InsertDimensionCore(Ctx(ts), "T", "", ORBIS_DIM_TIME_SERIES, 0, 1), STATUS_OK);
  // After a time series nothing goes, and no second series anywhere.
  EXPECT_EQ(GOrbis_InsertDimension(ts, "B", 2), ORBIS_BAD_DIMENSION);
  EXPECT_EQ(GOrbis_InsertDimensionCore(Ctx(ts), "U", "", ORBIS_DIM_TIME_SERIES, 0, 0), ORBIS_BAD_DIMENSION);
  EXPECT_EQ(GOrbis_InsertDimension(ts, "B", 1), STATUS_OK);
  TableHandle ro = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(MakeTable("ro.qxt"), ORBIS_OPEN_READ_ONLY, &ro), STATUS_OK);
  // A table opened read-only refuses structural changes.
  EXPECT_EQ(GOrbis_InsertDimension(ro, "A", 0), ORBIS_READ_ONLY);
}

TEST_F(OrbisDimsTest, DeletingAndClearingNeedATableWithoutData) {
  TableHandle h = NewTable("del.qxt", true);
  // Each name goes in at the current count, so the order is A, B, C.
  for (const char* name : {"A", "B", "C"}) {
    std::int32_t count = 0;
    ASSERT_EQ(GOrbis_GetDimensionCount(h, &count), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(h, name, count), STATUS_OK);
  }
  EXPECT_EQ(GOrbis_DeleteDimension(h, 1), ORBIS_HAS_DATA);
  EXPECT_EQ(GOrbis_ClearDimension(h, 1), ORBIS_HAS_DATA);
  // Only after ClearData can dimension 1 be deleted. C then moves to 1 and keeps its Item1.
  ASSERT_EQ(GOrbis_ClearData(h), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteDimension(h, 1), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetDimensionCount(h, &count), STATUS_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Name(h, 1), "C");
  EXPECT_EQ(Codes(h, 1), std::vector<std::string>{"Item1"});
  // Clearing keeps dimension 0 in place but empties its name and codes. After the reopen, the
  // no-data flag that ClearData set is still on.
  ASSERT_EQ(GOrbis_ClearDimension(h, 0), STATUS_OK);
  EXPECT_EQ(Name(h, 0), "");
  EXPECT_TRUE(Codes(h, 0).empty());
  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Name(h, 1), "C");
  EXPECT_TRUE(Codes(h, 0).empty());
  EXPECT_NE(Ctx(h)->tableFlags & ORBIS_TABLEFLAG_NO_DATA, 0);

  TableHandle d = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(MakeTable("dim.qxd", ORBIS_FILE_STRUCTURE_ONLY), 0, &d), STATUS_OK);
  // A structure-only file has no data to clear, and the call fails.
  EXPECT_EQ(GOrbis_ClearData(d), STATUS_FAILURE);
}

TEST_F(OrbisDimsTest, NamesAndDescriptions) {
  TableHandle h = NewTable("names.qxt");
  ASSERT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Sex", 1), STATUS_OK);
  // A name already held by another dimension is refused; the dimension's own name is accepted.
  EXPECT_EQ(GOrbis_SetDimensionName(h, 1, 0, "Region"), ORBIS_DIMENSION_NAME_BAD);
  EXPECT_EQ(GOrbis_SetDimensionName(h, 0, 0, "Region"), STATUS_OK);  // its own name
  // The log is cleared first, so PendingMessage holds only the refusal of the 17-character name.
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  EXPECT_EQ(GOrbis_SetDimensionName(h, 0, 0, std::string(17, 'n')), ORBIS_DIMENSION_NAME_BAD);
  EXPECT_NE(PendingMessage().find(std::string(17, 'n')), std::string::npos);
  EXPECT_EQ(GOrbis_SetDimensionName(h, 0, 0, ""), ORBIS_DIMENSION_NAME_BAD);
  // A null view gives STATUS_NULL_POINTER, apart from the empty string, which is a bad name.
  EXPECT_EQ(GOrbis_SetDimensionName(h, 0, 0, std::string_view()), STATUS_NULL_POINTER);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, 0, std::string(16, 'n')), STATUS_OK);
  std::string text;
  // With room for 4, the first 4 characters are returned with ORBIS_TEXT_CUT.
  EXPECT_EQ(GOrbis_GetDimensionName(h, 0, 0, &text, 4), ORBIS_TEXT_CUT);
  EXPECT_EQ(text, "nnnn");

  // Descriptions take up to 49 characters; 50 is too long.
  EXPECT_EQ(GOrbis_SetDimensionDescription(h, 0, 0, std::string(49, 'd')), STATUS_OK);
  EXPECT_EQ(GOrbis_SetDimensionDescription(h, 0, 0, std::string(50, 'd')), ORBIS_TEXT_TOO_LONG);
  ASSERT_EQ(GOrbis_GetDimensionDescription(h, 0, 0, &text, 60), STATUS_OK);
  EXPECT_EQ(text, std::string(49, 'd'));

  ASSERT_EQ(GOrbis_SetDimensionFlags(h, 1, 0x12345), STATUS_OK);
  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Name(h, 0), std::string(16, 'n'));
  std::int32_t flags = 0;
  ASSERT_EQ(GOrbis_GetDimensionFlags(h, 1, &flags), STATUS_OK);
  // 0x12345 masked to 16 bits gives 0x2345.
  EXPECT_EQ(flags, 0x2345);  // the low 16 bits survive
}

TEST_F(OrbisDimsTest, LanguageZeroSetsTheNameInEveryLanguage) {
  const std::string path = MakeTable("lang.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  // Subfile 0 gets a 3-row language table with languages 1, 2 and 3; row 0 points to component 0,
  // and rows 1 and 2 point to components 10 and 11, which are written here. Subfile 20 gets one
  // extended dimension row per language, named D0, D1 and D2. Row i holds language i + 1, so
  // language 2 reads "D1".
  EditFile(path, [](NodexHandle h) {
    std::vector<std::uint8_t> table(3 * 32, 0);
    std::vector<std::uint8_t> rows(3 * ORBIS_EXT_DIM_RECORD, 0);
    const LanguageNumber languages[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
      OrbisPut32(table.data() + i * 32, languages[i]);
      OrbisPut32(table.data() + i * 32 + 4, i == 0 ? 0 : 9 + i);
      if (i > 0) Write(h, 0, 9 + i, Id(true));
      GOrbis_FillExtInfoRow(rows.data() + i * ORBIS_EXT_DIM_RECORD, "D" + std::to_string(i), "", 0, 0, 0);
    }
    Write(h, 0, 6, Ints({7, 8}));
    Write(h, 0, 7, Matrix(3, 32, table));
    Write(h, 0, 8, Ints({3}));
    Write(h, 20, 3, Matrix(3, ORBIS_EXT_DIM_RECORD, rows));
  });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Name(h, 0, 2), "D1");
  // Language 5 is not in the table and is refused.
  EXPECT_EQ(GOrbis_SetDimensionName(h, 0, 5, "X"), ORBIS_NO_SUCH_LANGUAGE);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, 0, "Everywhere"), STATUS_OK);
  for (LanguageNumber language : {1, 2, 3}) EXPECT_EQ(Name(h, 0, language), "Everywhere") << language;
  // A named language changes only its own name. After the reopen, language 1 keeps "Everywhere",
  // and the search finds "Third", which only language 3 holds.
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, 3, "Third"), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Name(h, 0, 1), "Everywhere");
  EXPECT_EQ(Name(h, 0, 3), "Third");
  bool found = false;
  std::int32_t dimension = -1;
  ASSERT_EQ(GOrbis_FindDimensionInAnyLanguage(h, "Third", &found, &dimension), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(dimension, 0);
}

TEST_F(OrbisDimsTest, NotesLengthCountsTheTerminatingZero) {
  TableHandle h = NewTable("notes.qxt");
  ASSERT_EQ(GOrbis_InsertDimension(h, "A", 0), STATUS_OK);
  std::int32_t length = -1;
  ASSERT_EQ(GOrbis_GetDimensionNotesLength(h, 0, 0, &length), STATUS_OK);
  // Empty notes have length 0, not 1.
  EXPECT_EQ(length, 0);
  ASSERT_EQ(GOrbis_SetDimensionNotes(h, 0, 0, "0123456789"), STATUS_OK);
  ASSERT_EQ(GOrbis_GetDimensionNotesLength(h, 0, 0, &length), STATUS_OK);
  // Ten characters plus the terminating zero give 11.
  EXPECT_EQ(length, 11);
  std::string text;
  EXPECT_EQ(GOrbis_GetDimensionNotes(h, 0, 0, &text, 4), ORBIS_TEXT_CUT);
  EXPECT_EQ(text, "0123");
  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_GetDimensionNotes(h, 0, 0, &text, 100), STATUS_OK);
  EXPECT_EQ(text, "0123456789");
  // Setting empty notes removes them, so HasDimensionNotes reports none.
  ASSERT_EQ(GOrbis_SetDimensionNotes(h, 0, 0, ""), STATUS_OK);
  bool has = true;
  ASSERT_EQ(GOrbis_HasDimensionNotes(h, 0, 0, &has), STATUS_OK);
  EXPECT_FALSE(has);
}

TEST_F(OrbisDimsTest, CodesBecomeAYearlySeriesAndBackAgain) {
  TableHandle h = NewTable("years.qxt");
  ASSERT_EQ(GOrbis_InsertDimension(h, "Sex", 0), STATUS_OK);
  AddCodeDimension(h, {"1990", "1991", "1992"});
  // Dimension 0, Sex, is not the last dimension, and the change is refused there. Time, the last
  // dimension, is accepted.
  EXPECT_EQ(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_TIME_SERIES, 1), ORBIS_WRONG_DIMENSION_TYPE);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 1, ORBIS_DIM_TIME_SERIES, 1), STATUS_OK);
  JulianDay start1990 = 0;
  JulianDay start1992 = 0;
  ASSERT_EQ(GJdate_ToDayNumber(&start1990, 1990, 1, 1), STATUS_OK);
  ASSERT_EQ(GJdate_ToDayNumber(&start1992, 1992, 1, 1), STATUS_OK);
  TableContext* ctx = Ctx(h);
  // With periodicity 1, each code becomes 1 January of its year. lastDate is the start of the last
  // period, 1992-01-01, not the end of 1992.
  EXPECT_EQ(ctx->firstDate, start1990);
  EXPECT_EQ(ctx->lastDate, start1992);
  EXPECT_EQ(ctx->periodicity, 1);
  EXPECT_EQ(ctx->dims[1].fields[0].name, "Timeseries");
  std::int32_t type = -1;
  ASSERT_EQ(GOrbis_GetDimensionType(h, 1, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_TIME_SERIES);
  std::int32_t item = -1;
  bool found = false;
  ASSERT_EQ(GOrbis_FindItemByDate(h, 1, start1992, &item, &found), STATUS_OK);
  EXPECT_TRUE(found);
  const std::string path = ctx->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Ctx(h)->firstDate, start1990);
  // Turning the series back into a geographic dimension renames field 0 to "Code" and keeps the
  // code texts, so they can be found again by code.
  ASSERT_EQ(GOrbis_SetDimensionType(h, 1, ORBIS_DIM_GEOGRAPHIC, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_GetDimensionType(h, 1, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_GEOGRAPHIC);
  EXPECT_EQ(Ctx(h)->dims[1].fields[0].name, "Code");
  EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"1990", "1991", "1992"}));
  ASSERT_EQ(GOrbis_FindItemByCode(h, 1, "1991", &item, &found), STATUS_OK);
  EXPECT_TRUE(found);
}

TEST_F(OrbisDimsTest, TwoCodesOfOnePeriodCannotBecomeDates) {
  TableHandle h = NewTable("dup.qxt");
  AddCodeDimension(h, {"Jan1990", "JAN1990"});
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  // Month codes are matched without case here: "Jan1990" and "JAN1990" fall in the same month. The
  // refusal names the second code and leaves the type and codes unchanged.
  EXPECT_EQ(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_TIME_SERIES, 12), ORBIS_CODE_EXISTS);
  EXPECT_NE(PendingMessage().find("JAN1990"), std::string::npos);
  std::int32_t type = -1;
  ASSERT_EQ(GOrbis_GetDimensionType(h, 0, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_CODE);
  EXPECT_EQ(Codes(h, 0), (std::vector<std::string>{"Jan1990", "JAN1990"}));
}

TEST_F(OrbisDimsTest, AMonthlySeriesBecomesQuarterlyOnlyWhenNoQuarterHoldsTwoItems) {
  for (const auto& [second, ok] : std::vector<std::pair<std::string, bool>>{{"Feb1990", false}, {"Apr1990", true}}) {
    SCOPED_TRACE(second);
    TableHandle h = NewTable("q" + second + ".qxt");
    // The codes fill slots 0 and 1 in order, so item 1 is the second month.
    AddCodeDimension(h, {"Jan1990", second});
    ASSERT_EQ(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    const Status st = GOrbis_SetDimensionType(h, 0, ORBIS_DIM_TIME_SERIES, 4);
    // Jan and Feb both fall in quarter 1, so the change is refused and item 1 keeps 1 February.
    // Jan and Apr fall in quarters 1 and 2, so the change is made and item 1 becomes 1 April, the
    // start of quarter 2.
    EXPECT_EQ(st, ok ? STATUS_OK : ORBIS_PERIOD_START_ZERO);
    // The refusal names the two months that would meet in one quarter.
    if (!ok) {
      EXPECT_NE(PendingMessage().find("Jan1990 and Feb1990"), std::string::npos) << PendingMessage();
    }
    EXPECT_EQ(Ctx(h)->periodicity, ok ? 4 : 12);
    std::int32_t day = 0;
    ASSERT_EQ(GOrbis_GetItemDatePlain(h, 0, 1, &day), STATUS_OK);
    JulianDay expected = 0;
    ASSERT_EQ(GJdate_ToDayNumber(&expected, 1990, ok ? 4 : 2, 1), STATUS_OK);
    EXPECT_EQ(day, expected);
  }
}

}  // namespace
