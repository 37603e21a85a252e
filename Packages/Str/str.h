// In-place operations on the short texts of the program (names, codes, fields of definition
// lines): trimming and collapsing blanks, case changes, character filters, case-blind comparison,
// splitting a line into fields with double quotes grouping text, quoting a field for a
// comma-separated line, and writing a number with ten significant digits.
//
// Character classes are ASCII: letters are A-Z and a-z, digits 0-9; bytes above 127 are never
// letters and never change case. A null text pointer gives 5008 where an operation says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Log/status.h"

inline constexpr Status STATUS_STR_TOO_MANY_FIELDS = 9345;
inline constexpr Status STATUS_STR_QUOTED_TOO_LONG = 9346;

// Flag words of GStr_TrimByFlags. Only the blank (code 32) is trimmed; tabs stay.
inline constexpr std::uint32_t GSTR_TRIM_LEFT = 4;
inline constexpr std::uint32_t GSTR_TRIM_RIGHT = 8;
inline constexpr std::uint32_t GSTR_TRIM_COLLAPSE = 16;  // every inner run of blanks becomes one

// The trimming engine: bit 4 removes leading blanks, bit 8 trailing blanks, bit 16 reduces every
// run of blanks to one, in that order. 6080 when no scratch block can be had for collapsing; the
// text then keeps the trimming of bits 4 and 8.
[[nodiscard]] Status GStr_TrimByFlags(std::string* text, std::uint32_t flags);
[[nodiscard]] Status GStr_TrimLeft(std::string* text);         // flags 4
[[nodiscard]] Status GStr_TrimRight(std::string* text);        // flags 8
[[nodiscard]] Status GStr_Trim(std::string* text);             // flags 12
[[nodiscard]] Status GStr_TrimAndCollapse(std::string* text);  // flags 28

// Removes every blank, tab, CR and LF.
[[nodiscard]] Status GStr_RemoveWhitespace(std::string* text);
// Keeps only the name alphabet: digits, ASCII letters and "@#$%^_&".
[[nodiscard]] Status GStr_KeepNameChars(std::string* text);
[[nodiscard]] Status GStr_ToLower(std::string* text);
[[nodiscard]] Status GStr_ToUpper(std::string* text);
// Same length and equal after upper-casing. Always 0.
Status GStr_EqualNoCase(std::string_view a, std::string_view b, bool* out);

// Prepares text as one field of a comma-separated line: double quotes are doubled, and a text
// holding a comma or a double quote is enclosed in double quotes. capacity is the size of the
// buffer the field must fit in, its terminating zero included: when the doubled text does not fit,
// 9346 and the text is unchanged; when the doubled text fits but not with its enclosing quotes,
// 9346 and the text keeps its doubled quotes.
[[nodiscard]] Status GStr_QuoteCsvField(std::string* text, std::uint32_t capacity);

// Splits text into fields at separator. mode 1 treats double quotes as ordinary characters; any
// other mode lets them group text (a separator between quotes does not split) and unquotes each
// field ("a,b" in quotes gives a,b; a doubled quote inside quotes gives one quote). On success
// fields holds exactly slots entries (those after the last field empty) and count the number of
// fields; an empty text has 0 fields. A text that ends in a separator has an empty last field.
// More fields than slots: 9345, count is not written and fields holds what was split so far.
[[nodiscard]] Status GStr_SplitFields(std::string_view text, char separator,
                                      std::vector<std::string>* fields, std::int32_t slots,
                                      std::int32_t mode, std::int32_t* count);

// value with ten significant digits in fixed form, trailing zeros (and then a trailing point)
// removed: 1234.5 gives "1234.5" with 4 integer digits, 0.05 gives "0.05" with 0, zero gives "0"
// with 1. A value of more than ten integer digits is rounded to a whole number. Always 0.
Status GStr_FormatSignificant(std::string* out, double value, std::int32_t* integerDigits);

// In a text holding a decimal point, removes trailing zeros and then a trailing point ("12.500"
// gives "12.5", "12.000" gives "12", ".0" gives ""). Other texts stay. Always 0.
Status GStr_StripTrailingZeros(std::string* text);

// Code page 1252, the program's text, and Unicode: the character a byte stands for (the five bytes
// without one keep their own number), and the byte of a character ('?' for one the code page lacks).
char32_t GStr_Cp1252CodePoint(unsigned char c);
char GStr_Cp1252Byte(char32_t cp);
// UTF-8 text (a file system's names, a system message) as code page 1252: '?' for a character the
// code page lacks and for bytes that are no UTF-8. False when some bytes were no UTF-8.
bool GStr_Utf8ToCp1252(std::string_view text, std::string* out);
