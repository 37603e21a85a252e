/*
 * Fills the note editor's record for a dimension or for its current item and writes the edited
 * note back through the view model. Prepare resets the record and picks its headings, caption and
 * help context. Store checks the length and writes the note. Item notes are looked up by the
 * current item each time, so preparing and storing must find the same item current. The enable
 * checks decide when each command is offered.
 */
#include "Derived/notes.h"

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"

Status GMarvix_PrepareDimensionNotes(GViewModel* model, std::int32_t dimension, GNoteEdit* edit) {
  if (model == nullptr || edit == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (dimension < 0) return GLOG_TRACE(STATUS_FAILURE);
  *edit = GNoteEdit{};
  GLOG_CHECK(model->GetDimensionName(dimension, &edit->firstHeading));
  GLOG_CHECK(model->GetDimensionDescription(dimension, &edit->secondHeading));
  bool has = false;
  GLOG_CHECK(model->HasDimensionNotes(dimension, &has));
  // The note is read only when one exists; otherwise it stays empty.
  if (has) GLOG_CHECK(model->GetDimensionNotes(dimension, &edit->note));
  GLOG_CHECK(GLangm_FormatText(NOTES_TEXT_DIMENSION_CAPTION, &edit->caption, edit->firstHeading));
  edit->helpContext = NOTES_DIMENSION_HELP;
  return STATUS_OK;
}

Status GMarvix_PrepareItemNotes(GViewModel* model, std::int32_t dimension, GNoteEdit* edit, bool* has) {
  if (model == nullptr || edit == nullptr || has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = false;
  if (dimension < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t position = -1;
  bool current = false;
  GLOG_CHECK(model->GetCurrentItem(dimension, &position, &current));
  // Without a current item this succeeds with *has false and leaves the record untouched.
  if (!current || position < 0) return STATUS_OK;
  *edit = GNoteEdit{};
  std::string name;
  GLOG_CHECK(model->GetDimensionName(dimension, &name));
  GLOG_CHECK(model->GetVisibleItemCode(dimension, position, &edit->firstHeading));
  std::int32_t label = 0;
  GLOG_CHECK(model->GetTextLabelField(dimension, &label));
  // The second heading is the item's text in the dimension's text-label field, at its visible
  // position.
  GLOG_CHECK(model->GetVisibleItemFieldText(dimension, label, position, &edit->secondHeading, false, false, false));
  bool notes = false;
  GLOG_CHECK(model->HasItemNotes(dimension, position, &notes));
  if (notes) GLOG_CHECK(model->GetItemNotes(dimension, position, &edit->note));
  GLOG_CHECK(GLangm_FormatText(NOTES_TEXT_ITEM_CAPTION, &edit->caption, name, edit->secondHeading));
  edit->keepLabels = true;
  edit->helpContext = NOTES_ITEM_HELP;
  *has = true;
  return STATUS_OK;
}

Status GMarvix_StoreDimensionNotes(GViewModel* model, std::int32_t dimension, const std::string& note) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Counts bytes: a 32001-byte note gives NOTES_TOO_LONG and the model is not touched.
  if (note.size() > static_cast<std::size_t>(NOTES_MAX_LENGTH)) return GLOG_TRACE(NOTES_TOO_LONG);
  GLOG_CHECK(model->SetDimensionNotes(dimension, note));
  return STATUS_OK;
}

Status GMarvix_StoreItemNotes(GViewModel* model, std::int32_t dimension, const std::string& note) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (note.size() > static_cast<std::size_t>(NOTES_MAX_LENGTH)) return GLOG_TRACE(NOTES_TOO_LONG);
  std::int32_t position = -1;
  bool current = false;
  // The note goes to whatever item is current when it is stored, not when it was prepared.
  GLOG_CHECK(model->GetCurrentItem(dimension, &position, &current));
  if (!current || position < 0) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(model->SetItemNotes(dimension, position, note));
  return STATUS_OK;
}

bool GMarvix_DimensionNotesEnabled(GViewModel* model) {
  std::int32_t d = -1;
  bool has = false;
  // Needs a current dimension with a non-negative index; a failing lookup disables the command.
  return model != nullptr && model->GetCurrentDimensionIfAny(&d, &has) == STATUS_OK && has && d >= 0;
}

bool GMarvix_ItemNotesEnabled(GViewModel* model) {
  if (!GMarvix_DimensionNotesEnabled(model)) return false;
  std::int32_t d = -1, type = 0;
  bool has = false;
  // The current dimension is looked up again for its type; a failing lookup disables the command.
  if (model->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK || model->GetDimensionType(d, &type) != STATUS_OK)
    return false;
  if (type != ORBIS_DIM_TIME_SERIES) return true;
  bool converted = true;
  // converted starts true, so a failing query leaves a time series disabled, as does a converted
  // periodicity.
  return model->IsPeriodicityConverted(&converted) == STATUS_OK && !converted;
}
