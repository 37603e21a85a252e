/*
 * Gathers shell helpers that work on open tables through the engine's handle-based calls. Window
 * data, a view's title and document name, and resetting a view to its table's first language each
 * work on one view. The copy helpers move item fields between two tables' dimensions. They run in
 * a fixed order: GMarvix_CopyDimensionFields adds the missing fields, applies each field's
 * settings through GMarvix_ApplyItemFieldDefinition, then copies label assignments.
 * GMarvix_CopyItemFieldValues later fills values by matching field names.
 */
#include "Marvix/qxfields.h"

#include "Dimf/dimf.h"
#include "Fnutil/fnutil.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Orbisu/orbisu.h"
#include "Orbis/orbiscell.h"
#include "Tscalc/tscalc.h"

void* GMarvix_GetWindowData(wxWindow* window, int index) {
  // Only word 0 of a non-null window is served; every other index gives null.
  if (window == nullptr || index != 0) return nullptr;
  return GMarvix_FindViewStateOfWindow(window);
}

Status GMarvix_ReleaseWindowData(wxWindow*) { return STATUS_OK; }

Status GMarvix_GetTitleAndDocumentName(GViewModel* model, std::string* documentName, std::string* title, int size) {
  if (model == nullptr || documentName == nullptr || title == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  LanguageNumber language = 0;
  Status st = model->GetCurrentLanguage(&language);
  if (st == STATUS_OK) st = GOrbis_GetTableTitle(table, language, title, size);
  // A title cut to size still counts as success.
  if (st == ORBIS_TEXT_CUT) st = STATUS_OK;
  // A title failure is traced but does not stop the document name being filled; the failing status
  // is returned at the end.
  if (st != STATUS_OK) GLOG_TRACE(st);
  std::uint8_t temporary = 0;
  GLOG_CHECK(model->GetTableStateFlag(&temporary));
  // A non-zero table state flag selects the fixed temporary-table text instead of a file name.
  if (temporary != 0) {
    GLOG_CHECK(GLangm_GetText(GMARVIX_TEXT_TEMPORARY_TABLE, documentName));
  } else {
    std::string path;
    GLOG_CHECK(model->GetTablePath(&path));
    GLOG_CHECK(GFnutil_GetFileName(path, documentName));
  }
  return st;
}

Status GMarvix_ResetViewLanguage(GViewModel* model, LanguageNumber* previous) {
  if (model == nullptr || previous == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(model->GetCurrentLanguage(previous));
  // Language 0 means the view has no language, so nothing is switched and previous tells the
  // caller there is nothing to restore.
  if (*previous == 0) return STATUS_OK;
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbisu_GetFirstLanguage(table, &first));
  GLOG_CHECK(model->SwitchLanguage(first));
  return STATUS_OK;
}

Status GMarvix_ApplyItemFieldDefinition(TableHandle target, std::int32_t dimension, std::int32_t field,
                                        const GDimField& snapshot) {
  std::string name;
  std::uint32_t type = 0;
  bool label = false, band = false, hidden = false;
  std::uint32_t width = 0;
  std::int32_t alignment = 0;
  LanguageNumber language = 0;
  // Every value is read from the snapshot before the target changes, so a failing getter leaves
  // the target field untouched.
  GLOG_CHECK(snapshot.GetName(&name));
  GLOG_CHECK(snapshot.GetType(&type));
  GLOG_CHECK(snapshot.IsLabel(&label));
  GLOG_CHECK(snapshot.IsBandField(&band));
  GLOG_CHECK(snapshot.IsHidden(&hidden));
  GLOG_CHECK(snapshot.GetWidth(&width));
  GLOG_CHECK(snapshot.GetAlignment(&alignment));
  GLOG_CHECK(snapshot.GetLanguage(&language));
  GLOG_CHECK(GOrbis_SetFieldLabel(target, dimension, field, label));
  GLOG_CHECK(GOrbis_SetBandField(target, dimension, field, band));
  GLOG_CHECK(GOrbis_SetFieldHidden(target, dimension, field, hidden));
  GLOG_CHECK(GOrbis_SetFieldWidth(target, dimension, field, static_cast<std::int32_t>(width)));
  GLOG_CHECK(GOrbis_SetFieldAlignment(target, dimension, field, alignment));
  // Code and date fields keep the name the target gave them; every other type takes the snapshot's
  // name.
  if (type != ORBIS_FIELD_CODE && type != ORBIS_FIELD_DATE) GLOG_CHECK(GOrbis_RenameField(target, dimension, field, name));
  bool has = false;
  // The language is set only when the target table has it; otherwise the field keeps its current
  // language.
  GLOG_CHECK(GOrbis_HasLanguage(target, language, &has));
  if (has) GLOG_CHECK(GOrbis_SetFieldLanguage(target, dimension, field, language));
  return STATUS_OK;
}

Status GMarvix_CopyDimensionFields(TableHandle source, std::int32_t dimension, TableHandle target,
                                   std::int32_t targetDimension) {
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(source, dimension, &count));
  // Field numbering starts at 1, so field 0 of the source is never copied.
  for (std::int32_t f = 1; f < count; ++f) {
    GDimField snapshot;
    GLOG_CHECK(snapshot.Load(source, dimension, f));
    std::string name;
    std::uint32_t type = 0;
    GLOG_CHECK(snapshot.GetName(&name));
    GLOG_CHECK(snapshot.GetType(&type));
    bool has = false;
    GLOG_CHECK(GOrbis_HasField(target, targetDimension, name, &has));
    // Matching is by name: a target field with the same name keeps its own settings, even if its
    // type differs.
    if (has) continue;
    std::int32_t added = 0;
    GLOG_CHECK(GOrbis_AddField(target, targetDimension, name, static_cast<std::int32_t>(type), &added));
    GLOG_CHECK(GMarvix_ApplyItemFieldDefinition(target, targetDimension, added, snapshot));
  }
  // Label assignments come last so the fields they name already exist in the target.
  GLOG_CHECK(GMarvix_CopyLabelFieldAssignments(source, dimension, target, targetDimension));
  return STATUS_OK;
}

namespace {

// Bundles both tables and dimensions so the language callback can reach them through one user
// pointer.
struct LabelCopy {
  TableHandle source, target;
  std::int32_t dimension, targetDimension;
};

Status CopyLabelOfLanguage(LanguageNumber language, void* user, bool*) {
  const auto* c = static_cast<const LabelCopy*>(user);
  std::int32_t field = -1;
  GLOG_CHECK(GOrbis_GetLabelFieldCompat(c->source, c->dimension, language, &field));
  // A negative field means the source has no label field in this language.
  if (field < 0) return STATUS_OK;
  std::string name;
  GLOG_CHECK(GOrbis_GetFieldName(c->source, c->dimension, field, &name, ORBIS_FIELD_NAME_MAX));
  bool has = false;
  GLOG_CHECK(GOrbis_HasField(c->target, c->targetDimension, name, &has));
  // A label whose field name the target lacks is skipped rather than treated as an error.
  if (!has) return STATUS_OK;
  std::int32_t targetField = 0;
  GLOG_CHECK(GOrbis_FindFieldByName(c->target, c->targetDimension, name, &targetField));
  GLOG_CHECK(GOrbis_SetLabelFieldCompat(c->target, c->targetDimension, language, targetField));
  return STATUS_OK;
}

}  // namespace

Status GMarvix_CopyLabelFieldAssignments(TableHandle source, std::int32_t dimension, TableHandle target,
                                         std::int32_t targetDimension) {
  LabelCopy copy{source, target, dimension, targetDimension};
  bool stop = false;
  // The callback never sets stop, so every source language is visited unless a call fails.
  GLOG_CHECK(GOrbis_ForEachLanguage(source, CopyLabelOfLanguage, &copy, &stop));
  return STATUS_OK;
}

Status GMarvix_CopyItemFieldValues(TableHandle source, const GTsCalc* settings, std::int32_t dimension,
                                   std::int32_t item, TableHandle target, std::int32_t targetDimension,
                                   std::int32_t targetItem) {
  // Without a view's settings the items are read as the table stores them.
  GTsCalc stored;
  if (settings == nullptr) {
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetDimensionType(source, dimension, &type));
    // Only a time-series dimension needs the table's periodicity; for others the default settings
    // are used.
    if (type == ORBIS_DIM_TIME_SERIES) {
      std::int32_t periodicity = 0;
      GLOG_CHECK(GOrbis_GetTimeSeriesPeriodicity(source, &periodicity));
      GLOG_CHECK(stored.SetPeriodicity(periodicity));
    }
    settings = &stored;
  }
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(source, dimension, &count));
  for (std::int32_t f = 1; f < count; ++f) {
    LanguageNumber language = 0;
    GLOG_CHECK(GOrbis_GetFieldLanguage(source, dimension, f, &language));
    std::string value, name;
    // Values are read in the field's own language, limited to 254 characters; a cut text is still
    // copied.
    const Status st = GOrbis_GetItemFieldText(source, settings, language, dimension, f, item, &value, 254);
    // The field name is read after the value, so a read failure ends the copy before the target is
    // looked up.
    if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
    GLOG_CHECK(GOrbis_GetFieldName(source, dimension, f, &name, ORBIS_FIELD_NAME_MAX));
    bool has = false;
    GLOG_CHECK(GOrbis_HasField(target, targetDimension, name, &has));
    if (!has) continue;
    std::int32_t targetField = 0;
    GLOG_CHECK(GOrbis_FindFieldByName(target, targetDimension, name, &targetField));
    GLOG_CHECK(GOrbis_SetItemFieldText(target, targetDimension, targetField, targetItem, value));
  }
  return STATUS_OK;
}
