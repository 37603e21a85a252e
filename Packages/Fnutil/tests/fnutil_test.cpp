/*
 * Checks the path-string functions against tables of paths: splitting a path into folder, file
 * name, base name and extension, replacing an extension, the length limits on extensions, and
 * putting a folder in front of, joining it to or taking it off a name.
 */
#include "Fnutil/fnutil.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

TEST(FnutilPath, SplitsPathsIntoTheirParts) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* base;
    const char* extension;
    bool hasExtension;
  } cases[] = {
      {"/data/file.qxt", "/data/", "file.qxt", "file", "qxt", true},
      {"file.qxt", "", "file.qxt", "file", "qxt", true},
      {"/home/u/my.dir/file", "/home/u/my.dir/", "file", "file", "", false},
      {".profile", "", ".profile", "", "", true},
      {"/home/u/.profile", "/home/u/", ".profile", "", "", true},
      {"a.tar.gz", "", "a.tar.gz", "a.tar", "gz", true},
      {"name.", "", "name.", "name", "", true},
      {"/data/", "/data/", "", "", "", false},
      {"", "", "", "", "", false},
  };
  for (const auto& c : cases) {
    std::string folder, name, base, extension;
    // Starting from the opposite of the expected value shows that HasExtension really writes its
    // result.
    bool has = !c.hasExtension;
    ASSERT_EQ(GFnutil_GetFolder(c.path, &folder), STATUS_OK);
    ASSERT_EQ(GFnutil_GetFileName(c.path, &name), STATUS_OK);
    ASSERT_EQ(GFnutil_GetBaseName(c.path, &base), STATUS_OK);
    ASSERT_EQ(GFnutil_GetFileExtension(c.path, &extension), STATUS_OK);
    ASSERT_EQ(GFnutil_HasExtension(c.path, &has), STATUS_OK);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(base, c.base) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
    EXPECT_EQ(has, c.hasExtension) << c.path;
  }
}

// ".profile" has no extension, so ".qxp" is appended; an empty extension on "a.b.c" replaces only
// "c" and keeps the point, giving "a.b.".
TEST(FnutilPath, SetExtensionStaysInTheFileName) {
  struct Case {
    const char* path;
    const char* extension;
    const char* want;
  } cases[] = {
      {"data", "qxd", "data.qxd"},
      {"data.old", "qxd", "data.qxd"},
      {"/home/u/my.dir/file", "qxd", "/home/u/my.dir/file.qxd"},
      {".profile", "qxp", ".profile.qxp"},
      {"a.b.c", "", "a.b."},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    ASSERT_EQ(GFnutil_SetExtension(&path, c.extension), STATUS_OK) << c.path;
    EXPECT_EQ(path, c.want) << c.path;
  }
}

TEST(FnutilPath, LengthLimits) {
  testenv::LogScope log;
  std::string extension;
  // 260 characters is the longest accepted; one more character gives 261 and PATH_TOO_LONG.
  const std::string longest(256, 'p');  // 256 + ".qxt" = 260
  EXPECT_EQ(GFnutil_GetFileExtension(longest + ".qxt", &extension), STATUS_OK);
  EXPECT_EQ(extension, "qxt");
  EXPECT_EQ(GFnutil_GetFileExtension(longest + "x.qxt", &extension), STATUS_FNUTIL_PATH_TOO_LONG);

  std::string path = longest + ".qx";  // 259; with "qxt" in place of "qx" 260, fine
  // Replacing "qx" by "qxtt" gives 256 + 1 + 4 = 261, exactly the longest result allowed.
  ASSERT_EQ(GFnutil_SetExtension(&path, "qxtt"), STATUS_OK);
  EXPECT_EQ(path.size(), 261u);
  const std::string before = path = std::string(258, 'p');  // appends ".qxt": 262
  // 258 characters with no extension become 258 + 4 = 262, over 261, so the path is left as it
  // was.
  EXPECT_EQ(GFnutil_SetExtension(&path, "qxt"), STATUS_FNUTIL_RESULT_TOO_LONG);
  EXPECT_EQ(path, before);
  path = std::string(261, 'p');
  EXPECT_EQ(GFnutil_SetExtension(&path, "x"), STATUS_FNUTIL_PATH_TOO_LONG);
  EXPECT_EQ(path, std::string(261, 'p'));
}

TEST(FnutilPath, FolderJoinsAndRemovals) {
  std::string path = "a.qxt";
  // A '/' is added only when the folder does not end in one; a path that already has a folder
  // part, or an empty folder, changes nothing.
  ASSERT_EQ(GFnutil_PrefixFolder(&path, "/data"), STATUS_OK);
  EXPECT_EQ(path, "/data/a.qxt");
  path = "a.qxt";
  ASSERT_EQ(GFnutil_PrefixFolder(&path, "/data/"), STATUS_OK);
  EXPECT_EQ(path, "/data/a.qxt");
  path = "sub/a.qxt";
  ASSERT_EQ(GFnutil_PrefixFolder(&path, "/data"), STATUS_OK);
  EXPECT_EQ(path, "sub/a.qxt");
  path = "a.qxt";
  ASSERT_EQ(GFnutil_PrefixFolder(&path, ""), STATUS_OK);
  EXPECT_EQ(path, "a.qxt");

  std::string joined;
  ASSERT_EQ(GFnutil_JoinPath("/data", "a.qxt", &joined), STATUS_OK);
  EXPECT_EQ(joined, "/data/a.qxt");
  ASSERT_EQ(GFnutil_JoinPath("/data/", "a.qxt", &joined), STATUS_OK);
  EXPECT_EQ(joined, "/data/a.qxt");
  ASSERT_EQ(GFnutil_JoinPath("", "a.qxt", &joined), STATUS_OK);
  // An empty folder still gets its '/', so the name ends up under "/".
  EXPECT_EQ(joined, "/a.qxt");

  // The folder part must match exactly: a missing trailing '/', a difference in case or a deeper
  // folder keep the whole path.
  struct Case {
    const char* path;
    const char* folder;
    const char* want;
  } cases[] = {
      {"/data/a.qxt", "/data/", "a.qxt"},
      {"/data/a.qxt", "/data", "/data/a.qxt"},
      {"/data/a.qxt", "/DATA/", "/data/a.qxt"},  // another folder here
      {"/data/sub/a.qxt", "/data/", "/data/sub/a.qxt"},
      {"a.qxt", "", "a.qxt"},
  };
  for (const auto& c : cases) {
    std::string p = c.path;
    ASSERT_EQ(GFnutil_RemoveSameFolder(&p, c.folder), STATUS_OK);
    EXPECT_EQ(p, c.want) << c.path << " - " << c.folder;
  }
}

}  // namespace
