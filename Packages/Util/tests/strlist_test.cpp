/*
 * Checks splitting with several separators and edge texts, appending with and without the repeat
 * check, and whole-file reading of binary, empty, missing and directory paths.
 */
#include "Util/strlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testenv.h"

namespace {

using List = std::vector<std::string>;

TEST(UtilStrlistTest, SplitToList) {
  struct Case {
    const char* text;
    char separator;
    List pieces;
  };
  // The quoted case shows that spaces and quotes are kept as text and that a comma inside quotes
  // still splits.
  const Case cases[] = {
      {"", ',', {}},
      {",", ',', {"", ""}},
      {"a,b,", ',', {"a", "b", ""}},
      {"a,,b", ',', {"a", "", "b"}},
      {" a , \"b,c\" ", ',', {" a ", " \"b", "c\" "}},
      {"no separator", ',', {"no separator"}},
      {"x\ty", '\t', {"x", "y"}},
  };
  for (const Case& c : cases) {
    // Starts non-empty so each case also shows that the list is replaced, not added to.
    List out = {"old"};
    ASSERT_EQ(GUtil_SplitToList(c.text, c.separator, &out), STATUS_OK);
    EXPECT_EQ(out, c.pieces) << c.text;
  }
}

TEST(UtilStrlistTest, AppendAllAndUnique) {
  List target = {"A", "b"};
  const List more = {"c", "a"};
  ASSERT_EQ(GUtil_AppendAll(&target, &more), STATUS_OK);
  EXPECT_EQ(target, (List{"A", "b", "c", "a"}));  // case differs: not a repeat
  // Target as its own source: its four strings are appended once, giving eight.
  ASSERT_EQ(GUtil_AppendAll(&target, &target), STATUS_OK);
  EXPECT_EQ(target.size(), 8u);

  List unique = {"A", "b"};
  const List twice = {"x", "y", "x"};
  const List present = {"z", "b"};
  EXPECT_EQ(GUtil_AppendUnique(&unique, &twice), STATUS_UTIL_REPEATED);
  EXPECT_EQ(GUtil_AppendUnique(&unique, &present), STATUS_UTIL_REPEATED);
  // Neither refused call appended anything, not even "z" ahead of the repeated "b".
  EXPECT_EQ(unique, (List{"A", "b"}));
  const List fresh = {"a", "B", "c"};
  ASSERT_EQ(GUtil_AppendUnique(&unique, &fresh), STATUS_OK);
  EXPECT_EQ(unique, (List{"A", "b", "a", "B", "c"}));
}

TEST(UtilStrlistTest, ReadFile) {
  const std::string dir = testenv::NewDir("strlist");
  // Twelve bytes with a zero byte inside, given with an explicit length so the literal is not cut
  // at that zero.
  const std::string bytes("code\r\n\0more\xFF", 12);
  testenv::WriteFile(dir + "/codes.txt", bytes);
  testenv::WriteFile(dir + "/empty.txt", "");

  std::unique_ptr<char[]> buffer;
  std::int32_t size = -1;
  ASSERT_EQ(GUtil_ReadFile(dir + "/codes.txt", &buffer, &size), STATUS_OK);
  ASSERT_EQ(size, 12);
  EXPECT_EQ(std::string(buffer.get(), size), bytes);
  EXPECT_EQ(buffer[size], '\0');
  EXPECT_EQ(GUtil_ReadFile(dir + "/codes.txt", &buffer, &size), STATUS_UTIL_BUFFER_IN_USE);

  std::unique_ptr<char[]> empty;
  ASSERT_EQ(GUtil_ReadFile(dir + "/empty.txt", &empty, &size), STATUS_OK);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(empty[0], '\0');

  std::unique_ptr<char[]> none;
  EXPECT_EQ(GUtil_ReadFile(dir + "/missing.txt", &none, &size), 5026);
  EXPECT_EQ(none, nullptr);
  // A directory path is refused as access denied and leaves the buffer empty.
  EXPECT_EQ(GUtil_ReadFile(dir, &none, &size), STATUS_ACCESS_DENIED);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
