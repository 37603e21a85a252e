// Checked printf-style formatting.
//
// Texts from the language bundles and the string file are printf formats, and both are files a
// user can edit. GFmt_Format formats such a text with the caller's arguments, checking each
// conversion against its argument: an integer conversion (d i u x X c) takes any integer, a
// floating conversion (f e E g G) takes float or double, %s takes a string (const char*, a null
// one prints "(null)", std::string or std::string_view). A conversion that does not fit its
// argument, a conversion without an argument, an argument without a conversion, an unknown or
// incomplete conversion, '*' and %n are refused with 5000 (traced); the output is then left
// unchanged. Unsupported argument types do not compile.
//
// Supported: flags "-+ 0#", a width, a precision, the length modifiers h, hh, l, ll, %%.
// Integers keep the 32-bit meaning of the texts' origin: a negative value under %u or %x prints
// its 32-bit two's complement unless it needs more bits (or the conversion says ll); an unsigned
// value under %d prints as a 32-bit signed value when it has at most 32 bits.
// Exponents have at least three digits, as the texts expect: "%.9e" of 12345678.9 gives
// "1.234567890e+007".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "Log/status.h"

class GFmtArg {
 public:
  enum class Kind : std::uint8_t { None, Signed, Unsigned, Floating, Text };

  GFmtArg() = default;

  template <class T>
  GFmtArg(const T& value) {  // NOLINT: implicit on purpose, built from the caller's arguments
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_enum_v<U>) {
      SetInteger(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_same_v<U, bool>) {
      kind_ = Kind::Unsigned;
      size_ = 1;
      u_ = value ? 1 : 0;
    } else if constexpr (std::is_integral_v<U>) {
      SetInteger(value);
    } else if constexpr (std::is_floating_point_v<U>) {
      static_assert(!std::is_same_v<U, long double>, "long double is not formatted");
      kind_ = Kind::Floating;
      d_ = static_cast<double>(value);
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
      kind_ = Kind::Text;
      text_ = value.data();
      textLength_ = value.size();
    } else if constexpr (std::is_array_v<U> &&
                         std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
      kind_ = Kind::Text;
      text_ = value;
      textLength_ = ::strnlen(value, std::extent_v<U>);
    } else if constexpr (std::is_pointer_v<U> &&
                         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char>) {
      kind_ = Kind::Text;
      text_ = value;
      textLength_ = value != nullptr ? std::strlen(value) : 0;
    } else {
      static_assert(sizeof(U) == 0, "this argument type cannot be formatted");
    }
  }

  Kind kind() const { return kind_; }
  unsigned size() const { return size_; }  // bytes of an integer argument
  std::int64_t signedValue() const { return s_; }
  std::uint64_t unsignedValue() const { return u_; }
  double floating() const { return d_; }
  const char* text() const { return text_; }  // null for a null const char*
  std::size_t textLength() const { return textLength_; }

 private:
  template <class I>
  void SetInteger(I v) {
    size_ = sizeof(I);
    if constexpr (std::is_signed_v<I>) {
      kind_ = Kind::Signed;
      s_ = static_cast<std::int64_t>(v);
    } else {
      kind_ = Kind::Unsigned;
      u_ = static_cast<std::uint64_t>(v);
    }
  }

  Kind kind_ = Kind::None;
  unsigned size_ = 0;
  std::int64_t s_ = 0;
  std::uint64_t u_ = 0;
  double d_ = 0;
  const char* text_ = nullptr;
  std::size_t textLength_ = 0;
};

// Formats with an argument list built elsewhere (the variadic forms below and the text routines
// of Langm/langm.h end here). On failure *out is unchanged.
[[nodiscard]] Status GFmt_FormatArgs(std::string* out, std::string_view format, const GFmtArg* args,
                                     std::size_t count);

template <class... A>
[[nodiscard]] Status GFmt_Format(std::string* out, std::string_view format, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GFmt_FormatArgs(out, format, list, sizeof...(A));
}
