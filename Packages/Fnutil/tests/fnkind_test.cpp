/*
 * Tests the file-kind functions: the table between kind numbers 1 to 31 and their three-letter
 * extensions, finding the kind of a path, setting a kind's extension, cleaning illegal name
 * characters, unique and temporary file names, and the dialog filter built from kinds. The file
 * tests run in a new folder made for each test, so only the files a test touches exist there. The
 * filter tests reload the language module before each test and unload it after, so each test runs
 * with it freshly loaded.
 */
#include "Fnutil/fnkind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "Langm/langm.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace {

using namespace std::string_literals;

TEST(FnkindTable, ExtensionsOfKinds) {
  // Index 0 is never read; the loop starts at kind 1 so each extension sits at its own kind
  // number.
  const char* expected[32] = {nullptr, "qxt", "qxd", "qxx", "qxn", "qxu", "qxs", "qxq", "qxz",
                              "qxp",   "csv", "txt", "imx", "wks", "wk1", "dll", "tmp", "dbf",
                              "tbl",   "not", "tsd", "ini", "qx~", "def", "htm", "sas", "sps",
                              "exe",   "xls", "js",  "mif", "mid"};
  for (FileKind kind = 1; kind <= 31; ++kind) {
    std::string extension;
    ASSERT_EQ(GFnutil_GetKindExtension(kind, &extension), STATUS_OK) << kind;
    EXPECT_EQ(extension, expected[kind]);
  }
  // The value must survive the failed calls, which shows a failure leaves the output unwritten.
  std::string extension = "unchanged";
  EXPECT_EQ(GFnutil_GetKindExtension(0, &extension), STATUS_FNUTIL_KIND_UNKNOWN);
  EXPECT_EQ(GFnutil_GetKindExtension(32, &extension), STATUS_FNUTIL_KIND_UNKNOWN);
  EXPECT_EQ(extension, "unchanged");
}

TEST(FnkindTable, KindOfPath) {
  // The cases show matching ignores case ("B.QXT" gives 1, "x.Qx~" gives 22) and "HTML" maps to
  // the same kind 24 as "htm", while ".profile" and "my.dir/file" have no extension at all and so
  // no kind.
  const struct {
    const char* path;
    FileKind kind;  // 0: not in the table
  } cases[] = {
      {"/a/B.QXT", 1}, {"report.HTML", 24}, {"index.htm", 24}, {"x.Qx~", 22},
      {"notes", 0},    {"my.dir/file", 0},  {"a.xyz", 0},      {".profile", 0},
  };
  for (const auto& c : cases) {
    FileKind kind = -1;
    bool found = true;
    ASSERT_EQ(GFnutil_FindKindOfPath(c.path, &kind, &found), STATUS_OK) << c.path;
    EXPECT_EQ(found, c.kind != 0) << c.path;
    // When FindKind does not find the extension it still reports success, with found false and the
    // kind FILEKIND_TEXT.
    EXPECT_EQ(kind, c.kind != 0 ? c.kind : FILEKIND_TEXT) << c.path;
    // Reset so a value from FindKind cannot pass for one written by GetKindOfPath.
    kind = -1;
    EXPECT_EQ(GFnutil_GetKindOfPath(c.path, &kind),
              c.kind != 0 ? STATUS_OK : STATUS_FNUTIL_EXTENSION_UNKNOWN)
        << c.path;
    if (c.kind != 0) {
      EXPECT_EQ(kind, c.kind);
    }
  }
}

// An existing extension is replaced and a missing one appended; kind 40 is outside 1 to 31 and
// leaves the path as it was.
TEST(FnkindTable, SetExtensionForKind) {
  std::string path = "data";
  ASSERT_EQ(GFnutil_SetExtensionForKind(&path, 2), STATUS_OK);
  EXPECT_EQ(path, "data.qxd");
  path = "data.old";
  ASSERT_EQ(GFnutil_SetExtensionForKind(&path, 2), STATUS_OK);
  EXPECT_EQ(path, "data.qxd");
  ASSERT_EQ(GFnutil_SetExtensionForKind(&path, 24), STATUS_OK);
  EXPECT_EQ(path, "data.htm");
  EXPECT_EQ(GFnutil_SetExtensionForKind(&path, 40), STATUS_FNUTIL_KIND_UNKNOWN);
  EXPECT_EQ(path, "data.htm");
}

// Space, parentheses, the byte 0xE9, point and both slashes become '_', while '~', '@', '#', '$',
// '%', '^', '_' and '&' stay; the embedded NUL byte is kept as it is.
TEST(FnkindNames, ReplaceIllegalChars) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"pop-1990 (est)", "pop-1990__est_"},
      {"f\xE9v~A@#$%^_&", "f_v~A@#$%^_&"},
      {"a.b/c\\d", "a_b_c_d"},
      {"nul\0byte"s, "nul\0byte"s},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string name = c.in;
    ASSERT_EQ(GFnutil_ReplaceIllegalChars(&name, '_'), STATUS_OK);
    EXPECT_EQ(name, c.out);
  }
}

class FnkindFiles : public ::testing::Test {
 protected:
  // Each test gets a new, empty folder, so no file from another test can make a name taken.
  void SetUp() override { dir_ = testenv::NewDir("fnkind"); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Touch(const std::string& name) const { testenv::WriteFile(Path(name), ""); }
  std::string dir_;
};

// The alphabet below has 43 characters (10 digits, 26 letters, 7 signs).
TEST_F(FnkindFiles, UniqueNameStepsTheLastCharactersThroughTheAlphabet) {
  std::string out;
  ASSERT_EQ(GFnutil_MakeUniqueFileName(Path("POP.qxt"), &out), STATUS_OK);
  EXPECT_EQ(out, Path("POP.qxt"));

  // With POP.qxt taken, the last base character is replaced by the alphabet's first, giving PO1.
  Touch("POP.qxt");
  ASSERT_EQ(GFnutil_MakeUniqueFileName(Path("POP.qxt"), &out), STATUS_OK);
  EXPECT_EQ(out, Path("PO1.qxt"));

  const std::string alphabet = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ@#$%^_&";
  // Once PO1 to PO& are all taken, the last character stays at '&' and the one before it steps to
  // '1', giving P1&.
  for (char c : alphabet) Touch("PO"s + c + ".qxt");
  ASSERT_EQ(GFnutil_MakeUniqueFileName(Path("POP.qxt"), &out), STATUS_OK);
  EXPECT_EQ(out, Path("P1&.qxt"));

  // The base name is cleaned first; a name without an extension stays without one.
  ASSERT_EQ(GFnutil_MakeUniqueFileName(Path("my pop.qxt"), &out), STATUS_OK);
  EXPECT_EQ(out, Path("my_pop.qxt"));
  ASSERT_EQ(GFnutil_MakeUniqueFileName(Path("data"), &out), STATUS_OK);
  EXPECT_EQ(out, Path("data"));
}

// The one-character base A has no earlier character to step once A and all 43 replacements are
// taken, so the call fails and out keeps its value.
TEST_F(FnkindFiles, UniqueNameRunsOut) {
  Touch("A.qxt");
  for (char c : std::string("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ@#$%^_&")) Touch(std::string(1, c) + ".qxt");
  testenv::LogScope log;
  std::string out = "unchanged";
  EXPECT_EQ(GFnutil_MakeUniqueFileName(Path("A.qxt"), &out), STATUS_FNUTIL_NO_UNIQUE_NAME);
  EXPECT_EQ(out, "unchanged");
}

TEST_F(FnkindFiles, TemporaryFilesOfAKind) {
  std::string path;
  // The name is "~qx", a number from 0 to 99999 without leading zeros, and the kind's extension,
  // directly in the temporary folder; the file is also created.
  ASSERT_EQ(GFnutil_MakeTempPath(&path, 24), STATUS_OK);
  EXPECT_TRUE(std::regex_match(path.substr(testenv::TempDir().size()),
                               std::regex(R"(/~qx(0|[1-9][0-9]{0,4})\.htm)")))
      << path;
  EXPECT_TRUE(testenv::FileExists(path));

  ASSERT_EQ(GFnutil_MakeTempPathIn(&path, dir_, FILEKIND_CONFIG), STATUS_OK);
  EXPECT_EQ(path.rfind(dir_ + "/~qx", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".ini");
  EXPECT_TRUE(testenv::FileExists(path));

  std::string unchanged = "unchanged";
  // Kind 0 has no extension, so no temporary file is made and the path is not written.
  EXPECT_EQ(GFnutil_MakeTempPathIn(&unchanged, dir_, 0), STATUS_FNUTIL_KIND_UNKNOWN);
  EXPECT_EQ(unchanged, "unchanged");
}

class FileFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unloading first makes the load start from nothing whatever an earlier test left loaded.
    ASSERT_EQ(GLangm_Unload(), STATUS_OK);
    const Status st = GLangm_Load(GLANGM_PREFIX);
    std::string message;
    (void)GLog_GetMessage(&message);
    ASSERT_EQ(st, STATUS_OK) << message;
  }
  void TearDown() override { EXPECT_EQ(GLangm_Unload(), STATUS_OK); }
  testenv::LogScope log_;
};

TEST_F(FileFilterTest, EntriesTextAndLookup) {
  GFileFilter filter;
  std::string text;
  ASSERT_EQ(filter.GetText(&text), STATUS_OK);
  // An empty filter's text is one NUL; finding a kind in it leaves index untouched.
  EXPECT_EQ(text, "\0"s);
  std::int32_t index = 7;
  bool found = true;
  ASSERT_EQ(filter.FindKind(1, &index, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(index, 7);

  ASSERT_EQ(filter.AddKind(1), STATUS_OK);
  ASSERT_EQ(filter.AddKind(2), STATUS_OK);
  // Kind 0 adds the "All files (*.*)" entry; kind 99 is refused and not counted, so the count
  // stays 3.
  ASSERT_EQ(filter.AddKind(0), STATUS_OK);
  EXPECT_EQ(filter.AddKind(99), STATUS_FNUTIL_KIND_UNKNOWN);
  std::int32_t count = 0;
  ASSERT_EQ(filter.GetCount(&count), STATUS_OK);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(filter.GetText(&text), STATUS_OK);
  // Each entry is its description and pattern, each ended by NUL, and one more NUL ends the whole
  // text.
  EXPECT_EQ(text,
            "Table files (*.qxt)\0*.qxt\0Dimension files (*.qxd)\0*.qxd\0All files (*.*)\0*.*\0\0"s);

  const struct {
    FileKind kind;
    std::int32_t index;
  } finds[] = {{1, 0}, {2, 1}, {11, 2}, {0, 2}};
  for (const auto& f : finds) {
    found = false;
    ASSERT_EQ(filter.FindKind(f.kind, &index, &found), STATUS_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, f.index) << f.kind;
  }
  FileKind kind = -1;
  ASSERT_EQ(filter.GetKindAt(1, &kind), STATUS_OK);
  EXPECT_EQ(kind, 2);
  ASSERT_EQ(filter.GetKindAt(2, &kind), STATUS_OK);
  EXPECT_EQ(kind, 0);
  // Valid indices run from 0 to count - 1; 3 and -1 are both refused.
  EXPECT_EQ(filter.GetKindAt(3, &kind), STATUS_FNUTIL_FILTER_INDEX);
  EXPECT_EQ(filter.GetKindAt(-1, &kind), STATUS_FNUTIL_FILTER_INDEX);
}

TEST_F(FileFilterTest, ManyEntriesFit) {
  GFileFilter filter;
  // Duplicate kinds are accepted, so three rounds of kinds 0 to 31 give 96 entries.
  for (int round = 0; round < 3; ++round)
    for (FileKind kind = 0; kind <= 31; ++kind) ASSERT_EQ(filter.AddKind(kind), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(filter.GetCount(&count), STATUS_OK);
  EXPECT_EQ(count, 96);
  std::string text;
  ASSERT_EQ(filter.GetText(&text), STATUS_OK);
  // The text passes 1024 bytes and still ends with the last entry, kind 31's "*.mid", and the
  // closing NUL.
  EXPECT_GT(text.size(), 1024u);
  EXPECT_EQ(text.substr(text.size() - 9), ")\0*.mid\0\0"s);
  FileKind kind = -1;
  ASSERT_EQ(filter.GetKindAt(95, &kind), STATUS_OK);
  EXPECT_EQ(kind, 31);
  // The first round put kind k at index k, so index 24 holds kind 24.
  ASSERT_EQ(filter.GetKindAt(24, &kind), STATUS_OK);
  EXPECT_EQ(kind, 24);
}

}  // namespace
