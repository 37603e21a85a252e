#include "Dbf/dbf.h"

#include "Log/log.h"
#include "Str/str.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The number of decimal places that log10(n) rounded up gives: the smallest d with 10^d >= n.
int CeilLog10(std::uint32_t n) {
  int d = 0;
  for (std::uint64_t power = 1; power < n; power *= 10) ++d;
  return d;
}

}  // namespace

Status GDbf_MakeFieldName(std::string_view label, std::string* name) {
  try {
    std::string text(label);  // before the name is emptied: the label may be a view of it
    name->clear();
    for (char& c : text)
      if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') c = ' ';
    GLOG_CHECK(GStr_TrimAndCollapse(&text));
    // Only ASCII is left, so the upper-case step acts on ASCII letters alone, and the step from
    // the ANSI to the OEM code page changes nothing (both keep ASCII as it is).
    for (char& c : text) c = AsciiUpper(c);
    if (text.empty() || !IsAsciiLetter(text[0])) text.insert(text.begin(), 'F');
    if (text.size() > GDBF_NAME_LENGTH) text.resize(GDBF_NAME_LENGTH);
    for (char& c : text)
      if (c == ' ') c = '_';
    *name = std::move(text);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GDbf_MakeUniqueName(std::uint32_t n, std::string* name) {
  try {
    const int keep = 9 - CeilLog10(n);
    std::size_t k = keep < 0 ? 0 : static_cast<std::size_t>(keep);
    if (k > name->size()) k = name->size();
    if (k == 0) return GLOG_TRACE(STATUS_FAILURE);
    name->resize(k);
    *name += std::to_string(n);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
