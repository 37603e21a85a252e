// TEMPORARY ADAPTER (see kvengine_p.h): engine calls not offered by the engine yet.
#include "Kview/kvengine_p.h"

#include "Group/group.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"

namespace {

Status ViewDimension(TableHandle table, std::int32_t dimension, OrbisViewDimension** out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  *out = &ctx->view.dimensions[static_cast<std::size_t>(dimension)];
  return STATUS_OK;
}

Status Writable(TableHandle table, TableContext** ctx) {
  GLOG_CHECK(GOrbis_GetContext(table, ctx));
  if ((*ctx)->readOnly) return GLOG_TRACE(ORBIS_READ_ONLY);
  return STATUS_OK;
}

std::vector<std::int32_t> ToVector(const MemArray<std::int32_t>& a) {
  return std::vector<std::int32_t>(a.GetItems(), a.GetItems() + a.GetCount());
}

Status FromVector(const std::vector<std::int32_t>& v, MemArray<std::int32_t>* a) {
  GLOG_CHECK(a->RemoveAll());
  if (!v.empty()) GLOG_CHECK(a->AppendArray(static_cast<std::uint32_t>(v.size()), v.data()));
  return STATUS_OK;
}

}  // namespace

Status KvEngine_GetAccessMode(TableHandle table, std::int32_t* mode) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *mode = ctx->readOnly ? 2 : 4;
  return STATUS_OK;
}

Status KvEngine_GetFileType(TableHandle table, std::int32_t* type) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *type = ctx->fileType;
  return STATUS_OK;
}

Status KvEngine_GetTablePath(TableHandle table, std::string* path) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *path = ctx->path;
  return STATUS_OK;
}

Status KvEngine_IsHandleOpen(TableHandle table, bool* open) {
  *open = table >= 0 && table < ORBIS_MAX_TABLES && GOrbis_ContextAt(table) != nullptr;
  return STATUS_OK;
}

Status KvEngine_GetLanguages(TableHandle table, std::vector<LanguageNumber>* languages) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  languages->clear();
  for (const OrbisLanguageRecord& r : ctx->languages) languages->push_back(r.language);
  return STATUS_OK;
}

Status KvEngine_GetDefaultDecimals(TableHandle table, std::int32_t* decimals) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *decimals = ctx->defaultDecimals;
  return STATUS_OK;
}

Status KvEngine_SetDefaultDecimals(TableHandle table, std::int32_t decimals) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  if (ctx->defaultDecimals != decimals) {
    ctx->defaultDecimals = decimals;
    ctx->tableInfoChanged = true;
  }
  return STATUS_OK;
}

Status KvEngine_GetViewLanguage(TableHandle table, LanguageNumber* language) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *language = ctx->view.language == 0 && !ctx->languages.empty() ? ctx->currentLanguage : ctx->view.language;
  return STATUS_OK;
}

Status KvEngine_SetViewLanguage(TableHandle table, LanguageNumber language) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  if (ctx->languages.empty()) {
    if (language != 0) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  } else {
    GLOG_CHECK(GOrbis_SetCurrentLanguage(ctx, language));
  }
  ctx->view.language = language;
  return STATUS_OK;
}

Status KvEngine_GetViewTs(TableHandle table, KvStoredTs* ts) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  ts->kind = ctx->view.tsKind;
  ts->base = ctx->view.tsBase;
  ts->periodicity = ctx->view.tsPeriodicity == 0 ? ctx->periodicity : ctx->view.tsPeriodicity;
  ts->startMonth = ctx->view.tsStartMonth >= 1 && ctx->view.tsStartMonth <= 12 ? ctx->view.tsStartMonth : 1;
  ts->span = ctx->view.tsSpan;
  return STATUS_OK;
}

Status KvEngine_SetViewTs(TableHandle table, const KvStoredTs& ts) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  ctx->view.tsKind = ts.kind;
  ctx->view.tsBase = ts.base;
  ctx->view.tsPeriodicity = ts.periodicity;
  ctx->view.tsStartMonth = ts.startMonth;
  if (ts.span >= 0 && ts.span <= 16) ctx->view.tsSpan = ts.span;
  ctx->view.changed = true;
  return STATUS_OK;
}

Status KvEngine_GetViewCellWidth(TableHandle table, std::int32_t* width) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *width = ctx->view.cellWidth;
  return STATUS_OK;
}

Status KvEngine_SetViewCellWidth(TableHandle table, std::int32_t width) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  ctx->view.cellWidth = width;
  ctx->view.changed = true;
  return STATUS_OK;
}

Status KvEngine_GetViewDimSetting(TableHandle table, std::int32_t dimension, std::int32_t kind, std::int32_t* width,
                                  bool* fit) {
  OrbisViewDimension* r = nullptr;
  GLOG_CHECK(ViewDimension(table, dimension, &r));
  if (kind == 0) {
    *width = r->headerFit ? 115 : r->headerWidth;
    *fit = r->headerFit;
  } else if (kind == 2) {
    *width = r->pageBoxFit ? 90 : r->pageBoxWidth;
    *fit = r->pageBoxFit;
  } else {
    return GLOG_TRACE(5656);
  }
  return STATUS_OK;
}

Status KvEngine_SetViewDimSetting(TableHandle table, std::int32_t dimension, std::int32_t kind, std::int32_t width) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  OrbisViewDimension* r = nullptr;
  GLOG_CHECK(ViewDimension(table, dimension, &r));
  if (kind == 0) {
    r->headerWidth = width;
    r->headerFit = false;
  } else if (kind == 2) {
    r->pageBoxWidth = width;
    r->pageBoxFit = false;
  } else {
    return GLOG_TRACE(5656);
  }
  ctx->view.changed = true;
  return STATUS_OK;
}

Status KvEngine_GetViewCurrentItem(TableHandle table, std::int32_t dimension, std::int32_t* item) {
  OrbisViewDimension* r = nullptr;
  GLOG_CHECK(ViewDimension(table, dimension, &r));
  *item = r->currentItem;
  return STATUS_OK;
}

Status KvEngine_SetViewCurrentItem(TableHandle table, std::int32_t dimension, std::int32_t item) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  OrbisViewDimension* r = nullptr;
  GLOG_CHECK(ViewDimension(table, dimension, &r));
  r->currentItem = item;
  ctx->view.changed = true;
  return STATUS_OK;
}

Status KvEngine_GetViewAxes(TableHandle table, std::vector<std::int32_t>* columns, std::vector<std::int32_t>* rows,
                            std::vector<std::int32_t>* others) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  *columns = ToVector(ctx->view.columns);
  *rows = ToVector(ctx->view.rows);
  *others = ToVector(ctx->view.others);
  const std::size_t placed = columns->size() + rows->size() + others->size();
  if (placed != static_cast<std::size_t>(ctx->dimensionCount)) {
    // The default axes: the last dimension on the columns, the one before it on the rows.
    columns->clear();
    rows->clear();
    others->clear();
    const std::int32_t n = ctx->dimensionCount;
    if (n >= 1) columns->push_back(n - 1);
    if (n >= 2) rows->push_back(n - 2);
    for (std::int32_t d = 0; d + 2 < n; ++d) others->push_back(d);
  }
  return STATUS_OK;
}

Status KvEngine_SetViewAxes(TableHandle table, const std::vector<std::int32_t>& columns,
                            const std::vector<std::int32_t>& rows, const std::vector<std::int32_t>& others) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  bool noData = false;
  GLOG_CHECK(GOrbis_HasNoData(table, &noData));
  if (ctx->fileType == ORBIS_FILE_TABLE && !noData) {
    if (columns.empty()) return GLOG_TRACE(5658);
    if (rows.empty()) return GLOG_TRACE(5659);
  }
  std::vector<bool> seen(static_cast<std::size_t>(ctx->dimensionCount), false);
  for (const auto* list : {&columns, &rows, &others})
    for (const std::int32_t d : *list) {
      if (d < 0 || d >= ctx->dimensionCount) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
      if (seen[static_cast<std::size_t>(d)]) return GLOG_TRACE(5657);
      seen[static_cast<std::size_t>(d)] = true;
    }
  if (columns.size() + rows.size() + others.size() != static_cast<std::size_t>(ctx->dimensionCount))
    return GLOG_TRACE(5660);
  GLOG_CHECK(FromVector(columns, &ctx->view.columns));
  GLOG_CHECK(FromVector(rows, &ctx->view.rows));
  GLOG_CHECK(FromVector(others, &ctx->view.others));
  ctx->view.changed = true;
  return STATUS_OK;
}

// Hidden items of the stored view are not kept without the stored-view module: every item shows.
Status KvEngine_IsViewItemShown(TableHandle table, std::int32_t dimension, std::int32_t item, bool* shown) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  (void)item;
  *shown = true;
  return STATUS_OK;
}

Status KvEngine_SetViewItemShown(TableHandle table, std::int32_t dimension, std::int32_t item, bool shown) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  (void)item;
  (void)shown;
  return STATUS_OK;
}

Status KvEngine_SetViewAllItemsShown(TableHandle table, std::int32_t dimension, bool shown) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  (void)shown;
  return STATUS_OK;
}

Status KvEngine_GetLabelField(TableHandle table, std::int32_t dimension, LanguageNumber language,
                              std::int32_t* field) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  (void)language;
  const std::int32_t internal = ctx->dims[static_cast<std::size_t>(dimension)].labelField;
  std::int32_t user = 0;
  if (GOrbis_ToUserField(ctx, dimension, internal, &user) != STATUS_OK) user = 0;
  *field = user;
  return STATUS_OK;
}

Status KvEngine_SetLabelField(TableHandle table, std::int32_t dimension, LanguageNumber language,
                              std::int32_t field) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(table, &ctx));
  std::int32_t internal = 0;
  GLOG_CHECK(GOrbis_GetContextForField(table, dimension, field, &internal, &ctx));
  LanguageNumber tied = 0;
  GLOG_CHECK(GOrbis_GetFieldLanguage(table, dimension, field, &tied));
  if (tied != 0 && tied != language) return GLOG_TRACE(ORBIS_SYSTEM_FIELD);
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.labelField != internal) {
    dim.labelField = internal;
    ctx->dimensionDirChanged = true;
  }
  return STATUS_OK;
}

// Without the sorting module the physical order stays; the view keeps its order for the session.
Status KvEngine_SetItemOrder(TableHandle table, std::int32_t dimension, const std::vector<std::int32_t>& order,
                             std::int32_t count, bool* reordered) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  if (count < 0 || static_cast<std::size_t>(count) > order.size()) return GLOG_TRACE(STATUS_FAILURE);
  *reordered = false;
  return STATUS_OK;
}

Status KvEngine_GetItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                            std::string* text) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(table, dimension, item, &ctx));
  (void)language;
  text->clear();
  return STATUS_OK;
}

Status KvEngine_HasItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                            bool* has) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(table, dimension, item, &ctx));
  (void)language;
  *has = false;
  return STATUS_OK;
}

Status KvEngine_SetItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                            std::string_view text) {
  (void)table;
  (void)dimension;
  (void)language;
  (void)item;
  (void)text;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status KvEngine_GetGroupInfo(TableHandle table, std::int32_t dimension, std::int32_t item, bool* isGroup,
                             std::int32_t* kind, std::int32_t* count) {
  GLOG_CHECK(GGroup_EngineCalls.getGroupInfo(table, dimension, item, isGroup, kind, count));
  return STATUS_OK;
}

Status KvEngine_GetGroupMembers(TableHandle table, std::int32_t dimension, std::int32_t item,
                                std::vector<std::int32_t>* members, std::int32_t* count) {
  GLOG_CHECK(GGroup_EngineCalls.getGroupMembers(table, dimension, item, members, count));
  return STATUS_OK;
}
