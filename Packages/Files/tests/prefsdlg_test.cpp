/*
 * Tests the preferences dialog's load and apply steps without a window, then the port check and
 * the help book lookup. SetUp loads the language texts, deletes the settings file and resets the
 * program preferences, so each test starts from defaults. Loaded returns the choices the dialog
 * would show and checks the offered languages. Apply writes the settings file, updates the program
 * preferences and reports a language to switch to and whether the title display changed. Get reads
 * one key back, and "(missing)" means it was not written.
 */
#include "Files/prefsdlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Langm/langm.h"
#include "Posix/folders.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Shellutil/paintcalc.h"
#include "support/testenv.h"

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    // The return value is ignored: the file may not exist yet.
    std::remove(Ini().c_str());
    GPrefs_GetProgramPreferences() = GPreferences();
  }
  void TearDown() override { (void)GLangm_Unload(); }
  static std::string Ini() { return GPosix_SettingsFolder() + "/" + GPREFS_FILE; }
  static std::string Get(const char* section, const char* key) {
    return GPosix_GetPrivateProfileString(section, key, "(missing)", 200, GPREFS_FILE);
  }
  GPrefsChoices Loaded() {
    GPrefsChoices c;
    std::vector<std::pair<LanguageNumber, std::string>> languages;
    EXPECT_EQ(GPrefsDialog_Load(&c, &languages), STATUS_OK);
    // Only language 1 is offered in this environment.
    EXPECT_EQ(languages, (std::vector<std::pair<LanguageNumber, std::string>>{{1, "English"}}));
    return c;
  }
  testenv::LogScope log_;
};

TEST_F(PreferencesTest, OkWithoutChangesWritesTheColoursAndFourSwitchesOnly) {
  GPrefsChoices c = Loaded();
  EXPECT_EQ(NamedColours[c.labelRow].name, std::string("Light Gray"));
  EXPECT_EQ(NamedColours[c.selectionRow].name, std::string("Yellow"));
  EXPECT_EQ(c.language, 1);
  LanguageNumber switchTo = 9;
  bool titleChanged = true;
  // switchTo starts at 9 and titleChanged at true, so the checks prove that Apply wrote both.
  ASSERT_EQ(GPrefsDialog_Apply(c, &switchTo, &titleChanged), STATUS_OK);
  EXPECT_EQ(switchTo, 0);  // the current language again does not switch
  EXPECT_FALSE(titleChanged);
  EXPECT_EQ(Get("Backgrounds", "Labels"), "192,192,192");
  EXPECT_EQ(Get("Backgrounds", "LabelText"), "False");
  EXPECT_EQ(Get("Backgrounds", "Selection"), "255,255,0");
  EXPECT_EQ(Get("Backgrounds", "SelectedText"), "False");
  EXPECT_EQ(Get("UserPreferences", "CategoriesOnLoading"), "True");
  EXPECT_EQ(Get("UserPreferences", "AutoTile"), "False");
  EXPECT_EQ(Get("UserPreferences", "ZeroTreatment"), "0");
  EXPECT_EQ(Get("UserPreferences", "CursorMovement"), "Right");
  // Settings left at their defaults are not written, unlike the four switches above.
  EXPECT_EQ(Get("UserPreferences", "SortQXX"), "(missing)");
  EXPECT_EQ(Get("UserPreferences", "DisplayTitle"), "(missing)");
}

TEST_F(PreferencesTest, ChoicesAreWrittenAndTakeEffectAtOnce) {
  GPrefsChoices c = Loaded();
  int darkBlue = -1;
  // The colour table ends at the first entry with an empty name.
  for (int i = 0; NamedColours[i].name[0] != '\0'; ++i)
    if (std::string(NamedColours[i].name) == "Dark Blue") darkBlue = i;
  ASSERT_GE(darkBlue, 0);
  c.labelRow = darkBlue;
  c.zeroAsNumber = false;
  c.cursorDown = true;
  c.displayTitle = false;
  c.sortExtracts = false;
  LanguageNumber switchTo = 0;
  bool titleChanged = false;
  ASSERT_EQ(GPrefsDialog_Apply(c, &switchTo, &titleChanged), STATUS_OK);
  // Turning the title display off is reported, so the caller can redraw.
  EXPECT_TRUE(titleChanged);
  EXPECT_EQ(Get("Backgrounds", "Labels"), "0,0,128");
  EXPECT_EQ(Get("Backgrounds", "LabelText"), "True");
  EXPECT_EQ(Get("UserPreferences", "ZeroTreatment"), "1");
  EXPECT_EQ(Get("UserPreferences", "CursorMovement"), "Down");
  EXPECT_EQ(Get("UserPreferences", "SortQXX"), "False");
  EXPECT_EQ(Get("UserPreferences", "DisplayTitle"), "False");
  const GPreferences& prefs = GPrefs_GetProgramPreferences();
  // The in-memory preferences change in the same call, not only the file.
  EXPECT_EQ(prefs.labelColour, GPrefs_Rgb(0, 0, 128));
  EXPECT_TRUE(prefs.labelText);
  EXPECT_EQ(prefs.zeroTreatment, 1);
  EXPECT_EQ(prefs.cursorMovesDown, 1);
  EXPECT_FALSE(prefs.displayTitle);
  // A row outside the table is refused before anything is written.
  c.labelRow = 16;
  EXPECT_EQ(GPrefsDialog_Apply(c, &switchTo, &titleChanged), STATUS_INDEX_RANGE);
}

TEST_F(PreferencesTest, TheProxyPasswordIsNeverStoredInClearAndTheFileStaysPrivate) {
  GPrefsChoices c = Loaded();
  c.proxyAvailable = true;
  c.host = "proxy.example";
  c.port = "3128";
  c.user = "ann";
  c.password = "s3cret-Pass";
  LanguageNumber switchTo = 0;
  bool titleChanged = false;
  ASSERT_EQ(GPrefsDialog_Apply(c, &switchTo, &titleChanged), STATUS_OK);
  const std::string file = testenv::ReadFile(Ini());
  // The file is searched for the password text, which must not appear.
  EXPECT_EQ(file.find("s3cret-Pass"), std::string::npos);
  struct stat sb {};
  ASSERT_EQ(::stat(Ini().c_str(), &sb), 0);
  // Only the owner may read and write the file.
  EXPECT_EQ(sb.st_mode & 07777, 0600u);
  // Read back, the dialog shows them again.
  GPrefsChoices again = Loaded();
  EXPECT_EQ(again.host, "proxy.example");
  EXPECT_EQ(again.port, "3128");
  EXPECT_EQ(again.user, "ann");
  EXPECT_EQ(again.password, "s3cret-Pass");
  // A file others could read is written back private.
  ASSERT_EQ(::chmod(Ini().c_str(), 0644), 0);
  // Without the sockets library the stored proxy settings stay as they were.
  c.proxyAvailable = false;
  c.host.clear();
  ASSERT_EQ(GPrefsDialog_Apply(c, &switchTo, &titleChanged), STATUS_OK);
  ASSERT_EQ(::stat(Ini().c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0600u);
  // With proxyAvailable false, the cleared host is not written, and the stored host is read back
  // unchanged.
  EXPECT_EQ(Loaded().host, "proxy.example");
  // Clearing the host and the user removes both settings.
  c.proxyAvailable = true;
  c.user.clear();
  ASSERT_EQ(GPrefsDialog_Apply(c, &switchTo, &titleChanged), STATUS_OK);
  // Both keys are absent after the apply, not written as empty values.
  EXPECT_EQ(Get("UserPreferences", "ProxyServer"), "(missing)");
  EXPECT_EQ(Get("UserPreferences", "Authorization"), "(missing)");
}

TEST(PreferencesPortTest, OnlyEmptyOrADecimalPortIsTaken) {
  // An empty port is accepted, and so are 1 to 65535. Zero, values above the range, letters, a
  // sign, a leading space and six digits are refused.
  for (const char* good : {"", "1", "80", "65535"}) EXPECT_TRUE(GPrefsDialog_PortIsValid(good)) << good;
  for (const char* bad : {"0", "65536", "8o", "-1", " 80", "123456"}) EXPECT_FALSE(GPrefsDialog_PortIsValid(bad)) << bad;
}

}  // namespace

#include "Marvix/mvxhelp.h"

namespace {

TEST(HelpBookTest, EachLanguageFindsItsBookOrFallsBackToEnglish) {
  const std::string dir = testenv::NewDir("help") + "/";
  // Only this book exists, so every language in the table resolves to it.
  testenv::WriteFile(dir + "ZQV51ENG.htb", "x");
  std::string path;
  struct Case {
    LanguageNumber language;
    const char* book;
  } cases[] = {
      {1, "ZQV51ENG.htb"}, {3, "ZQV51ENG.htb"}, {6, "ZQV51ENG.htb"}, {9, "ZQV51ENG.htb"},
      {2, "ZQV51ENG.htb"},  // French without its book
      {5, "ZQV51ENG.htb"},  // a language without a book of its own
  };
  for (const Case& c : cases) {
    ASSERT_EQ(GMarvix_HelpBookPath(c.language, dir, &path), STATUS_OK);
    EXPECT_EQ(path, dir + c.book) << c.language;
  }
  testenv::WriteFile(dir + "ZQV51FRA.htb", "x");
  // Once its own book exists, language 2 gets it instead of the fallback.
  ASSERT_EQ(GMarvix_HelpBookPath(2, dir, &path), STATUS_OK);
  EXPECT_EQ(path, dir + "ZQV51FRA.htb");
  // Language 5 has no book name of its own, although HelpBookPath still gives it the fallback.
  EXPECT_EQ(GMarvix_HelpBookName(5, &path), STATUS_FAILURE);
  // A folder too long for a book name: no book is found there.
  const std::string deep(247, 'd');
  ASSERT_EQ(GMarvix_HelpBookPath(1, deep, &path), STATUS_OK);
  // The status is still STATUS_OK here, with "?" in place of the book name, so the status alone
  // does not show that a book was found.
  EXPECT_EQ(path, deep + "?");
}

}  // namespace
