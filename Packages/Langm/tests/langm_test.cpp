/*
 * Tests the language manager. It loads language bundles from a resource folder and picks the
 * current language, English first when present. It serves texts from the bundles, falling back to
 * an INI string store. It formats texts with arguments and sets pending error messages. It shows
 * message boxes and questions through a box seam that records them. Most tests write bundles into
 * the fixture's folder_, load with GLANGM_PREFIX and check the status before each text. The boxes
 * the calls showed are read from boxes_.
 */
#include "Langm/langm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Env/env.h"
#include "Langm/tests/bundles.h"
#include "Log/log.h"
#include "Log/log_p.h"
#include "support/testenv.h"

namespace {

using bundles::WriteBundle;
using bundles::WriteZip;

// Ids matching the lines of kEnglish. 102 is absent from it, so only the store can supply that
// text. 999 is in neither source.
constexpr TextId kHello{100};
constexpr TextId kCount{101};
constexpr TextId kStoreOnly{102};
constexpr TextId kPlain{103};
constexpr TextId kWithLd{104};
constexpr TextId kWithS{105};
constexpr TextId kLong{106};
constexpr TextId kNowhere{999};

// Bundle lines are an id, a tab and the text; "#" lines and blank lines are skipped. Text 106 is
// 300 characters, longer than the fixed-room readers keep.
const std::string kEnglish =
    "# test texts\n"
    "100\tHello\n"
    "101\t%d files, %s\n"
    "\n"
    "103\tNumber out of range\n"
    "104\tThe value %ld is too large\n"
    "105\tCannot open %s now\n"
    "106\t" + std::string(300, 'x') + "\n";

class LangmTest : public bundles::LanguageFixture {
 protected:
  void WriteEnglish() { WriteBundle(folder_, "eng", kEnglish); }
  // Writes English and German bundles plus xrsc.ini. There, each section is a text id and each key
  // a language code: 102 has English and French texts, and 100 has only an Italian text. The later
  // fallback tests rely on exactly these gaps.
  void LoadEnglishAndStore() {
    WriteEnglish();
    WriteBundle(folder_, "deu", "100\tHallo\n");
    testenv::WriteFile(folder_ + "/xrsc.ini",
                       "[102]\neng=From the store\nfra=Du magasin\n[100]\nita=Ciao\n");
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_LoadStringStore(GLANGM_STRING_FILE), STATUS_OK);
  }
  // Starts at 0 and expects success, so a failing GLangm_GetLanguage shows both as a failed
  // expectation and as a 0 result.
  LanguageNumber Current() {
    LanguageNumber language = 0;
    EXPECT_EQ(GLangm_GetLanguage(&language), STATUS_OK);
    return language;
  }
};

TEST_F(LangmTest, OnlyFrenchPresent) {
  // With only a French bundle, French becomes current and language 1 (English) stays unloaded.
  // Choosing it gives NOT_LOADED, while 13 is outside the known numbers.
  WriteBundle(folder_, "fra", "100\tBonjour\n");
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  EXPECT_EQ(Current(), GLANG_FRENCH);
  EXPECT_EQ(GLog_GetMessageLanguage(), 0x040C);
  bool loaded = true;
  ASSERT_EQ(GLangm_IsLanguageLoaded(1, &loaded), STATUS_OK);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(GLangm_SetLanguage(1), STATUS_LANGM_NOT_LOADED);
  EXPECT_EQ(GLangm_SetLanguage(13), STATUS_LANG_BAD_NUMBER);
  const GLangBundle* bundle = nullptr;
  ASSERT_EQ(GLangm_GetResourceHandle(&bundle), STATUS_OK);
  // Bundle paths are the resource folder, the prefix XRSC, the three-letter language code and
  // ".xrs".
  EXPECT_EQ(bundle->path(), folder_ + "/XRSCfra.xrs");
  std::string text;
  ASSERT_EQ(GLangm_GetText(kHello, &text), STATUS_OK);
  EXPECT_EQ(text, "Bonjour");
}

TEST_F(LangmTest, EnglishComesFirstWhateverTheFolderOrder) {
  // German is written before English, yet English becomes current after the load; switching to 3
  // moves both the texts and the log's message language to German.
  WriteBundle(folder_, "deu", "100\tHallo\n");
  WriteEnglish();
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  EXPECT_EQ(Current(), GLANG_ENGLISH);
  EXPECT_EQ(GLog_GetMessageLanguage(), 0x0409);
  ASSERT_EQ(GLangm_SetLanguage(3), STATUS_OK);
  EXPECT_EQ(GLog_GetMessageLanguage(), 0x0407);
  std::string text;
  ASSERT_EQ(GLangm_GetText(kHello, &text), STATUS_OK);
  EXPECT_EQ(text, "Hallo");
}

TEST_F(LangmTest, NoBundleAtAll) {
  // With an empty folder the load fails, sets a fixed pending message and leaves the manager
  // uninitialised.
  EXPECT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_LANGM_NO_BUNDLE);
  EXPECT_EQ(PendingMessage(), "Missing XRSCxxx.DLL Language Resource File.");
  LanguageNumber language = 0;
  EXPECT_EQ(GLangm_GetLanguage(&language), STATUS_NOT_INITIALISED);
}

TEST_F(LangmTest, DamagedBundleStopsTheLoadAndLeavesNothingLoaded) {
  struct Case {
    const char* name;
    void (*write)(const std::string& path);
  } cases[] = {
      {"not a zip", [](const std::string& p) { testenv::WriteFile(p, "this is no zip file at all"); }},
      {"cut short", [](const std::string& p) {
         WriteZip(p, {{"strings.txt", "100\tBonjour\n"}});
         std::string bytes = testenv::ReadFile(p);
         testenv::WriteFile(p, bytes.substr(0, bytes.size() / 2));
       }},
      {"damaged data", [](const std::string& p) {
         std::string text;
         // Builds 400 lines so the archive is long enough for byte 60 to lie inside it; XOR with
         // 0x55 flips some of that byte's bits.
         for (int i = 0; i < 400; ++i) text += std::to_string(1000 + i) + "\tText number " + std::to_string(i) + "\n";
         WriteZip(p, {{"strings.txt", text}});
         std::string bytes = testenv::ReadFile(p);
         bytes[60] = static_cast<char>(bytes[60] ^ 0x55);
         testenv::WriteFile(p, bytes);
       }},
      {"no strings.txt", [](const std::string& p) { WriteZip(p, {{"menus.xrc", "<x/>"}}); }},
      {"line without a tab", [](const std::string& p) { WriteZip(p, {{"strings.txt", "100 Bonjour\n"}}); }},
      {"id that is no number", [](const std::string& p) { WriteZip(p, {{"strings.txt", "x1\tBonjour\n"}}); }},
      {"bad escape", [](const std::string& p) { WriteZip(p, {{"strings.txt", "100\tBon\\qjour\n"}}); }},
      {"short hex escape", [](const std::string& p) { WriteZip(p, {{"strings.txt", "100\tBon\\xE\n"}}); }},
      {"id given twice", [](const std::string& p) { WriteZip(p, {{"strings.txt", "100\ta\n100\tb\n"}}); }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  // Each case gets a fresh folder and points MARVIX_RESOURCES at it, so no earlier case's files
  // are seen. The valid English bundle is still present in each, which shows that one damaged
  // bundle fails the whole load and keeps English unloaded too.
  for (const Case& c : cases) {
    folder_ = testenv::NewDir("damaged");
    ::setenv("MARVIX_RESOURCES", folder_.c_str(), 1);
    WriteEnglish();
    const std::string path = folder_ + "/XRSCfra.xrs";
    c.write(path);
    EXPECT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_FAILURE) << c.name;
    // The pending message must name the damaged file's path; the streamed message is shown when it
    // does not.
    EXPECT_NE(PendingMessage().find(path), std::string::npos) << c.name << ": " << PendingMessage();
    bool loaded = false;
    EXPECT_EQ(GLangm_IsLanguageLoaded(1, &loaded), STATUS_NOT_INITIALISED) << c.name;
  }
}

TEST_F(LangmTest, LoadRefusals) {
  WriteEnglish();
  // A prefix of 254 characters is refused before any bundle is read.
  EXPECT_EQ(GLangm_Load(std::string(254, 'p')), STATUS_FAILURE);
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  // Loading while loaded fails and unloads, so every later call reports NOT_INITIALISED. Unload
  // still succeeds with nothing loaded.
  EXPECT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_FAILURE);  // a second load leaves nothing loaded
  LanguageNumber language = 0;
  EXPECT_EQ(GLangm_GetLanguage(&language), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GLangm_Unload(), STATUS_OK);
  std::string text;
  EXPECT_EQ(GLangm_GetText(kHello, &text), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GLangm_Inform(kHello), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GLangm_LoadStringStore(GLANGM_STRING_FILE), STATUS_NOT_INITIALISED);
}

TEST_F(LangmTest, PrefixWithAFolderIsTakenAsItStands) {
  const std::string elsewhere = testenv::NewDir("elsewhere");
  WriteBundle(elsewhere, "ita", "100\tCiao\n");
  // A prefix that includes a folder is used instead of the resource folder; the only bundle there
  // is Italian, language 9.
  ASSERT_EQ(GLangm_Load(elsewhere + "/XRSC"), STATUS_OK);
  EXPECT_EQ(Current(), 9);
}

TEST_F(LangmTest, EscapesAndEntries) {
  WriteZip(folder_ + "/XRSCeng.xrs",
           {{"strings.txt", "\xEF\xBB\xBF# a comment\r\n100\tTab\\there\\nnext \\\\ f\\xE9v\r\n"},
            {"menus.xrc", "<resource/>"}});
  // The UTF-8 byte-order mark makes the first line's id unreadable, so the whole load fails.
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_FAILURE) << "a byte-order mark is no id";
  WriteZip(folder_ + "/XRSCeng.xrs",
           {{"strings.txt", "# a comment\r\n100\tTab\\there\\nnext \\\\ f\\xE9v\r\n"}, {"menus.xrc", "<resource/>"}});
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  std::string text;
  ASSERT_EQ(GLangm_GetText(kHello, &text), STATUS_OK);
  EXPECT_EQ(text, "Tab\there\nnext \\ f\xE9v");
  const GLangBundle* bundle = nullptr;
  ASSERT_EQ(GLangm_GetResourceHandle(&bundle), STATUS_OK);
  EXPECT_TRUE(bundle->HasEntry("menus.xrc"));
  ASSERT_EQ(bundle->ReadEntry("menus.xrc", &text), STATUS_OK);
  EXPECT_EQ(text, "<resource/>");
  // A missing archive entry reports STATUS_LANGM_NO_TEXT, the same status as a missing text.
  EXPECT_EQ(bundle->ReadEntry("dialogs.xrc", &text), STATUS_LANGM_NO_TEXT);
}

TEST_F(LangmTest, ResourceFolder) {
  std::string folder;
  ASSERT_EQ(GLangm_GetResourceFolder(&folder), STATUS_OK);
  // With MARVIX_RESOURCES set, the folder is that value with a trailing slash.
  EXPECT_EQ(folder, folder_ + "/");
  ::unsetenv("MARVIX_RESOURCES");
  // GEnv_Init is run again after the variable is removed, and the folder then becomes the
  // executable's own folder.
  ASSERT_EQ(GEnv_Init(), STATUS_OK);
  ASSERT_EQ(GLangm_GetResourceFolder(&folder), STATUS_OK);
  EXPECT_EQ(folder, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST_F(LangmTest, ShippedEnglishBundleLoads) {
  ::setenv("MARVIX_RESOURCES", oldResources_.c_str(), 1);
  // Built by the bundles target.
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK) << PendingMessage();
  EXPECT_EQ(Current(), GLANG_ENGLISH);
  std::string text;
  ASSERT_EQ(GLangm_GetText(TextId(6430), &text), STATUS_OK);
  EXPECT_EQ(text, "English");
}

TEST_F(LangmTest, TextsFallBackToTheStringStore) {
  LoadEnglishAndStore();
  std::string text;
  // Text 102 is missing from the English bundle, so it comes from the store's "eng" key.
  ASSERT_EQ(GLangm_GetText(kStoreOnly, &text), STATUS_OK);
  EXPECT_EQ(text, "From the store");
  EXPECT_EQ(GLangm_GetText(kNowhere, &text), STATUS_LANGM_NO_TEXT);
  ASSERT_EQ(GLangm_FormatText(kCount, &text, 3, "done"), STATUS_OK);
  EXPECT_EQ(text, "3 files, done");
  text = "kept";
  // "3" is a string given to %d, so formatting fails and the output keeps "kept".
  EXPECT_EQ(GLangm_FormatText(kCount, &text, "3", "done"), STATUS_FAILURE);
  EXPECT_EQ(text, "kept");
  // In German the store has no text 102.
  ASSERT_EQ(GLangm_SetLanguage(3), STATUS_OK);
  EXPECT_EQ(GLangm_GetText(kStoreOnly, &text), STATUS_LANGM_NO_TEXT);
  // Reopening the store closes the open one first.
  testenv::WriteFile(folder_ + "/other.ini", "[102]\ndeu=Aus dem Speicher\n");
  // Loading another store replaces the first: 102 now has a German text, and GLangm_GetText finds
  // it under the current language 3.
  ASSERT_EQ(GLangm_LoadStringStore(folder_ + "/other.ini"), STATUS_OK);
  ASSERT_EQ(GLangm_GetText(kStoreOnly, &text), STATUS_OK);
  EXPECT_EQ(text, "Aus dem Speicher");
  // A store file that cannot be found gives that status number, not STATUS_FAILURE.
  EXPECT_EQ(GLangm_LoadStringStore("missing.ini"), 6242);
}

TEST_F(LangmTest, TextsInAGivenLanguage) {
  LoadEnglishAndStore();
  struct Case {
    TextId id;
    LanguageNumber language;
    Status status;
    std::string text;
  } cases[] = {
      {kHello, 0, STATUS_OK, "Hello"},
      {kHello, 3, STATUS_OK, "Hallo"},
      {kHello, 9, STATUS_OK, "Ciao"},          // no Italian bundle: the store
      {kStoreOnly, 2, STATUS_OK, "Du magasin"},
      {kStoreOnly, 1, STATUS_OK, "From the store"},  // the English bundle lacks it
      {kHello, 2, STATUS_LANGM_NO_TEXT, ""},
      {kHello, 13, STATUS_LANG_BAD_NUMBER, ""},
      {kLong, 1, STATUS_OK, std::string(GLANGM_SHORT_TEXT, 'x')},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(GLangm_FormatTextIn(c.id, c.language, &text), c.status) << c.id.value << "/" << c.language;
    if (c.status == STATUS_OK) {
      EXPECT_EQ(text, c.text) << c.id.value << "/" << c.language;
    }
  }
  std::string whole;
  ASSERT_EQ(GLangm_GetText(kLong, &whole), STATUS_OK);
  // GLangm_GetText returns text 106 whole, unlike GLangm_FormatTextIn.
  EXPECT_EQ(whole.size(), 300u);  // only the fixed-room readers cut
}

TEST_F(LangmTest, ErrorTexts) {
  LoadEnglishAndStore();
  const int before = GLog_EntryCountForTest();
  // Tracing returns STATUS_FAILURE, logs an entry and leaves the formatted text as the pending
  // message.
  EXPECT_EQ(GLangm_TraceErrorText(kCount, 2, "lost"), STATUS_FAILURE);
  EXPECT_EQ(PendingMessage(), "2 files, lost");
  EXPECT_GT(GLog_EntryCountForTest(), before);
  // Clears the pending message so the next check sees only what GLangm_SetErrorText sets.
  ASSERT_EQ(GLog_SetMessage(nullptr), STATUS_OK);
  // GLangm_SetErrorText returns the status it was given (6240) after storing the formatted text.
  EXPECT_EQ(GLangm_SetErrorText(kWithS, 6240, "x.qxt"), 6240);
  EXPECT_EQ(PendingMessage(), "Cannot open x.qxt now");
  ASSERT_EQ(GLog_SetMessage(nullptr), STATUS_OK);
  // Error texts come only from bundles, so the store-only id gives NO_TEXT. An argument mismatch
  // gives STATUS_FAILURE and sets no message.
  EXPECT_EQ(GLangm_SetErrorText(kStoreOnly, 6240), STATUS_LANGM_NO_TEXT);  // the bundle only
  EXPECT_EQ(GLangm_SetErrorText(kWithS, 6240, 12), STATUS_FAILURE);       // mismatch: no message
  EXPECT_EQ(PendingMessage(), "");
}

TEST_F(LangmTest, MessageBoxes) {
  LoadEnglishAndStore();
  struct Case {
    int kind;
    GBoxIcon icon;
  } cases[] = {{0, GBoxIcon::Information}, {1, GBoxIcon::Warning}, {2, GBoxIcon::Warning}, {3, GBoxIcon::Error},
               {-1, GBoxIcon::Warning}};
  for (const Case& c : cases) {
    boxes_.Clear();
    EXPECT_EQ(GLangm_MessageBox(c.kind, kCount, 1, "a"), STATUS_OK);
    // The cancel variant shows the same icon but returns STATUS_CANCELLED.
    EXPECT_EQ(GLangm_MessageBoxCancel(c.kind, kHello), STATUS_CANCELLED);
    ASSERT_EQ(boxes_.boxes().size(), 2u);
    EXPECT_EQ(boxes_.boxes()[0].text, "1 files, a");
    EXPECT_EQ(boxes_.boxes()[0].icon, c.icon);
    EXPECT_EQ(boxes_.boxes()[0].buttons, GBoxButtons::Ok);
    EXPECT_EQ(boxes_.boxes()[1].icon, c.icon);
  }
  boxes_.Clear();
  EXPECT_EQ(GLangm_MessageBox(0, kStoreOnly), STATUS_LANGM_NO_TEXT);  // boxes never ask the store
  EXPECT_EQ(GLangm_MessageBox(0, kCount, 1), STATUS_FAILURE);
  // A failing box passes its own status up and records no box.
  boxes_.FailNext(STATUS_NOT_SUPPORTED);
  EXPECT_EQ(GLangm_MessageBox(0, kHello), STATUS_NOT_SUPPORTED);
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(LangmTest, Questions) {
  LoadEnglishAndStore();
  struct Case {
    int kind;
    GBoxButtons buttons;
    GBoxResult pressed;
    Status status;
    int answer;
  } cases[] = {
      {0, GBoxButtons::OkCancel, GBoxResult::Ok, STATUS_OK, 0},
      {0, GBoxButtons::OkCancel, GBoxResult::Cancel, STATUS_OK, 1},
      {1, GBoxButtons::YesNo, GBoxResult::Yes, STATUS_OK, 2},
      {2, GBoxButtons::YesNoCancel, GBoxResult::No, STATUS_OK, 3},
      {3, GBoxButtons::RetryCancel, GBoxResult::Retry, STATUS_OK, 4},
      {1, GBoxButtons::YesNo, GBoxResult::Ignore, STATUS_FAILURE, -1},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    boxes_.QueueAnswer(c.pressed);
    int answer = -1;
    EXPECT_EQ(GLangm_Question(c.kind, &answer, kCount, 5, "sure?"), c.status);
    EXPECT_EQ(answer, c.answer);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].buttons, c.buttons);
    EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Question);
    EXPECT_EQ(boxes_.boxes()[0].text, "5 files, sure?");
  }
  boxes_.Clear();
  int answer = -1;
  // Kind 4 has no button set, so it is refused before any box appears.
  EXPECT_EQ(GLangm_Question(4, &answer, kHello), STATUS_FAILURE);
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(LangmTest, InformAndWarnings) {
  LoadEnglishAndStore();
  // Nine calls give six boxes. Warnings whose status is STATUS_OK or STATUS_CANCELLED show
  // nothing, though every warning returns STATUS_CANCELLED.
  EXPECT_EQ(GLangm_Inform(kCount), STATUS_OK);  // shown as it stands, not formatted
  EXPECT_EQ(GLangm_Warn(kHello, STATUS_OK), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_Warn(kHello, STATUS_CANCELLED), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_WarnWithNumber(kPlain, 5, STATUS_CANCELLED), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_Warn(kLong, STATUS_FAILURE), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_WarnWithNumber(kPlain, 42, 6000), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_WarnWithNumber(kWithLd, -7, 6000), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_WarnWithText(kPlain, "abc", 6000), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_WarnWithText(kWithS, "x.qxt", 6000), STATUS_CANCELLED);
  const auto& shown = boxes_.boxes();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].text, "%d files, %s");
  EXPECT_EQ(shown[0].icon, GBoxIcon::Information);
  EXPECT_EQ(shown[1].text, std::string(GLANGM_SHORT_TEXT, 'x'));
  // A text with no conversion gets ": " and the value appended (42, "abc"). A text with a matching
  // conversion is formatted in place (-7 under %ld).
  EXPECT_EQ(shown[2].text, "Number out of range: 42");
  EXPECT_EQ(shown[3].text, "The value -7 is too large");
  EXPECT_EQ(shown[4].text, "Number out of range: abc");
  EXPECT_EQ(shown[5].text, "Cannot open x.qxt now");
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].icon, GBoxIcon::Warning);
  // A text whose conversion does not fit the value is refused, not misread.
  EXPECT_EQ(GLangm_WarnWithNumber(kWithS, 1, 6000), STATUS_FAILURE);
  EXPECT_EQ(GLangm_Warn(kStoreOnly, 6000), STATUS_LANGM_NO_TEXT);
  EXPECT_EQ(shown.size(), 6u);
}

TEST_F(LangmTest, PendingMessageIsShownOnce) {
  ASSERT_EQ(GLog_SetMessage("Disk full"), STATUS_OK);
  // The first call shows the pending message as a warning, clears it and returns STATUS_CANCELLED;
  // the second finds nothing and returns STATUS_OK.
  EXPECT_EQ(GLangm_ShowPendingMessage(), STATUS_CANCELLED);
  EXPECT_EQ(GLangm_ShowPendingMessage(), STATUS_OK);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Disk full");
  EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Warning);
  EXPECT_EQ(PendingMessage(), "");
}

TEST(LangmBoxSeamTest, TestProcessWithoutASeamRecordsAndAnswersFromTheScript) {
  // With the seam set to null, a test process writes each box to the MARVIX_BOX_LOG file and takes
  // its answers in order from MARVIX_BOX_ANSWERS.
  GMessageBoxesScope none(nullptr);
  const std::string log = testenv::NewDir("boxes") + "/boxes.log";
  ::setenv("MARVIX_BOX_LOG", log.c_str(), 1);
  ::setenv("MARVIX_BOX_ANSWERS", "no,retry,bogus", 1);
  GBoxResult pressed = GBoxResult::Ok;
  ASSERT_EQ(GLangm_ShowBox("Delete?\nReally", GBoxButtons::YesNo, GBoxIcon::Question, &pressed), STATUS_OK);
  EXPECT_EQ(pressed, GBoxResult::No);
  ASSERT_EQ(GLangm_ShowBox("Again?", GBoxButtons::RetryCancel, GBoxIcon::Question, &pressed), STATUS_OK);
  EXPECT_EQ(pressed, GBoxResult::Retry);
  // The script is used up: the safe answer.
  ASSERT_EQ(GLangm_ShowBox("Save?", GBoxButtons::YesNoCancel, GBoxIcon::Question, &pressed), STATUS_OK);
  EXPECT_EQ(pressed, GBoxResult::Cancel);
  ASSERT_EQ(GLangm_ShowBox("Done", GBoxButtons::Ok, GBoxIcon::Information, &pressed), STATUS_OK);
  EXPECT_EQ(pressed, GBoxResult::Ok);
  ::unsetenv("MARVIX_BOX_LOG");
  ::unsetenv("MARVIX_BOX_ANSWERS");
  // Each log line gives the button set, the icon, the answer and the text, with a newline in the
  // text written as "\n".
  EXPECT_EQ(testenv::ReadFile(log),
            "[box] yes-no question -> no: Delete?\\nReally\n"
            "[box] retry-cancel question -> retry: Again?\n"
            "[box] yes-no-cancel question -> cancel: Save?\n"
            "[box] ok information -> ok: Done\n");
  // Outside tests nothing can be shown without a seam.
  ::setenv("MARVIX_TEST", "0", 1);
  // With MARVIX_TEST set to "0", a box without a seam reports STATUS_NOT_SUPPORTED; the variable
  // is set back to "1" afterwards for later tests.
  EXPECT_EQ(GLangm_ShowBox("x", GBoxButtons::Ok, GBoxIcon::Information, &pressed), STATUS_NOT_SUPPORTED);
  ::setenv("MARVIX_TEST", "1", 1);
}

}  // namespace
