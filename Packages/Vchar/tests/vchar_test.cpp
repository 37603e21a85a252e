// Counted string lists: layout, growth, limits, cut copies and damaged lists.
#include <gtest/gtest.h>

#include <string>

#include "Log/log.h"
#include "Nodex/nodex_p.h"
#include "Vchar/vchar.h"

namespace {

// The list's bytes as a string, taking dimension1 as its byte length.
std::string Bytes(const NodexComponent& list) {
  return std::string(reinterpret_cast<const char*>(list.elements), static_cast<std::size_t>(list.dimension1));
}

TEST(VcharTest, SettingPastTheCountExtendsWithEmptyStrings) {
  NodexComponent list;
  ASSERT_EQ(GVchar_Create(&list), STATUS_OK);
  EXPECT_EQ(list.elementSize, 1u);
  EXPECT_EQ(list.rank, 1u);
  EXPECT_EQ(Bytes(list), std::string("\0\0", 2));
  ASSERT_EQ(GVchar_SetString(&list, 3, "abc"), STATUS_OK);
  // From an empty list, index 3 adds four empty entries of 2 bytes after the 2-byte count, and the
  // last one becomes 3 "abc" 0: 2 + 6 + 5 = 13 bytes.
  EXPECT_EQ(Bytes(list), std::string("\x04\x00" "\x00\x00" "\x00\x00" "\x00\x00" "\x03" "abc\x00", 13));
  ASSERT_EQ(GVchar_SetString(&list, 1, "xy"), STATUS_OK);
  ASSERT_EQ(GVchar_SetString(&list, 3, ""), STATUS_OK);
  // Entry 1 grows from 2 to 4 bytes and entry 3 shrinks from 5 to 2: 13 + 2 - 3 = 12.
  EXPECT_EQ(Bytes(list), std::string("\x04\x00" "\x00\x00" "\x02xy\x00" "\x00\x00" "\x00\x00", 12));
  int count = 0;
  ASSERT_EQ(GVchar_GetCount(list.elements, Bytes(list).size(), &count), STATUS_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(GVchar_SetCount(&list, 4), STATUS_NOT_SUPPORTED);
  // Two more empty entries of 2 bytes each: 12 + 4 = 16.
  ASSERT_EQ(GVchar_SetCount(&list, 6), STATUS_OK);
  ASSERT_EQ(GVchar_GetCount(list.elements, Bytes(list).size(), &count), STATUS_OK);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(list.dimension1, 16);
  EXPECT_EQ(GNodex_CheckComponent(list), STATUS_OK);
}

TEST(VcharTest, LengthLimitsAndCutCopies) {
  NodexComponent list;
  ASSERT_EQ(GVchar_Create(&list), STATUS_OK);
  // 256 characters would not fit the single length byte.
  EXPECT_EQ(GVchar_SetString(&list, 0, std::string(256, 'a')), VCHAR_STRING_TOO_LONG);
  ASSERT_EQ(GVchar_SetString(&list, 0, std::string(255, 'a')), STATUS_OK);
  ASSERT_EQ(GVchar_SetString(&list, 1, "hello"), STATUS_OK);
  const std::size_t length = static_cast<std::size_t>(list.dimension1);
  char buffer[300];
  ASSERT_EQ(GVchar_GetString(list.elements, length, 0, buffer, sizeof buffer), STATUS_OK);
  EXPECT_EQ(std::string(buffer), std::string(255, 'a'));
  // A 5-byte buffer takes 4 characters and the zero.
  EXPECT_EQ(GVchar_GetString(list.elements, length, 1, buffer, 5), VCHAR_STRING_CUT);
  EXPECT_STREQ(buffer, "hell");
  ASSERT_EQ(GVchar_GetString(list.elements, length, 1, buffer, 6), STATUS_OK);
  EXPECT_STREQ(buffer, "hello");
  bool cut = false;
  ASSERT_EQ(GVchar_GetStringCut(list.elements, length, 1, buffer, 3, &cut), STATUS_OK);
  EXPECT_TRUE(cut);
  EXPECT_STREQ(buffer, "he");
  EXPECT_EQ(GVchar_GetString(list.elements, length, 2, buffer, 6), VCHAR_NO_SUCH_STRING);
  NodexComponent empty;
  ASSERT_EQ(GVchar_Create(&empty), STATUS_OK);
  EXPECT_EQ(GVchar_GetString(empty.elements, 2, 0, buffer, 6), VCHAR_NO_SUCH_STRING);
}

TEST(VcharTest, DamagedListsAreRefusedWithoutReadingPastThem) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"count beyond the bytes", std::string("\x03\x00\x01" "a\x00", 5)},
      {"length beyond the bytes", std::string("\x01\x00\x09" "ab\x00", 6)},
      {"negative count", std::string("\xFF\xFF", 2)},
      {"one byte", std::string("\x00", 1)},
  };
  // Both getters refuse every case through the same parsing: a count with too few strings behind
  // it, a length byte past the end, a count with the sign bit set, and too few bytes for a count
  // at all.
  for (const auto& c : cases) {
    int count = 0;
    char buffer[16];
    EXPECT_EQ(GVchar_GetCount(c.bytes.data(), c.bytes.size(), &count), STATUS_FAILURE) << c.name;
    EXPECT_EQ(GVchar_GetString(c.bytes.data(), c.bytes.size(), 0, buffer, sizeof buffer), STATUS_FAILURE) << c.name;
  }
  // A list as long as a component can be refuses to grow past the component limit, unchanged.
  NodexComponent list;
  ASSERT_EQ(GVchar_Create(&list), STATUS_OK);
  // Each entry is 257 bytes, so 254 of them make 2 + 254 × 257 = 65280 bytes; the next would bring
  // the list to 65537.
  for (int i = 0; i < 254; ++i) ASSERT_EQ(GVchar_SetString(&list, i, std::string(255, 'x')), STATUS_OK);
  const std::string before = Bytes(list);
  EXPECT_EQ(GVchar_SetString(&list, 254, std::string(255, 'x')), NODEX_BAD_COMPONENT);
  // The refused call left every byte as it was.
  EXPECT_EQ(Bytes(list), before);
}

}  // namespace
