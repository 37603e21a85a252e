// The recode transform: a new coded field of an extract whose codes group the codes of an existing
// field, many to one. The rows of a RecodeTable (Bld/recbld.h) each name a new code and the source
// items that take it; every source item that occurs must be listed in some row.
//
// The new field's items are the new codes, sorted (GBld_RecodeSortOrder); its frequency field
// counts the records per new code; the notes of dimension 0 describe the mapping in every language
// of the source (text 771 and 773, then one line per new code), with the source's own notes: plain
// text after the lines, an HTML page as a page that holds the lines and then the old page's body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Bld/recbld.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Log/status.h"

inline constexpr TextId GBLD_TEXT_RECODE_HEADING{771};  // dimension name, definition base name
inline constexpr TextId GBLD_TEXT_RECODE_COLUMNS{773};
inline constexpr std::size_t GBLD_NOTES_MAX = 32000;

// A text of the new field in a language of the source; a language whose bundle lacks the text
// takes it in the interface language.
template <class... A>
[[nodiscard]] Status GBld_FormatTextIn(TextId id, LanguageNumber language, std::string* out, const A&... args) {
  if (GLangm_FormatTextIn(id, language, out, args...) == STATUS_OK) return STATUS_OK;
  (void)GLog_Clear();
  GLOG_CHECK(GLangm_FormatText(id, out, args...));
  return STATUS_OK;
}

// The language in which a new field's heading in `language` names its source: that language when
// the bundle has the heading in it (hasOwnHeading), else the interface language where the source has
// a name in it, so that the heading reads in one language.
LanguageNumber GBld_HeadingNameLanguage(TableHandle source, LanguageNumber language, bool hasOwnHeading);

// The order in which the rows of a recode table stand once sorted by their new codes: the
// positions of codes, sorted. A code that begins with a decimal digit is compared right-aligned
// in the length of the longest code (padded with blanks, which sort before every digit and
// letter), so codes made of digits sort by value: 9, 10, B. Other codes compare byte by byte,
// unsigned; an empty code sorts first. Rows with equal keys keep no defined order.
std::vector<std::int32_t> GBld_RecodeSortOrder(const std::vector<std::string>& codes);

// The rows sorted by new code, rows without a new code dropped, each row's old codes ascending.
[[nodiscard]] Status GBld_PrepareRecodeTable(RecodeTable* table);

// The mapping's description in one language: heading, text 773, one line per row (the new code
// padded to 16 and a blank, then the old codes' texts joined by ", "), then the source's notes.
// Plain-text notes are appended; notes that begin with "<" are an HTML page, and the description
// becomes a page whose body holds the description's lines, each followed by a line break, then the
// body of the old page (GBld_MergeIntoHtmlNotes). The description and the notes together stay
// within 32000 characters: a description longer than that ends with "..." and takes no notes;
// notes that would pass the limit are cut to it and end with "...". Either sets *truncated, as
// does a merged page that a table could not hold (the notes are then left out).
[[nodiscard]] Status GBld_DescribeRecode(const std::string& heading, const std::string& columns,
                                         const std::vector<std::string>& lines, const std::string& notes,
                                         std::string* out, bool* truncated);

// An HTML page's frame taken off: white space trimmed at both ends; a text that begins with "<"
// and holds a ">" loses everything up to its first ">"; then the last end tag ("</" from the
// second character on) goes with everything after it and the one character in front of it.
[[nodiscard]] Status GBld_StripHtmlFrame(std::string* text);
// A new page with the plain text and the old page's content: the plain text cut at each carriage
// return (a line feed after one starts the next piece), each piece a text written with character
// entities and followed by a line break, then the stripped old notes as they stand. *notes
// becomes the page as HTML text (written from level 1), or empty when nothing was written.
[[nodiscard]] Status GBld_MergeIntoHtmlNotes(const std::string& plain, std::string* notes);

// The recode of the open source field data file into a new field data file at outPath. mode 1 (the
// command's): coded only. 5008 without a table; 5645 when the source is no extract; 6007 for two
// rows whose new codes normalise alike; 5000 for a record whose code no row lists. On failure the
// new file is gone.
[[nodiscard]] Status GBld_RecodeTable(GJobStatusBase* job, TableHandle source, const std::string& definitionPath,
                                      const std::string& outPath, const std::string& fieldName,
                                      std::int32_t formatFlag, int mode, RecodeTable* table, bool* truncated);
