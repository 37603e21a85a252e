// The table-level components: keywords, languages, the old directory width, the Table
// Information, system field names, the Id forms and the date range.
#include "Orbis/orbisview.h"
#include "Orbis/tests/orbis_testutil.h"
#include "Vchar/vchar.h"

namespace {

using namespace orbistest;

// Fixture adding a builder for tables with several languages to OrbisTest's file helpers.
class OrbisLayoutTest : public OrbisTest {
 protected:
  // A one-dimension table with the given languages; language i > 0 gets Id component 9 + i and the
  // dimension's Extended Dimension Info row i names the dimension "<name>-<language>".
  std::string MakeTableWithLanguages(const std::string& name, const std::vector<LanguageNumber>& languages) {
    // The table starts structure-only, so it has the one dimension whose subfile 20 receives the
    // Extended Dimension Info rows written below.
    const std::string path = MakeTable(name, ORBIS_FILE_STRUCTURE_ONLY);
    EditFile(path, [&](NodexHandle h) {
      std::vector<std::uint8_t> table(languages.size() * 32, 0);
      std::vector<std::uint8_t> rows(languages.size() * ORBIS_EXT_DIM_RECORD, 0);
      for (std::size_t i = 0; i < languages.size(); ++i) {
        // The first language uses the table's own Id, component 0; language i after it points at
        // component 9 + i, so with {3, 5} language 5 points at component 10.
        const std::int32_t id = i == 0 ? 0 : static_cast<std::int32_t>(9 + i);
        OrbisPut32(table.data() + i * 32, languages[i]);
        OrbisPut32(table.data() + i * 32 + 4, id);
        OrbisPut32(table.data() + i * 32 + 8, i == 0 ? 3 : 0);
        OrbisPut32(table.data() + i * 32 + 12, i == 0 ? 4 : 0);
        // Languages after the first get an Id of their own whose author is "author-<language>", so
        // the test can tell which Id the open read.
        if (i > 0) Write(h, 0, id, Id(true, "title", "author-" + std::to_string(languages[i])));
        GOrbis_FillExtInfoRow(rows.data() + i * ORBIS_EXT_DIM_RECORD, "dim-" + std::to_string(languages[i]),
                              "description", 0, 0, 0);
      }
      // Component 6 names components 7 and 8: the language table, and the list that points at the
      // info rows.
      Write(h, 0, 6, Ints({7, 8}));
      Write(h, 0, 7, Matrix(static_cast<std::int32_t>(languages.size()), 32, table));
      // Component 8 names component 3 of subfile 20, the component that receives the rows just
      // below.
      Write(h, 0, 8, Ints({3}));
      // Rows are in language order, so the row the open picks must match the current language.
      Write(h, 20, 3, Matrix(static_cast<std::int32_t>(languages.size()), ORBIS_EXT_DIM_RECORD, rows));
    });
    return path;
  }
};

// Keywords are set and read as one comma-separated string; blanks and empty entries between commas
// come back exactly as given.
TEST_F(OrbisLayoutTest, KeywordsRoundTripThroughCommas) {
  const std::string path = MakeTable("k.qxt");
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_SetKeywords(h, 0, "alpha, beta,,delta"), STATUS_OK);
  std::string out;
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "alpha, beta,,delta");
  // The list is 25 bytes: the count, then "alpha", " beta" (its blank kept), "" and "delta", each
  // with a length byte and a zero. The buffer must be larger.
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &out, 26), STATUS_OK);
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &out, 25), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "alpha, beta,,delta");
  NodexHandle other = NODEX_NO_FILE;
  EXPECT_EQ(GNodex_Open(path, 0, &other), NODEX_NOT_WRITABLE);  // no second writer meanwhile
  ASSERT_EQ(GOrbis_SetKeywords(h, 0, ""), STATUS_OK);
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "");
  // A keyword too long for its length byte is refused and nothing changes.
  ASSERT_EQ(GOrbis_SetKeywords(h, 0, "a,b"), STATUS_OK);
  // 256 characters is one more than a length byte can count.
  EXPECT_EQ(GOrbis_SetKeywords(h, 0, "x," + std::string(256, 'k')), ORBIS_TEXT_TOO_LONG);
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &out, 100), STATUS_OK);
  EXPECT_EQ(out, "a,b");
  EXPECT_EQ(GOrbis_SetKeywords(h, 0, std::string(255, 'k')), STATUS_OK);
}

TEST_F(OrbisLayoutTest, KeywordsOfARead_OnlyTableCannotBeSet) {
  const std::string path = MakeTable("kr.qxt");
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(GOrbis_SetKeywords(h, 0, "a"), ORBIS_READ_ONLY);
}

// Language 1 is chosen wherever it stands in the table; without it the first listed language wins.
// Cases: {3, 1} gives 1, {3, 5} gives 3, {1} gives 1.
TEST_F(OrbisLayoutTest, OpeningPicksLanguageOneOrElseTheFirstLanguage) {
  struct {
    std::vector<LanguageNumber> languages;
    LanguageNumber current;
  } cases[] = {{{3, 1}, 1}, {{3, 5}, 3}, {{1}, 1}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = MakeTableWithLanguages("lang" + std::to_string(n++) + ".qxd", c.languages);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    TableContext* ctx = Ctx(h);
    EXPECT_EQ(ctx->currentLanguage, c.current);
    EXPECT_EQ(ctx->LanguageCount(), static_cast<std::int32_t>(c.languages.size()));
    // The dimension name comes from the current language's Extended Dimension Info row: for {3, 1}
    // that is row 1, "dim-1", not row 0.
    EXPECT_EQ(ctx->dims[0].name, "dim-" + std::to_string(c.current));
    // Only a current language other than the first has its own Id; for {3, 1} the author comes
    // from component 10, "author-1".
    if (c.current != c.languages[0]) {
      EXPECT_EQ(ctx->author, "author-" + std::to_string(c.current));
    }
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

TEST_F(OrbisLayoutTest, KeywordsOfALanguageGoToItsOwnComponent) {
  const std::string path = MakeTableWithLanguages("kl.qxd", {3, 5});
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  // Language numbers not in the table, 0 included, are refused when setting.
  EXPECT_EQ(GOrbis_SetKeywords(h, 7, "x"), ORBIS_NO_SUCH_LANGUAGE);
  EXPECT_EQ(GOrbis_SetKeywords(h, 0, "x"), ORBIS_NO_SUCH_LANGUAGE);
  ASSERT_EQ(GOrbis_SetKeywords(h, 3, "first"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetKeywords(h, 5, "second,more"), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  const OrbisLanguageRecord* five = GOrbis_FindLanguageEntry(Ctx(h), 5);
  ASSERT_NE(five, nullptr);
  // After reopening, language 5's record names a keywords component above 8, so its list was
  // stored in a component of its own.
  EXPECT_GT(five->keywordsComponent, 8);
  std::string out;
  // Reading is more lenient than setting: language 0 and the unknown 9 both fall back to the first
  // language's list, "first".
  for (const auto& [language, expected] : std::vector<std::pair<LanguageNumber, std::string>>{
           {3, "first"}, {5, "second,more"}, {0, "first"}, {9, "first"}}) {
    EXPECT_EQ(GOrbis_GetKeywords(h, language, &out, 100), STATUS_OK);
    EXPECT_EQ(out, expected) << language;
  }
}

// Old directory records are 78 bytes, four fewer than the current 82; the missing notes value
// reads as 0, and the record is widened only when the directory is rewritten.
TEST_F(OrbisLayoutTest, OldDirectoryRecordsReadWithoutNotesAndAreWrittenBackWide) {
  const std::string path = MakeTable("old.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  EditFile(path, [](NodexHandle h) {
    std::vector<std::uint8_t> record(78, 0);
    OrbisPutText(record.data() + ORBIS_DIMDIR_NAME, 16, "Region");
    OrbisPutText(record.data() + ORBIS_DIMDIR_DESCRIPTION, 50, "Where");
    Write(h, 0, 1, Matrix(1, 78, record));
  });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Ctx(h)->dims[0].name, "Region");
  EXPECT_EQ(Ctx(h)->dims[0].description, "Where");
  EXPECT_EQ(Ctx(h)->dims[0].notesComponent, 0);
  EXPECT_EQ(Ctx(h)->dimensionDirWidth, 78);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EditFile(path, [](NodexHandle f) { EXPECT_EQ(Read(f, 0, 1).dimension2, 78); });  // not changed: kept

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  // Changing a flag and marking the directory changed forces a rewrite at close, which comes out
  // at the current 82-byte width with the name kept and notes 0.
  Ctx(h)->dims[0].flags = 5;
  Ctx(h)->dimensionDirChanged = true;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EditFile(path, [](NodexHandle f) {
    const NodexComponent dir = Read(f, 0, 1);
    ASSERT_EQ(dir.dimension2, 82);
    EXPECT_EQ(OrbisGetText(dir.elements + ORBIS_DIMDIR_NAME, 16), "Region");
    EXPECT_EQ(OrbisGet32(dir.elements + ORBIS_DIMDIR_NOTES), 0);
    EXPECT_EQ(OrbisGet16(dir.elements + ORBIS_DIMDIR_FLAGS), 5);
  });
}

// As the expectations show, the stored months count from 0: fiscal month 4 reads as 5, while the
// view start 12 lies past 0..11 and reads as January, 1.
TEST_F(OrbisLayoutTest, TableInformationMonthsOutsideTheirRangeReadAsJanuary) {
  const std::string path = MakeTable("m.qxt");
  EditFile(path, [](NodexHandle h) {
    NodexComponent info = Read(h, 0, 2);
    OrbisPut16(info.elements + ORBIS_INFO_VIEW_START_MONTH, 12);
    OrbisPut16(info.elements + ORBIS_INFO_FISCAL_MONTH, 4);
    Write(h, 0, 2, info);
  });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Ctx(h)->view.tsStartMonth, 1);
  EXPECT_EQ(Ctx(h)->fiscalMonth, 5);
}

// Kinds 0 to 6 map to fixed names, kinds 1 and 4 both to "_Description"; kind 7 is past the list
// and fails.
TEST_F(OrbisLayoutTest, SystemFieldNames) {
  const char* expected[] = {"_Decimals", "_Description", "_Frequency", "_Hidden", "_Description", "_MapIndex", "_Sort"};
  std::string name;
  for (int kind = 0; kind <= 6; ++kind) {
    ASSERT_EQ(GOrbis_GetSystemFieldName(kind, &name), STATUS_OK);
    EXPECT_EQ(name, expected[kind]);
  }
  EXPECT_EQ(GOrbis_GetSystemFieldName(7, &name), STATUS_FAILURE);
  // Matching is case-sensitive and exact, except that "_ItemNotes" may carry a number:
  // "_ItemNotes3" counts, "_Hidden1" does not.
  for (const auto& [field, system] : std::vector<std::pair<std::string, bool>>{
           {"_ItemNotes3", true}, {"_ItemNotes", true}, {"_itemnotes3", false}, {"_Hidden", true},
           {"_Hidden1", false}, {"_Sort", true}, {"Sort", false}, {"_MapIndex", true}}) {
    EXPECT_EQ(GOrbis_IsSystemFieldName(field), system) << field;
  }
  // When both arguments are equal the name is "_Description"; otherwise it is "_ItemNotes"
  // followed by the second argument, e.g. (3, 12) gives "_ItemNotes12".
  EXPECT_EQ(GOrbis_GetItemNotesFieldName(0, 0, &name), STATUS_OK);
  EXPECT_EQ(name, "_Description");
  EXPECT_EQ(GOrbis_GetItemNotesFieldName(3, 3, &name), STATUS_OK);
  EXPECT_EQ(name, "_Description");
  EXPECT_EQ(GOrbis_GetItemNotesFieldName(3, 12, &name), STATUS_OK);
  EXPECT_EQ(name, "_ItemNotes12");
}

// Switching to the short Id only works while the title fits: 59 characters succeed, 60 fail and
// leave the long Id in place.
TEST_F(OrbisLayoutTest, ShortFormNeedsATitleBelowSixtyCharacters) {
  for (std::size_t length : {std::size_t{59}, std::size_t{60}}) {
    SCOPED_TRACE(length);
    const std::string path = MakeTable("f" + std::to_string(length) + ".qxt");
    const std::string author(70, 'a');
    EditFile(path, [&](NodexHandle h) { Write(h, 0, 0, Id(true, std::string(length, 't'), author)); });
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    EXPECT_EQ(GOrbis_SetFormatVersion(h, 40), STATUS_OK);  // other versions do nothing
    EXPECT_TRUE(Ctx(h)->longId);
    // The status and longId both follow the title length: for 59, OK and short; for 60,
    // STATUS_FAILURE and still long.
    const Status st = GOrbis_SetFormatVersion(h, ORBIS_FORMAT_VERSION_SHORT);
    EXPECT_EQ(st, length < 60 ? STATUS_OK : STATUS_FAILURE);
    EXPECT_EQ(Ctx(h)->longId, length >= 60);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EditFile(path, [&](NodexHandle f) {
      const NodexComponent id = Read(f, 0, 0);
      ASSERT_TRUE(GOrbis_IsValidId(id));
      if (length >= 60) {
        EXPECT_EQ(id.dimension1, ORBIS_ID_LONG_SIZE);
        return;
      }
      ASSERT_EQ(id.dimension1, ORBIS_ID_SHORT_SIZE);
      // The short form puts the title at byte 7, right after the seven-byte magic, and keeps all
      // 59 characters.
      EXPECT_EQ(OrbisGetText(id.elements + 7, 60), std::string(59, 't'));
      // The 70-character author is cut to the 64 bytes its field holds rather than blocking the
      // switch.
      EXPECT_EQ(OrbisGetText(id.elements + ORBIS_ID_SHORT_AUTHOR_OFFSET, 64), std::string(64, 'a'));
    });
  }
}

// The table is made short from the start, so the upgrade has real work to do; longId flips to true
// and the texts read back unchanged.
TEST_F(OrbisLayoutTest, UpgradingTheIdKeepsItsTexts) {
  const std::string path = MakeTable("up.qxt", ORBIS_FILE_TABLE, ORBIS_FORMAT_SHORT);
  EditFile(path, [](NodexHandle h) { Write(h, 0, 0, Id(false, "Population", "Office")); });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  ASSERT_FALSE(Ctx(h)->longId);
  ASSERT_EQ(GOrbis_UpgradeIdComponents(Ctx(h)), STATUS_OK);
  EXPECT_TRUE(Ctx(h)->longId);
  std::string title, author;
  ASSERT_EQ(GOrbis_ReadIdTexts(Ctx(h), 0, &title, &author, nullptr), STATUS_OK);
  EXPECT_EQ(title, "Population");
  EXPECT_EQ(author, "Office");
}

TEST_F(OrbisLayoutTest, DateRangeComesFromThePositiveDatesOfTheTimeSeries) {
  const std::string path = MakeTable("ts.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  // Make the one dimension a time series of 4 slots: dates 800, -700 (deleted), 0 (free), 750.
  EditFile(path, [](NodexHandle h) {
    NodexComponent dir = Read(h, 0, 1);
    OrbisPut16(dir.elements + ORBIS_DIMDIR_TYPE, ORBIS_DIM_TIME_SERIES);
    // Shift 2 gives 1 << 2 = 4 item slots, of which the count marks 2 in use.
    OrbisPut16(dir.elements + ORBIS_DIMDIR_SHIFT, 2);
    OrbisPut32(dir.elements + ORBIS_DIMDIR_ITEM_COUNT, 2);
    Write(h, 0, 1, dir);
    NodexComponent info = Read(h, 0, 2);
    OrbisPut16(info.elements + ORBIS_INFO_PERIODICITY, 12);
    Write(h, 0, 2, info);
    NodexComponent fields = Read(h, 20, 0);
    fields.elements[0] = 10;
    OrbisPutText(fields.elements + 1, 17, "Timeseries");
    OrbisPut16(fields.elements + ORBIS_FIELD_TYPE, 0x180);
    Write(h, 20, 0, fields);
    // Four 8-byte date slots: 800 at offset 0, -700 at 8, nothing at 16 and 750 at 24.
    NodexComponent block = Matrix(4, 8);
    OrbisPut32(block.elements + 0, 800);
    OrbisPut32(block.elements + 8, -700);
    OrbisPut32(block.elements + 24, 750);
    Write(h, 20, 2, block);
  });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  TableContext* ctx = Ctx(h);
  // The range is taken over positive dates only, whatever their slot order: min 750, max 800; -700
  // and 0 are ignored.
  EXPECT_EQ(ctx->firstDate, 750);
  EXPECT_EQ(ctx->lastDate, 800);
  // Slot flags follow the sign of the date: positive is in use, negative deleted, zero free.
  EXPECT_EQ(ctx->dims[0].itemFlags, (std::vector<std::uint8_t>{ORBIS_ITEM_IN_USE, ORBIS_ITEM_DELETED, 0,
                                                               ORBIS_ITEM_IN_USE}));
  EXPECT_EQ(ctx->dims[0].deletedCount, 1);
  bool deleted = false;
  EXPECT_EQ(GOrbis_HasDeletedItems(h, &deleted), STATUS_OK);
  EXPECT_TRUE(deleted);

  ctx->periodicity = 5;
  EXPECT_EQ(GOrbis_RecomputeDateRange(ctx), STATUS_FAILURE);
  ctx->periodicity = 12;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // A close that saves nothing else leaves the stored range as it was; the next saved change
  // writes the recomputed one.
  auto storedRange = [&path] {
    std::pair<std::int32_t, std::int32_t> range;
    EditFile(path, [&range](NodexHandle f) {
      const NodexComponent info = Read(f, 0, 2);
      range = {OrbisGet32(info.elements + ORBIS_INFO_FIRST_DATE), OrbisGet32(info.elements + ORBIS_INFO_LAST_DATE)};
    });
    return range;
  };
  EXPECT_EQ(storedRange(), std::make_pair(0x7FFFFFFF, 0));
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  // Changing the default decimals gives the close something to save, and the recomputed range goes
  // out with it.
  ASSERT_EQ(GOrbis_SetDefaultDecimals(h, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_EQ(storedRange(), std::make_pair(750, 800));
  EditFile(path, [](NodexHandle f) {
    // Only deleted and free slots left: no positive date.
    NodexComponent block = Read(f, 20, 2);
    // Slots 0 and 3 are cleared and the item count set to 0 to match, leaving only the deleted
    // -700.
    OrbisPut32(block.elements + 0, 0);
    OrbisPut32(block.elements + 24, 0);
    Write(f, 20, 2, block);
    NodexComponent dir = Read(f, 0, 1);
    OrbisPut32(dir.elements + ORBIS_DIMDIR_ITEM_COUNT, 0);
    Write(f, 0, 1, dir);
  });
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  // The open recomputes rather than trusting the stored 750 and 800: with no positive date, first
  // is 0x7FFFFFFF and last 1.
  EXPECT_EQ(Ctx(h)->firstDate, 0x7FFFFFFF);
  EXPECT_EQ(Ctx(h)->lastDate, 1);
}

// Items named in a group definition are marked as members; the item whose code record holds a
// group value is marked as a group, with its type in the flag bits.
TEST_F(OrbisLayoutTest, GroupDefinitionsMarkGroupsAndTheirMembers) {
  const std::string path = MakeTable("g.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  EditFile(path, [](NodexHandle h) {
    NodexComponent dir = Read(h, 0, 1);
    OrbisPut16(dir.elements + ORBIS_DIMDIR_SHIFT, 2);
    OrbisPut32(dir.elements + ORBIS_DIMDIR_ITEM_COUNT, 3);
    Write(h, 0, 1, dir);
    NodexComponent block = Matrix(4, ORBIS_CODE_RECORD);
    for (int i = 0; i < 3; ++i) {
      // Each code record, 22 bytes apart here, holds a length byte and a one-letter code, giving
      // A, B and C.
      block.elements[i * 22] = 1;
      block.elements[i * 22 + 1] = static_cast<std::uint8_t>('A' + i);
    }
    OrbisPut32(block.elements + 2 * 22 + ORBIS_CODE_GROUP, 3);  // item 2 is a group
    Write(h, 20, 2, block);
    // Stored type 9 (read as 7), members 0, 1 and an out-of-range 99 that marks nothing.
    std::vector<std::uint8_t> definition(10 + 12, 0);
    // Definition layout as written: a 16-bit type, two 32-bit values 2 and 3, then the three
    // member items.
    OrbisPut16(definition.data(), 9);
    OrbisPut32(definition.data() + 2, 2);
    OrbisPut32(definition.data() + 6, 3);
    OrbisPut32(definition.data() + 10, 0);
    OrbisPut32(definition.data() + 14, 1);
    OrbisPut32(definition.data() + 18, 99);
    Write(h, 20, 3, Bytes(definition));
  });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  const std::uint8_t member = ORBIS_ITEM_IN_USE | ORBIS_ITEM_MEMBER;
  // A group's flags combine in use, the group bit and its type shifted left by 2: 7 << 2 = 28.
  const std::uint8_t group = ORBIS_ITEM_IN_USE | ORBIS_ITEM_GROUP | (7 << 2);
  // Items 0 and 1 are members, item 2 the group, slot 3 free; member 99 lies beyond the four slots
  // and changes nothing.
  EXPECT_EQ(Ctx(h)->dims[0].itemFlags, (std::vector<std::uint8_t>{member, member, group, 0}));
}

}  // namespace
