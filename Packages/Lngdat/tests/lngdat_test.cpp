/*
 * Tests GMultiLangText through its public calls: adding and removing languages, lookup with and
 * without the fallback, lookup by a preference list, argument checks, visiting languages through a
 * callback, filling one attribute across languages, and sharing through Ptr. Each test builds its
 * own object, so no state passes between tests. Collect and Preferred adapt the callback and
 * MemArray interfaces to plain vectors, which keeps the expectations short.
 */
#include "Lngdat/lngdat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memarr.h"

namespace {

// Records every language it is handed, in order. stopAt and failAt start at -1, which is never a
// valid language number, so by default it neither stops nor fails.
class Collect : public Callback<LanguageNumber> {
 public:
  Status Visit(LanguageNumber* language, bool* stop) override {
    seen.push_back(*language);
    if (*language == stopAt) *stop = true;
    // 5123 is only a marker status that ForEachLanguage is expected to pass back unchanged.
    return *language == failAt ? 5123 : STATUS_OK;
  }
  std::vector<LanguageNumber> seen;
  LanguageNumber stopAt = -1;
  LanguageNumber failAt = -1;
};

// Copies list into a MemArray and asks for the notes attribute in the first usable language. Each
// Append is checked inside the helper, so a broken MemArray shows up as a test failure rather than
// as a wrong answer.
Status Preferred(const GMultiLangText& text, std::vector<LanguageNumber> list, std::string* out) {
  MemArray<LanguageNumber> preferences;
  for (LanguageNumber n : list) EXPECT_EQ(preferences.Append(&n), STATUS_OK);
  return text.GetPreferredText(&preferences, GLNGDAT_NOTES, out);
}

TEST(LngdatTest, TheFirstLanguageAddedIsTheFallback) {
  GMultiLangText text;
  ASSERT_EQ(text.AddLanguage(2), STATUS_OK);
  ASSERT_EQ(text.AddLanguage(1), STATUS_OK);
  ASSERT_EQ(text.AddLanguage(1), STATUS_OK);  // present already: nothing changes
  std::int32_t count = 0;
  ASSERT_EQ(text.GetLanguageCount(&count), STATUS_OK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(text.SetText(2, GLNGDAT_NOTES, "Notes fran\xE7" "aises"), STATUS_OK);
  ASSERT_EQ(text.SetText(1, GLNGDAT_TITLE, "Title"), STATUS_OK);

  std::string out;
  // Language 1 has no notes, so the lookup falls back to language 2, the first language added.
  ASSERT_EQ(text.GetTextWithFallback(1, GLNGDAT_NOTES, &out), STATUS_OK);
  EXPECT_EQ(out, "Notes fran\xE7" "aises");
  // Language 1 has its own title, so no fallback happens.
  ASSERT_EQ(text.GetTextWithFallback(1, GLNGDAT_TITLE, &out), STATUS_OK);
  EXPECT_EQ(out, "Title");
  // GetText never falls back: an empty attribute comes back as an empty string with STATUS_OK.
  ASSERT_EQ(text.GetText(1, GLNGDAT_NOTES, &out), STATUS_OK);
  EXPECT_EQ(out, "");

  // Removing the fallback language keeps it as the fallback; its texts are gone.
  ASSERT_EQ(text.RemoveLanguage(2), STATUS_OK);
  // The fallback still names language 2, which no longer has texts, so the result is empty rather
  // than an error.
  ASSERT_EQ(text.GetTextWithFallback(1, GLNGDAT_NOTES, &out), STATUS_OK);
  EXPECT_EQ(out, "");
  ASSERT_EQ(text.RemoveLanguage(7), STATUS_OK);  // absent: nothing happens
}

TEST(LngdatTest, PreferredLanguage) {
  GMultiLangText text;
  std::string out;
  // With no languages at all the call fails instead of returning an empty text.
  EXPECT_EQ(Preferred(text, {1}, &out), STATUS_LNGDAT_NO_LANGUAGE);
  ASSERT_EQ(text.AddLanguage(2), STATUS_OK);
  ASSERT_EQ(text.AddLanguage(1), STATUS_OK);
  ASSERT_EQ(text.SetText(1, GLNGDAT_NOTES, "english"), STATUS_OK);
  ASSERT_EQ(text.SetText(2, GLNGDAT_NOTES, "french"), STATUS_OK);
  // The first listed language that is present wins: 3 is absent, so 1 is used.
  ASSERT_EQ(Preferred(text, {3, 1}, &out), STATUS_OK);
  EXPECT_EQ(out, "english");
  // When no listed language is present, the fallback (language 2, added first) is used; an empty
  // list behaves the same way.
  ASSERT_EQ(Preferred(text, {3}, &out), STATUS_OK);
  EXPECT_EQ(out, "french");
  ASSERT_EQ(Preferred(text, {}, &out), STATUS_OK);
  EXPECT_EQ(out, "french");
  ASSERT_EQ(Preferred(text, {99, -4, 1}, &out), STATUS_OK);  // foreign entries are skipped
  EXPECT_EQ(out, "english");
}

TEST(LngdatTest, ArgumentChecks) {
  GMultiLangText text;
  ASSERT_EQ(text.AddLanguage(1), STATUS_OK);
  ASSERT_EQ(text.AddLanguage(0), STATUS_OK);  // 0 passes the language check
  struct Case {
    LanguageNumber language;
    std::uint32_t bit;
    Status status;
  };
  // Bits other than the six single bits fail in two ways: 64 and 3 give STATUS_FAILURE, while 0
  // and 255 give STATUS_LNGDAT_BAD_BIT. A language outside 0 to 12 gives STATUS_LANG_BAD_NUMBER,
  // and a valid but absent one (5) gives STATUS_LNGDAT_NO_LANGUAGE.
  const Case cases[] = {
      {1, 64, STATUS_FAILURE}, {1, 3, STATUS_FAILURE}, {1, 0, STATUS_LNGDAT_BAD_BIT},
      {1, 255, STATUS_LNGDAT_BAD_BIT}, {13, 1, STATUS_LANG_BAD_NUMBER}, {-1, 1, STATUS_LANG_BAD_NUMBER},
      {5, 1, STATUS_LNGDAT_NO_LANGUAGE}, {0, 32, STATUS_OK}, {1, 1, STATUS_OK},
  };
  for (const Case& c : cases) {
    // SetText and GetText must report the same status for every case.
    EXPECT_EQ(text.SetText(c.language, c.bit, "x"), c.status) << c.language << " " << c.bit;
    std::string out;
    EXPECT_EQ(text.GetText(c.language, c.bit, &out), c.status) << c.language << " " << c.bit;
  }
  EXPECT_EQ(text.AddLanguage(13), STATUS_LANG_BAD_NUMBER);
  bool has = true;
  EXPECT_EQ(text.HasLanguage(13, &has), STATUS_LANG_BAD_NUMBER);
  ASSERT_EQ(text.HasLanguage(12, &has), STATUS_OK);
  EXPECT_FALSE(has);
}

TEST(LngdatTest, ForEachLanguage) {
  GMultiLangText text;
  Collect none;
  bool stop = true;
  // An empty object still hands the callback one language, 0.
  ASSERT_EQ(text.ForEachLanguage(&none, &stop), STATUS_OK);
  EXPECT_EQ(none.seen, std::vector<LanguageNumber>{0});

  for (LanguageNumber n : {7, 2, 12, 0}) ASSERT_EQ(text.AddLanguage(n), STATUS_OK);
  Collect all;
  ASSERT_EQ(text.ForEachLanguage(&all, &stop), STATUS_OK);
  // ForEachLanguage resets stop to false when the callback never sets it.
  EXPECT_FALSE(stop);
  // Languages come back in ascending order whatever order they were added in, and 0 is not among
  // them here.
  EXPECT_EQ(all.seen, (std::vector<LanguageNumber>{2, 7, 12}));

  Collect stopping;
  stopping.stopAt = 7;
  ASSERT_EQ(text.ForEachLanguage(&stopping, &stop), STATUS_OK);
  EXPECT_TRUE(stop);
  // Setting stop ends the walk right after that language; the call still succeeds.
  EXPECT_EQ(stopping.seen, (std::vector<LanguageNumber>{2, 7}));

  Collect failing;
  failing.failAt = 2;
  EXPECT_EQ(text.ForEachLanguage(&failing, &stop), 5123);
  // A failing callback ends the walk at once and its status is returned.
  EXPECT_EQ(failing.seen, std::vector<LanguageNumber>{2});
}

TEST(LngdatTest, SetTextWhereEmpty) {
  GMultiLangText text;
  for (LanguageNumber n : {1, 2, 3}) ASSERT_EQ(text.AddLanguage(n), STATUS_OK);
  ASSERT_EQ(text.SetTextWhereEmpty(GLNGDAT_AUTHOR, "Statistics Office"), STATUS_OK);
  std::string out;
  for (LanguageNumber n : {1, 2, 3}) {
    ASSERT_EQ(text.GetText(n, GLNGDAT_AUTHOR, &out), STATUS_OK);
    EXPECT_EQ(out, "Statistics Office");
  }
  ASSERT_EQ(text.SetText(3, GLNGDAT_TITLE, "Only title"), STATUS_OK);
  // The text is expected only where the attribute is empty in every language. Once language 3 has
  // a title, languages 1 and 2 keep their empty titles as well.
  ASSERT_EQ(text.SetTextWhereEmpty(GLNGDAT_TITLE, "Other"), STATUS_OK);
  ASSERT_EQ(text.GetText(1, GLNGDAT_TITLE, &out), STATUS_OK);
  EXPECT_EQ(out, "");
  ASSERT_EQ(text.GetText(3, GLNGDAT_TITLE, &out), STATUS_OK);
  EXPECT_EQ(out, "Only title");

  ASSERT_EQ(text.RemoveAllLanguages(), STATUS_OK);
  std::int32_t count = -1;
  ASSERT_EQ(text.GetLanguageCount(&count), STATUS_OK);
  EXPECT_EQ(count, 0);
}

// Both Ptr copies reach one object: a language added through one is seen through the other.
TEST(LngdatTest, SharedThroughPtr) {
  Ptr<GMultiLangTextBase> shared;
  ASSERT_EQ(shared.Assign(new GMultiLangText), STATUS_OK);
  Ptr<GMultiLangTextBase> other = shared;
  ASSERT_EQ(other.Pointee()->AddLanguage(1), STATUS_OK);
  bool has = false;
  ASSERT_EQ(shared.Pointee()->HasLanguage(1, &has), STATUS_OK);
  EXPECT_TRUE(has);
}

}  // namespace
