/*
 * Lists the numeric source fields of a build definition for a pick list and applies the user's
 * choice as the weight field. GWgtfldNumericFields walks the fields by index, skips non-numeric
 * ones, and returns each index with its name text. The chooser starts from the current weight
 * field; after it returns, the field is set or cleared, and the definition is marked modified only
 * when that changed something.
 */
#include "Wgtfld/wgtfld.h"

#include "Dt/dt.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"

Status GWgtfldNumericFields::Reset() {
  next_ = 0;
  return STATUS_OK;
}

Status GWgtfldNumericFields::Next(int* id, std::string* text, bool* more) {
  if (id == nullptr || text == nullptr || more == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *more = false;
  while (next_ < definition_->GetSourceFieldCount()) {
    // next_ advances before the lookups, so a skipped field or a failed lookup is not visited
    // again on the next call.
    const std::int32_t index = next_++;
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition_->GetSourceField(index, &field));
    bool numeric = false;
    GLOG_CHECK(GDt_IsNumericType(field->dataType, &numeric));
    if (!numeric) continue;
    std::int32_t languages = 0;
    // Without texts, languages stays 0 and the field's own name is shown.
    if (field->texts != nullptr) GLOG_CHECK(field->texts->GetLanguageCount(&languages));
    text->clear();
    if (languages > 0)
      GLOG_CHECK(definition_->GetFieldCodeText(field->name, GLNGDAT_DIMENSION_NAME, language_, fallback_, text));
    if (text->empty()) *text = field->name;  // a field without a name text still shows
    *id = index;
    *more = true;
    return STATUS_OK;
  }
  return STATUS_OK;
}

Status GWgtfld_ChooseWeightFieldWith(GBuildDefinition* definition, LanguageNumber language, LanguageNumber fallback,
                                     GWgtfldChooser choose) {
  if (definition == nullptr || choose == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t current = -1;
  bool found = false;
  GLOG_CHECK(definition->GetWeightField(&current, &found));
  const bool named = !definition->GetWeightFieldName().empty();  // also a name that lost its field
  GWgtfldNumericFields fields(definition, language, fallback);
  GResid ids;
  GLOG_CHECK(ids.SetTemplateId(GWGTFLD_TEMPLATE));
  bool chosen = found;
  int id = found ? current : -1;
  const Status st = choose(ids, &fields, &chosen, &id);
  // Cancel returns before anything in the definition is touched.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  if (chosen) {
    GLOG_CHECK(definition->SetWeightField(id));
  } else {
    GLOG_CHECK(definition->ClearWeightField());
  }
  // For example, with field 2 current, choosing 2 again marks nothing; turning the box off marks
  // only when a name was set, even one that no longer resolves.
  if (chosen ? !found || id != current : named) definition->SetModified();
  return STATUS_OK;
}

Status GWgtfld_ChooseWeightField(GBuildDefinition* definition, LanguageNumber language, LanguageNumber fallback) {
  const Status st = GWgtfld_ChooseWeightFieldWith(definition, language, fallback, GLstdlg_Choose);
  // Only failures other than cancel go through GLOG_TRACE.
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}
