// GDimField: the snapshot of one item field.
#include "Dimf/dimf.h"

#include <new>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"

// Table, dimension and field say where the setters write. writable is fixed when the snapshot is
// loaded, and changed is cleared by Fill.
struct GDimFieldBody {
  TableHandle table = ORBIS_NO_TABLE;
  std::int32_t dimension = 0;
  std::int32_t field = 0;
  std::string name;
  bool hidden = false;
  bool label = false;
  bool changed = false;
  bool writable = false;
  std::int32_t alignment = 0;
  LanguageNumber language = 0;
  std::uint32_t type = 0;
  std::uint32_t width = 0;
};

namespace {

// Whether the table is open for reading only or locked.
Status IsReadOnly(TableHandle table, bool* readOnly) {
  std::int32_t mode = 0;
  GLOG_CHECK(GOrbis_GetAccessMode(table, &mode));
  *readOnly = mode == ORBIS_ACCESS_READ_ONLY;
  return STATUS_OK;
}

// The body's values read from the table, in the order the snapshot asks for them.
Status Fill(GDimFieldBody* body, TableHandle table, std::int32_t dimension, std::int32_t field) {
  // The ids are stored first. Any later failure makes Load drop the whole body, so a partly filled
  // body is never kept.
  body->table = table;
  body->dimension = dimension;
  body->field = field;
  bool readOnly = true;
  GLOG_CHECK(IsReadOnly(table, &readOnly));
  body->writable = !readOnly;
  // The name is read with ORBIS_FIELD_NAME_MAX as its bound.
  GLOG_CHECK(GOrbis_GetFieldName(table, dimension, field, &body->name, ORBIS_FIELD_NAME_MAX));
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetFieldType(table, dimension, field, &type));
  // The engine answers type and width as signed 32-bit values; the copy keeps them unsigned.
  body->type = static_cast<std::uint32_t>(type);
  GLOG_CHECK(GOrbis_IsFieldHidden(table, dimension, field, &body->hidden));
  GLOG_CHECK(GOrbis_IsFieldLabel(table, dimension, field, &body->label));
  std::int32_t width = 0;
  GLOG_CHECK(GOrbis_GetFieldWidth(table, dimension, field, &width));
  body->width = static_cast<std::uint32_t>(width);
  GLOG_CHECK(GOrbis_GetFieldAlignment(table, dimension, field, &body->alignment));
  GLOG_CHECK(GOrbis_GetFieldLanguage(table, dimension, field, &body->language));
  body->changed = false;
  return STATUS_OK;
}

}  // namespace

GDimField::GDimField() noexcept = default;
GDimField::~GDimField() = default;

Status GDimField::Load(TableHandle table, std::int32_t dimension, std::int32_t field) {
  if (!body_) {
    // An existing body is reused and refilled. The nothrow new turns a failed allocation into
    // STATUS_FAILURE instead of an exception.
    body_.reset(new (std::nothrow) GDimFieldBody);
    if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  }
  Status st = STATUS_OK;
  try {
    st = Fill(body_.get(), table, dimension, field);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st != STATUS_OK) {
    // A failed load empties the snapshot even if it held a field before.
    body_.reset();
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GDimField::CopyFrom(const GDimField& other) {
  // Copying a snapshot onto itself does nothing.
  if (&other == this) return STATUS_OK;
  if (!other.body_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    if (!body_) body_ = std::make_unique<GDimFieldBody>();
    *body_ = *other.body_;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimField::Reset() {
  body_.reset();
  return STATUS_OK;
}

Status GDimField::GetTable(TableHandle* table) const {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *table = body_->table;
  return STATUS_OK;
}

Status GDimField::GetName(std::string* name) const {
  if (name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    *name = body_->name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimField::GetType(std::uint32_t* type) const {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *type = body_->type;
  return STATUS_OK;
}

Status GDimField::IsHidden(bool* hidden) const {
  if (hidden == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *hidden = body_->hidden;
  return STATUS_OK;
}

Status GDimField::IsLabel(bool* label) const {
  if (label == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *label = body_->label;
  return STATUS_OK;
}

Status GDimField::GetWidth(std::uint32_t* width) const {
  if (width == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *width = body_->width;
  return STATUS_OK;
}

Status GDimField::GetAlignment(std::int32_t* alignment) const {
  if (alignment == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *alignment = body_->alignment;
  return STATUS_OK;
}

Status GDimField::GetLanguage(LanguageNumber* language) const {
  if (language == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *language = body_->language;
  return STATUS_OK;
}

Status GDimField::IsChanged(bool* changed) const {
  if (changed == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  *changed = body_->changed;
  return STATUS_OK;
}

Status GDimField::IsBandField(bool* band) const {
  if (band == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t field = -1;
  bool found = false;
  // This asks the table each time, so a band field set after Load is seen. When found is false the
  // answer is false, whatever field holds.
  GLOG_CHECK(GOrbis_GetBandField(body_->table, body_->dimension, &field, &found));
  *band = found && field == body_->field;
  return STATUS_OK;
}

Status GDimField::SetHidden(bool hidden, bool store) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  // The read-only check comes before the equality test. On a read-only snapshot, a stored change
  // is refused even when the value is unchanged.
  if (store && !body_->writable) return GLOG_TRACE(DIMF_READ_ONLY);
  if (body_->hidden == hidden) return STATUS_OK;
  // If the engine refuses, the return comes before the copy is touched, so the copy keeps its old
  // value.
  if (store) GLOG_CHECK(GOrbis_SetFieldHidden(body_->table, body_->dimension, body_->field, hidden));
  body_->hidden = hidden;
  body_->changed = true;
  return STATUS_OK;
}

Status GDimField::SetWidth(std::uint32_t width, bool store) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (store && !body_->writable) return GLOG_TRACE(DIMF_READ_ONLY);
  // An equal width returns before the bound check, so the table is never asked.
  if (body_->width == width) return STATUS_OK;
  // The table keeps 16-bit widths: a wider one is refused there; the copy never holds what the
  // table could not.
  if (width > 0xFFFF) return GLOG_TRACE(STATUS_FAILURE);
  if (store)
    GLOG_CHECK(GOrbis_SetFieldWidth(body_->table, body_->dimension, body_->field, static_cast<std::int32_t>(width)));
  body_->width = width;
  body_->changed = true;
  return STATUS_OK;
}

Status GDimField::SetLabel(bool label) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (!body_->writable) return GLOG_TRACE(DIMF_READ_ONLY);
  if (body_->label == label) return STATUS_OK;
  // The table is written first; the copy and the changed flag follow only when it succeeds.
  GLOG_CHECK(GOrbis_SetFieldLabel(body_->table, body_->dimension, body_->field, label));
  body_->label = label;
  body_->changed = true;
  return STATUS_OK;
}

Status GDimField::SetLanguage(LanguageNumber language) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (!body_->writable) return GLOG_TRACE(DIMF_READ_ONLY);
  if (body_->language == language) return STATUS_OK;
  GLOG_CHECK(GOrbis_SetFieldLanguage(body_->table, body_->dimension, body_->field, language));
  body_->language = language;
  body_->changed = true;
  return STATUS_OK;
}

Status GDimField::SetName(std::string_view name) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (!body_->writable) return GLOG_TRACE(DIMF_READ_ONLY);
  // The comparison is exact, so a name that differs only in letter case still renames the field.
  if (body_->name == name) return STATUS_OK;
  // The table is renamed before the copy is updated, so a name the engine refuses leaves the copy
  // as it was.
  GLOG_CHECK(GOrbis_RenameField(body_->table, body_->dimension, body_->field, name));
  try {
    body_->name = std::string(name);
  }
  GLOG_CATCH_ALL
  body_->changed = true;
  return STATUS_OK;
}
