// Languages of a table and its texts per language: the title, author and category, the table
// notes and the item notes.
//
// A table without languages keeps one set of texts, and every call here takes language 0 for it.
// A table with languages lists them (1 to 12, in the order they were added); the first one took
// over the texts the table had before, each later one starts with a copy of every dimension's
// current name and description and empty other texts. One listed language is current: the
// dimension texts, label fields and the has-note flag of items follow it. Removing a language
// takes its texts and item notes with it; the only language of a table cannot be removed.
//
// Every call checks the handle (5000); calls that change the table fail with 5593 when it is open
// read-only or locked. A language the table does not list gives 5603 (a table without languages
// takes only 0). Texts are std::string of Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

#include "Log/handles.h"
class GTsCalc;

inline constexpr Status ORBIS_LANGUAGE_ZERO = 6430;  // adding language 0
// The longest item note a getter hands out.
inline constexpr std::int32_t ORBIS_MAX_ITEM_NOTE = 32000;
// The author and category a getter hands out have at most this many characters.
inline constexpr std::int32_t ORBIS_MAX_ID_TEXT_READ = 64;

// --- The languages ----------------------------------------------------------------------------

using OrbisLanguageVisitor = Status (*)(LanguageNumber language, void* user, bool* stop);

// Listed languages; 0 without languages.
[[nodiscard]] Status GOrbis_GetLanguageCount(TableHandle handle, std::int32_t* count);
// The visitor for each listed language in order, or once with 0 on a table without languages,
// until it sets *stop or fails.
[[nodiscard]] Status GOrbis_ForEachLanguage(TableHandle handle, OrbisLanguageVisitor visitor, void* user, bool* stop);
// 6430 for language 0; 5603 for a language listed already or outside 1 to 12. The first language of
// a table becomes current and keeps the texts the table had; the stored view takes it on when it
// has no language.
[[nodiscard]] Status GOrbis_AddLanguage(TableHandle handle, LanguageNumber language);
// Removes a listed language with its dimension texts, label and item-notes fields and item notes;
// fields tied to it are tied to no language afterwards. When it is current, the first other
// language becomes current first. 5000 for the table's only language.
[[nodiscard]] Status GOrbis_DeleteLanguage(TableHandle handle, LanguageNumber language);
// Whether the language is listed; on a table without languages, whether it is 0.
[[nodiscard]] Status GOrbis_HasLanguage(TableHandle handle, LanguageNumber language, bool* has);
// The language at a position of the list, its three-letter code and its name in itself (each out
// may be null); false past the list, on a table without languages or a bad handle.
bool GOrbis_GetLanguageAt(TableHandle handle, std::int32_t position, std::string* name, std::string* code,
                          LanguageNumber* language);
// The first listed language, 0 without languages.
[[nodiscard]] Status GOrbis_GetFirstLanguage(TableHandle handle, LanguageNumber* language);
// The current language, 0 without languages.
[[nodiscard]] Status GOrbis_GetCurrentLanguage(TableHandle handle, LanguageNumber* language);
// 41 for a table with the short Id, 0 for the long one.
[[nodiscard]] Status GOrbis_GetFormatVersion(TableHandle handle, std::int32_t* version);

// --- Title, author, category ------------------------------------------------------------------

// The title in the language (0, or a language the table does not list: the main Id's); size counts
// characters, 5596 with the cut title when it has more.
[[nodiscard]] Status GOrbis_GetTableTitle(TableHandle handle, LanguageNumber language, std::string* out,
                                          std::int32_t size);
// At most 64 characters of the author or category (the current language's from memory).
[[nodiscard]] Status GOrbis_GetTableAuthor(TableHandle handle, LanguageNumber language, std::string* out);
[[nodiscard]] Status GOrbis_GetTableCategory(TableHandle handle, LanguageNumber language, std::string* out);
// A title over 60 characters turns a short-Id table into the long form; the long form keeps 255
// characters of a title (a longer one is cut without failure).
[[nodiscard]] Status GOrbis_SetTableTitle(TableHandle handle, LanguageNumber language, std::string_view text);
// 5595 above 64 characters (short Id) or 255 (long Id); nothing changes then.
[[nodiscard]] Status GOrbis_SetTableAuthor(TableHandle handle, LanguageNumber language, std::string_view text);
[[nodiscard]] Status GOrbis_SetTableCategory(TableHandle handle, LanguageNumber language, std::string_view text);

// --- Table notes ------------------------------------------------------------------------------

// An empty text stores an empty note.
[[nodiscard]] Status GOrbis_SetTableNotes(TableHandle handle, LanguageNumber language, std::string_view text);
// size is the buffer's bytes, the terminating zero included: 5616 when it is below the stored
// length (characters + 1); without notes an empty text, or 5596 for size 0.
[[nodiscard]] Status GOrbis_GetTableNotes(TableHandle handle, LanguageNumber language, std::string* out,
                                          std::int32_t size);
// Characters + 1; 0 without notes.
[[nodiscard]] Status GOrbis_GetTableNotesLength(TableHandle handle, LanguageNumber language, std::int32_t* length);

// --- Item notes -------------------------------------------------------------------------------
// The item must be in use (5600); a bad dimension gives 5634.

// An empty text removes the note.
[[nodiscard]] Status GOrbis_SetItemNote(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                        std::int32_t item, std::string_view text);
// At most size characters (capped at 32,000): a longer note is cut and gives 5596. No note: "".
[[nodiscard]] Status GOrbis_GetItemNote(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                        std::int32_t item, std::string* out, std::int32_t size);
// Characters of the note, 0 without.
[[nodiscard]] Status GOrbis_GetItemNoteLength(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                              std::int32_t item, std::int32_t* length);
[[nodiscard]] Status GOrbis_HasItemNote(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                        std::int32_t item, bool* has);
// As GOrbis_HasItemNote; a period of a time series seen at another periodicity has no note (the
// item is checked against the converted count, 5600).
[[nodiscard]] Status GOrbis_HasItemNoteConverted(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                                 LanguageNumber language, std::int32_t item, bool* has);
