// Languages of a table: per-language texts, table notes and item notes, through save and reopen,
// and what removing a language leaves behind.
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

// Language numbers used in these tests. Language 0 is the table's own texts while it has no
// languages.
constexpr LanguageNumber kEnglish = 1;
constexpr LanguageNumber kFrench = 2;
constexpr LanguageNumber kGerman = 3;

class OrbisLangsTest : public OrbisTest {
 protected:
  // A table holding data with a "Region" dimension of the codes given and a "Sex" dimension.
  TableHandle MakeOpen(const std::string& name, std::int32_t format = ORBIS_FORMAT_LONG) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, format), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Sex", 1), STATUS_OK);
    for (const char* code : {"North", "South"}) {
      std::int32_t item = -1;
      EXPECT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
    }
    return h;
  }

  // The old handle is closed here, so callers must store the handle this returns.
  TableHandle Reopen(TableHandle h, const std::string& name) {
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EXPECT_EQ(GOrbis_OpenTable(Path(name), 0, &h), STATUS_OK);
    return h;
  }

  static std::string Note(TableHandle h, LanguageNumber language, std::int32_t item) {
    std::string text;
    // The buffer is ORBIS_MAX_ITEM_NOTE, so the notes used here are read back whole.
    EXPECT_EQ(GOrbis_GetItemNote(h, 0, language, item, &text, ORBIS_MAX_ITEM_NOTE), STATUS_OK);
    return text;
  }
};

TEST_F(OrbisLangsTest, ThreeLanguagesKeepTheirTextsAndNotesThroughAReopen) {
  TableHandle h = MakeOpen("three.qxt");
  ASSERT_EQ(GOrbis_SetTableTitle(h, 0, "Population"), STATUS_OK);
  // Set under language 0 before any language exists. AddLanguage(kEnglish) then shows this note
  // under English.
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, 0, 1, "before languages"), STATUS_OK);

  // The first language takes over the table's texts and notes.
  ASSERT_EQ(GOrbis_AddLanguage(h, kEnglish), STATUS_OK);
  LanguageNumber current = 0;
  ASSERT_EQ(GOrbis_GetCurrentLanguage(h, &current), STATUS_OK);
  EXPECT_EQ(current, kEnglish);
  std::string text;
  ASSERT_EQ(GOrbis_GetTableTitle(h, kEnglish, &text, 255), STATUS_OK);
  EXPECT_EQ(text, "Population");
  EXPECT_EQ(Note(h, kEnglish, 1), "before languages");

  ASSERT_EQ(GOrbis_AddLanguage(h, kFrench), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, kGerman), STATUS_OK);
  // A later language starts with the dimension texts and an empty title.
  ASSERT_EQ(GOrbis_GetDimensionName(h, 0, kGerman, &text, 16), STATUS_OK);
  EXPECT_EQ(text, "Region");
  ASSERT_EQ(GOrbis_GetTableTitle(h, kGerman, &text, 255), STATUS_OK);
  EXPECT_EQ(text, "");

  struct Texts {
    LanguageNumber language;
    const char* title;
    const char* author;
    const char* dimension;
    const char* description;
    const char* tableNotes;
    const char* dimensionNotes;
    const char* itemNote;
  };
  const Texts texts[] = {
      {kEnglish, "Population", "Statistics office", "Region", "Regions of the country", "Counted in May",
       "Ten regions", "The northern region"},
      {kFrench, "Population", "Office statistique", "R\xE9gion", "R\xE9gions du pays", "Compt\xE9 en mai",
       "Dix r\xE9gions", "La r\xE9gion du nord"},
      {kGerman, "Bev\xF6lkerung", "Statistikamt", "Region", "Regionen des Landes", "Im Mai gez\xE4hlt",
       "Zehn Regionen", "Die n\xF6rdliche Region"},
  };
  for (const Texts& t : texts) {
    ASSERT_EQ(GOrbis_SetTableTitle(h, t.language, t.title), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableAuthor(h, t.language, t.author), STATUS_OK);
    ASSERT_EQ(GOrbis_SetDimensionDescription(h, 0, t.language, t.description), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableNotes(h, t.language, t.tableNotes), STATUS_OK);
    ASSERT_EQ(GOrbis_SetDimensionNotes(h, 0, t.language, t.dimensionNotes), STATUS_OK);
    ASSERT_EQ(GOrbis_SetItemNote(h, 0, t.language, 0, t.itemNote), STATUS_OK);
  }
  // French gets a name with the same text as the table's dimension name, and German a different
  // one, so only German's expectation changes after the reopen.
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, kFrench, "R\xE9gion"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, kGerman, "Gebiet"), STATUS_OK);

  h = Reopen(h, "three.qxt");
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetLanguageCount(h, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  for (const Texts& t : texts) {
    SCOPED_TRACE(t.language);
    // Each pass sets the view language to the one whose texts it then reads.
    ASSERT_EQ(GOrbis_SetViewLanguage(h, t.language), STATUS_OK);
    ASSERT_EQ(GOrbis_GetTableTitle(h, t.language, &text, 255), STATUS_OK);
    EXPECT_EQ(text, t.title);
    ASSERT_EQ(GOrbis_GetTableAuthor(h, t.language, &text), STATUS_OK);
    EXPECT_EQ(text, t.author);
    ASSERT_EQ(GOrbis_GetDimensionName(h, 0, t.language, &text, 16), STATUS_OK);
    EXPECT_EQ(text, t.language == kGerman ? "Gebiet" : t.dimension);
    ASSERT_EQ(GOrbis_GetDimensionDescription(h, 0, t.language, &text, 50), STATUS_OK);
    EXPECT_EQ(text, t.description);
    ASSERT_EQ(GOrbis_GetTableNotes(h, t.language, &text, 100), STATUS_OK);
    EXPECT_EQ(text, t.tableNotes);
    ASSERT_EQ(GOrbis_GetDimensionNotes(h, 0, t.language, &text, 100), STATUS_OK);
    EXPECT_EQ(text, t.dimensionNotes);
    EXPECT_EQ(Note(h, t.language, 0), t.itemNote);
    // The has-note flag follows the current language: only English kept the older note.
    bool has = true;
    ASSERT_EQ(GOrbis_HasItemNote(h, 0, t.language, 1, &has), STATUS_OK);
    EXPECT_EQ(has, t.language == kEnglish);
  }
}

TEST_F(OrbisLangsTest, LanguageListErrorsAndQueries) {
  TableHandle h = MakeOpen("list.qxt");
  bool has = false;
  // With no languages added, language 0 is reported as present and English is not.
  ASSERT_EQ(GOrbis_HasLanguage(h, 0, &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(GOrbis_HasLanguage(h, kEnglish, &has), STATUS_OK);
  EXPECT_FALSE(has);
  // With no languages, there is nothing at index 0, so the call returns false.
  EXPECT_FALSE(GOrbis_GetLanguageAt(h, 0, nullptr, nullptr, nullptr));
  // Texts of a language the table lacks are refused.
  EXPECT_EQ(GOrbis_SetTableTitle(h, kFrench, "x"), ORBIS_NO_SUCH_LANGUAGE);

  EXPECT_EQ(GOrbis_AddLanguage(h, 0), ORBIS_LANGUAGE_ZERO);
  // Number 13 is refused, and a second add of French returns the same status.
  EXPECT_EQ(GOrbis_AddLanguage(h, 13), ORBIS_NO_SUCH_LANGUAGE);
  ASSERT_EQ(GOrbis_AddLanguage(h, kFrench), STATUS_OK);
  EXPECT_EQ(GOrbis_AddLanguage(h, kFrench), ORBIS_NO_SUCH_LANGUAGE);
  ASSERT_EQ(GOrbis_AddLanguage(h, kGerman), STATUS_OK);
  LanguageNumber language = 0;
  std::string code;
  ASSERT_TRUE(GOrbis_GetLanguageAt(h, 1, nullptr, &code, &language));
  EXPECT_EQ(language, kGerman);
  EXPECT_FALSE(code.empty());
  // The first language is French, the first one added. Language 0 is refused once languages exist.
  ASSERT_EQ(GOrbis_GetFirstLanguage(h, &language), STATUS_OK);
  EXPECT_EQ(language, kFrench);
  EXPECT_EQ(GOrbis_SetTableTitle(h, 0, "x"), ORBIS_NO_SUCH_LANGUAGE);

  // A table on which each language is visited in list order.
  std::vector<LanguageNumber> seen;
  bool stop = false;
  ASSERT_EQ(GOrbis_ForEachLanguage(
                h,
                [](LanguageNumber l, void* user, bool*) {
                  static_cast<std::vector<LanguageNumber>*>(user)->push_back(l);
                  return STATUS_OK;
                },
                &seen, &stop),
            STATUS_OK);
  // Only French and German were added here, and they are visited in the order added.
  EXPECT_EQ(seen, (std::vector<LanguageNumber>{kFrench, kGerman}));

  // The item-notes field of a later language is named after its number.
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, kGerman, 0, "Nord"), STATUS_OK);
  // kGerman is 3, hence "_ItemNotes3".
  ASSERT_EQ(GOrbis_HasField(h, 0, "_ItemNotes3", &has), STATUS_OK);
  EXPECT_TRUE(has);
}

TEST_F(OrbisLangsTest, RemovingALanguageHandsNothingToAnother) {
  TableHandle h = MakeOpen("remove.qxt");
  ASSERT_EQ(GOrbis_AddLanguage(h, kEnglish), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, kFrench), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, kEnglish, 0, "english"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, kFrench, 1, "fran\xE7" "ais"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionDescription(h, 0, kFrench, "Les r\xE9gions"), STATUS_OK);

  // Removing the current (and first) language makes the other one current.
  ASSERT_EQ(GOrbis_DeleteLanguage(h, kEnglish), STATUS_OK);
  LanguageNumber language = 0;
  ASSERT_EQ(GOrbis_GetCurrentLanguage(h, &language), STATUS_OK);
  EXPECT_EQ(language, kFrench);
  ASSERT_EQ(GOrbis_GetViewLanguage(h, &language), STATUS_OK);
  EXPECT_EQ(language, kFrench);
  // English's note on item 0 is not handed to French, whose note there stays empty.
  EXPECT_EQ(Note(h, kFrench, 0), "");
  EXPECT_EQ(Note(h, kFrench, 1), "fran\xE7" "ais");
  // Deleting the last remaining language fails, and German was never added.
  EXPECT_EQ(GOrbis_DeleteLanguage(h, kFrench), STATUS_FAILURE);
  EXPECT_EQ(GOrbis_DeleteLanguage(h, kGerman), ORBIS_NO_SUCH_LANGUAGE);

  h = Reopen(h, "remove.qxt");
  std::string text;
  // After the reopen, with French the only language, reading with language 0 returns French's
  // description.
  ASSERT_EQ(GOrbis_GetDimensionDescription(h, 0, 0, &text, 50), STATUS_OK);
  EXPECT_EQ(text, "Les r\xE9gions");
  // English comes back without the notes it had.
  ASSERT_EQ(GOrbis_AddLanguage(h, kEnglish), STATUS_OK);
  // The re-added English starts empty, and setting a note works as for a new language.
  EXPECT_EQ(Note(h, kEnglish, 0), "");
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, kEnglish, 0, "again"), STATUS_OK);
  EXPECT_EQ(Note(h, kEnglish, 0), "again");
  // French's note on item 1 stays through English's removal, the reopen and English's return.
  EXPECT_EQ(Note(h, kFrench, 1), "fran\xE7" "ais");
}

TEST_F(OrbisLangsTest, IdTextLimitsOfBothForms) {
  TableHandle h = MakeOpen("short.qxt", ORBIS_FORMAT_SHORT);
  std::int32_t version = -1;
  ASSERT_EQ(GOrbis_GetFormatVersion(h, &version), STATUS_OK);
  EXPECT_EQ(version, ORBIS_FORMAT_VERSION_SHORT);
  ASSERT_EQ(GOrbis_SetTableAuthor(h, 0, "Office"), STATUS_OK);
  // In the short form an author of 65 characters is refused, and the earlier "Office" stays.
  EXPECT_EQ(GOrbis_SetTableAuthor(h, 0, std::string(65, 'a')), ORBIS_TEXT_TOO_LONG);
  std::string text;
  ASSERT_EQ(GOrbis_GetTableAuthor(h, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Office");
  // A title over 60 characters turns the table to the long form.
  ASSERT_EQ(GOrbis_SetTableTitle(h, 0, std::string(61, 't')), STATUS_OK);
  ASSERT_EQ(GOrbis_GetFormatVersion(h, &version), STATUS_OK);
  // Version 0 is the long form.
  EXPECT_EQ(version, 0);
  // The long form cuts a title at 255 characters and takes authors of 255.
  ASSERT_EQ(GOrbis_SetTableTitle(h, 0, std::string(300, 'u')), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableAuthor(h, 0, std::string(70, 'b')), STATUS_OK);
  h = Reopen(h, "short.qxt");
  ASSERT_EQ(GOrbis_GetTableTitle(h, 0, &text, 300), STATUS_OK);
  // The 300-character title is stored as 255 characters and read back as 255 after the reopen.
  EXPECT_EQ(text, std::string(255, 'u'));
  // A 10-character buffer cuts the title and returns ORBIS_TEXT_CUT.
  EXPECT_EQ(GOrbis_GetTableTitle(h, 0, &text, 10), ORBIS_TEXT_CUT);
  ASSERT_EQ(GOrbis_GetTableAuthor(h, 0, &text), STATUS_OK);
  EXPECT_EQ(text, std::string(64, 'b'));
}

TEST_F(OrbisLangsTest, NoteSizesAndEmptyNotes) {
  TableHandle h = MakeOpen("notes.qxt");
  std::string text = "unchanged";
  std::int32_t length = -1;
  // Table notes: the buffer counts the terminating zero.
  EXPECT_EQ(GOrbis_GetTableNotes(h, 0, &text, 0), ORBIS_TEXT_CUT);
  ASSERT_EQ(GOrbis_GetTableNotes(h, 0, &text, 10), STATUS_OK);
  EXPECT_EQ(text, "");
  ASSERT_EQ(GOrbis_SetTableNotes(h, 0, "abc"), STATUS_OK);
  ASSERT_EQ(GOrbis_GetTableNotesLength(h, 0, &length), STATUS_OK);
  // "abc" plus its terminating zero gives a length of 4. A buffer of 3 returns
  // ORBIS_BUFFER_TOO_SMALL, and 4 reads it whole.
  EXPECT_EQ(length, 4);
  EXPECT_EQ(GOrbis_GetTableNotes(h, 0, &text, 3), ORBIS_BUFFER_TOO_SMALL);
  ASSERT_EQ(GOrbis_GetTableNotes(h, 0, &text, 4), STATUS_OK);
  EXPECT_EQ(text, "abc");

  // An empty note on an item without one makes no notes field.
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, 0, 0, ""), STATUS_OK);
  bool has = true;
  // For language 0 the test looks for the notes field under "_Description".
  ASSERT_EQ(GOrbis_HasField(h, 0, "_Description", &has), STATUS_OK);
  EXPECT_FALSE(has);
  // A long note reads back cut to the 32,000-character limit.
  const std::string longNote(40000, 'n');
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, 0, 0, longNote), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemNoteLength(h, 0, 0, 0, &length), STATUS_OK);
  // The length reports all 40,000 characters stored, while a read gets at most 32,000 of them.
  EXPECT_EQ(length, 40000);
  EXPECT_EQ(GOrbis_GetItemNote(h, 0, 0, 0, &text, 40000), ORBIS_TEXT_CUT);
  EXPECT_EQ(text.size(), 32000u);
  // 65,500 characters are refused outright rather than cut.
  EXPECT_EQ(GOrbis_SetItemNote(h, 0, 0, 0, std::string(65500, 'x')), ORBIS_TEXT_TOO_LONG);
  // Clearing a note clears the flag.
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, 0, 0, ""), STATUS_OK);
  ASSERT_EQ(GOrbis_HasItemNote(h, 0, 0, 0, &has), STATUS_OK);
  EXPECT_FALSE(has);
  // Item 7 is outside Region's slots, so the call returns ORBIS_BAD_ITEM.
  EXPECT_EQ(GOrbis_GetItemNote(h, 0, 0, 7, &text, 10), ORBIS_BAD_ITEM);
}

TEST_F(OrbisLangsTest, DeletingAnItemWithNotesInEveryLanguageClearsThem) {
  TableHandle h = MakeOpen("delete.qxt");
  ASSERT_EQ(GOrbis_AddLanguage(h, kEnglish), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, kFrench), STATUS_OK);
  // Both languages get a note on South (item 1) before it is deleted.
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, kEnglish, 1, "n"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, kFrench, 1, "n"), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);
  // The slot's next item starts without notes.
  h = Reopen(h, "delete.qxt");
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_AddItem(h, 0, "East", &item), STATUS_OK);
  // East takes slot 1, the slot South had, and has no note in either language.
  EXPECT_EQ(item, 1);
  EXPECT_EQ(Note(h, kEnglish, item), "");
  EXPECT_EQ(Note(h, kFrench, item), "");
}

}  // namespace
