// The recode transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bld/recode.h"

namespace {

std::vector<std::string> Sorted(const std::vector<std::string>& codes) {
  std::vector<std::string> out;
  for (std::int32_t i : GBld_RecodeSortOrder(codes)) out.push_back(codes[static_cast<std::size_t>(i)]);
  return out;
}

TEST(RecodeSortTest, NumericCodesSortByValueBeforeLetters) {
  struct Case {
    std::vector<std::string> codes, sorted;
  };
  const std::vector<Case> cases = {
      {{"10", "9", "B"}, {"9", "10", "B"}},
      {{"A10", "10", "5"}, {"5", "10", "A10"}},
      {{"b", "B", "", "a"}, {"", "B", "a", "b"}},
      {{"100", "20", "3", "1x"}, {"3", "1x", "20", "100"}},  // "  3" before " 1x"
      {{"\xE9t\xE9", "z"}, {"z", "\xE9t\xE9"}},  // bytes compare unsigned
      {{"7"}, {"7"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.codes), c.sorted);
}

}  // namespace
