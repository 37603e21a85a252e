// Operations on whole texts that the rest of the program shares: numbers written as text for
// display, printing and export; wrapping a long text into continuation pieces; splitting a
// separated text with double quotes grouping; quoting a field that holds its separator; doubling
// ampersands for labels; inserting, deleting and finding; strict number parsing; and cutting a name
// so that a counter fits behind it.
//
// Numbers are written as the C library writes them in the "C" locale (exactly rounded); the user's
// regional symbols are put in afterwards where asked. They come from the settings (Env/env.h:
// [Intl] sThousand and sDecimal), read once, at the first number written, and kept for the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Langm/fmt.h"
#include "Log/status.h"

template <class T>
class Collection;

// The longest text GStr_FormatNumber writes.
inline constexpr std::size_t GSTR_NUMBER_TEXT_MAX = 24;
// The longest text GStr_QuoteIfNeeded and GStr_QuoteIfAnyOf take.
inline constexpr std::size_t GSTR_QUOTE_MAX = 256;

// --- Number text -----------------------------------------------------------------------------

// Writes value with min(decimals, 9) decimals: in fixed form below 10 to the power (16 - decimals),
// in exponent form with a three-digit exponent above ("1.234567890e+007"). group puts a comma
// left of every third digit of the integer part (fixed form only); regional then swaps '.' and ','
// for the user's symbols when those differ from the usual ones. The text is at most 24 characters.
// Fails (out unchanged) only when the user's symbols cannot be read at first use.
[[nodiscard]] Status GStr_FormatNumber(std::string* out, double value, std::uint32_t decimals,
                                       bool groupThousands, bool regionalSeparators);
// The same text written into buf, which holds at least GSTR_NUMBER_TEXT_MAX characters (no zero is
// added), and its length; nothing is allocated.
[[nodiscard]] Status GStr_WriteNumber(char* buf, double value, std::uint32_t decimals, bool groupThousands,
                                      bool regionalSeparators, std::size_t* length);
// The user's current symbols, read from the settings on every call.
[[nodiscard]] Status GStr_GetNumberSeparators(char* thousands, char* decimal);

// Settings for GStr_FormatNumber: grouping (off), regional symbols (off), zero shown (on).
class GNumberFormat {
 public:
  GNumberFormat();
  ~GNumberFormat();
  GNumberFormat(const GNumberFormat&) = delete;
  GNumberFormat& operator=(const GNumberFormat&) = delete;

  [[nodiscard]] Status SetGroupThousands(bool on);
  [[nodiscard]] Status SetRegionalSeparators(bool on);
  [[nodiscard]] Status SetShowZero(bool on);
  [[nodiscard]] Status CopySettings(const GNumberFormat& other);
  // The empty text for exactly 0 when zero is not shown (empty cells stay empty); otherwise
  // GStr_FormatNumber with these settings.
  [[nodiscard]] Status FormatValue(double value, std::uint32_t decimals, std::string* out) const;
  // The same text written into buf (at least GSTR_NUMBER_TEXT_MAX characters, no zero added) and
  // its length, for callers that format many cells.
  [[nodiscard]] Status FormatValue(double value, std::uint32_t decimals, char* buf, std::size_t* length) const;
  // Whether GStr_FormatNumber would use the exponent form (decimals above 9 count as 9).
  [[nodiscard]] Status NeedsExponent(double value, std::uint32_t decimals, bool* out) const;

 private:
  struct Settings;
  Settings* settings_;
};

// Parses an unsigned 32-bit number in base (0 and 2 to 36, as strtoul). Leading and trailing white
// space is allowed. ok is false when the text does not end with the number ("12x" gives 12), when
// the number is above 4294967295 (out is then 4294967295), or when it carries a minus sign (out is
// 0). The empty text gives 0 with ok true. Always 0.
Status GStr_ParseUnsigned(std::string_view text, std::uint32_t* out, bool* ok, int base);
// The same, but out is written only when ok is true.
Status GStr_TryParseUnsigned(std::string_view text, std::uint32_t* out, bool* ok, int base);
// Parses a decimal floating-point number by the same rules; overflow and underflow give ok false.
// Only decimal digits are numbers: "nan", "inf" and hexadecimal forms give ok false. Always 0.
Status GStr_ParseDouble(std::string_view text, double* out, bool* ok);

// Cuts text to its first (width - 1 - digits of number) characters and appends number, so that
// the result has fewer than width characters: "Population" and 12 give "Population12" with width
// 16, "ABCDEFGHIJKLMNO" and 10 give "ABCDEFGHIJKLM10".
[[nodiscard]] Status GStr_SetNumberSuffix(std::uint32_t number, std::string* text, std::int32_t width);

// --- Pieces and fields -----------------------------------------------------------------------

// Cuts text into pieces of at most width characters joined by separator; a full piece that holds a
// blank after its first character is cut just before its last blank, which begins the next piece,
// so joining the pieces gives the text back. A text shorter than width is copied unchanged. When
// maxPieces pieces are made and text remains, out ends with the separator and the rest is dropped.
// 5000 (out unchanged) when maxPieces or width is 0.
[[nodiscard]] Status GStr_WrapText(std::string_view text, std::string* out, std::string_view separator,
                                   std::uint32_t maxPieces, std::uint32_t width);

// Splits text at separator into list. mode 1 treats double quotes as ordinary characters; any
// other mode lets them group text and unquotes each element (Str/str.h, GStr_SplitFields). The
// text after the last separator is a field only when it is not empty ("a,b," gives a and b; ",,"
// gives two empty fields). count is the number of fields; for the empty text it is 0 and the list
// holds one empty element. Always 0.
Status GStr_SplitToList(std::string_view text, char separator, std::int32_t mode,
                        std::vector<std::string>* list, std::int32_t* count);

// Appends every field of text (split at separator, quotes grouping and removed) to the collection
// of strings. A failed append is traced and the remaining fields are still appended; the first
// failure is returned.
[[nodiscard]] Status GStr_ForEachField(std::string_view text, char separator,
                                       Collection<std::string>* collection);

// When text holds the separator or a double quote, encloses it in double quotes and doubles each
// inner double quote. 5000 (text unchanged) for a text over 256 characters.
[[nodiscard]] Status GStr_QuoteIfNeeded(std::string* text, char separator);
// The same for any of the separators.
[[nodiscard]] Status GStr_QuoteIfAnyOf(std::string* text, std::string_view separators);
// Doubles every '&' so that a label shows it.
[[nodiscard]] Status GStr_EscapeAmpersands(std::string* text);

// Removes count characters at position; a negative position counts as 0, and what lies past the
// end is clipped.
[[nodiscard]] Status GStr_Delete(std::string* text, std::int32_t position, std::int32_t count);
// Inserts before position (clipped to 0 and to the length).
[[nodiscard]] Status GStr_Insert(std::string* text, std::int32_t position, std::string_view insert);
// The first occurrence of what at or after start (a negative start counts as 0): its position and
// found true, or -1 and found false. Always 0.
Status GStr_Find(std::string_view text, std::string_view what, std::int32_t start,
                 std::int32_t* position, bool* found);
// printf-style formatting into out through the checked formatter (Langm/fmt.h): a conversion
// that does not fit its argument gives 5000 and leaves out unchanged.
template <class... A>
[[nodiscard]] Status GStr_Format(std::string* out, std::string_view format, const A&... args);
[[nodiscard]] Status GStr_FormatArgs(std::string* out, std::string_view format, const GFmtArg* args,
                                     std::size_t count);
// The number of characters of a zero-terminated text (0 for null). Always 0.
Status GStr_GetLength(const char* text, std::int32_t* count);

template <class... A>
Status GStr_Format(std::string* out, std::string_view format, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GStr_FormatArgs(out, format, list, sizeof...(A));
}
