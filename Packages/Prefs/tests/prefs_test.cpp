#include "Prefs/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Log/log.h"
#include "Posix/profile.h"
#include "Prefs/prefs_p.h"
#include "Prefs/prod.h"
#include "Str/str.h"
#include "support/testenv.h"

namespace {

class Prefs : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (const char* name : {"mvxt5.ini", "win.ini"}) {
      std::filesystem::remove(testenv::HomeDir() + "/" + name);
    }
    for (const auto& entry : std::filesystem::directory_iterator(testenv::HomeDir())) {
      if (entry.path().extension() == ".qxp") std::filesystem::remove(entry.path());
    }
  }
  static void WriteIni(const std::string& text) {
    testenv::WriteFile(testenv::HomeDir() + "/mvxt5.ini", text);
  }
  static std::string Value(const char* section, const char* key) {
    return GPosix_GetPrivateProfileString(section, key, "<missing>", GPREFS_VALUE_SIZE, GPREFS_FILE);
  }
  static void SetUser(const char* key, const char* value) {
    ASSERT_EQ(GPosix_WritePrivateProfileString("UserPreferences", key, value, GPREFS_FILE), STATUS_OK);
  }
  testenv::LogScope log_;
};

TEST_F(Prefs, PreferencesWithoutSettingsTakeTheDefaults) {
  const GPreferences p;
  EXPECT_EQ(p.labelColour, GPrefs_Rgb(192, 192, 192));
  EXPECT_EQ(p.selectionColour, GPrefs_Rgb(255, 255, 0));
  EXPECT_FALSE(p.labelText);
  EXPECT_FALSE(p.selectedText);
  EXPECT_TRUE(p.categoriesOnLoading);
  EXPECT_EQ(p.cursorMovesDown, 0);
  EXPECT_FALSE(p.autoTile);
  EXPECT_TRUE(p.groupThousands);
  EXPECT_EQ(p.zeroTreatment, 0);
  EXPECT_TRUE(p.sortExtracts);
  EXPECT_EQ(p.saveAsCharset, GPREFS_CHARSET_OEM);
  EXPECT_EQ(p.builderBarWidth, 140);
  EXPECT_TRUE(p.displayTitle);
  EXPECT_FALSE(p.forceRebuild);
  EXPECT_EQ(p.decimalSymbol, '.');
  EXPECT_EQ(p.thousandSeparator, ',');
  EXPECT_FALSE(p.regionalDiffers);
  std::uint32_t timeout = 0;
  ASSERT_EQ(p.GetConnectionTimeout(&timeout), STATUS_OK);
  EXPECT_EQ(timeout, 20u);
}

TEST_F(Prefs, PreferencesReadEachRule) {
  struct Case {
    const char* ini;
    std::function<bool(const GPreferences&)> holds;
  };
  const std::vector<Case> cases = {
      {"[Backgrounds]\nLabels=0,128,255\n", [](auto& p) { return p.labelColour == GPrefs_Rgb(0, 128, 255); }},
      {"[Backgrounds]\nLabels=0,128\n", [](auto& p) { return p.labelColour == GPrefs_Rgb(192, 192, 192); }},
      {"[Backgrounds]\nLabels=300,0,0\n", [](auto& p) { return p.labelColour == 44u; }},
      {"[Backgrounds]\nLabels=-1,0,0\n", [](auto& p) { return p.labelColour == 255u; }},
      {"[Backgrounds]\nSelection=1,2,3,4\n", [](auto& p) { return p.selectionColour == GPrefs_Rgb(255, 255, 0); }},
      {"[Backgrounds]\nSelection=\"1\",2,3\n", [](auto& p) { return p.selectionColour == GPrefs_Rgb(1, 2, 3); }},
      {"[Backgrounds]\nLabelText=tRUE\nSelectedText=Yes\n",
       [](auto& p) { return p.labelText && !p.selectedText; }},
      {"[UserPreferences]\nBuilderBarWidth=400\n", [](auto& p) { return p.builderBarWidth == 250; }},
      {"[UserPreferences]\nBuilderBarWidth=-5\n", [](auto& p) { return p.builderBarWidth == 0; }},
      {"[UserPreferences]\nBuilderBarWidth=90px\n", [](auto& p) { return p.builderBarWidth == 90; }},
      {"[UserPreferences]\nSaveAsCharset=ansi\n", [](auto& p) { return p.saveAsCharset == 0; }},
      {"[UserPreferences]\nSaveAsCharset=utf8\n", [](auto& p) { return p.saveAsCharset == 255; }},
      {"[UserPreferences]\nCursorMovement=down\n", [](auto& p) { return p.cursorMovesDown == 1; }},
      {"[UserPreferences]\nCursorMovement=Downwards\n", [](auto& p) { return p.cursorMovesDown == 0; }},
      {"[UserPreferences]\nAutoTile=TRUE\nCategoriesOnLoading=T\n",
       [](auto& p) { return p.autoTile && !p.categoriesOnLoading; }},
      {"[UserPreferences]\nSortQXX=false\nDisplayTitle=0\nForceRebuild=txt\n",
       [](auto& p) { return !p.sortExtracts && !p.displayTitle && p.forceRebuild; }},
      {"[UserPreferences]\nZeroTreatment=1\nConnectionTimeout=45\n",
       [](auto& p) { return p.zeroTreatment == 1 && p.connectionTimeout == 45u; }},
  };
  for (const Case& c : cases) {
    WriteIni(c.ini);
    EXPECT_TRUE(c.holds(GPreferences())) << c.ini;
  }
}

TEST_F(Prefs, RegionalSymbolsComeFromWinIni) {
  testenv::WriteFile(testenv::HomeDir() + "/win.ini", "[Intl]\nsDecimal=,\nsThousand=.\n");
  GPreferences p;
  EXPECT_EQ(p.decimalSymbol, ',');
  EXPECT_EQ(p.thousandSeparator, '.');
  EXPECT_TRUE(p.regionalDiffers);
}

TEST_F(Prefs, ProgramWideFieldsAreTheProgramsPreferences) {
  GPreferences& program = GPrefs_GetProgramPreferences();
  EXPECT_EQ(&program, &GPrefs_GetProgramPreferences());
  const GPreferences saved = program;
  program.cursorMovesDown = 1;
  program.sortExtracts = false;
  std::int32_t down = 0;
  bool sort = true;
  ASSERT_EQ(GPrefs_GetCursorMovesDown(&down), STATUS_OK);
  ASSERT_EQ(GPrefs_GetSortQxx(&sort), STATUS_OK);
  EXPECT_EQ(down, 1);
  EXPECT_FALSE(sort);
  program = saved;
}

TEST_F(Prefs, SingleKeysAreReadWhenAsked) {
  struct Case {
    const char* key;
    const char* value;  // null: missing
    Status (*read)(bool*);
    bool expected;
  };
  const std::vector<Case> cases = {
      {"DisplayTitle", nullptr, &GPrefs_ReadDisplayTitle, true},
      {"DisplayTitle", "false", &GPrefs_ReadDisplayTitle, false},
      {"DisplayTitle", "t", &GPrefs_ReadDisplayTitle, true},
      {"TimeseriesOrientation", nullptr, &GPrefs_ReadTimeSeriesDown, false},
      {"TimeseriesOrientation", "ACROSS", &GPrefs_ReadTimeSeriesDown, false},
      {"TimeseriesOrientation", "", &GPrefs_ReadTimeSeriesDown, false},
      {"TimeseriesOrientation", "Down", &GPrefs_ReadTimeSeriesDown, true},
      {"WriteProtect41", nullptr, &GPrefs_ReadWriteProtect41, false},
      {"WriteProtect41", "True", &GPrefs_ReadWriteProtect41, true},
  };
  for (const Case& c : cases) {
    SetUser(c.key, c.value);
    bool out = !c.expected;
    ASSERT_EQ(c.read(&out), STATUS_OK) << c.key;
    EXPECT_EQ(out, c.expected) << c.key << "=" << (c.value ? c.value : "(missing)");
  }
}

TEST_F(Prefs, LanguageIsAThreeLetterCode) {
  LanguageNumber language = 0;
  ASSERT_EQ(GPrefs_ReadLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, GLANG_ENGLISH);
  SetUser("Language", "FRA");
  ASSERT_EQ(GPrefs_ReadLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, GLANG_FRENCH);
  SetUser("Language", "xyz");
  EXPECT_EQ(GPrefs_ReadLanguage(&language), STATUS_LANG_BAD_CODE);
  EXPECT_EQ(language, GLANG_FRENCH) << "the caller keeps its language";

  ASSERT_EQ(GPrefs_WriteLanguage(3), STATUS_OK);
  EXPECT_EQ(Value("UserPreferences", "Language"), "deu");
  EXPECT_EQ(GPrefs_WriteLanguage(13), STATUS_LANG_BAD_NUMBER);
  EXPECT_EQ(Value("UserPreferences", "Language"), "deu");
}

TEST_F(Prefs, ProxyServerIsAHostAndAPort) {
  bool present = true;
  std::string host = "x";
  std::int32_t port = 1;
  ASSERT_EQ(GPrefs_ReadProxyServer(&present, &host, &port), STATUS_OK);
  EXPECT_FALSE(present);
  EXPECT_EQ(host, "");
  EXPECT_EQ(port, 0);

  struct Case {
    const char* value;
    const char* host;
    std::int32_t port;
  };
  const std::vector<Case> cases = {{"proxy.example", "proxy.example", 80},
                                   {"proxy.example,8080", "proxy.example", 8080},
                                   {"\"odd,host\",3128", "odd,host", 3128}};
  for (const Case& c : cases) {
    SetUser("ProxyServer", c.value);
    ASSERT_EQ(GPrefs_ReadProxyServer(&present, &host, &port), STATUS_OK) << c.value;
    EXPECT_TRUE(present);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
  SetUser("ProxyServer", "a,b,c");
  EXPECT_EQ(GPrefs_ReadProxyServer(&present, &host, &port), STATUS_STR_TOO_MANY_FIELDS);

  ASSERT_EQ(GPrefs_WriteProxyServer(true, "odd,host", 8080), STATUS_OK);
  EXPECT_EQ(Value("UserPreferences", "ProxyServer"), "\"odd,host\",8080");
  ASSERT_EQ(GPrefs_ReadProxyServer(&present, &host, &port), STATUS_OK);
  EXPECT_EQ(host, "odd,host");
  EXPECT_EQ(port, 8080);

  // A value that would be cut when read back is not written.
  EXPECT_EQ(GPrefs_WriteProxyServer(true, std::string(1997, 'h'), 8080), STATUS_STR_QUOTED_TOO_LONG);
  EXPECT_EQ(Value("UserPreferences", "ProxyServer"), "\"odd,host\",8080");

  ASSERT_EQ(GPrefs_WriteProxyServer(false, "", 0), STATUS_OK);
  EXPECT_EQ(Value("UserPreferences", "ProxyServer"), "<missing>");
}

TEST_F(Prefs, ProxyLoginKeepsThePasswordEnciphered) {
  struct Case {
    std::string user;
    std::string password;
  };
  const std::vector<Case> cases = {{"bob", "s3cret"},
                                   {"dom\\al, ice", "pa\"ss,word"},
                                   {"carol", ""},
                                   {"dave", "12345678"},
                                   {"erin", std::string(GPREFS_MAX_PASSWORD, 'p')}};
  for (const Case& c : cases) {
    ASSERT_EQ(GPrefs_WriteProxyLogin(true, c.user, c.password), STATUS_OK) << c.user;
    const std::string stored = Value("UserPreferences", "Authorization");
    if (!c.password.empty()) {
      EXPECT_EQ(stored.find(c.password), std::string::npos);
    }
    bool present = false;
    std::string user;
    std::string password = "x";
    ASSERT_EQ(GPrefs_ReadProxyLogin(&present, &user, &password), STATUS_OK) << stored;
    EXPECT_TRUE(present);
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(password, c.password);
  }
  EXPECT_EQ(Value("UserPreferences", "Authorization").size(), 5 + (GPREFS_MAX_PASSWORD / 8 + 1) * 16);

  // Longer passwords, and values that would not read back whole, are refused and change nothing.
  const std::string before = Value("UserPreferences", "Authorization");
  EXPECT_EQ(GPrefs_WriteProxyLogin(true, "erin", std::string(GPREFS_MAX_PASSWORD + 1, 'p')),
            STATUS_STR_QUOTED_TOO_LONG);
  EXPECT_EQ(GPrefs_WriteProxyLogin(true, std::string(1000, 'u'), std::string(900, 'p')),
            STATUS_STR_QUOTED_TOO_LONG);
  EXPECT_EQ(Value("UserPreferences", "Authorization"), before);

  bool present = false;
  std::string user;
  std::string password;
  for (const char* bad : {"onlyuser", "a,b,c"}) {
    SetUser("Authorization", bad);
    EXPECT_EQ(GPrefs_ReadProxyLogin(&present, &user, &password), STATUS_PREFS_BAD_LOGIN) << bad;
  }
  ASSERT_EQ(GPrefs_WriteProxyLogin(false, "", ""), STATUS_OK);
  EXPECT_EQ(Value("UserPreferences", "Authorization"), "<missing>");
  ASSERT_EQ(GPrefs_ReadProxyLogin(&present, &user, &password), STATUS_OK);
  EXPECT_FALSE(present);
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");
}

TEST_F(Prefs, ProfilePathsComeFromTheSettingsOrAreMadeUp) {
  const std::string folder = testenv::HomeDir() + "/";
  // A stored path is followed only into the settings folder.
  WriteIni("[Profiles]\nRegions=" + folder + "my regions.qxp\nAges=/data/ages.qxp\nSexes=" + folder +
           "../sexes.qxp\nYears=years.qxp\n");
  std::string path;
  ASSERT_EQ(GPrefs_GetProfilePath("regions", &path), STATUS_OK);
  EXPECT_EQ(path, folder + "my regions.qxp");
  ASSERT_EQ(GPrefs_GetProfilePath("Ages", &path), STATUS_OK);
  EXPECT_EQ(path, folder + "Ages.qxp");
  ASSERT_EQ(GPrefs_GetProfilePath("Sexes", &path), STATUS_OK);
  EXPECT_EQ(path, folder + "Sexes.qxp");
  ASSERT_EQ(GPrefs_GetProfilePath("Years", &path), STATUS_OK);
  EXPECT_EQ(path, folder + "Years.qxp");

  struct Case {
    const char* name;
    const char* file;
  };
  const std::vector<Case> cases = {{"Population by age", "Populati.qxp"},
                                   {"Pop. by age", "Popby.qxp"},
                                   {"f\xE9v/../x", "fvx.qxp"},
                                   {"???", "_.qxp"}};
  for (const Case& c : cases) {
    ASSERT_EQ(GPrefs_GetProfilePath(c.name, &path), STATUS_OK) << c.name;
    EXPECT_EQ(path, folder + c.file);
  }

  // An existing file gives a name with its last characters changed; nothing is written.
  testenv::WriteFile(folder + "Populati.qxp", "");
  ASSERT_EQ(GPrefs_GetProfilePath("Population by age", &path), STATUS_OK);
  EXPECT_EQ(path, folder + "Populat1.qxp");
  EXPECT_EQ(Value("Profiles", "Population by age"), "<missing>");
}

TEST_F(Prefs, ProductSettingsNameTheEditionsSection) {
  GProductSettings edition;
  ASSERT_EQ(edition.SetSection("Marvix Pro"), STATUS_OK);
  ASSERT_EQ(edition.MakeCurrent(), STATUS_OK);
  GProductSettings other;
  std::string section = "x";
  ASSERT_EQ(other.GetSection(&section), STATUS_OK);
  EXPECT_EQ(section, "");
  ASSERT_EQ(other.LoadCurrent(), STATUS_OK);
  ASSERT_EQ(other.GetSection(&section), STATUS_OK);
  EXPECT_EQ(section, "Marvix Pro");
  GProductSettings copy;
  ASSERT_EQ(copy.CopyFrom(other), STATUS_OK);
  ASSERT_EQ(copy.GetSection(&section), STATUS_OK);
  EXPECT_EQ(section, "Marvix Pro");

  std::string info = "untouched";
  bool found = true;
  ASSERT_EQ(copy.GetCellInfo(&info, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(info, "untouched");
  ASSERT_EQ(copy.GetCellInfoUserData(&info), STATUS_OK);
  EXPECT_EQ(info, "");

  WriteIni("[Marvix Pro]\nCellInfo=/opt/cellinfo.so\nCellInfoUserData=level=2\n[Other]\nCellInfo=x\n");
  ASSERT_EQ(copy.GetCellInfo(&info, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(info, "/opt/cellinfo.so");
  ASSERT_EQ(copy.GetCellInfoUserData(&info), STATUS_OK);
  EXPECT_EQ(info, "level=2");
  WriteIni("[Marvix Pro]\nCellInfo=\n");
  info = "untouched";
  ASSERT_EQ(copy.GetCellInfo(&info, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(info, "untouched");
}

// ---- Print settings ----

class PageOptions : public GPrintContentOptions {
 public:
  Status GetTitle(GPrintTextOption* out) const override { return *out = title, STATUS_OK; }
  Status SetTitle(const GPrintTextOption& v) override { return title = v, STATUS_OK; }
  Status GetSecondTitle(GPrintSecondTitle* out) const override { return *out = second, STATUS_OK; }
  Status SetSecondTitle(const GPrintSecondTitle& v) override { return second = v, STATUS_OK; }
  Status GetSource(GPrintTextOption* out) const override { return *out = source, STATUS_OK; }
  Status SetSource(const GPrintTextOption& v) override { return source = v, STATUS_OK; }
  Status GetRowTitle(std::string* out) const override { return *out = rowTitle, STATUS_OK; }
  Status SetRowTitle(const std::string& v) override { return rowTitle = v, STATUS_OK; }
  Status GetAreaSwitches(GPrintAreaSwitches* out) const override { return *out = switches, STATUS_OK; }
  Status SetAreaSwitches(const GPrintAreaSwitches& v) override { return switches = v, STATUS_OK; }

  bool operator==(const PageOptions& o) const {
    return title.useOwnText == o.title.useOwnText && title.text == o.title.text &&
           second.useOwnText == o.second.useOwnText && second.text == o.second.text &&
           second.rowsLine == o.second.rowsLine && second.columnsLine == o.second.columnsLine &&
           second.otherLine == o.second.otherLine && source.useOwnText == o.source.useOwnText &&
           source.text == o.source.text && rowTitle == o.rowTitle &&
           switches.header == o.switches.header && switches.footer == o.switches.footer &&
           switches.master == o.switches.master;
  }

  GPrintTextOption title{false, "{Title}"};
  GPrintSecondTitle second{false, "", true, true, false};
  GPrintTextOption source{false, "{Source}"};
  std::string rowTitle = "{RowDims}";
  GPrintAreaSwitches switches{false, true, true};
};

class PrintSettings : public Prefs {
 protected:
  void SetUp() override {
    Prefs::SetUp();
    GProductSettings edition;
    ASSERT_EQ(edition.SetSection("Edition"), STATUS_OK);
    ASSERT_EQ(edition.MakeCurrent(), STATUS_OK);
  }
  PageOptions Loaded(const std::string& keys) {
    WriteIni("[Edition]\n" + keys);
    PageOptions options;
    GPrintPrefs store;
    EXPECT_EQ(store.Load(options), STATUS_OK) << keys;
    return options;
  }
};

TEST_F(PrintSettings, LoadReadsEachKeyByItsRule) {
  const PageOptions defaults;
  EXPECT_TRUE(Loaded("") == defaults) << "an empty section changes nothing";
  EXPECT_TRUE(Loaded("PrintContentTitle=\n[Other]\nPrintContentTitle=True,x\n") == defaults);
  // The line flags count only with the second title.
  EXPECT_TRUE(Loaded("PrintContent2Rows=False\nPrintContent2Other=True\n") == defaults);

  PageOptions o = Loaded("PrintContentTitle=True,Sales, 1990\n");
  EXPECT_TRUE(o.title.useOwnText);
  EXPECT_EQ(o.title.text, "Sales, 1990");
  o = Loaded("PrintContentSource=False\n");
  EXPECT_FALSE(o.source.useOwnText);
  EXPECT_EQ(o.source.text, "");
  o = Loaded("PrintContentTitle2=true,By region\nPrintContent2Rows=False\nPrintContent2Other=TRUE\n");
  EXPECT_TRUE(o.second.useOwnText);
  EXPECT_EQ(o.second.text, "By region");
  EXPECT_FALSE(o.second.rowsLine);
  EXPECT_FALSE(o.second.columnsLine) << "a missing line key reads as false";
  EXPECT_TRUE(o.second.otherLine);
  o = Loaded("PrintContentRow=Regions, all\n");
  EXPECT_EQ(o.rowTitle, "Regions, all");

  struct PageCase {
    const char* value;
    bool master;
    bool header;
  };
  for (const PageCase& c : std::vector<PageCase>{{"true,header", true, true},
                                                 {"True,x", true, false},
                                                 {"True", true, false},
                                                 {"False,Header", false, true}}) {
    o = Loaded(std::string("PrintContentPage=") + c.value + "\n");
    EXPECT_EQ(o.switches.master, c.master) << c.value;
    EXPECT_EQ(o.switches.header, c.header) << c.value;
    EXPECT_EQ(o.switches.footer, !c.header) << c.value;
  }
}

TEST_F(PrintSettings, SaveThenLoadGivesEveryValueBack) {
  PageOptions saved;
  saved.title = {true, "Population, 2001"};
  saved.second = {true, "by \"age\"", false, true, true};
  saved.source = {true, "Census"};
  saved.rowTitle = std::string(100, 'r');  // the longest row title the print setup accepts
  saved.switches = {true, false, false};
  GPrintPrefs store;
  ASSERT_EQ(store.Save(saved), STATUS_OK);
  EXPECT_EQ(Value("Edition", "PrintContentPage"), "False,Header");
  EXPECT_EQ(Value("Edition", "PrintContentTitle"), "True,Population, 2001");

  PageOptions loaded;
  loaded.title = {};
  loaded.second = {};
  loaded.source = {};
  loaded.rowTitle.clear();
  loaded.switches = {};
  ASSERT_EQ(store.Load(loaded), STATUS_OK);
  EXPECT_TRUE(loaded == saved);
}

TEST_F(PrintSettings, SaveRefusesPageNumbersAtBothEnds) {
  PageOptions options;
  options.switches = {true, true, true};
  GPrintPrefs store;
  EXPECT_EQ(store.Save(options), STATUS_FAILURE);
  EXPECT_EQ(Value("Edition", "PrintContentSource"), "False,{Source}") << "keys before it stay written";
  EXPECT_EQ(Value("Edition", "PrintContentPage"), "<missing>");
}

}  // namespace
