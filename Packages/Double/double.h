// A double written as a short decimal text for the definition files and the extract export: at
// most `limit` decimals (cut, not rounded), trailing zeros and a trailing point removed.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

class GDouble {
 public:
  GDouble() = default;
  // The value from its two 32-bit halves, as a double's bytes are stored.
  void SetValue(std::uint32_t low, std::uint32_t high);
  void Set(double value) { value_ = value; }
  void SetDecimalsLimit(std::uint8_t limit) { limit_ = limit; }

  // The value with 15 significant digits (exponent texts upper case with three exponent digits,
  // "1.5E+020"). A text with a point and no exponent keeps at most `limit` decimals and loses
  // trailing zeros and then the point; decimals receives the count left. A text without point or
  // with an exponent stays as written and decimals is not set. "-0" becomes "0".
  [[nodiscard]] Status Format(std::string* out, unsigned* decimals) const;

 private:
  double value_ = 0.0;
  std::uint8_t limit_ = 5;
};
