/*
 * In-place edits of std::string texts that check their pointer and give a Status. Trimming goes
 * through GStr_TrimByFlags, which the four fixed-flag entry points reach through TrimWrapper. Its
 * collapse step builds the new text in a zeroed heap block from GMem_AllocZero, as the quoting of
 * a comma-separated field does, and frees the block once the text is copied back. The character
 * filters share one compaction helper that keeps order and never grows the text. GStr_SplitFields
 * first cuts at separators outside quotes and only then unquotes each field. The code-page
 * functions share one 32-entry table for bytes 0x80 to 0x9F, and the UTF-8 conversion uses it.
 */
#include "Str/str.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Log/log.h"
#include "Mem/mem.h"

namespace {

// The characters GStr_KeepNameChars lets through; any byte absent here, including every byte above
// 127, is dropped.
constexpr std::string_view kNameAlphabet =
    "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ@#$%^_&";

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
// Changes only a-z, so bytes above 127 stay as they are in both GStr_ToUpper and GStr_EqualNoCase.
char ToUpperAscii(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Keeps the characters for which keep() is true.
template <class Pred>
void Filter(std::string* text, Pred keep) {
  // w, the write index, never passes the read position, so kept characters move down in place and
  // keep their order: keeping non-blanks turns "a b c" into "abc".
  size_t w = 0;
  for (char c : *text)
    if (keep(c)) (*text)[w++] = c;
  text->resize(w);
}

// Reduces every run of blanks to one, through a zeroed scratch block of the heap.
Status Collapse(std::string* text) {
  char* scratch = nullptr;
  // One byte more than the text, because the collapsed text is never longer than the input. When
  // the allocation fails the status returns here and the text stays as it was.
  GLOG_CHECK(GMem_AllocZero(static_cast<std::uint32_t>(text->size() + 1), &scratch));
  size_t w = 0;
  bool inBlanks = false;
  for (char c : *text) {
    // Only the first blank of a run is written, so "a   b" becomes "a b"; a tab is not a blank and
    // ends a run like any other character.
    if (c == ' ') {
      if (!inBlanks) scratch[w++] = ' ';
      inBlanks = true;
    } else {
      scratch[w++] = c;
      inBlanks = false;
    }
  }
  // Copies exactly w bytes back, so the zeroed tail of the scratch block is not taken along.
  text->assign(scratch, w);
  (void)GMem_Free(&scratch);
  return STATUS_OK;
}

Status TrimWrapper(std::string* text, std::uint32_t flags) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GStr_TrimByFlags(text, flags));
  return STATUS_OK;
}

}  // namespace

Status GStr_TrimByFlags(std::string* text, std::uint32_t flags) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // An empty text is left as it is, whatever the flags.
    if (text->empty()) return STATUS_OK;
    if ((flags & GSTR_TRIM_LEFT) != 0) {
      const size_t first = text->find_first_not_of(' ');
      // When the text is all blanks, find_first_not_of gives npos and the whole text is erased, so
      // the right trim then sees an empty text.
      text->erase(0, first == std::string::npos ? text->size() : first);
    }
    if ((flags & GSTR_TRIM_RIGHT) != 0) {
      const size_t last = text->find_last_not_of(' ');
      // last + 1 keeps the last non-blank. npos means the text is nothing but blanks, which can
      // only happen here when the left flag is not set.
      text->resize(last == std::string::npos ? 0 : last + 1);
    }
    // Collapsing comes last, so after trimming it meets only inner runs; with bit 16 alone, a
    // leading or trailing run is reduced to one blank but kept.
    if ((flags & GSTR_TRIM_COLLAPSE) != 0) GLOG_CHECK(Collapse(text));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GStr_TrimLeft(std::string* text) { return TrimWrapper(text, GSTR_TRIM_LEFT); }
Status GStr_TrimRight(std::string* text) { return TrimWrapper(text, GSTR_TRIM_RIGHT); }
Status GStr_Trim(std::string* text) { return TrimWrapper(text, GSTR_TRIM_LEFT | GSTR_TRIM_RIGHT); }
Status GStr_TrimAndCollapse(std::string* text) {
  return TrimWrapper(text, GSTR_TRIM_LEFT | GSTR_TRIM_RIGHT | GSTR_TRIM_COLLAPSE);
}

Status GStr_RemoveWhitespace(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Vertical tab and form feed are not in the set and stay.
  Filter(text, [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });
  return STATUS_OK;
}

Status GStr_KeepNameChars(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Filter(text, [](char c) { return c != '\0' && kNameAlphabet.find(c) != std::string_view::npos; });
  return STATUS_OK;
}

Status GStr_ToLower(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (char& c : *text)
    if (IsUpper(c)) c = static_cast<char>(c - 'A' + 'a');
  return STATUS_OK;
}

Status GStr_ToUpper(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (char& c : *text) c = ToUpperAscii(c);
  return STATUS_OK;
}

Status GStr_EqualNoCase(std::string_view a, std::string_view b, bool* out) {
  bool equal = a.size() == b.size();
  // A size mismatch gives false before any character is compared; otherwise the loop stops at the
  // first pair that differs.
  for (size_t i = 0; equal && i < a.size(); ++i) equal = ToUpperAscii(a[i]) == ToUpperAscii(b[i]);
  // A null out is skipped, not treated as an error.
  if (out != nullptr) *out = equal;
  return STATUS_OK;
}

Status GStr_QuoteCsvField(std::string* text, std::uint32_t capacity) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // Counted first, so the exact length after doubling is known before anything is allocated.
    const size_t quotes = static_cast<size_t>(std::count(text->begin(), text->end(), '"'));
    if (quotes > 0) {
      // The doubled text and its terminating zero must fit in capacity bytes.
      const std::uint64_t doubled = static_cast<std::uint64_t>(text->size()) + quotes;
      // Example: a"b (3 bytes, one quote) doubles to 4 bytes and needs 5 with its zero, so a
      // capacity of 4 fails here and leaves the text untouched.
      if (doubled + 1 > capacity) return GLOG_TRACE(STATUS_STR_QUOTED_TOO_LONG);
      char* scratch = nullptr;
      GLOG_CHECK(GMem_AllocZero(static_cast<std::uint32_t>(doubled + 1), &scratch));
      size_t w = 0;
      for (char c : *text) {
        scratch[w++] = c;
        // Every quote is written twice: a"b becomes a""b.
        if (c == '"') scratch[w++] = '"';
      }
      text->assign(scratch, w);
      (void)GMem_Free(&scratch);
    }
    // Checked after doubling, so any text that held a quote is enclosed. The 3 extra bytes are the
    // two enclosing quotes and the terminating zero.
    if (text->find_first_of(",\"") != std::string::npos) {
      if (static_cast<std::uint64_t>(text->size()) + 3 > capacity)
        return GLOG_TRACE(STATUS_STR_QUOTED_TOO_LONG);
      *text = '"' + *text + '"';
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GStr_SplitFields(std::string_view text, char separator, std::vector<std::string>* fields,
                        std::int32_t slots, std::int32_t mode, std::int32_t* count) {
  if (fields == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    fields->clear();
    // An empty text skips the slot check, so even slots below 1 succeed here, giving no entries.
    if (text.empty()) {
      fields->assign(slots > 0 ? static_cast<size_t>(slots) : 0, std::string());
      if (count != nullptr) *count = 0;
      return STATUS_OK;
    }
    // A non-empty text has at least one field, so fewer than one slot cannot hold it.
    if (slots < 1) return GLOG_TRACE(STATUS_STR_TOO_MANY_FIELDS);
    const bool quotesGroup = mode != 1;
    bool inQuotes = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // When quotes group text, each quote flips the state. A doubled quote therefore leaves the
      // state unchanged, and only text between balanced quotes shields separators.
      if (quotesGroup && c == '"') {
        inQuotes = !inQuotes;
      } else if (c == separator && !inQuotes) {
        fields->emplace_back(text.substr(start, i - start));
        // Checked after each separator, because one more field always follows it: "a,b,c" with 2
        // slots fails at the second comma, and with 3 slots it succeeds.
        if (static_cast<std::int32_t>(fields->size()) >= slots)
          return GLOG_TRACE(STATUS_STR_TOO_MANY_FIELDS);
        start = i + 1;
      }
    }
    // The text after the last separator is always a field, which is empty when the text ends in a
    // separator.
    fields->emplace_back(text.substr(start));
    // Counted before padding, so count never includes the empty slots added below.
    const std::int32_t n = static_cast<std::int32_t>(fields->size());
    if (quotesGroup) {
      // Unquoting: the first quote opens, a doubled quote inside gives one quote, and a single
      // quote closes; the characters in between stay. A field written "x""y" in quotes gives x"y.
      for (std::string& field : *fields) {
        std::string out;
        bool inside = false;
        for (size_t i = 0; i < field.size(); ++i) {
          const char c = field[i];
          if (c != '"') {
            out += c;
          } else if (!inside) {
            inside = true;
          } else if (i + 1 < field.size() && field[i + 1] == '"') {
            out += '"';
            ++i;
          } else {
            inside = false;
          }
        }
        field = std::move(out);
      }
    }
    // Pads with empty strings up to slots; the split loop never lets fields exceed that number.
    fields->resize(static_cast<size_t>(slots));
    if (count != nullptr) *count = n;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GStr_FormatSignificant(std::string* out, double value, std::int32_t* integerDigits) {
  // With no out there is nothing to write, and no error is traced.
  if (out == nullptr) return STATUS_OK;
  try {
    std::int32_t digits = 0;
    // log10 of zero is minus infinity, so zero is answered here.
    if (value == 0.0) {
      *out = "0";
      if (integerDigits != nullptr) *integerDigits = 1;
      return STATUS_OK;
    }
    int precision = 0;
    // NaN and the infinities keep 0 digits and precision 0, so snprintf writes its own word for
    // them.
    if (std::isfinite(value)) {
      // Exact for powers of ten: log10 is correctly rounded there.
      digits = static_cast<std::int32_t>(std::trunc(std::log10(std::fabs(value)))) + 1;
      // Ten minus the integer digits: 1234.5 has 4 integer digits and gets 6 decimals. 0.05 gets
      // digits 0 (log10 -1.3 truncates to -1) and so 10 decimals. From eleven integer digits up,
      // the precision is 0.
      precision = 10 - digits < 0 ? 0 : 10 - digits;
    }
    // The first call only measures. The string is then sized to n so the second call can write
    // into it; the + 1 covers the terminating zero that std::string keeps past its size.
    const int n = std::snprintf(nullptr, 0, "%.*f", precision, value);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) std::snprintf(text.data(), text.size() + 1, "%.*f", precision, value);
    // Only when a point was written: with precision 0 the text is a whole number, and trailing
    // zeros such as those in 1000 are real digits.
    if (precision > 0) {
      while (text.size() > 1 && text.back() == '0') text.pop_back();
      if (text.size() > 1 && text.back() == '.') text.pop_back();
    }
    *out = std::move(text);
    if (integerDigits != nullptr) *integerDigits = digits;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GStr_StripTrailingZeros(std::string* text) {
  // Without a point, zeros at the end belong to the integer, as in "100", so the text stays.
  if (text == nullptr || text->find('.') == std::string::npos) return STATUS_OK;
  while (!text->empty() && text->back() == '0') text->pop_back();
  if (!text->empty() && text->back() == '.') text->pop_back();
  return STATUS_OK;
}

namespace {

// Code points of bytes 0x80..0x9F; the five bytes without a character keep their own number.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t GStr_Cp1252CodePoint(unsigned char c) {
  // Only bytes 0x80 to 0x9F go through the table; any other byte is its own code point.
  if (c >= 0x80 && c <= 0x9F) return kCp1252High[c - 0x80];
  return c;
}

char GStr_Cp1252Byte(char32_t cp) {
  // Code points below 0x80 and from 0xA0 to 0xFF are the bytes themselves.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // Any other code point is looked for in the table, and its index gives the byte.
  for (std::size_t i = 0; i < 32; ++i) {
    if (kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

bool GStr_Utf8ToCp1252(std::string_view text, std::string* out) {
  // out must not be null. It is cleared first, so afterwards it holds only this conversion.
  out->clear();
  bool utf8 = true;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t cp = 0;
    std::size_t len = 1;
    // The lead byte gives the sequence length and its payload bits: 110xxxxx for 2 bytes, 1110xxxx
    // for 3, 11110xxx for 4.
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      // A continuation byte, or any byte from 0xF8 up, cannot start a character: it gives one '?'
      // and the next byte is tried.
      out->push_back('?');
      utf8 = false;
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text gives one '?' and stops the conversion, so the
    // remaining bytes are never looked at.
    if (i + len > text.size()) {
      out->push_back('?');
      return false;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      // Each continuation byte must be 10xxxxxx, and its six low bits extend the code point: C3 A9
      // gives (0x03 << 6) | 0x29 = 0xE9, written as byte 0xE9.
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // A character written in more bytes than it needs is no UTF-8 either.
    if (ok && cp < (len == 2 ? 0x80U : len == 3 ? 0x800U : 0x10000U) && len > 1) ok = false;
    utf8 = utf8 && ok;
    out->push_back(ok ? GStr_Cp1252Byte(cp) : '?');
    // After a bad sequence only the lead byte is consumed, so the bytes after it are read again as
    // leads: C0 80 gives two '?'.
    i += ok ? len : 1;
  }
  return utf8;
}
