/*
 * Tests the preferences package against a real settings file in the test home folder: general
 * preferences, single keys read on request, language, proxy server and login, profile paths, the
 * edition section object, print settings and the start-up check of the file. Each test writes the
 * file it needs with WriteIni, then reads results back through the preferences calls or through
 * Value. PrintSettings makes a section named Edition current, so its loads and saves land there.
 * PageOptions keeps print options in memory, so a load can be compared with the defaults or with
 * what was saved.
 */
#include "Prefs/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Posix/profile.h"
#include "Prefs/prefs_p.h"
#include "Prefs/prod.h"
#include "Str/str.h"
#include "support/testenv.h"

namespace {

class Prefs : public ::testing::Test {
 protected:
  // Cleaning both before and after each test means no settings or profile file left by another
  // test changes the defaults a test relies on.
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    // win.ini supplies the regional symbols, so it is removed along with the settings file.
    for (const char* name : {"mvxt5.ini", "win.ini"}) {
      std::filesystem::remove(testenv::HomeDir() + "/" + name);
    }
    // GPrefs_GetProfilePath looks for existing .qxp files when it makes a name up, so a leftover
    // one would change the expected names, as when Populati.qxp becomes Populat1.qxp.
    for (const auto& entry : std::filesystem::directory_iterator(testenv::HomeDir())) {
      if (entry.path().extension() == ".qxp") std::filesystem::remove(entry.path());
    }
  }
  static void WriteIni(const std::string& text) {
    testenv::WriteFile(testenv::HomeDir() + "/mvxt5.ini", text);
  }
  // The default "<missing>" tells an absent key from an empty one. This lets tests check that a
  // refused write kept the old value and that switching a setting off deleted its key.
  static std::string Value(const char* section, const char* key) {
    return GPosix_GetPrivateProfileString(section, key, "<missing>", GPREFS_VALUE_SIZE, GPREFS_FILE);
  }
  static void SetUser(const char* key, const char* value) {
    // The cases pass a null value where the key is meant to be missing; ASSERT_EQ in this void
    // helper ends only the helper, not the test.
    ASSERT_EQ(GPosix_WritePrivateProfileString("UserPreferences", key, value, GPREFS_FILE), STATUS_OK);
  }
  testenv::LogScope log_;
};

// With no settings file every field takes its default; the connection timeout is read through its
// getter and comes to 20.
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
  // Each case rewrites the whole file, so only its own keys exist. Colours take three fields, each
  // modulo 256: 300,0,0 gives red 44 and so 44, and -1,0,0 gives red 255; two or four fields keep
  // the default. BuilderBarWidth is clamped, 400 to 250 and -5 to 0, and reads 90 from "90px" as
  // atoi would. CategoriesOnLoading=T reads false, so that key needs the whole word True, while
  // ForceRebuild=txt reads true on its leading T alone. A timeout of 0, a negative one or one that
  // is not a number keeps 20.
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
      {"[UserPreferences]\nConnectionTimeout=0\n", [](auto& p) { return p.connectionTimeout == 20u; }},
      {"[UserPreferences]\nConnectionTimeout=-5\n", [](auto& p) { return p.connectionTimeout == 20u; }},
      {"[UserPreferences]\nConnectionTimeout=soon\n", [](auto& p) { return p.connectionTimeout == 20u; }},
  };
  for (const Case& c : cases) {
    WriteIni(c.ini);
    // A fresh GPreferences is built after each write, so its values come from the file just
    // written; the ini text is printed when a case fails.
    EXPECT_TRUE(c.holds(GPreferences())) << c.ini;
  }
}

// Separators from win.ini that differ from the defaults '.' and ',' replace them and set
// regionalDiffers.
TEST_F(Prefs, RegionalSymbolsComeFromWinIni) {
  testenv::WriteFile(testenv::HomeDir() + "/win.ini", "[Intl]\nsDecimal=,\nsThousand=.\n");
  GPreferences p;
  EXPECT_EQ(p.decimalSymbol, ',');
  EXPECT_EQ(p.thousandSeparator, '.');
  EXPECT_TRUE(p.regionalDiffers);
}

TEST_F(Prefs, ProgramWideFieldsAreTheProgramsPreferences) {
  GPreferences& program = GPrefs_GetProgramPreferences();
  // Both calls give the same object, and the program-wide getters below read its fields rather
  // than the file.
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
  // Restores the shared object so that later tests see the preferences they started with.
  program = saved;
}

TEST_F(Prefs, SingleKeysAreReadWhenAsked) {
  struct Case {
    const char* key;
    const char* value;  // null: missing
    Status (*read)(bool*);
    bool expected;
  };
  // A missing DisplayTitle reads true, and "t" reads true by its leading T. TimeseriesOrientation
  // is down only for "Down", so an empty value reads like a missing one.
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
    // The output starts opposite to the expected value, so a read that leaves it untouched fails
    // the case.
    bool out = !c.expected;
    ASSERT_EQ(c.read(&out), STATUS_OK) << c.key;
    EXPECT_EQ(out, c.expected) << c.key << "=" << (c.value ? c.value : "(missing)");
  }
}

// With no key the language is English. An unknown code answers STATUS_LANG_BAD_CODE and leaves the
// caller's language as it was.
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

  // Number 3 is written as its code "deu"; an unknown number such as 13 is refused and the stored
  // key stays.
  ASSERT_EQ(GPrefs_WriteLanguage(3), STATUS_OK);
  EXPECT_EQ(Value("UserPreferences", "Language"), "deu");
  EXPECT_EQ(GPrefs_WriteLanguage(13), STATUS_LANG_BAD_NUMBER);
  EXPECT_EQ(Value("UserPreferences", "Language"), "deu");
}

TEST_F(Prefs, ProxyServerIsAHostAndAPort) {
  bool present = true;
  std::string host = "x";
  std::int32_t port = 1;
  // A missing key still resets every output: present false, host empty, port 0.
  ASSERT_EQ(GPrefs_ReadProxyServer(&present, &host, &port), STATUS_OK);
  EXPECT_FALSE(present);
  EXPECT_EQ(host, "");
  EXPECT_EQ(port, 0);

  struct Case {
    const char* value;
    const char* host;
    std::int32_t port;
  };
  // A host alone gets port 80; a host holding a comma is quoted so the comma is not taken as the
  // field separator.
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
  // Three fields are refused as too many.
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

  // Writing with the server switched off deletes the key.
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
  // Each login is written and read back; a non-empty password must not appear as it stands in the
  // stored value.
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
  // The last case stored a four-letter user and its comma, 5 characters. After them come 16 stored
  // characters for each of GPREFS_MAX_PASSWORD / 8 + 1 blocks of eight.
  EXPECT_EQ(Value("UserPreferences", "Authorization").size(), 5 + (GPREFS_MAX_PASSWORD / 8 + 1) * 16);

  // Longer passwords, and values that would not read back whole, are refused and change nothing.
  const std::string before = Value("UserPreferences", "Authorization");
  // A password one character over the maximum is refused with STATUS_STR_QUOTED_TOO_LONG. So is a
  // user and password pair too long to be read back whole.
  EXPECT_EQ(GPrefs_WriteProxyLogin(true, "erin", std::string(GPREFS_MAX_PASSWORD + 1, 'p')),
            STATUS_STR_QUOTED_TOO_LONG);
  EXPECT_EQ(GPrefs_WriteProxyLogin(true, std::string(1000, 'u'), std::string(900, 'p')),
            STATUS_STR_QUOTED_TOO_LONG);
  EXPECT_EQ(Value("UserPreferences", "Authorization"), before);

  bool present = false;
  std::string user;
  std::string password;
  // A value without a comma, or with three fields, is not a login.
  for (const char* bad : {"onlyuser", "a,b,c"}) {
    SetUser("Authorization", bad);
    EXPECT_EQ(GPrefs_ReadProxyLogin(&present, &user, &password), STATUS_PREFS_BAD_LOGIN) << bad;
  }
  // Switching the login off deletes the key; a later read clears user and password and reports
  // nothing present.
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
  // The key is found whatever its case: "regions" reads the Regions entry.
  ASSERT_EQ(GPrefs_GetProfilePath("regions", &path), STATUS_OK);
  EXPECT_EQ(path, folder + "my regions.qxp");
  // Ages points outside the settings folder, Sexes climbs out of it with "..", and Years is a bare
  // relative name. Each of them is ignored, and a name made from the profile name is given
  // instead.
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
  // Populati.qxp exists, so the last character of the name becomes 1; the made-up path is not
  // stored under Profiles.
  ASSERT_EQ(GPrefs_GetProfilePath("Population by age", &path), STATUS_OK);
  EXPECT_EQ(path, folder + "Populat1.qxp");
  EXPECT_EQ(Value("Profiles", "Population by age"), "<missing>");
}

TEST_F(Prefs, ProductSettingsNameTheEditionsSection) {
  // MakeCurrent reaches beyond this test: the program instance keeps this name until another test
  // sets one.
  GProductSettings edition;
  ASSERT_EQ(edition.SetSection("Marvix Pro"), STATUS_OK);
  ASSERT_EQ(edition.MakeCurrent(), STATUS_OK);
  GProductSettings other;
  std::string section = "x";
  ASSERT_EQ(other.GetSection(&section), STATUS_OK);
  // A new object starts with an empty name until LoadCurrent copies the program's.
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
  // With no settings file CellInfo is not found and the text is left as the caller had it, while
  // CellInfoUserData simply gives the empty text.
  ASSERT_EQ(copy.GetCellInfo(&info, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(info, "untouched");
  ASSERT_EQ(copy.GetCellInfoUserData(&info), STATUS_OK);
  EXPECT_EQ(info, "");

  // Keys come only from the edition's section, so the CellInfo under [Other] is not read; the user
  // data keeps everything after its first '='.
  WriteIni("[Marvix Pro]\nCellInfo=/opt/cellinfo.so\nCellInfoUserData=level=2\n[Other]\nCellInfo=x\n");
  ASSERT_EQ(copy.GetCellInfo(&info, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(info, "/opt/cellinfo.so");
  ASSERT_EQ(copy.GetCellInfoUserData(&info), STATUS_OK);
  EXPECT_EQ(info, "level=2");
  // An empty CellInfo counts as missing.
  WriteIni("[Marvix Pro]\nCellInfo=\n");
  info = "untouched";
  ASSERT_EQ(copy.GetCellInfo(&info, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(info, "untouched");
}

// ---- Print settings ----

class PageOptions : public GPrintContentOptions {
 public:
  // Each accessor copies through the comma operator and answers STATUS_OK, so only the area
  // accessors can fail.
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

  // Fourteen areas, as the table print options have them.
  struct Area {
    // The defaults every area starts from; a load that cannot apply a key leaves them, and the
    // tests compare against them.
    GPrintAreaFont font{"Liberation Sans", 10, 400, false, false, false};
    std::int32_t alignment = 0;
    std::pair<std::uint32_t, std::uint32_t> height{0, 100};
    std::pair<std::uint32_t, std::uint32_t> width{0, 100};
    bool operator==(const Area&) const = default;
  };
  std::array<Area, 14> areas;
  Status GetAreaFont(std::uint32_t n, GPrintAreaFont* out) const override {
    // Indexes 0 to 13 are accepted and anything else fails; the load and save tables use only
    // these.
    if (n >= areas.size()) return STATUS_FAILURE;
    return *out = areas[n].font, STATUS_OK;
  }
  Status SetAreaFont(std::uint32_t n, const GPrintAreaFont& v) override {
    if (n >= areas.size()) return STATUS_FAILURE;
    return areas[n].font = v, STATUS_OK;
  }
  Status GetAreaAlignment(std::uint32_t n, std::int32_t* out) const override {
    if (n >= areas.size()) return STATUS_FAILURE;
    return *out = areas[n].alignment, STATUS_OK;
  }
  Status SetAreaAlignment(std::uint32_t n, std::int32_t v) override {
    if (n >= areas.size()) return STATUS_FAILURE;
    return areas[n].alignment = v, STATUS_OK;
  }
  // Ranges are kept here as plain pairs and cross the interface as closed bands, the same shape
  // ParseRange builds.
  static Status ToBand(std::pair<std::uint32_t, std::uint32_t> r, BandRangeULong* out) {
    return out->SetBounds(BAND_CLOSED, r.first, BAND_CLOSED, r.second);
  }
  static Status FromBand(const BandRangeULong& b, std::pair<std::uint32_t, std::uint32_t>* out) {
    if (b.GetLower(&out->first) != STATUS_OK) return STATUS_FAILURE;
    return b.GetUpper(&out->second);
  }
  Status GetAreaHeightRange(std::uint32_t n, BandRangeULong* out) const override {
    if (n >= areas.size()) return STATUS_FAILURE;
    return ToBand(areas[n].height, out);
  }
  Status SetAreaHeightRange(std::uint32_t n, const BandRangeULong& v) override {
    if (n >= areas.size()) return STATUS_FAILURE;
    return FromBand(v, &areas[n].height);
  }
  Status GetAreaWidthRange(std::uint32_t n, BandRangeULong* out) const override {
    if (n >= areas.size()) return STATUS_FAILURE;
    return ToBand(areas[n].width, out);
  }
  Status SetAreaWidthRange(std::uint32_t n, const BandRangeULong& v) override {
    if (n >= areas.size()) return STATUS_FAILURE;
    return FromBand(v, &areas[n].width);
  }

  // Compares every stored field, so a test can check that a load changed nothing or that it gave
  // back exactly what a save stored.
  bool operator==(const PageOptions& o) const {
    return title.useOwnText == o.title.useOwnText && title.text == o.title.text &&
           second.useOwnText == o.second.useOwnText && second.text == o.second.text &&
           second.rowsLine == o.second.rowsLine && second.columnsLine == o.second.columnsLine &&
           second.otherLine == o.second.otherLine && source.useOwnText == o.source.useOwnText &&
           source.text == o.source.text && rowTitle == o.rowTitle &&
           switches.header == o.switches.header && switches.footer == o.switches.footer &&
           switches.master == o.switches.master && areas == o.areas;
  }

  GPrintTextOption title{false, "{Title}"};
  GPrintSecondTitle second{false, "", true, true, false};
  GPrintTextOption source{false, "{Source}"};
  std::string rowTitle = "{RowDims}";
  // The fields run header, footer, master: by default page numbers go in the footer with the
  // master switch on, which saves as "True,Footer".
  GPrintAreaSwitches switches{false, true, true};
};

class PrintSettings : public Prefs {
 protected:
  // Prefs::SetUp cleans first; then the Edition section is made current, so every load and save of
  // the print settings uses [Edition].
  void SetUp() override {
    Prefs::SetUp();
    GProductSettings edition;
    ASSERT_EQ(edition.SetSection("Edition"), STATUS_OK);
    ASSERT_EQ(edition.MakeCurrent(), STATUS_OK);
  }
  // Writes the keys under [Edition], loads them into default options and returns those options
  // even when the status differs. A test can then see which values were applied.
  PageOptions Loaded(const std::string& keys, Status expected = STATUS_OK) {
    WriteIni("[Edition]\n" + keys);
    PageOptions options;
    GPrintPrefs store;
    EXPECT_EQ(store.Load(options), expected) << keys;
    return options;
  }
};

// Every area key with a value of its own: a font, justification or range per entry.
const char* const kEveryAreaKey =
    "PrintHeightCol=3,30\n"
    "PrintFontCol=Liberation Serif,9,700,False,False,False\n"
    "PrintJustCol=Right\n"
    "PrintFontColNesting=Liberation Mono,8,400,True,False,False\n"
    "PrintJustColNest=Center\n"
    "PrintWidthCol=4,40\n"
    "PrintFontData=DejaVu Sans,7,400,False,True,False\n"
    "PrintJustData=Left\n"
    "PrintFontPage=DejaVu Serif,6,400,False,False,True\n"
    "PrintJustPage=Center\n"
    "PrintHeightPage=1,5\n"
    "PrintFontRowTitle=Liberation Sans,11,700,True,True,True\n"
    "PrintJustRow=Right\n"
    "PrintHeightRowLabel=2,20\n"
    "PrintWidthRowLabel=25,50\n"
    "PrintFontRowLabel=Liberation Sans,12,400,False,False,False\n"
    "PrintFontRowNesting=Liberation Sans,13,700,False,False,False\n"
    "PrintFontTitle2=Liberation Sans,14,400,True,False,False\n"
    "PrintJustTitle2=Right\n"
    "PrintHeightTitle2=6,16\n"
    "PrintFontSource=Liberation Sans,8,400,False,True,False\n"
    "PrintJustSource=Center\n"
    "PrintHeightSource=7,17\n"
    "PrintFontTitle=Arial,12,700,True,False,False\n"
    "PrintJustTitle=Left\n"
    "PrintHeightTitle=8,18\n";

TEST_F(PrintSettings, AreaKeysLoadIntoTheirAreas) {
  const PageOptions o = Loaded(kEveryAreaKey);
  EXPECT_EQ(o.areas[1].font, (GPrintAreaFont{"Arial", 12, 700, true, false, false})) << "the title";
  EXPECT_EQ(o.areas[1].height, std::make_pair(8u, 18u));
  EXPECT_EQ(o.areas[6].height, std::make_pair(3u, 30u)) << "the column-heading block";
  EXPECT_EQ(o.areas[10].font.face, "Liberation Serif");
  EXPECT_EQ(o.areas[10].alignment, GPREFS_ALIGN_RIGHT);
  EXPECT_EQ(o.areas[9].alignment, GPREFS_ALIGN_CENTRE);
  EXPECT_EQ(o.areas[13].width, std::make_pair(4u, 40u));
  EXPECT_TRUE(o.areas[13].font.underline);
  // The table reads the page keys into area 2 and then into area 0, so both end with the same
  // font, justification and height.
  EXPECT_TRUE(o.areas[2].font.strikeout) << "the footer reads the page keys";
  EXPECT_EQ(o.areas[0], o.areas[2]) << "header and footer share their keys";
  EXPECT_EQ(o.areas[0].height, std::make_pair(1u, 5u));
  EXPECT_EQ(o.areas[7].height, std::make_pair(2u, 20u));
  EXPECT_EQ(o.areas[7].width, std::make_pair(25u, 50u));
  EXPECT_EQ(o.areas[5].font, (GPrintAreaFont{"Liberation Sans", 11, 700, true, true, true}));
  EXPECT_EQ(o.areas[12].font.height, 12);
  EXPECT_EQ(o.areas[11].font.height, 13);
  EXPECT_EQ(o.areas[3].alignment, GPREFS_ALIGN_RIGHT);
  EXPECT_EQ(o.areas[4].height, std::make_pair(7u, 17u));
  // Area 8 has no entry in the table, so it keeps every default.
  EXPECT_EQ(o.areas[8], PageOptions::Area{}) << "area 8 has no keys";

  // Case is ignored in the words; 0 to 0 and 100 to 100 are ranges like any other.
  const PageOptions c = Loaded("PrintJustTitle=center\nPrintHeightTitle=100,100\nPrintHeightCol=0,0\n"
                               "PrintFontTitle=X,10,400,TRUE,true,False\n");
  // Justification words are matched without regard to case, and a range whose two bounds are equal
  // is accepted.
  EXPECT_EQ(c.areas[1].alignment, GPREFS_ALIGN_CENTRE);
  EXPECT_EQ(c.areas[1].height, std::make_pair(100u, 100u));
  EXPECT_EQ(c.areas[6].height, std::make_pair(0u, 0u));
  EXPECT_EQ(c.areas[1].font, (GPrintAreaFont{"X", 10, 400, true, true, false}));

  // A stored face longer than the 31 characters a face holds is cut.
  const PageOptions l = Loaded("PrintFontTitle=" + std::string(40, 'F') + ",10,400,False,False,False\n");
  // Forty characters are stored and thirty-one are read; the rest of the font still applies.
  EXPECT_EQ(l.areas[1].font.face, std::string(31, 'F'));
}

TEST_F(PrintSettings, ABadAreaKeyIsSkippedAndTheRestStillLoads) {
  enum Which { kHeight, kFont, kJustification };
  // The range 10,5 gets through parsing and fails in the band's SetBounds with BAND_BAD_SHAPE.
  // Every other case fails in parsing with STATUS_FAILURE: a missing comma, a minus sign, too few
  // font fields, a zero height, a height that is not a number, or an unknown justification.
  struct BadCase {
    const char* key;
    Status status;
    Which which;
  };
  // The first keys of the load: the heading block's range, the headings' font and justification.
  for (const BadCase& c : std::vector<BadCase>{{"PrintHeightCol=10,5", BAND_BAD_SHAPE, kHeight},
                                               {"PrintHeightCol=10", STATUS_FAILURE, kHeight},
                                               {"PrintHeightCol=-1,5", STATUS_FAILURE, kHeight},
                                               {"PrintFontCol=Arial,12,700", STATUS_FAILURE, kFont},
                                               {"PrintFontCol=Arial,0,700,False,False,False", STATUS_FAILURE, kFont},
                                               {"PrintFontCol=Arial,x,700,False,False,False", STATUS_FAILURE, kFont},
                                               {"PrintJustCol=Middle", STATUS_FAILURE, kJustification}}) {
    // The bad key comes first in the file, the good ones after it, then a second bad key.
    std::string text = std::string(c.key) + "\n" + kEveryAreaKey + "PrintContentTitle=True,Own\n";
    // The good values of the bad keys leave the file.
    for (const std::string& key : {std::string(c.key, std::string_view(c.key).find('=')), std::string("PrintJustSource")}) {
      // The bad key begins the text with no line end before it, so searching for "\n" plus the key
      // finds only the good copy from kEveryAreaKey. The erase runs from just after that line end
      // through the key's own line end.
      const std::size_t at = text.find("\n" + key + "=");
      text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    // A second bad key stands late in the file; the load still answers the first one's status,
    // because BadKey keeps only the first failure.
    text += "PrintJustSource=Middle\n";
    const PageOptions o = Loaded(text, c.status);
    const PageOptions defaults;
    // The bad key's option keeps its default.
    if (c.which == kHeight) {
      EXPECT_EQ(o.areas[6].height, defaults.areas[6].height) << c.key;
    }
    if (c.which == kFont) {
      EXPECT_EQ(o.areas[10].font, defaults.areas[10].font) << c.key;
    }
    if (c.which == kJustification) {
      EXPECT_EQ(o.areas[10].alignment, defaults.areas[10].alignment) << c.key;
    }
    EXPECT_EQ(o.areas[1].font.face, "Arial") << c.key << ": a later key is applied";
    EXPECT_EQ(o.areas[13].width, std::make_pair(4u, 40u)) << c.key;
    // The second bad key leaves the source's alignment at its default as well.
    EXPECT_EQ(o.areas[4].alignment, defaults.areas[4].alignment) << c.key;
    EXPECT_EQ(o.title.text, "Own") << c.key << ": the content keys are read as well";
  }
}

TEST_F(PrintSettings, AreaKeysRoundTripAndThePageKeysKeepTheHeader) {
  PageOptions saved;
  // Every area gets distinct values from its index: area 1 has face "Face 1", height 7, weight 700
  // and no styles, which is the PrintFontTitle value checked below.
  for (std::uint32_t n = 0; n < saved.areas.size(); ++n) {
    PageOptions::Area& a = saved.areas[n];
    a.font = {"Face " + std::to_string(n), static_cast<std::int32_t>(6 + n), n % 2 == 0 ? 400 : 700, n % 3 == 0,
              n % 4 == 0, n % 5 == 0};
    a.alignment = static_cast<std::int32_t>(n % 3);
    a.height = {n, 50 + n};
    a.width = {n + 1, 60 + n};
  }
  GPrintPrefs store;
  ASSERT_EQ(store.Save(saved), STATUS_OK);
  EXPECT_EQ(Value("Edition", "PrintFontTitle"), "Face 1,7,700,False,False,False");
  // Area 2's page keys are written first and area 0's after, and the file keeps one value per key,
  // so the header's values stay. That is why the font has three True: 0 is divisible by 3, 4 and
  // 5.
  EXPECT_EQ(Value("Edition", "PrintFontPage"), "Face 0,6,400,True,True,True") << "the header's values";
  EXPECT_EQ(Value("Edition", "PrintJustPage"), "Left");
  EXPECT_EQ(Value("Edition", "PrintHeightPage"), "0,50");
  // PrintJustCol is area 10, and 10 % 3 = 1 gives Center; PrintJustColNest is area 9, 0, Left;
  // PrintWidthRowLabel is area 7, 7+1 and 60+7.
  EXPECT_EQ(Value("Edition", "PrintJustCol"), "Center");
  EXPECT_EQ(Value("Edition", "PrintJustColNest"), "Left");
  EXPECT_EQ(Value("Edition", "PrintWidthRowLabel"), "8,67");

  PageOptions loaded;
  ASSERT_EQ(store.Load(loaded), STATUS_OK);
  PageOptions expected = saved;
  // On loading, the footer takes the header's stored values.
  expected.areas[2].font = saved.areas[0].font;
  expected.areas[2].alignment = saved.areas[0].alignment;
  expected.areas[2].height = saved.areas[0].height;
  // Only the keyed attributes travel.
  for (std::uint32_t n = 0; n < 13; ++n) {
    // Widths are keyed only for areas 7 and 13, heights for 0 to 4, 6 and 7, fonts for all but 6
    // to 8, and justifications for 0 to 5, 9, 10 and 13. Every other attribute stays at the Area
    // default.
    if (n != 7) expected.areas[n].width = PageOptions::Area{}.width;
  }
  for (std::uint32_t n : {5u, 8u, 9u, 10u, 11u, 12u, 13u}) expected.areas[n].height = PageOptions::Area{}.height;
  for (std::uint32_t n : {6u, 7u, 8u}) expected.areas[n].font = PageOptions::Area{}.font;
  for (std::uint32_t n : {6u, 7u, 8u, 11u, 12u}) expected.areas[n].alignment = PageOptions::Area{}.alignment;
  for (std::uint32_t n = 0; n < 14; ++n) EXPECT_EQ(loaded.areas[n], expected.areas[n]) << "area " << n;
}

// A save that cannot store every value stores none: the file keeps the settings it had, byte for
// byte, whichever value is refused and wherever it stands in the order of the keys.
TEST_F(PrintSettings, ARefusedSaveWritesNothing) {
  // The lines end in CRLF and a comment stands first, so the byte-for-byte check also catches a
  // rewrite that only changed line ends or dropped the comment.
  const std::string before = "; kept\r\n[Edition]\r\nPrintJustColNest=Left\r\nPrintContentTitle=True,Old\r\n";
  struct Case {
    const char* what;
    std::function<void(PageOptions&)> spoil;
    const char* key;  // the key a line end is named by, when the message names one
  };
  // Alignment 3 has no word, and header and footer cannot both be on. A text holding a CR or LF is
  // refused even when useOwnText is false, and the font face is checked the same way.
  const Case cases[] = {
      {"an alignment it cannot name", [](PageOptions& o) { o.areas[9].alignment = 3; }, nullptr},
      {"page numbers at both ends", [](PageOptions& o) { o.switches = {true, true, true}; }, nullptr},
      {"a title of two lines", [](PageOptions& o) { o.title = {true, "Sales\r\n1990"}; }, "PrintContentTitle"},
      {"a title's not-own text", [](PageOptions& o) { o.title = {false, "a\nb"}; }, "PrintContentTitle"},
      {"a second title of two lines", [](PageOptions& o) { o.second.text = "By region\nand age"; },
       "PrintContentTitle2"},
      {"a source ending a line", [](PageOptions& o) { o.source = {true, "Census\r"}; }, "PrintContentSource"},
      {"a row title of two lines", [](PageOptions& o) { o.rowTitle = "Regions\nall"; }, "PrintContentRow"},
      {"a font name of two lines", [](PageOptions& o) { o.areas[1].font.face = "Ari\nal"; }, "PrintFontTitle"},
  };
  // The texts are needed for the line-end message to be formatted; without them the save still
  // fails, but no message is set.
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);  // the messages' texts
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(before);
    // Clearing first means the message read below belongs to this save.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    PageOptions options;
    c.spoil(options);
    const PageOptions asGiven = options;
    GPrintPrefs store;
    EXPECT_EQ(store.Save(options), STATUS_FAILURE);
    EXPECT_EQ(testenv::ReadFile(testenv::HomeDir() + "/mvxt5.ini"), before);
    // Save takes the options as const; this confirms the line ends in the user's text were not
    // replaced by the spaces the message shows.
    EXPECT_TRUE(options == asGiven) << "the user's text is kept as it stands";
    // Cases without a key fail with no line-end message to check.
    if (c.key == nullptr) continue;
    std::string message;
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_NE(message.find(c.key), std::string::npos) << message;
    EXPECT_NE(message.find("line end"), std::string::npos) << message;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << "the message stays on one line";
  }
  (void)GLangm_Unload();
}

// Every print key goes into the file with one rewrite, beside what the file held.
TEST_F(PrintSettings, ASaveIsOneRewriteOfTheFile) {
  // The existing PrintJustColNest is changed where it stands, and the new keys follow it in the
  // table's order, starting with PrintHeightCol, inside [Edition] and before [Other].
  WriteIni("; kept\n[Edition]\nCellInfo=x\nPrintJustColNest=Left\n[Other]\nk=v\n");
  const std::string path = testenv::HomeDir() + "/mvxt5.ini";
  PageOptions options;
  options.areas[9].alignment = GPREFS_ALIGN_RIGHT;
  GPrintPrefs store;
  ASSERT_EQ(store.Save(options), STATUS_OK);
  const std::string text = testenv::ReadFile(path);
  EXPECT_EQ(text.rfind("; kept\n[Edition]\nCellInfo=x\nPrintJustColNest=Right\nPrintHeightCol=0,100\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("PrintContentPage=True,Footer\n[Other]\nk=v\n"), std::string::npos) << text;
  int keys = 0;
  for (std::size_t at = text.find("\nPrint"); at != std::string::npos; at = text.find("\nPrint", at + 1)) ++keys;
  // There are 26 distinct area keys, counting the page keys shared by header and footer once, plus
  // 8 content keys, which gives 34. The settings file's own name starts with mvxt5, so the loop
  // after flags only other files with ".mvxt5" in their names.
  EXPECT_EQ(keys, 34) << "each key once, the shared ones too";
  // Nothing but the file itself is left in the settings folder.
  for (const auto& entry : std::filesystem::directory_iterator(testenv::HomeDir()))
    EXPECT_EQ(entry.path().filename().string().find(".mvxt5"), std::string::npos) << entry.path();
}

TEST_F(PrintSettings, LoadReadsEachKeyByItsRule) {
  const PageOptions defaults;
  // An empty section, an empty value and a key in another section all leave the defaults.
  EXPECT_TRUE(Loaded("") == defaults) << "an empty section changes nothing";
  EXPECT_TRUE(Loaded("PrintContentTitle=\n[Other]\nPrintContentTitle=True,x\n") == defaults);
  // The line flags count only with the second title.
  EXPECT_TRUE(Loaded("PrintContent2Rows=False\nPrintContent2Other=True\n") == defaults);

  // Only the first comma splits the value, so the title keeps its own comma.
  PageOptions o = Loaded("PrintContentTitle=True,Sales, 1990\n");
  EXPECT_TRUE(o.title.useOwnText);
  EXPECT_EQ(o.title.text, "Sales, 1990");
  // "False" with no comma gives an empty text.
  o = Loaded("PrintContentSource=False\n");
  EXPECT_FALSE(o.source.useOwnText);
  EXPECT_EQ(o.source.text, "");
  // The three line flags are applied here only because the second title is present; the Cols key
  // is absent.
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
  // Master comes from before the comma. The header is chosen only when the character after the
  // comma is H or h, so "x" and a value without a comma both give the footer.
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
  // Quotes and commas inside texts go into the file as they stand and come back unchanged.
  saved.second = {true, "by \"age\"", false, true, true};
  saved.source = {true, "Census"};
  // A hundred characters are read with the full value buffer, so the row title comes back whole.
  saved.rowTitle = std::string(100, 'r');  // the longest row title the print setup accepts
  saved.switches = {true, false, false};
  GPrintPrefs store;
  ASSERT_EQ(store.Save(saved), STATUS_OK);
  // {true, false, false} is header on, footer off, master off, stored as "False,Header".
  EXPECT_EQ(Value("Edition", "PrintContentPage"), "False,Header");
  EXPECT_EQ(Value("Edition", "PrintContentTitle"), "True,Population, 2001");

  PageOptions loaded;
  // The loaded object starts from values unlike the saved ones, so equality shows that the load
  // set each of them.
  loaded.title = {};
  loaded.second = {};
  loaded.source = {};
  loaded.rowTitle.clear();
  loaded.switches = {};
  ASSERT_EQ(store.Load(loaded), STATUS_OK);
  EXPECT_TRUE(loaded == saved);
}


}  // namespace

namespace {

// The start-up check of the settings file: what the program writes, hand edits and an empty or
// missing file pass; a file cut inside a section name, one written over with binary bytes and a
// folder in its place are said, naming the file and what is wrong.
TEST_F(Prefs, ADamagedSettingsFileIsSaidAtStartUp) {
  // The check's messages come from the language texts, so those are loaded first.
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  const std::string path = testenv::HomeDir() + "/mvxt5.ini";
  // A CRLF file must pass as sound even with a blank line, a comment, spaces around a section name
  // and an empty value.
  const std::string written = "[Backgrounds]\r\nLabels=0,0,128\r\n\r\n; kept\r\n  [UserPreferences] \r\nAutoTile=True\r\n"
                              "ProxyServer=\"proxy, the first\",8080\r\nEmpty=\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string said;  // empty: sound
  };
  const Case cases[] = {
      {"as written", written, ""},
      {"without a last line end", "[UserPreferences]\nAutoTile=True", ""},
      {"empty", "", ""},
      {"cut inside a section name", written.substr(0, written.find("Preferences]")), "line 5 holds no setting"},
      {"a key without its value", "[UserPreferences]\r\nAutoTile\r\n", "line 2 holds no setting"},
      {"binary bytes", "[UserPreferences]\nAutoTile=True\n" + std::string("\x7F" "ELF\x02\x01\x01\0\0=", 10),
       "line 3 holds no setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.text);
    (void)GLog_SetMessage("");
    bool sound = false;
    // The check answers STATUS_OK even for a damaged file; the verdict is in sound and in the
    // message.
    ASSERT_EQ(GPrefs_CheckSettingsFile(&sound), STATUS_OK);
    std::string message;
    (void)GLog_GetMessage(&message);
    EXPECT_EQ(sound, c.said.empty()) << message;
    if (c.said.empty()) continue;
    EXPECT_NE(message.find("The settings file " + path + " is damaged"), std::string::npos) << message;
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
  }
  Clean();
  // After Clean no file exists, and a missing file counts as sound.
  bool sound = false;
  ASSERT_EQ(GPrefs_CheckSettingsFile(&sound), STATUS_OK);
  EXPECT_TRUE(sound);
  // A folder where the file should be is reported as such rather than read.
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  (void)GLog_SetMessage("");
  ASSERT_EQ(GPrefs_CheckSettingsFile(&sound), STATUS_OK);
  std::string message;
  (void)GLog_GetMessage(&message);
  EXPECT_FALSE(sound);
  EXPECT_NE(message.find(path + " is not a file (a folder is in its place)"), std::string::npos) << message;
  std::filesystem::remove(path);
  (void)GLangm_Unload();
}

}  // namespace
