/*
 * Checks the language table through its public lookups, then reads names from a fixture whose
 * names come from a bundle, from the string file or from nowhere.
 */
#include "Lang/lang.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Langm/tests/bundles.h"

namespace {

TEST(LangTableTest, Lookups) {
  int count = 0;
  ASSERT_EQ(GLang_GetCount(&count), STATUS_OK);
  EXPECT_EQ(count, 12);
  // Upper, mixed and lower case find the same row; "en" and "engl" fail on length, and "" matches
  // no code. FindCode reports each miss through found with status 0.
  struct CodeCase {
    const char* code;
    Status status;
    LanguageNumber language;
  } codes[] = {{"ENG", STATUS_OK, 1}, {"Eng", STATUS_OK, 1}, {"eng", STATUS_OK, 1}, {"sve", STATUS_OK, 12},
               {"en", STATUS_LANG_BAD_CODE, 0}, {"engl", STATUS_LANG_BAD_CODE, 0}, {"", STATUS_LANG_BAD_CODE, 0}};
  for (const CodeCase& c : codes) {
    LanguageNumber language = 0;
    EXPECT_EQ(GLang_FromCode(c.code, &language), c.status) << c.code;
    bool found = true;
    LanguageNumber found_language = 0;
    EXPECT_EQ(GLang_FindCode(c.code, &found, &found_language), STATUS_OK);
    EXPECT_EQ(found, c.status == STATUS_OK) << c.code;
    if (c.status == STATUS_OK) {
      EXPECT_EQ(language, c.language) << c.code;
      EXPECT_EQ(found_language, c.language) << c.code;
    }
  }
  LanguageNumber language = 0;
  bool valid = false;
  // Index 11 is the last row; index 12 ends the table without an error, while -1 is a failure.
  ASSERT_EQ(GLang_GetIdAt(11, &language, &valid), STATUS_OK);
  EXPECT_TRUE(valid);
  EXPECT_EQ(language, 12);
  ASSERT_EQ(GLang_GetIdAt(12, &language, &valid), STATUS_OK);
  EXPECT_FALSE(valid);
  EXPECT_EQ(GLang_GetIdAt(-1, &language, &valid), STATUS_FAILURE);
  std::string code;
  // Numbers 0 and 13 lie outside 1..12, and the null check comes before the lookup.
  EXPECT_EQ(GLang_GetCode(13, &code), STATUS_LANG_BAD_NUMBER);
  EXPECT_EQ(GLang_GetCode(0, &code), STATUS_LANG_BAD_NUMBER);
  EXPECT_EQ(GLang_GetCode(1, nullptr), STATUS_NULL_POINTER);
  int id = 0;
  EXPECT_EQ(GLang_GetLangId(13, &id), STATUS_LANG_BAD_NUMBER);
  unsigned slot = 0;
  ASSERT_EQ(GLang_GetSlot(7, &slot), STATUS_OK);
  EXPECT_EQ(slot, 7u);
}

TEST(LangTableTest, RowsInOrder) {
  const char* codes[] = {"eng", "fra", "deu", "dan", "nld", "esn", "fin", "isl", "ita", "nor", "ptg", "sve"};
  const int ids[] = {0x0409, 0x040C, 0x0407, 0x0406, 0x0413, 0x040A, 0x040B, 0x040F, 0x0410, 0x0414, 0x0416, 0x041D};
  std::vector<LanguageNumber> visited;
  // stop starts true to show that GLang_ForEach clears it; a walk that kept it would end after the
  // first row.
  bool stop = true;
  ASSERT_EQ(GLang_ForEach([&](LanguageNumber n, bool*) { visited.push_back(n); return STATUS_OK; }, &stop), STATUS_OK);
  ASSERT_EQ(visited.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(visited[i], i + 1);
    std::string code;
    ASSERT_EQ(GLang_GetCode(i + 1, &code), STATUS_OK);
    EXPECT_EQ(code, codes[i]);
    int id = 0;
    ASSERT_EQ(GLang_GetLangId(i + 1, &id), STATUS_OK);
    EXPECT_EQ(id, ids[i]);
  }
  visited.clear();
  // The visitor sets stop on number 3, so rows 1 to 3 are visited and stop is left true.
  ASSERT_EQ(GLang_ForEach([&](LanguageNumber n, bool* s) { visited.push_back(n); *s = n == 3; return STATUS_OK; }, &stop),
            STATUS_OK);
  EXPECT_TRUE(stop);
  EXPECT_EQ(visited.size(), 3u);
  EXPECT_EQ(GLang_ForEach([](LanguageNumber n, bool*) { return n == 2 ? Status{5123} : STATUS_OK; }, &stop), 5123);
}

// Each test gets eng and fra bundles naming languages 1 to 3 (texts 6430 to 6432) and a string
// file giving text 6440, language 11, an English name; the bundles load before the string file.
class LangNameTest : public bundles::LanguageFixture {
 protected:
  void SetUp() override {
    bundles::LanguageFixture::SetUp();
    bundles::WriteBundle(folder_, "eng", "6430\tEnglish\n6431\tFrench\n6432\tGerman\n");
    bundles::WriteBundle(folder_, "fra", "6430\tanglais\n6431\tfran\\xE7ais\n6432\tallemand\n");
    // Names the bundles lack: from the string file, or not at all.
    testenv::WriteFile(folder_ + "/xrsc.ini", "[6440]\neng=Portuguese\n");
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_LoadStringStore(GLANGM_STRING_FILE), STATUS_OK);
  }
};

TEST_F(LangNameTest, NamesInADisplayLanguage) {
  std::string name;
  ASSERT_EQ(GLang_GetName(3, 2, &name, 65), STATUS_OK);
  EXPECT_EQ(name, "allemand");
  ASSERT_EQ(GLang_GetName(2, 2, &name, 65), STATUS_OK);
  // The literal is split because a hex escape takes every hex digit after it, and \xE7a would be
  // one escape.
  EXPECT_EQ(name, "fran\xE7" "ais");
  // "German" has 6 characters, so a maximum of 6 passes and 5 fails: only a longer name is
  // refused.
  ASSERT_EQ(GLang_GetName(3, 0, &name, 6), STATUS_OK);  // exactly the length
  EXPECT_EQ(name, "German");
  EXPECT_EQ(GLang_GetName(3, 0, &name, 5), STATUS_LANG_NAME_TOO_LONG);
  // Language 11 reads text 6440, which only the string file has.
  ASSERT_EQ(GLang_GetName(11, 1, &name, 65), STATUS_OK);
  EXPECT_EQ(name, "Portuguese");
  EXPECT_EQ(GLang_GetName(13, 1, &name, 65), STATUS_LANG_BAD_NUMBER);
  // Language 5 (text 6434) is in neither bundle nor the string file, so the lookup's own failure
  // is returned.
  EXPECT_EQ(GLang_GetName(5, 1, &name, 65), STATUS_LANGM_NO_TEXT);
  EXPECT_EQ(GLang_GetName(1, 1, nullptr, 65), STATUS_NULL_POINTER);
}

TEST_F(LangNameTest, LanguageByName) {
  LanguageNumber language = 0;
  ASSERT_EQ(GLang_FromName("allemand", 2, &language), STATUS_OK);
  EXPECT_EQ(language, 3);
  // Rows 4 to 10 fail to read before row 11 matches.
  ASSERT_EQ(GLang_FromName("Portuguese", 0, &language), STATUS_OK);  // rows without a name are passed over
  EXPECT_EQ(language, 11);
  // The last row (Swedish) has no name anywhere: its failure is what a miss returns.
  EXPECT_EQ(GLang_FromName("Allemand", 2, &language), STATUS_LANGM_NO_TEXT);
  EXPECT_EQ(GLang_FromName(nullptr, 2, &language), STATUS_NULL_POINTER);
}

TEST_F(LangNameTest, NoMatchWhenEveryNameReads) {
  std::string names;
  for (int i = 0; i < 12; ++i) names += std::to_string(6430 + i) + "\tLanguage " + std::to_string(i + 1) + "\n";
  // Every row of deu now has a name, so a miss can only end in STATUS_LANG_NO_SUCH_NAME; unloading
  // and loading again makes the new file be read.
  bundles::WriteBundle(folder_, "deu", names);
  ASSERT_EQ(GLangm_Unload(), STATUS_OK);
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  LanguageNumber language = 0;
  ASSERT_EQ(GLang_FromName("Language 12", 3, &language), STATUS_OK);
  EXPECT_EQ(language, 12);
  // The comparison keeps case, so the lower-case l finds no row.
  EXPECT_EQ(GLang_FromName("language 12", 3, &language), STATUS_LANG_NO_SUCH_NAME);
}

}  // namespace
