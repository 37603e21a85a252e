// Engine calls as the view model uses them, and the temporary adapter (see kvengine_p.h).
#include "Kview/kvengine_p.h"

#include <climits>

#include <algorithm>

#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbissort.h"
#include "Orbis/orbistable.h"


Status KvEngine_GetFileType(TableHandle table, std::int32_t* type) {
  GLOG_CHECK(GOrbis_GetFileType(table, type));
  return STATUS_OK;
}

Status KvEngine_GetTablePath(TableHandle table, std::string* path) {
  // The path is read with PATH_MAX as its size limit.
  GLOG_CHECK(GOrbis_GetTablePath(table, path, PATH_MAX));
  return STATUS_OK;
}

Status KvEngine_IsHandleOpen(TableHandle table, bool* open) {
  *open = GOrbis_IsHandleOpen(table);
  return STATUS_OK;
}

Status KvEngine_GetLanguages(TableHandle table, std::vector<LanguageNumber>* languages) {
  // The engine calls Visit once per language, with the vector as user data. Visit ignores stop, so
  // it never ends the walk early.
  struct Collect {
    static Status Visit(LanguageNumber language, void* user, bool* stop) {
      (void)stop;
      // Language number 0 is skipped, so it never appears in the returned list.
      if (language != 0) static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
      return STATUS_OK;
    }
  };
  // The list is cleared first, so it holds only this table's languages even when the caller reuses
  // the vector.
  languages->clear();
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, Collect::Visit, languages, &stop));
  return STATUS_OK;
}


Status KvEngine_SetDefaultDecimals(TableHandle table, std::int32_t decimals) {
  std::int32_t stored = 0;
  GLOG_CHECK(GOrbis_GetDefaultDecimals(table, &stored));
  // The engine is written only when the value differs, so passing the stored value leaves the
  // table untouched.
  if (stored != decimals) GLOG_CHECK(GOrbis_SetDefaultDecimals(table, decimals));
  return STATUS_OK;
}



Status KvEngine_GetViewTs(TableHandle table, KvStoredTs* ts) {
  GLOG_CHECK(GOrbis_GetViewTsKind(table, &ts->kind));
  GLOG_CHECK(GOrbis_GetViewTsBase(table, &ts->base));
  GLOG_CHECK(GOrbis_GetViewTsPeriodicity(table, &ts->periodicity));
  GLOG_CHECK(GOrbis_GetViewTsStartMonth(table, &ts->startMonth));
  GLOG_CHECK(GOrbis_GetViewTsSpan(table, &ts->span));
  return STATUS_OK;
}

Status KvEngine_SetViewTs(TableHandle table, const KvStoredTs& ts) {
  GLOG_CHECK(GOrbis_SetViewTsKind(table, ts.kind));
  GLOG_CHECK(GOrbis_SetViewTsBase(table, ts.base));
  GLOG_CHECK(GOrbis_SetViewTsPeriodicity(table, ts.periodicity));
  // The span is written only for kind 1; other kinds keep whatever span the table already holds.
  // The start month is written last.
  if (ts.kind == 1) GLOG_CHECK(GOrbis_SetViewTsSpan(table, ts.span));
  GLOG_CHECK(GOrbis_SetViewTsStartMonth(table, ts.startMonth));
  return STATUS_OK;
}









// Hidden items of the stored view are not kept without the stored-view module: every item shows.





namespace {
// Turns a position into a vector index. Callers pass only positions already known to be at least
// 0.
std::size_t KvIndex(std::int32_t i) { return static_cast<std::size_t>(i); }
}  // namespace

Status KvEngine_SetItemOrder(TableHandle table, std::int32_t dimension, std::vector<std::int32_t>* order,
                             std::int32_t count, bool askPhysical, bool* reordered) {
  // count must lie in 0..order->size(). Only the first count entries go to the engine, and entries
  // beyond them stay as they were.
  if (count < 0 || static_cast<std::size_t>(count) > order->size()) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::int32_t> entries(order->begin(), order->begin() + count);
  // physical goes in as the request and comes back telling whether the engine actually moved the
  // items.
  bool physical = askPhysical;
  // After a physical move, the loop below rewrites each entry as its own slot, complemented when
  // hidden: {5, ~3, 8} becomes {0, ~1, 2}.
  GLOG_CHECK(GOrbis_SetItemOrder(table, dimension, &entries, &physical));
  *reordered = physical;
  // Moved items take the slots 0, 1, 2, ... in the order's sequence; hidden ones stay hidden.
  if (physical)
    for (std::int32_t h = 0; h < count; ++h) (*order)[KvIndex(h)] = (*order)[KvIndex(h)] < 0 ? ~h : h;
  return STATUS_OK;
}

Status KvEngine_GetItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                            std::string* text) {
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetItemNoteLength(table, dimension, language, item, &length));
  text->clear();
  // A note of length 0 skips the read and leaves text empty. Otherwise the read is given one more
  // than the note's length as its size.
  if (length > 0) GLOG_CHECK(GOrbis_GetItemNote(table, dimension, language, item, text, length + 1));
  return STATUS_OK;
}



