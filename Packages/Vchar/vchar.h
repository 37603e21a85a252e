// The counted string list: short texts kept together in one component of element size 1, rank 1
// (dimension 1 = the byte length of the list):
//
//   offset 0   count of strings, signed 16-bit little-endian, never negative
//   offset 2   per string: one length byte L (0 to 255), the L characters, one zero byte
//
// The getters read list data as it came from a component (pass component.elements and
// component.dimension1); they never read past length, and a list whose strings run past its end
// gives 5000 with a pending message. The setters change a component in place and resize it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Log/status.h"
#include "Nodex/nodex.h"

inline constexpr Status VCHAR_STRING_CUT = 9050;      // the buffer was too small; a cut copy was made
inline constexpr Status VCHAR_NO_SUCH_STRING = 9051;  // string number not below the count
inline constexpr Status VCHAR_STRING_TOO_LONG = 9052; // a text of 256 characters or more
inline constexpr int VCHAR_MAX_STRING_LENGTH = 255;

// Makes the component an empty list: element size 1, rank 1, length 2, count 0.
[[nodiscard]] Status GVchar_Create(NodexComponent* list);
// Copies string index and a terminating zero into buffer (size bytes). 9051 when index is not below
// the count; when the string has size characters or more, size - 1 of them and a zero are copied
// and 9050 returned.
[[nodiscard]] Status GVchar_GetString(const void* data, std::size_t length, int index, char* buffer, int size);
// As GVchar_GetString, but a cut copy succeeds and sets *cut (false otherwise).
[[nodiscard]] Status GVchar_GetStringCut(const void* data, std::size_t length, int index, char* buffer, int size,
                                         bool* cut);
// Replaces string index by text (9052 for 256 characters or more). A number at or past the count
// first extends the list with empty strings up to it and raises the count to index + 1.
[[nodiscard]] Status GVchar_SetString(NodexComponent* list, int index, std::string_view text);
[[nodiscard]] Status GVchar_GetCount(const void* data, std::size_t length, int* count);
// Extends the list with empty strings up to count; a count not above the present one gives 5012.
[[nodiscard]] Status GVchar_SetCount(NodexComponent* list, int count);
