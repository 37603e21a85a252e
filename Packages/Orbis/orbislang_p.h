// The engine's own language operations, on a TableContext: the Language Table, the per-language
// rows of the dimensions and the Id texts of each language. The public calls of Orbis/orbislang.h
// check the handle and hand over to these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

struct TableContext;

// Gives a table without languages its first language: every dimension gets its records with one
// row of its current texts, the Language Table and its pointers are written, and the language
// becomes current. 5000 when the table has languages. A failure leaves the table without
// languages.
[[nodiscard]] Status GOrbis_CreateLanguageTable(TableContext* ctx, LanguageNumber language);
// Adds a further language: a row per dimension with its current name and description, and an
// empty Id of the table's form. 5603 listed already; 5000 on a table without languages.
[[nodiscard]] Status GOrbis_AddLanguageCore(TableContext* ctx, LanguageNumber language);
// 5603 unless the language is listed, or is 0 on a table without languages.
[[nodiscard]] Status GOrbis_CheckTextLanguage(const TableContext* ctx, LanguageNumber language);
// The position of a listed language in the list; -1 when not listed.
std::int32_t GOrbis_LanguagePosition(const TableContext* ctx, LanguageNumber language);
// The Id component of the language: the main Id for 0 or a language the table does not list.
std::int32_t GOrbis_IdComponentOf(const TableContext* ctx, LanguageNumber language);
// The title, author or category of the language's Id: the main Id for 0 or a language the table
// does not list. The whole stored text; callers cut it to what they show.
[[nodiscard]] Status GOrbis_ReadIdTitle(const TableContext* ctx, LanguageNumber language, std::string* out);
[[nodiscard]] Status GOrbis_ReadIdAuthor(const TableContext* ctx, LanguageNumber language, std::string* out);
[[nodiscard]] Status GOrbis_ReadIdCategory(const TableContext* ctx, LanguageNumber language, std::string* out);
// Stores the title, author or category in the language's Id (language 0: the main Id; otherwise it
// must be listed, 5603). A title over 60 characters turns a short-Id table into the long form; the
// long form keeps 255 characters of a title. An author or category too long for the form gives
// 5595 and changes nothing. The current language's cached author and category follow.
[[nodiscard]] Status GOrbis_WriteIdTitle(TableContext* ctx, LanguageNumber language, std::string_view text);
[[nodiscard]] Status GOrbis_WriteIdAuthor(TableContext* ctx, LanguageNumber language, std::string_view text);
[[nodiscard]] Status GOrbis_WriteIdCategory(TableContext* ctx, LanguageNumber language, std::string_view text);
