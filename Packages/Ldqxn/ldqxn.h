// Dimension definition files (.qxn): one dimension of a table described as a keyword file and read
// into a dimension of an open table.
//
// Sections (names without regard to case, each may end in "-" and a language code): OPTIONS (name,
// description, type and periodicity, new-codes policy, band and label fields, table texts of a
// structure-only file, character set, default language, units, syntax version), EXTRAFIELDS (item
// fields), SERIES (one item a line: code or date, then field values), GROUPS (member and formula
// groups) and NOTES (dimension and item notes in ';' blocks). Lines are OEM text unless a CHARSET
// key beginning with A came before them.
//
// A failure ends the read at its line with the status and pending text the format names (8490 to
// 8502 with the path, the line or the code); what was set before it stays in the table. Limits:
// at most 12 DEFAULTLABEL keys with names of at most 17 characters, and values and codes of at
// most 1,023 characters: more is refused (text 8494 with the line, status 8492) instead of being
// written past the reader's tables.
//
// What the engine cannot yet do (its language table, table texts, item notes, label fields per
// language, group order, sorting dates) goes through Blddef/bldeng.h; a table whose languages the
// engine cannot tell is read as a table without languages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

inline constexpr TextId GLDQXN_TEXT_ITEM_NOTE{8490};
inline constexpr TextId GLDQXN_TEXT_OPEN{8491};
inline constexpr TextId GLDQXN_TEXT_FIELD{8492};
inline constexpr TextId GLDQXN_TEXT_NO_NAME{8493};
inline constexpr TextId GLDQXN_TEXT_LINE{8494};
inline constexpr TextId GLDQXN_TEXT_GROUP{8496};
inline constexpr TextId GLDQXN_TEXT_GROUP_CODE{8497};
inline constexpr TextId GLDQXN_TEXT_TOO_MANY_VALUES{8498};
inline constexpr TextId GLDQXN_TEXT_MEMBER{8499};
inline constexpr TextId GLDQXN_TEXT_LABEL_FIELD{8500};
inline constexpr TextId GLDQXN_TEXT_CODE_TWICE{8501};
inline constexpr TextId GLDQXN_TEXT_NOTE_LANGUAGE{8502};

inline constexpr Status STATUS_LDQXN_BAD_LINE = 8492;
inline constexpr Status STATUS_LDQXN_TOO_MANY_VALUES = 8494;
inline constexpr Status STATUS_LDQXN_CODE_TWICE = 8495;
inline constexpr Status STATUS_LDQXN_BAD_GROUP = 8496;

// Reads the file into the dimension. defaultLanguage 0 reads sections without language in
// language 0; addLanguages adds the languages of the file's sections that the table lacks.
[[nodiscard]] Status GLdqxn_ReadDimensionDefinition(TableHandle table, std::int32_t dimension, const std::string& path,
                                                    bool* units, LanguageNumber defaultLanguage, bool addLanguages);
// From the OPTIONS section without language: TYPE (N 0, G 1, T 2, else -1; type unchanged when
// there is none) and PERIODICITY (0 when absent).
[[nodiscard]] Status GLdqxn_GetDimensionType(const std::string& path, std::int32_t* type, std::int32_t* periodicity);
// The languages of the OPTIONS sections and the DEFAULTLANGUAGE, in file order.
[[nodiscard]] Status GLdqxn_GetLanguages(const std::string& path, std::vector<LanguageNumber>* languages);
// AUTHOR (bit 1), CATEGORY (2), NAME (8), TITLE (32) of the OPTIONS section of exactly that
// language (0: the one without), or the first DIMENSIONNOTES block of the language (16).
[[nodiscard]] Status GLdqxn_GetDimensionText(const std::string& path, std::uint32_t bit, LanguageNumber language,
                                             std::string* out);
