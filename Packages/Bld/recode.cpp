#include "Bld/recode.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<std::int32_t> GBld_RecodeSortOrder(const std::vector<std::string>& codes) {
  std::size_t longest = 0;
  for (const std::string& c : codes) longest = std::max(longest, c.size());
  struct Key {
    std::string text;
    std::int32_t row;
  };
  std::vector<Key> keys;
  keys.reserve(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& c = codes[i];
    std::string text = (!c.empty() && IsDigit(c[0])) ? std::string(longest - c.size(), ' ') + c : c;
    keys.push_back({std::move(text), static_cast<std::int32_t>(i)});
  }
  // std::string compares its bytes as unsigned char.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.text < b.text; });
  std::vector<std::int32_t> order;
  order.reserve(keys.size());
  for (const Key& k : keys) order.push_back(k.row);
  return order;
}
