// Engine utilities over TableHandles: summaries, copies between tables, item matching.
#include "Orbisu/orbisu.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbissort.h"
#include "Langm/langm.h"
#include "Str/str.h"

namespace {

// Buffer limit passed to every table-title read, both when building a summary and when copying
// texts between tables.
constexpr std::int32_t kTitle = 255;
constexpr std::int32_t kKeywordBytes = 1056;
// Floor for the notes buffer: the notes readers pass the larger of the stored length and kNotes +
// 1, so notes stored with 40000 bytes get a 40000 buffer and notes of 10 bytes get kNotes + 1.
constexpr std::int32_t kNotes = 32000;
// Buffer limit for dimension names and item code texts; FormatItemDate passes it plus one to the
// period label formatter.
constexpr std::int32_t kName = 16;
constexpr std::int32_t kDescription = 50;

// The languages of the table in order, or {0} without languages.
Status Languages(TableHandle table, std::vector<LanguageNumber>* out) {
  out->clear();
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(
      table,
      [](LanguageNumber language, void* user, bool*) -> Status {
        // The vector comes back through the user pointer; the stop flag is never set here, so
        // every language is collected in the order the engine walks them.
        static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
        return STATUS_OK;
      },
      out, &stop));
  return STATUS_OK;
}

// The summary's languages in order (0 once without languages).
Status SummaryLanguages(const GMultiLangText& summary, std::vector<LanguageNumber>* out) {
  struct Collect : Callback<LanguageNumber> {
    std::vector<LanguageNumber>* list = nullptr;
    // Each visited language is appended to the list wired in below; the list pointer must be set
    // before the walk starts or this dereferences null.
    Status Visit(LanguageNumber* language, bool*) override {
      list->push_back(*language);
      return STATUS_OK;
    }
  } collect;
  collect.list = out;
  out->clear();
  bool stop = false;
  // Walking reads only: the summary is not changed.
  GLOG_CHECK(const_cast<GMultiLangText&>(summary).ForEachLanguage(&collect, &stop));
  return STATUS_OK;
}

Status IsStructureOnly(TableHandle table, bool* structure) {
  TableContext* ctx = nullptr;
  // The context's file type decides whether names are read from dimension 0 in TableTexts and
  // DimensionTexts.
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *structure = ctx->fileType == ORBIS_FILE_STRUCTURE_ONLY;
  return STATUS_OK;
}

Status HasLanguage(TableHandle table, LanguageNumber language, bool* has) {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetLanguageCount(table, &count));
  // A table without languages counts as holding exactly language 0: asking for 0 gives true and
  // asking for any other number gives false, without a second engine call.
  if (count == 0) {
    *has = language == 0;
    return STATUS_OK;
  }
  GLOG_CHECK(GOrbis_HasLanguage(table, language, has));
  return STATUS_OK;
}

// Table notes whole, in a buffer of their stored length: notes longer than the usual buffer are
// still copied and summed up whole rather than refused.
Status ReadNotes(TableHandle table, LanguageNumber language, std::string* out) {
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetTableNotesLength(table, language, &length));
  out->clear();
  // Empty notes leave the output empty and skip the read, so callers can test empty() to mean no
  // notes.
  if (length <= 0) return STATUS_OK;
  GLOG_CHECK(GOrbis_GetTableNotes(table, language, out, std::max(length, kNotes + 1)));
  return STATUS_OK;
}

// A dimension's notes whole, in the same way.
Status ReadDimensionNotes(TableHandle table, std::int32_t dimension, LanguageNumber language, std::string* out) {
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetDimensionNotesLength(table, dimension, language, &length));
  // Unlike ReadNotes, this reads even when the stored length is zero or less; the buffer is still
  // at least kNotes + 1.
  GLOG_CHECK(GOrbis_GetDimensionNotes(table, dimension, language, out, std::max(length, kNotes + 1)));
  return STATUS_OK;
}

// The table texts of one language into a summary.
Status TableTexts(TableHandle table, LanguageNumber language, std::uint32_t kinds, bool structure,
                  GMultiLangText* summary) {
  // One buffer serves every kind; each getter overwrites it before SetText stores it under its
  // kind.
  std::string text;
  // The name is read only for structure-only files, and then always from dimension 0 of the table.
  if ((kinds & ORBISU_TEXT_NAME) != 0 && structure) {
    GLOG_CHECK(GOrbis_GetDimensionName(table, 0, language, &text, kName));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_NAME, text));
  }
  if ((kinds & ORBISU_TEXT_AUTHOR) != 0) {
    GLOG_CHECK(GOrbis_GetTableAuthor(table, language, &text));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_AUTHOR, text));
  }
  if ((kinds & ORBISU_TEXT_CATEGORY) != 0) {
    GLOG_CHECK(GOrbis_GetTableCategory(table, language, &text));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_CATEGORY, text));
  }
  if ((kinds & ORBISU_TEXT_KEYWORDS) != 0) {
    GLOG_CHECK(GOrbis_GetKeywords(table, language, &text, kKeywordBytes));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_KEYWORDS, text));
  }
  if ((kinds & ORBISU_TEXT_NOTES) != 0) {
    // Notes go through ReadNotes so long notes reach the summary whole instead of cut at a fixed
    // limit.
    GLOG_CHECK(ReadNotes(table, language, &text));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_NOTES, text));
  }
  if ((kinds & ORBISU_TEXT_TITLE) != 0) {
    GLOG_CHECK(GOrbis_GetTableTitle(table, language, &text, kTitle));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_TITLE, text));
  }
  return STATUS_OK;
}

Status DimensionTexts(TableHandle table, std::int32_t dimension, LanguageNumber language, std::uint32_t kinds,
                      bool structure, GMultiLangText* summary) {
  std::string text;
  if ((kinds & ORBISU_TEXT_NAME) != 0) {
    // In structure-only files the name comes from dimension 0 whatever dimension is asked for;
    // notes and description below still come from the requested dimension.
    GLOG_CHECK(GOrbis_GetDimensionName(table, structure ? 0 : dimension, language, &text, kName));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_NAME, text));
  }
  if ((kinds & ORBISU_TEXT_NOTES) != 0) {
    GLOG_CHECK(ReadDimensionNotes(table, dimension, language, &text));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_NOTES, text));
  }
  if ((kinds & ORBISU_TEXT_TITLE) != 0) {
    GLOG_CHECK(GOrbis_GetDimensionDescription(table, dimension, language, &text, kDescription));
    GLOG_CHECK(summary->SetText(language, ORBISU_TEXT_TITLE, text));
  }
  return STATUS_OK;
}

// Copies the chosen table texts of the source in language `from` to the target in language `to`.
Status CopyTexts(TableHandle target, LanguageNumber to, TableHandle source, LanguageNumber from, std::uint32_t kinds) {
  std::string text;
  // Notes are written only when the source has some, so empty source notes leave the target's
  // notes as they were; every other kind below is written even when empty.
  if ((kinds & ORBISU_TEXT_NOTES) != 0) {
    GLOG_CHECK(ReadNotes(source, from, &text));
    if (!text.empty()) GLOG_CHECK(GOrbis_SetTableNotes(target, to, text));
  }
  if ((kinds & ORBISU_TEXT_AUTHOR) != 0) {
    GLOG_CHECK(GOrbis_GetTableAuthor(source, from, &text));
    GLOG_CHECK(GOrbis_SetTableAuthor(target, to, text));
  }
  if ((kinds & ORBISU_TEXT_CATEGORY) != 0) {
    GLOG_CHECK(GOrbis_GetTableCategory(source, from, &text));
    GLOG_CHECK(GOrbis_SetTableCategory(target, to, text));
  }
  if ((kinds & ORBISU_TEXT_KEYWORDS) != 0) {
    GLOG_CHECK(GOrbis_GetKeywords(source, from, &text, kKeywordBytes));
    GLOG_CHECK(GOrbis_SetKeywords(target, to, text));
  }
  if ((kinds & ORBISU_TEXT_TITLE) != 0) {
    GLOG_CHECK(GOrbis_GetTableTitle(source, from, &text, kTitle));
    GLOG_CHECK(GOrbis_SetTableTitle(target, to, text));
  }
  return STATUS_OK;
}

// Every language of the target: the source's same language, or its first one (or skipped).
Status CopyTextsPerTargetLanguage(TableHandle target, TableHandle source, bool skip) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(target, &languages));
  // Example: target languages {1, 2}, source languages {2, 4}. Language 2 copies from source 2;
  // language 1 copies from source 2, the source's first, when skip is false, and is left alone
  // when skip is true.
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbis_GetFirstLanguage(source, &first));
  for (LanguageNumber language : languages) {
    bool has = false;
    GLOG_CHECK(HasLanguage(source, language, &has));
    if (!has && skip) continue;
    GLOG_CHECK(CopyTexts(target, language, source, has ? language : first, ORBISU_TEXT_ALL));
  }
  return STATUS_OK;
}

// Carries the fixed source and target of one item-note pass through the void* user pointer of
// GOrbis_ForEachItem into CopyItemNote.
struct NoteCopy {
  TableHandle source;
  std::int32_t sourceDimension;
  LanguageNumber sourceLanguage;
  TableHandle target;
  std::int32_t targetDimension;
  LanguageNumber targetLanguage;
};

Status CopyItemNote(std::int32_t item, void* user, bool*) {
  const auto& c = *static_cast<const NoteCopy*>(user);
  std::int32_t match = 0;
  bool found = false;
  // Each source item is matched to a target item by date or code; items with no counterpart, and
  // items without a note in the source language, are skipped and do not end the walk.
  GLOG_CHECK(GOrbisu_MatchItem(c.source, c.sourceDimension, item, c.target, c.targetDimension, &match, &found));
  if (!found) return STATUS_OK;
  bool has = false;
  GLOG_CHECK(GOrbis_HasItemNote(c.source, c.sourceDimension, c.sourceLanguage, item, &has));
  if (!has) return STATUS_OK;
  std::int32_t length = 0;
  // The length is read first so the buffer handed to GOrbis_GetItemNote fits the whole note.
  GLOG_CHECK(GOrbis_GetItemNoteLength(c.source, c.sourceDimension, c.sourceLanguage, item, &length));
  std::string note;
  GLOG_CHECK(GOrbis_GetItemNote(c.source, c.sourceDimension, c.sourceLanguage, item, &note, length));
  GLOG_CHECK(GOrbis_SetItemNote(c.target, c.targetDimension, c.targetLanguage, match, note));
  return STATUS_OK;
}

// A text of the bundles in the language, or in English when that language has none.
Status TextInLanguage(TextId id, LanguageNumber language, std::string* out) {
  // Any failure in the requested language, not only a missing text, falls back to English; only
  // the English failure is reported to the caller.
  if (GLangm_FormatTextIn(id, language, out) == STATUS_OK) return STATUS_OK;
  GLOG_CHECK(GLangm_FormatTextIn(id, GLANG_ENGLISH, out));
  return STATUS_OK;
}

// The new total item as the group of the members, labelled in every text field and put first.
Status DefineTotal(TableHandle table, std::int32_t dimension, std::int32_t total,
                   const std::vector<std::int32_t>& members) {
  GLOG_CHECK(GOrbis_DefineGroup(table, dimension, total, 1, static_cast<std::int32_t>(members.size()), members.data(),
                                1));
  std::int32_t fields = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(table, dimension, &fields));
  // Field 0 is skipped; each later text field gets the total label in that field's own language,
  // so two text fields in different languages get two different labels.
  for (std::int32_t f = 1; f < fields; ++f) {
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetFieldType(table, dimension, f, &type));
    if (type != ORBIS_FIELD_TEXT) continue;
    LanguageNumber language = 0;
    GLOG_CHECK(GOrbis_GetFieldLanguage(table, dimension, f, &language));
    std::string label;
    GLOG_CHECK(TextInLanguage(ORBISU_TEXT_TOTAL_LABEL, language, &label));
    GLOG_CHECK(GOrbis_SetItemFieldText(table, dimension, f, total, label));
  }
  // The new item goes first, every other entry keeps its place after it.
  std::vector<std::int32_t> order;
  // Example: order {4, 1, 7} with the new total 7 becomes {7, 4, 1}; erasing before inserting
  // keeps the total from appearing twice.
  GLOG_CHECK(GOrbis_GetItemOrderCompat(table, dimension, &order));
  try {
    std::erase(order, total);
    order.insert(order.begin(), total);
  }
  GLOG_CATCH_ALL
  bool physical = false;
  // physical starts false and is passed by address; its value after the call is not read.
  GLOG_CHECK(GOrbis_SetItemOrder(table, dimension, &order, &physical));
  return STATUS_OK;
}

}  // namespace

// --- Summaries -----------------------------------------------------------------------------------

Status GOrbisu_GetTableSummary(TableHandle table, std::uint32_t kinds, GMultiLangText* summary) {
  // A null summary is refused before the table is touched.
  if (summary == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool structure = false;
  GLOG_CHECK(IsStructureOnly(table, &structure));
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(table, &languages));
  for (LanguageNumber language : languages) {
    // Each language is added to the summary before its texts, so SetText always writes into a
    // language the summary already holds.
    GLOG_CHECK(summary->AddLanguage(language));
    GLOG_CHECK(TableTexts(table, language, kinds, structure, summary));
  }
  return STATUS_OK;
}

Status GOrbisu_GetDimensionSummary(TableHandle table, std::int32_t dimension, std::uint32_t kinds,
                                   GMultiLangText* summary) {
  if (summary == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool structure = false;
  GLOG_CHECK(IsStructureOnly(table, &structure));
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(table, &languages));
  for (LanguageNumber language : languages) {
    GLOG_CHECK(summary->AddLanguage(language));
    // The structure flag read once above is reused for every language's dimension texts.
    GLOG_CHECK(DimensionTexts(table, dimension, language, kinds, structure, summary));
  }
  return STATUS_OK;
}

Status GOrbisu_GetSummaryLanguages(TableHandle table, GMultiLangText* summary) {
  if (summary == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(table, &languages));
  // Only the languages are copied into the summary; no texts are read.
  for (LanguageNumber language : languages) GLOG_CHECK(summary->AddLanguage(language));
  return STATUS_OK;
}

Status GOrbisu_SetTableSummary(TableHandle table, std::uint32_t kinds, const GMultiLangText& summary) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(SummaryLanguages(summary, &languages));
  for (LanguageNumber language : languages) {
    // Missing languages are added to the table before any text is set, so each setter writes into
    // an existing language; language 0 stands for a table without languages and is never added.
    if (language != 0) {
      bool has = false;
      GLOG_CHECK(HasLanguage(table, language, &has));
      if (!has) GLOG_CHECK(GOrbis_AddLanguage(table, language));
    }
    // Each chosen kind of text, in this order, through its setter.
    using Setter = Status (*)(TableHandle, LanguageNumber, std::string_view);
    // ORBISU_TEXT_NAME has no entry here, so a name in a table summary is never written back even
    // when kinds asks for it.
    static constexpr struct {
      std::uint32_t kind;
      Setter set;
    } kSetters[] = {{ORBISU_TEXT_AUTHOR, GOrbis_SetTableAuthor},
                    {ORBISU_TEXT_CATEGORY, GOrbis_SetTableCategory},
                    {ORBISU_TEXT_KEYWORDS, GOrbis_SetKeywords},
                    {ORBISU_TEXT_NOTES, GOrbis_SetTableNotes},
                    {ORBISU_TEXT_TITLE, GOrbis_SetTableTitle}};
    std::string text;
    for (const auto& setter : kSetters) {
      // Kinds left out of the mask leave the table's existing text in that language untouched.
      if ((kinds & setter.kind) == 0) continue;
      GLOG_CHECK(summary.GetTextWithFallback(language, setter.kind, &text));
      GLOG_CHECK(setter.set(table, language, text));
    }
  }
  return STATUS_OK;
}

Status GOrbisu_SetDimensionSummary(TableHandle table, std::int32_t dimension, std::uint32_t kinds,
                                   const GMultiLangText& summary) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(SummaryLanguages(summary, &languages));
  // Unlike the table setter, no missing language is added to the table here before the dimension
  // texts are written.
  for (LanguageNumber language : languages) {
    std::string text;
    if ((kinds & ORBISU_TEXT_NAME) != 0) {
      GLOG_CHECK(summary.GetTextWithFallback(language, ORBISU_TEXT_NAME, &text));
      GLOG_CHECK(GOrbis_SetDimensionName(table, dimension, language, text));
    }
    if ((kinds & ORBISU_TEXT_NOTES) != 0) {
      GLOG_CHECK(summary.GetTextWithFallback(language, ORBISU_TEXT_NOTES, &text));
      GLOG_CHECK(GOrbis_SetDimensionNotes(table, dimension, language, text));
    }
    if ((kinds & ORBISU_TEXT_TITLE) != 0) {
      GLOG_CHECK(summary.GetTextWithFallback(language, ORBISU_TEXT_TITLE, &text));
      GLOG_CHECK(GOrbis_SetDimensionDescription(table, dimension, language, text));
    }
  }
  return STATUS_OK;
}

Status GOrbisu_SetSummaryLanguages(TableHandle table, const GMultiLangText& summary) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(SummaryLanguages(summary, &languages));
  for (LanguageNumber language : languages) {
    // Language 0 means a summary without languages and is not added to the table.
    if (language == 0) continue;
    bool has = false;
    GLOG_CHECK(HasLanguage(table, language, &has));
    if (!has) GLOG_CHECK(GOrbis_AddLanguage(table, language));
  }
  return STATUS_OK;
}

// --- Languages -----------------------------------------------------------------------------------

Status GOrbisu_GetFirstLanguage(TableHandle table, LanguageNumber* language) {
  if (language == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The null check above is the only thing this adds over the engine call.
  GLOG_CHECK(GOrbis_GetFirstLanguage(table, language));
  return STATUS_OK;
}

Status GOrbisu_ResolveLanguage(TableHandle table, LanguageNumber language, LanguageNumber* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool has = false;
  // Example: a table with languages {5, 8}; asking for 8 gives 8, asking for 3 gives 5. In a table
  // without languages, asking for 0 gives 0.
  GLOG_CHECK(HasLanguage(table, language, &has));
  if (has) {
    *out = language;
    return STATUS_OK;
  }
  GLOG_CHECK(GOrbis_GetFirstLanguage(table, out));
  return STATUS_OK;
}

Status GOrbisu_ForEachLanguageCall(TableHandle table, Callback<LanguageNumber>* visitor, bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(table, &languages));
  for (LanguageNumber language : languages) {
    // The visitor gets a pointer to the loop's copy; changing it alters neither the table nor
    // later visits. Setting stop ends the walk after the current language.
    GLOG_CHECK(visitor->Visit(&language, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

// --- Copying table information -------------------------------------------------------------------

Status GOrbisu_CopyTableTexts(TableHandle target, TableHandle source) {
  // Every target language gets texts, from the source's first language where the source lacks that
  // language.
  GLOG_CHECK(CopyTextsPerTargetLanguage(target, source, false));
  return STATUS_OK;
}

Status GOrbisu_CopyTableTextsSameLanguages(TableHandle target, TableHandle source) {
  // Target languages the source lacks keep their own texts.
  GLOG_CHECK(CopyTextsPerTargetLanguage(target, source, true));
  return STATUS_OK;
}

// Unlike the two copies above, this walks the source's languages and writes each into the same
// language of the target, for only the chosen kinds.
Status GOrbisu_CopyTableTextsSelected(TableHandle target, TableHandle source, std::uint32_t kinds) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(source, &languages));
  for (LanguageNumber language : languages) GLOG_CHECK(CopyTexts(target, language, source, language, kinds));
  return STATUS_OK;
}

Status GOrbisu_CopyLanguages(TableHandle target, TableHandle source) {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetLanguageCount(source, &count));
  // A source without languages returns early, so language 0 is never added to the target.
  if (count == 0) return STATUS_OK;
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(source, &languages));
  for (LanguageNumber language : languages) {
    bool has = false;
    GLOG_CHECK(HasLanguage(target, language, &has));
    if (!has) GLOG_CHECK(GOrbis_AddLanguage(target, language));
  }
  return STATUS_OK;
}

Status GOrbisu_CopyTableSettings(TableHandle target, TableHandle source) {
  std::int32_t decimals = 0;
  GLOG_CHECK(GOrbis_GetDefaultDecimals(source, &decimals));
  GLOG_CHECK(GOrbis_SetDefaultDecimals(target, decimals));
  std::int32_t enabled = 0;
  std::int32_t zeroIsMissing = 0;
  GLOG_CHECK(GOrbis_GetMissingMode(source, &enabled, &zeroIsMissing));
  GLOG_CHECK(GOrbis_SetMissingMode(target, enabled, zeroIsMissing));
  // Languages are copied before texts because CopyTableTexts walks the target's languages; a
  // language added here then receives the source's texts in that language.
  GLOG_CHECK(GOrbisu_CopyLanguages(target, source));
  GLOG_CHECK(GOrbisu_CopyTableTexts(target, source));
  return STATUS_OK;
}

Status GOrbisu_CopyDimensionNotes(TableHandle source, std::int32_t sourceDimension, LanguageNumber sourceLanguage,
                                  TableHandle target, std::int32_t targetDimension, LanguageNumber targetLanguage) {
  bool has = false;
  GLOG_CHECK(GOrbis_HasDimensionNotes(source, sourceDimension, sourceLanguage, &has));
  // Absent notes in the source leave the target's dimension notes unchanged.
  if (!has) return STATUS_OK;
  std::string notes;
  GLOG_CHECK(ReadDimensionNotes(source, sourceDimension, sourceLanguage, &notes));
  GLOG_CHECK(GOrbis_SetDimensionNotes(target, targetDimension, targetLanguage, notes));
  return STATUS_OK;
}

Status GOrbisu_CopyDimensionTexts(TableHandle source, std::int32_t sourceDimension, TableHandle target,
                                  std::int32_t targetDimension, bool skip) {
  std::vector<LanguageNumber> languages;
  // Same per-language choice as the table-text copy: each target language reads the source's same
  // language, or its first one, or is skipped when skip is set.
  GLOG_CHECK(Languages(target, &languages));
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbis_GetFirstLanguage(source, &first));
  for (LanguageNumber language : languages) {
    bool has = false;
    GLOG_CHECK(HasLanguage(source, language, &has));
    if (!has && skip) continue;
    const LanguageNumber from = has ? language : first;
    // Dimension notes first, then the note of every matched item, both read from `from` and
    // written into the target's `language`.
    GLOG_CHECK(GOrbisu_CopyDimensionNotes(source, sourceDimension, from, target, targetDimension, language));
    NoteCopy copy{source, sourceDimension, from, target, targetDimension, language};
    bool stop = false;
    GLOG_CHECK(GOrbis_ForEachItem(source, sourceDimension, CopyItemNote, &copy, &stop));
  }
  return STATUS_OK;
}

// --- Items, dimensions and fields ------------------------------------------------------------------

Status GOrbisu_MatchItem(TableHandle source, std::int32_t sourceDimension, std::int32_t sourceItem, TableHandle target,
                         std::int32_t targetDimension, std::int32_t* item, bool* found) {
  if (item == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  std::int32_t sourceType = 0;
  std::int32_t targetType = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(source, sourceDimension, &sourceType));
  GLOG_CHECK(GOrbis_GetDimensionType(target, targetDimension, &targetType));
  const bool sourceSeries = sourceType == ORBIS_DIM_TIME_SERIES;
  const bool targetSeries = targetType == ORBIS_DIM_TIME_SERIES;
  // Four cases: series to series compares dates; code to series parses the source item's field 1
  // code as a date in the target's periodicity; series to code takes field 0 text in the current
  // language as the code; code to code compares codes.
  if (targetSeries) {
    std::int32_t day = 0;
    if (sourceSeries) {
      GLOG_CHECK(GOrbis_GetItemDatePlain(source, sourceDimension, sourceItem, &day));
    } else {
      std::string code;
      GLOG_CHECK(GOrbis_GetItemCodeText(source, sourceDimension, 1, sourceItem, &code, kName));
      std::int32_t periodicity = 0;
      GLOG_CHECK(GOrbis_GetPeriodicity(target, &periodicity));
      JulianDay parsed = 0;
      // A code that reads as no date matches no item.
      if (GJdate_ParseDate(periodicity, code, GJDATE_DEFAULT_FORMAT, 1, &parsed) != STATUS_OK) return STATUS_OK;
      day = parsed;
    }
    // The date lookup runs in the target dimension, so a source day that has no item there leaves
    // found false.
    GLOG_CHECK(GOrbis_FindItemByDate(target, targetDimension, day, item, found));
    return STATUS_OK;
  }
  std::string code;
  if (sourceSeries) {
    GLOG_CHECK(GOrbis_GetFieldTextCurrentLanguage(source, sourceDimension, 0, sourceItem, &code, kName));
  } else {
    GLOG_CHECK(GOrbis_GetItemCodeText(source, sourceDimension, 1, sourceItem, &code, kName));
  }
  // A label that is no valid code matches no item.
  if (GOrbis_CheckCode(code) != STATUS_OK) return STATUS_OK;
  // The code lookup decides found; item is written by the engine only as far as it chooses.
  GLOG_CHECK(GOrbis_FindItemByCode(target, targetDimension, code, item, found));
  return STATUS_OK;
}

Status GOrbisu_CopyDimensionHeader(TableHandle target, std::int32_t position, TableHandle source,
                                   std::int32_t sourceDimension) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(source, &languages));
  // The first source language's name is used to insert the dimension; type, fiscal start and flags
  // are copied once with it.
  bool first = true;
  for (LanguageNumber language : languages) {
    std::string name;
    GLOG_CHECK(GOrbis_GetDimensionName(source, sourceDimension, language, &name, kName));
    if (first) {
      first = false;
      GLOG_CHECK(GOrbis_InsertDimension(target, name, position));
      std::int32_t type = 0;
      GLOG_CHECK(GOrbis_GetDimensionType(source, sourceDimension, &type));
      // Code dimensions keep the type they are inserted with; other types are set, with the
      // source's periodicity only for time series and 0 otherwise.
      if (type != ORBIS_DIM_CODE) {
        std::int32_t periodicity = 0;
        if (type == ORBIS_DIM_TIME_SERIES) GLOG_CHECK(GOrbis_GetPeriodicity(source, &periodicity));
        GLOG_CHECK(GOrbis_SetDimensionType(target, position, type, periodicity));
        if (type == ORBIS_DIM_TIME_SERIES) {
          std::int32_t month = 1;
          // The fiscal start month is copied only for time series; month starts at 1 in case the
          // getter leaves it unset.
          GLOG_CHECK(GOrbis_GetFiscalStartMonth(source, &month));
          GLOG_CHECK(GOrbis_SetFiscalStartMonth(target, month));
        }
      }
      std::int32_t flags = 0;
      GLOG_CHECK(GOrbis_GetDimensionFlags(source, sourceDimension, &flags));
      GLOG_CHECK(GOrbis_SetDimensionFlags(target, position, flags));
    }
    bool has = false;
    GLOG_CHECK(HasLanguage(target, language, &has));
    // Languages the target lacks are skipped; none is added here, so those languages get no name
    // or description copied.
    if (!has) continue;
    std::string description;
    GLOG_CHECK(GOrbis_GetDimensionDescription(source, sourceDimension, language, &description, kDescription));
    GLOG_CHECK(GOrbis_SetDimensionName(target, position, language, name));
    GLOG_CHECK(GOrbis_SetDimensionDescription(target, position, language, description));
  }
  return STATUS_OK;
}

Status GOrbisu_GetItemsInUse(TableHandle table, std::int32_t dimension, std::vector<std::int32_t>* items) {
  if (items == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The list is cleared first and then holds the items in the order the engine walks them.
  items->clear();
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachItem(
      table, dimension,
      [](std::int32_t item, void* user, bool*) -> Status {
        // push_back may throw on allocation; the catch stops the exception inside the callback.
        try {
          static_cast<std::vector<std::int32_t>*>(user)->push_back(item);
        }
        GLOG_CATCH_ALL
        return STATUS_OK;
      },
      items, &stop));
  return STATUS_OK;
}

Status GOrbisu_SortTimeSeriesItems(TableHandle table) {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &count));
  // Only the first time-series dimension found is sorted; the return inside the loop ends the walk
  // there, and a table without one is left as it is.
  for (std::int32_t d = 0; d < count; ++d) {
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
    if (type != ORBIS_DIM_TIME_SERIES) continue;
    std::vector<std::int32_t> order;
    GLOG_CHECK(GOrbisu_GetItemsInUse(table, d, &order));
    // Items in use are sorted by field 0 and the result written back with physical set to true.
    GLOG_CHECK(GOrbis_SortItemsByField(table, d, 0, false, false, &order));
    bool physical = true;
    GLOG_CHECK(GOrbis_SetItemOrder(table, d, &order, &physical));
    return STATUS_OK;
  }
  return STATUS_OK;
}

Status GOrbisu_AddTotalItem(TableHandle table, std::int32_t dimension) {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetItemCount(table, dimension, &count));
  // Dimensions with more than ORBISU_TOTAL_MAX_ITEMS items are refused before anything changes.
  if (count > ORBISU_TOTAL_MAX_ITEMS) return GLOG_TRACE(STATUS_FAILURE);
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbis_GetFirstLanguage(table, &first));
  std::string code;
  // The total's code comes from the bundle text in the table's first language; an item that
  // already has that code makes the call succeed without change, so repeated calls add at most one
  // total.
  GLOG_CHECK(TextInLanguage(ORBISU_TEXT_TOTAL_CODE, first, &code));
  std::int32_t existing = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindItemByCode(table, dimension, code, &existing, &found));
  if (found) return STATUS_OK;
  std::vector<std::int32_t> items;
  GLOG_CHECK(GOrbisu_GetItemsInUse(table, dimension, &items));
  std::vector<std::int32_t> members;
  for (std::int32_t item : items) {
    // Group items are left out, so the new total groups only plain items.
    bool group = false;
    GLOG_CHECK(GOrbis_IsGroupItem(table, dimension, item, &group));
    if (!group) members.push_back(item);
  }
  // With only group items, or no items, nothing is added and the group error is returned.
  if (members.empty()) return GLOG_TRACE(ORBIS_GROUP_WITHOUT_MEMBERS);
  std::int32_t total = -1;
  GLOG_CHECK(GOrbis_AddItem(table, dimension, code, &total));
  // If labelling or reordering fails, the item just added is deleted so no half-built total
  // remains; the delete's own status is dropped and the first error is returned.
  const Status st = DefineTotal(table, dimension, total, members);
  if (st != STATUS_OK) {
    (void)GOrbis_DeleteItem(table, dimension, total);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbisu_AddItemWithText(TableHandle table, std::int32_t dimension, std::string_view code, std::int32_t field,
                               std::int32_t* item) {
  if (item == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_AddItem(table, dimension, code, item));
  // The new item's text in `field` is set to the fixed placeholder "[-]"; if that fails the item
  // stays added.
  GLOG_CHECK(GOrbis_SetItemFieldText(table, dimension, field, *item, "[-]"));
  return STATUS_OK;
}

Status GOrbisu_FormatItemDate(TableHandle table, LanguageNumber language, std::int32_t dimension, std::int32_t item,
                              std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t day = 0;
  // The item's day is labelled with the table's periodicity and fiscal start month in the
  // requested language.
  GLOG_CHECK(GOrbis_GetItemDatePlain(table, dimension, item, &day));
  std::int32_t periodicity = 0;
  std::int32_t month = 1;
  GLOG_CHECK(GOrbis_GetPeriodicity(table, &periodicity));
  GLOG_CHECK(GOrbis_GetFiscalStartMonth(table, &month));
  GLOG_CHECK(GJdate_FormatPeriodLabel(day, periodicity, month, language, out, kName + 1));
  return STATUS_OK;
}

Status GOrbisu_AddFieldWithAttributes(TableHandle table, std::int32_t dimension, std::string_view name,
                                      std::int32_t type, bool hidden, bool label, std::int32_t* field) {
  if (field == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_AddField(table, dimension, name, type, field));
  GLOG_CHECK(GOrbis_SetFieldHidden(table, dimension, *field, hidden));
  GLOG_CHECK(GOrbis_SetFieldLabel(table, dimension, *field, label));
  return STATUS_OK;
}

Status GOrbisu_FindDimensionAnyLanguage(TableHandle table, std::string_view name, bool* found, std::int32_t* dimension) {
  // Outputs are reset first, so no match leaves found false and dimension -1.
  if (found == nullptr || dimension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  *dimension = -1;
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &count));
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(Languages(table, &languages));
  // Languages are the outer loop: a name matching dimension 2 in the first language wins over
  // dimension 0 matching in a later one. The comparison ignores case.
  for (LanguageNumber language : languages) {
    for (std::int32_t d = 0; d < count; ++d) {
      std::string current;
      GLOG_CHECK(GOrbis_GetDimensionName(table, d, language, &current, kName));
      bool equal = false;
      GLOG_CHECK(GStr_EqualNoCase(current, name, &equal));
      if (equal) {
        *found = true;
        *dimension = d;
        return STATUS_OK;
      }
    }
  }
  return STATUS_OK;
}

Status GOrbisu_GetDimensionName(TableHandle table, std::int32_t dimension, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbis_GetFirstLanguage(table, &first));
  // Only the first language's name is returned; other languages are not tried.
  GLOG_CHECK(GOrbis_GetDimensionName(table, dimension, first, out, kName));
  return STATUS_OK;
}

Status GOrbisu_CreateCodedExtract(const std::string& path, std::int32_t formatFlag, std::int32_t missingValues,
                                  std::int32_t kind, std::int32_t codes, TableHandle* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = ORBIS_NO_TABLE;
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_CreateTableWithoutData(path, &table, formatFlag));
  // If the extract cannot be made, the new table is closed and deleted; only on success does the
  // caller receive and own the handle.
  const Status st = GOrbis_MakeCodedExtract(table, missingValues, kind, codes);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&table);
    return GLOG_TRACE(st);
  }
  *out = table;
  return STATUS_OK;
}

Status GOrbisu_CreateFlagExtract(const std::string& path, std::int32_t formatFlag, TableHandle* out) {
  // A coded extract with 0 for missing values and 1 for codes.
  GLOG_CHECK(GOrbisu_CreateCodedExtract(path, formatFlag, 0, ORBIS_EXTRACT_CODED, 1, out));
  return STATUS_OK;
}
