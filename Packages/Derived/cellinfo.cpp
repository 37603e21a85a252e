/*
 * Collects the cell the user stands on from a view model and hands it to an information provider.
 * GMarvix_FeedCellInfo first passes the table-wide facts (interface language, version, table
 * language, category, author text, path) through the provider's setters. It then builds one row
 * per dimension with GMarvix_CellInfoRow, passes each row on, and finally calls Run. Every query
 * and setter goes through GLOG_CHECK, so the first failure ends the feed before Run is reached.
 * CellInfoRows::Add is the fixed-size store the built-in provider fills, one call per dimension in
 * model order.
 */
#include "Derived/cellinfo.h"

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"

Status CellInfoRows::Add(const std::string& dimension, const std::string& code, const std::string& text) {
  // The check comes before the increment, so with count already 10 the store is left untouched and
  // count stays 10.
  if (count >= CELLINFO_MAX_ROWS) return GLOG_TRACE(CELLINFO_TOO_MANY_ROWS);
  // Post-increment after the check keeps count equal to the number of filled slots.
  rows[static_cast<std::size_t>(count++)] = CellInfoRow{dimension, code, text};
  return STATUS_OK;
}

Status GMarvix_CellInfoRow(GViewModel* model, std::int32_t dimension, CellInfoRow* row) {
  if (model == nullptr || row == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t position = -1;
  // The -1 start is only a placeholder: a failing query returns here, before position is used.
  GLOG_CHECK(model->GetCurrentItemChecked(dimension, &position));
  std::string text;
  // Field 0 at the current visible position gives the start of the row's text.
  GLOG_CHECK(model->GetListedFieldText(dimension, 0, position, &text));
  std::int32_t label = 0;
  bool labelIsCode = false;
  GLOG_CHECK(model->GetTextLabelField(dimension, &label));
  // Only a label on field 0 is tested for being the code; any other label field leaves labelIsCode
  // false and is always appended, e.g. "A01" becomes "A01 - Alpha".
  if (label == 0) GLOG_CHECK(model->IsFirstListedFieldCode(dimension, 0, &labelIsCode));
  if (!(label == 0 && labelIsCode)) {
    std::string labelText;
    GLOG_CHECK(model->GetListedFieldText(dimension, label, position, &labelText));
    text += " - " + labelText;
  }
  std::int32_t type = 0;
  GLOG_CHECK(model->GetDimensionType(dimension, &type));
  std::string code;
  // A string shorter than 16 characters is taken whole by substr.
  if (type == ORBIS_DIM_TIME_SERIES) {
    code = text.substr(0, 16);
  } else {
    TableHandle table = ORBIS_NO_TABLE;
    LanguageNumber language = 0;
    std::int32_t item = 0;
    GLOG_CHECK(model->GetTableHandle(&table));
    GLOG_CHECK(model->GetCurrentLanguage(&language));
    // The code is looked up by item index, so the visible position is translated first.
    GLOG_CHECK(model->GetVisibleItemIndex(dimension, position, &item));
    const Status st = GOrbis_GetItemCodeText(table, dimension, language, item, &code, 16);
    // A code cut to the 16-character limit is still used; only other failures end the call.
    if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
  }
  std::string name;
  GLOG_CHECK(model->GetDimensionName(dimension, &name));
  *row = CellInfoRow{name, code, text};
  return STATUS_OK;
}

Status GMarvix_CellInfoApplies(GViewModel* model, bool* applies) {
  if (model == nullptr || applies == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool empty = true;
  // The answer is the negation of HasEmptyDimension; a failing query returns before *applies is
  // written.
  GLOG_CHECK(model->HasEmptyDimension(&empty));
  *applies = !empty;
  return STATUS_OK;
}

Status GMarvix_FeedCellInfo(GViewModel* model, CellInfoProvider* provider) {
  if (model == nullptr || provider == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  LanguageNumber interfaceLanguage = 0, tableLanguage = 0;
  // Two different languages: the interface language comes from the language manager, the table
  // language from the view model.
  GLOG_CHECK(GLangm_GetLanguage(&interfaceLanguage));
  GLOG_CHECK(model->GetCurrentLanguage(&tableLanguage));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  std::string category, source, path;
  GLOG_CHECK(GOrbis_GetTableCategory(table, tableLanguage, &category));
  GLOG_CHECK(GOrbis_GetTableAuthor(table, tableLanguage, &source));
  GLOG_CHECK(GOrbis_GetTablePath(table, &path, 261));
  GLOG_CHECK(provider->SetApplicationLanguage(interfaceLanguage));
  GLOG_CHECK(provider->SetVersion(CELLINFO_VERSION));
  GLOG_CHECK(provider->SetTableLanguage(tableLanguage));
  GLOG_CHECK(provider->SetCategory(category));
  GLOG_CHECK(provider->SetSource(source));
  GLOG_CHECK(provider->SetTableName(path));
  std::int32_t count = 0;
  GLOG_CHECK(model->GetDimensionCount(&count));
  // With more than CELLINFO_MAX_ROWS dimensions, the built-in provider's Add fails on the eleventh
  // and the feed stops before Run.
  for (std::int32_t d = 0; d < count; ++d) {
    CellInfoRow row;
    GLOG_CHECK(GMarvix_CellInfoRow(model, d, &row));
    GLOG_CHECK(provider->SetDimensionItem(row.dimension, row.code, row.text));
  }
  const Status st = provider->Run();
  // A cancelled run is passed back like success, without a trace.
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}
