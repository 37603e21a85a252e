/*
 * Interprets a printf-style format one conversion at a time and consumes the argument list
 * strictly in order. GFmt_FormatArgs copies the literal text and each %%. It hands every other
 * conversion to ParseSpec, then picks the integer, floating or text formatter by the conversion
 * letter. Each formatter checks the argument's kind, renders the body through snprintf with a
 * rebuilt format, and pads it with Pad. The result is built in a local string and moved into *out
 * only after every conversion has succeeded and every argument was used.
 */
#include "Langm/fmt.h"

#include <cmath>
#include <cstdio>

#include "Log/log.h"

namespace {

// One parsed conversion: the flag letters, the width and precision as read from the format, the
// length modifier coded as a signed number, and the conversion letter.
struct Spec {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = 0;
  int precision = -1;  // -1: none given
  int length = 0;      // -2 hh, -1 h, 0 none, 1 l, 2 ll
  char conversion = 0;
};

// The digit reader refuses as soon as its running value passes this, so a long digit run cannot
// overflow int.
constexpr int kMaxField = 4096;  // widths and precisions beyond this are refused

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses the conversion that starts after the '%' at format[i]; i ends after the conversion
// letter. False for anything this formatter does not support.
bool ParseSpec(std::string_view format, std::size_t* i, Spec* spec) {
  std::size_t p = *i;
  // Flags may repeat and come in any order. A '0' here is always a flag, so "%05d" means the zero
  // flag with width 5.
  for (; p < format.size(); ++p) {
    const char c = format[p];
    if (c == '-') spec->left = true;
    else if (c == '+') spec->plus = true;
    else if (c == ' ') spec->space = true;
    else if (c == '0') spec->zero = true;
    else if (c == '#') spec->alt = true;
    else break;
  }
  // Reads a decimal run at p into *value. An empty run yields 0, so "%.f" gets precision 0.
  auto number = [&](int* value) {
    int v = 0;
    while (p < format.size() && IsDigit(format[p])) {
      v = v * 10 + (format[p] - '0');
      if (v > kMaxField) return false;
      ++p;
    }
    *value = v;
    return true;
  };
  if (!number(&spec->width)) return false;
  if (p < format.size() && format[p] == '.') {
    ++p;
    if (!number(&spec->precision)) return false;
  }
  if (p < format.size() && format[p] == 'h') {
    ++p;
    spec->length = -1;
    if (p < format.size() && format[p] == 'h') {
      ++p;
      spec->length = -2;
    }
  } else if (p < format.size() && format[p] == 'l') {
    ++p;
    spec->length = 1;
    if (p < format.size() && format[p] == 'l') {
      ++p;
      spec->length = 2;
    }
  }
  // A format that ends inside a conversion, such as "abc%5", is refused here.
  if (p >= format.size()) return false;
  spec->conversion = format[p];
  *i = p + 1;
  // '*', 'n', 'p', 'L' and every other letter fall to the default and are refused.
  switch (spec->conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'c':
      return true;
    case 'f': case 'e': case 'E': case 'g': case 'G': case 's':
      return spec->length == 0 || spec->length == 1;  // %lf and %ls-free texts only
    default:
      return false;
  }
}

// Pads body to the width. zeroAt is where zero padding goes (after a sign or a 0x prefix), or
// npos when zeros may not be used.
void Pad(const Spec& spec, std::string body, std::size_t zeroAt, std::string* out) {
  const std::size_t width = static_cast<std::size_t>(spec.width);
  // Example: body "-42" with width 6 gives "-00042" with the zero flag and zeroAt 1, "-42   " with
  // '-', and "   -42" otherwise.
  if (body.size() < width) {
    const std::size_t fill = width - body.size();
    if (spec.left) body.append(fill, ' ');
    else if (spec.zero && zeroAt != std::string::npos) body.insert(zeroAt, fill, '0');
    else body.insert(0, fill, ' ');
  }
  *out += body;
}

// The flags of spec as printf text, without the width.
std::string FlagText(const Spec& spec) {
  // The '-' and '0' flags and the width are left out because Pad applies them to the finished
  // body; callers append the length and conversion letter.
  std::string f = "%";
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  return f;
}

// Tries a 128-byte stack buffer first. When the output needs more, it formats again into a string
// sized from the first return. A negative return gives an empty string.
std::string Printf(const std::string& spec, auto value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// Index just past a leading sign or space, where zero padding belongs; 0 when the body starts with
// a digit.
std::size_t SignEnd(const std::string& body) {
  return (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
}

bool FormatInteger(const Spec& spec, const GFmtArg& arg, std::string* out) {
  if (arg.kind() != GFmtArg::Kind::Signed && arg.kind() != GFmtArg::Kind::Unsigned) return false;
  const bool isSigned = arg.kind() == GFmtArg::Kind::Signed;
  const bool wide = spec.length == 2;
  // %c prints the low byte of the value whatever the length modifier, and never zero-pads.
  if (spec.conversion == 'c') {
    const unsigned char byte = static_cast<unsigned char>(isSigned ? arg.signedValue() : arg.unsignedValue());
    Pad(spec, std::string(1, static_cast<char>(byte)), std::string::npos, out);
    return true;
  }
  std::string body;
  if (spec.conversion == 'd' || spec.conversion == 'i') {
    std::int64_t v = 0;
    if (isSigned) {
      v = arg.signedValue();
    } else {
      const std::uint64_t u = arg.unsignedValue();
      // Without ll, an unsigned value that fits in 32 bits is reread as a 32-bit signed number:
      // 4294967295 under %d prints -1, while 4294967296 prints as itself.
      v = (!wide && u <= 0xFFFFFFFFu) ? static_cast<std::int64_t>(static_cast<std::int32_t>(u))
                                      : static_cast<std::int64_t>(u);
    }
    // h and hh then truncate: 65535 under %hd gives -1.
    if (spec.length == -1) v = static_cast<std::int16_t>(v);
    if (spec.length == -2) v = static_cast<std::int8_t>(v);
    body = Printf(FlagText(spec) + "lld", static_cast<long long>(v));
  } else {
    std::uint64_t v = 0;
    if (!isSigned) {
      v = arg.unsignedValue();
    } else {
      const std::int64_t s = arg.signedValue();
      // Without ll, a negative value of at least INT32_MIN becomes its 32-bit two's complement: -1
      // under %x prints ffffffff, under %llx ffffffffffffffff.
      v = (s < 0 && !wide && s >= INT32_MIN) ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(s))
                                             : static_cast<std::uint64_t>(s);
    }
    if (spec.length == -1) v = static_cast<std::uint16_t>(v);
    if (spec.length == -2) v = static_cast<std::uint8_t>(v);
    body = Printf(FlagText(spec) + "ll" + spec.conversion, static_cast<unsigned long long>(v));
  }
  // printf ignores the 0 flag when a precision is given.
  std::size_t zeroAt = spec.precision >= 0 ? std::string::npos : SignEnd(body);
  // Zeros go after a 0x prefix made by '#': "%#06x" of 255 gives "0x00ff".
  if (zeroAt != std::string::npos && body.size() >= zeroAt + 2 && body[zeroAt] == '0' &&
      (body[zeroAt + 1] == 'x' || body[zeroAt + 1] == 'X'))
    zeroAt += 2;
  Pad(spec, std::move(body), zeroAt, out);
  return true;
}

// Widens every exponent of the body to at least three digits ("e+07" -> "e+007").
void WidenExponent(std::string* body) {
  // Only the first 'e' or 'E' is examined. A %f body or a %g body without an exponent has none and
  // is left as it is.
  const std::size_t e = body->find_first_of("eE");
  if (e == std::string::npos || e + 1 >= body->size()) return;
  const std::size_t digits = e + 2;
  if ((*body)[e + 1] != '+' && (*body)[e + 1] != '-') return;
  std::size_t end = digits;
  while (end < body->size() && IsDigit((*body)[end])) ++end;
  // Example: "1.5e+07" has e at 3 and two exponent digits, so one '0' goes in at 5, giving
  // "1.5e+007".
  if (end - digits < 3) body->insert(digits, 3 - (end - digits), '0');
}

bool FormatFloating(const Spec& spec, const GFmtArg& arg, std::string* out) {
  if (arg.kind() != GFmtArg::Kind::Floating) return false;
  const double v = arg.floating();
  // No length letter is passed on, so %lf prints exactly as %f.
  std::string body = Printf(FlagText(spec) + spec.conversion, v);
  if (std::isfinite(v)) WidenExponent(&body);
  // Non-finite values are padded with spaces only.
  const std::size_t zeroAt = std::isfinite(v) ? SignEnd(body) : std::string::npos;
  Pad(spec, std::move(body), zeroAt, out);
  return true;
}

bool FormatText(const Spec& spec, const GFmtArg& arg, std::string* out) {
  if (arg.kind() != GFmtArg::Kind::Text || spec.length != 0) return false;
  // A null const char* prints "(null)", and a precision cuts that word as well.
  std::string_view text = arg.text() != nullptr ? std::string_view(arg.text(), arg.textLength())
                                                : std::string_view("(null)");
  // Precision counts bytes: "%.3s" of "abcdef" gives "abc".
  if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
    text = text.substr(0, static_cast<std::size_t>(spec.precision));
  Pad(spec, std::string(text), std::string::npos, out);
  return true;
}

}  // namespace

Status GFmt_FormatArgs(std::string* out, std::string_view format, const GFmtArg* args, std::size_t count) {
  // args may be null only when count is 0.
  if (out == nullptr || (args == nullptr && count > 0)) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string result;
    result.reserve(format.size() + 32);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
      const std::size_t pct = format.find('%', i);
      if (pct == std::string_view::npos) {
        result.append(format.substr(i));
        break;
      }
      result.append(format.substr(i, pct - i));
      i = pct + 1;
      // "%%" prints one '%' and consumes no argument.
      if (i < format.size() && format[i] == '%') {
        result += '%';
        ++i;
        continue;
      }
      Spec spec;
      // On success ParseSpec has moved i past the conversion letter.
      if (!ParseSpec(format, &i, &spec)) return GLOG_TRACE(STATUS_FAILURE);
      if (next >= count) return GLOG_TRACE(STATUS_FAILURE);
      const GFmtArg& arg = args[next++];
      bool ok = false;
      // The conversion letter alone picks the formatter, and each formatter refuses an argument of
      // the wrong kind; the default case covers d, i, u, x, X and c.
      switch (spec.conversion) {
        case 'f': case 'e': case 'E': case 'g': case 'G':
          ok = FormatFloating(spec, arg, &result);
          break;
        case 's':
          ok = FormatText(spec, arg, &result);
          break;
        default:
          ok = FormatInteger(spec, arg, &result);
          break;
      }
      if (!ok) return GLOG_TRACE(STATUS_FAILURE);
    }
    // Leftover arguments are refused too, so a text that drops a conversion is caught.
    if (next != count) return GLOG_TRACE(STATUS_FAILURE);
    *out = std::move(result);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
