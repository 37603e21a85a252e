// The twelve languages of the program and the lookups on them.
//
// A LanguageNumber (1 to 12) names a language everywhere: in interface texts, in the labels and
// notes of tables and in the files that carry a three-letter code. The table is constant and its
// order matters: it is the order in which language bundles are tried at start-up.
//
// Per-language tables elsewhere are indexed by GLang_GetSlot, which equals the number, so they
// have 13 places of which place 0 stays empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Log/status.h"

using LanguageNumber = std::int32_t;

inline constexpr int GLANG_COUNT = 12;
inline constexpr LanguageNumber GLANG_ENGLISH = 1;
inline constexpr LanguageNumber GLANG_FRENCH = 2;
// The size of a per-language table indexed by slot (place 0 unused).
inline constexpr int GLANG_SLOTS = GLANG_COUNT + 1;
// The name of language n is text GLANG_NAME_TEXT_BASE + n - 1.
inline constexpr std::int32_t GLANG_NAME_TEXT_BASE = 6430;

inline constexpr Status STATUS_LANG_BAD_NUMBER = 6430;
inline constexpr Status STATUS_LANG_BAD_CODE = 6431;
inline constexpr Status STATUS_LANG_NAME_TOO_LONG = 6432;
inline constexpr Status STATUS_LANG_NO_SUCH_NAME = 6433;

// 12; always 0.
[[nodiscard]] Status GLang_GetCount(int* out);
// The number of the row at index 0..11 with valid true; valid false from index 12 on (status 0);
// 5000 for a negative index.
[[nodiscard]] Status GLang_GetIdAt(int index, LanguageNumber* out, bool* valid);
// The three lower-case letters of the language; 6430 for a number not in the table.
[[nodiscard]] Status GLang_GetCode(LanguageNumber language, std::string* out);
// The number of a code, compared without regard to case; 6431 when no row has it.
[[nodiscard]] Status GLang_FromCode(std::string_view code, LanguageNumber* out);
// As GLang_FromCode, but an unknown code is reported through found, not as a failure.
[[nodiscard]] Status GLang_FindCode(std::string_view code, bool* found, LanguageNumber* out);
// The Windows language id (0x0409 for English, ...), which the trail uses as message language.
[[nodiscard]] Status GLang_GetLangId(LanguageNumber language, int* out);
// The place of the language in per-language tables: the number itself; always 0.
[[nodiscard]] Status GLang_GetSlot(LanguageNumber language, unsigned* out);

// Calls visit(number, stop) for each row in table order until it sets *stop or fails; its failure
// is returned.
using GLangVisitor = std::function<Status(LanguageNumber language, bool* stop)>;
[[nodiscard]] Status GLang_ForEach(const GLangVisitor& visit, bool* stop);

// Language names, read from the language bundles (text 6430 + row index) in a display language
// (0 means English).
//
// The name of language in displayLanguage; 6432 when it is longer than maxLength characters (the
// language dialogs pass 65). A failure of the text lookup is returned.
[[nodiscard]] Status GLang_GetName(LanguageNumber language, LanguageNumber displayLanguage,
                                   std::string* out, unsigned maxLength);
// The language whose name in displayLanguage equals name exactly (case and all); 6433 when none
// does, or the failure of the last row's lookup when that one failed.
[[nodiscard]] Status GLang_FromName(const char* name, LanguageNumber displayLanguage, LanguageNumber* out);
