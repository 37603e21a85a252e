/*
 * Formats a stored double as decimal text with 15 significant digits, then cuts it to limit_
 * decimals and strips trailing zeros and the point. SetValue fills the value from the two 32-bit
 * halves of its bit pattern.
 */
#include "Double/double.h"

#include <cstring>

#include "Langm/fmt.h"
#include "Log/log.h"

void GDouble::SetValue(std::uint32_t low, std::uint32_t high) {
  // high supplies the upper 32 bits and low the lower; memcpy reinterprets the 64 bits as a
  // double.
  const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
  std::memcpy(&value_, &bits, sizeof value_);
}

Status GDouble::Format(std::string* out, unsigned* decimals) const {
  if (out == nullptr || decimals == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string text;
    GLOG_CHECK(GFmt_Format(&text, "%.15g", value_));
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::size_t point = text.find('.');
    if (text.find('E') == std::string::npos && point != std::string::npos) {
      unsigned count = static_cast<unsigned>(text.size() - point - 1);
      if (count > limit_) {
        text.resize(point + 1 + limit_);
        count = limit_;
      }
      std::size_t n = text.size();
      while (n > 1 && text[n - 1] == '0') {
        --n;
        --count;
      }
      if (n > 1 && text[n - 1] == '.') --n;
      text.resize(n);
      // Cutting can leave only zeros: -0.0001234567 with limit 3 gives "-0.000", then "-0." and
      // "-0", written as "0".
      if (text == "-0") text = "0";
      *decimals = count;
    }
    *out = std::move(text);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
