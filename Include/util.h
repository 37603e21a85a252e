// Making and discarding one heap object through an out-pointer, with the program's exception
// handling built in, so that callers need no handlers of their own around new and delete; and
// the check that a text is a name of letters and digits.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>

#include "Log/log.h"

// *out := a new default-constructed T. 5001 when no object results; a thrown status or platform
// exception becomes its status (5000 for anything else). *out is null after a failure.
template <class T>
[[nodiscard]] Status GUtil_New(T** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new (std::nothrow) T;
  } catch (...) {
    *out = nullptr;
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (*out == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  return STATUS_OK;
}

// Destroys and frees *p when it is not null, then *p := null. Always 0 (5008 for a null p).
template <class T>
[[nodiscard]] Status GUtil_Delete(T** p) {
  if (p == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  delete *p;
  *p = nullptr;
  return STATUS_OK;
}

// The record of two 32-bit words of the dimension-profile import; not initialised.
struct GUtilPair {
  std::int32_t first;
  std::int32_t second;
};

[[nodiscard]] inline Status GUtil_NewPair(GUtilPair** out) { return GUtil_New(out); }
[[nodiscard]] inline Status GUtil_DeletePair(GUtilPair** p) { return GUtil_Delete(p); }

// *ok := the text is letters and digits and does not start with a digit (an empty text is such
// a name). Letters and digits are ASCII. Always 0 (5008 for a null ok).
[[nodiscard]] inline Status GUtil_IsLetterDigitName(std::string_view text, bool* ok) {
  if (ok == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *ok = true;
  for (std::size_t i = 0; i < text.size() && *ok; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (letter) continue;
    if (digit && i != 0) continue;
    *ok = false;
  }
  return STATUS_OK;
}
