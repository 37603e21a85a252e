/*
 * Connects the build definitions' engine-call table either to the Orbis and Query functions or to
 * stubs that support nothing. Each engine wrapper turns the engine's byte flags into bool, passes
 * up any failing engine status through GLOG_CHECK, and otherwise returns STATUS_OK. Each stub
 * returns STATUS_NOT_SUPPORTED whatever its arguments are. The two factory functions fill
 * GBlddefEngineCalls by position, and GBlddef_EngineCalls starts out holding the engine set.
 */
#include "Blddef/bldeng.h"

#include "Log/log.h"
#include <algorithm>

#include "Orbis/orbiscell.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbissort.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Lngdat/lngdat.h"
#include "Query/query.h"

namespace {

// Every stub ignores its arguments, so a probe with ORBIS_NO_TABLE gets the same untraced
// STATUS_NOT_SUPPORTED that a real table would get.
Status NoFileType(TableHandle, std::int32_t*) { return STATUS_NOT_SUPPORTED; }
Status NoIsExtract(TableHandle, bool*) { return STATUS_NOT_SUPPORTED; }
Status NoExtractKind(TableHandle, std::int32_t*) { return STATUS_NOT_SUPPORTED; }
Status NoRewind(TableHandle, bool*) { return STATUS_NOT_SUPPORTED; }
Status NoReadNumber(TableHandle, bool*, double*, bool*) { return STATUS_NOT_SUPPORTED; }
Status NoLanguages(TableHandle, std::vector<LanguageNumber>*) { return STATUS_NOT_SUPPORTED; }
Status NoTableText(TableHandle, LanguageNumber, std::uint32_t, std::string*) { return STATUS_NOT_SUPPORTED; }
Status NoAddLanguage(TableHandle, LanguageNumber) { return STATUS_NOT_SUPPORTED; }
Status NoSetTableText(TableHandle, LanguageNumber, std::uint32_t, std::string_view) { return STATUS_NOT_SUPPORTED; }
Status NoItemNote(TableHandle, std::int32_t, LanguageNumber, std::int32_t, std::string_view) {
  return STATUS_NOT_SUPPORTED;
}
Status NoLabelField(TableHandle, std::int32_t, LanguageNumber, std::int32_t) { return STATUS_NOT_SUPPORTED; }
Status NoGroupOrder(TableHandle, std::int32_t) { return STATUS_NOT_SUPPORTED; }
Status NoSort(TableHandle) { return STATUS_NOT_SUPPORTED; }

// --- The engine's own calls -------------------------------------------------------------------

Status FileType(TableHandle table, std::int32_t* type) {
  GLOG_CHECK(GQuery_GetFileType(table, type));
  return STATUS_OK;
}
Status IsExtract(TableHandle table, bool* out) {
  // The engine reports flags as bytes, and any nonzero byte counts as true.
  std::uint8_t extract = 0;
  GLOG_CHECK(GOrbis_IsExtract(table, &extract));
  *out = extract != 0;
  return STATUS_OK;
}
Status ExtractKind(TableHandle table, std::int32_t* kind) {
  GLOG_CHECK(GOrbis_GetExtractKind(table, kind));
  return STATUS_OK;
}
Status Rewind(TableHandle table, bool* empty) {
  std::uint8_t e = 0;
  GLOG_CHECK(GOrbis_RewindExtractNumbers(table, &e));
  *empty = e != 0;
  return STATUS_OK;
}
Status ReadNumber(TableHandle table, bool* found, double* value, bool* missing) {
  // below is the engine's flag for a value under the extract's low limit and is reported as
  // missing; the engine writes value directly.
  std::uint8_t f = 0, below = 0;
  GLOG_CHECK(GOrbis_TryReadExtractNumber(table, &f, value, &below));
  *found = f != 0;
  *missing = below != 0;
  return STATUS_OK;
}
// Callback for GOrbis_ForEachLanguage, where user is the output vector that Languages passes in;
// language 0 is skipped, so the list holds only nonzero languages.
Status AddOne(LanguageNumber language, void* user, bool*) {
  if (language != 0) static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
  return STATUS_OK;
}
// The ORBIS_NO_TABLE answer is STATUS_FAILURE and not STATUS_NOT_SUPPORTED, which is how
// EngineKnowsLanguages in bldtext.cpp learns that this engine can tell languages.
Status Languages(TableHandle table, std::vector<LanguageNumber>* out) {
  // No table is the question whether the engine can tell languages at all: answered, not traced.
  if (table == ORBIS_NO_TABLE) return STATUS_FAILURE;
  // Clearing first keeps earlier contents from mixing with this table's languages.
  out->clear();
  // stop goes to the engine and AddOne never sets it, so the walk covers every language.
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, AddOne, out, &stop));
  return STATUS_OK;
}
Status TableText(TableHandle table, LanguageNumber language, std::uint32_t bit, std::string* out) {
  // Only author, category, keywords, title and notes are served; any other bit, the dimension name
  // included, is a traced failure.
  switch (bit) {
    case GLNGDAT_AUTHOR: GLOG_CHECK(GOrbis_GetTableAuthor(table, language, out)); return STATUS_OK;
    case GLNGDAT_CATEGORY: GLOG_CHECK(GOrbis_GetTableCategory(table, language, out)); return STATUS_OK;
    case GLNGDAT_KEYWORDS: GLOG_CHECK(GOrbis_GetKeywords(table, language, out, 1025)); return STATUS_OK;
    case GLNGDAT_TITLE: GLOG_CHECK(GOrbis_GetTableTitle(table, language, out, 256)); return STATUS_OK;
    case GLNGDAT_NOTES: {
      std::int32_t length = 0;
      GLOG_CHECK(GOrbis_GetTableNotesLength(table, language, &length));
      // Notes have no fixed size, so their length is asked for first and the reader is given one
      // more than that length.
      GLOG_CHECK(GOrbis_GetTableNotes(table, language, out, length + 1));
      return STATUS_OK;
    }
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}
Status AddLanguage(TableHandle table, LanguageNumber language) {
  GLOG_CHECK(GOrbis_AddLanguage(table, language));
  return STATUS_OK;
}
Status SetTableText(TableHandle table, LanguageNumber language, std::uint32_t bit, std::string_view text) {
  // Keywords and notes have no writer here, so those bits fail just like unknown ones.
  switch (bit) {
    case GLNGDAT_AUTHOR: GLOG_CHECK(GOrbis_SetTableAuthor(table, language, text)); return STATUS_OK;
    case GLNGDAT_CATEGORY: GLOG_CHECK(GOrbis_SetTableCategory(table, language, text)); return STATUS_OK;
    case GLNGDAT_TITLE: GLOG_CHECK(GOrbis_SetTableTitle(table, language, text)); return STATUS_OK;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}
Status ItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                std::string_view text) {
  GLOG_CHECK(GOrbis_SetItemNote(table, dimension, language, item, text));
  return STATUS_OK;
}
Status LabelField(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t field) {
  GLOG_CHECK(GOrbis_SetLabelField(table, dimension, language, field));
  return STATUS_OK;
}

Status GroupOrder(TableHandle table, std::int32_t dimension) {
  std::int32_t item = -1;
  // The check's outcome is the status of this read alone, and a failing read is passed up as the
  // check's failure.
  GLOG_CHECK(GOrbis_GetGroupOrder(table, dimension, &item));
  return STATUS_OK;
}
// The time series is the last dimension; its items are put in date order (slots move on a table
// without data, otherwise the order is stored beside them).
Status SortTimeSeries(TableHandle table) {
  bool has = false;
  GLOG_CHECK(GOrbis_HasTimeSeries(table, &has));
  // A table without a time series has nothing to sort and succeeds.
  if (!has) return STATUS_OK;
  std::int32_t dimensions = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &dimensions));
  const std::int32_t dimension = dimensions - 1;
  std::vector<std::int32_t> order;
  GLOG_CHECK(GOrbis_GetItemOrder(table, dimension, &order));
  std::vector<std::pair<std::int32_t, std::int32_t>> dated;  // (day, item)
  dated.reserve(order.size());
  for (const std::int32_t entry : order) {
    // A negative entry holds its item as the bitwise complement; for example, -3 stands for item
    // 2. The date is read for the item, while the entry itself, sign included, is what gets
    // reordered.
    const std::int32_t item = entry < 0 ? ~entry : entry;
    std::int32_t day = 0;
    GLOG_CHECK(GOrbis_GetItemDatePlain(table, dimension, item, &day));
    dated.emplace_back(day, entry);
  }
  // stable_sort keeps items with the same day in their current relative order; for example, (5,a)
  // (3,b) (5,c) become b, a, c.
  std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  bool changed = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    changed = changed || order[i] != dated[i].second;
    order[i] = dated[i].second;
  }
  // An order that is already by date is not written back.
  if (!changed) return STATUS_OK;
  bool physical = true;
  GLOG_CHECK(GOrbis_SetItemOrder(table, dimension, &order, &physical));
  return STATUS_OK;
}

}  // namespace

GBlddefEngineCalls GBlddef_UnsupportedEngineCalls() {
  // Aggregate initialization is positional, so these entries must follow the member order of
  // GBlddefEngineCalls.
  return GBlddefEngineCalls{NoFileType,  NoIsExtract,    NoExtractKind, NoRewind,   NoReadNumber,
                            NoLanguages, NoTableText,    NoAddLanguage, NoSetTableText, NoItemNote,
                            NoLabelField, NoGroupOrder, NoSort};
}

GBlddefEngineCalls GBlddef_OrbisEngineCalls() {
  // The same positional order applies here: GroupOrder fills checkGroupOrder and SortTimeSeries
  // fills sortTimeSeriesItems.
  return GBlddefEngineCalls{FileType,  IsExtract,    ExtractKind, Rewind,   ReadNumber,
                            Languages, TableText,    AddLanguage, SetTableText, ItemNote,
                            LabelField, GroupOrder, SortTimeSeries};
}

// Filled during static initialization with the engine's calls; tests may overwrite single members
// or the whole table.
GBlddefEngineCalls GBlddef_EngineCalls = GBlddef_OrbisEngineCalls();
