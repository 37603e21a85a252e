/*
 * Implements drag payloads and the manager that runs a drag between windows through its host.
 * BeginDrag records the source and the object. Each OnMouseMove tells the previous target that the
 * pointer left, asks the window under the pointer for a drag code, and shows that code's cursor
 * row. OnButtonUp delivers the drop, and CancelDrag tells the last target the drag left; both then
 * finish through EndDrag, which clears the drag state and brings back the arrow. The manager owns
 * its host and only holds pointers to the object and windows while a drag runs.
 */
#include "Drgobj/drgobj.h"

#include "Log/log.h"

// A linear search of the table: code 22 gives row 20, while code 9 or 20, which have no row, and
// any unknown code give row 0, the prohibit cursor.
int GDrag_CursorRow(int code) {
  for (int row = 0; row < GDRAG_CURSOR_ROWS; ++row) {
    if (GDRAG_CURSORS[static_cast<std::size_t>(row)].code == code) return row;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// GDragObject

Status GDragObject::GetName(std::string* out) const {
  // Both conditions are needed, because kind_ starts out as EMPTY; a NAME object asked for GetText
  // fails even though text_ holds the text.
  if (!set_ || kind_ != GDRAG_KIND_NAME) return GLOG_TRACE(GDRGOBJ_WRONG_KIND);
  *out = text_;
  return STATUS_OK;
}

Status GDragObject::GetText(std::string* out) const {
  if (!set_ || kind_ != GDRAG_KIND_TEXT) return GLOG_TRACE(GDRGOBJ_WRONG_KIND);
  *out = text_;
  return STATUS_OK;
}

Status GDragObject::GetNumber(int* out) const {
  if (!set_ || kind_ != GDRAG_KIND_NUMBER) return GLOG_TRACE(GDRGOBJ_WRONG_KIND);
  *out = number_;
  return STATUS_OK;
}

Status GDragObject::SetName(const std::string& name) {
  set_ = true;
  kind_ = GDRAG_KIND_NAME;
  text_ = name;
  return STATUS_OK;
}

Status GDragObject::SetText(const std::string& text) {
  set_ = true;
  kind_ = GDRAG_KIND_TEXT;
  text_ = text;
  return STATUS_OK;
}

Status GDragObject::SetEmpty() {
  set_ = true;
  kind_ = GDRAG_KIND_EMPTY;
  text_.clear();
  return STATUS_OK;
}

// Only kind_ changes here and text_ is kept; the kind alone decides which getter answers.
Status GDragObject::SetNumber(int number) {
  set_ = true;
  kind_ = GDRAG_KIND_NUMBER;
  number_ = number;
  return STATUS_OK;
}

Status GDragObject::GetKind(int* out) const {
  if (!set_) return GLOG_TRACE(GDRGOBJ_NOT_SET);
  *out = kind_;
  return STATUS_OK;
}

// The document is independent of set_ and of the kind, and stays null until set.
Status GDragObject::GetSourceDocument(wxDocument** out) const {
  *out = document_;
  return STATUS_OK;
}

Status GDragObject::SetSourceDocument(wxDocument* document) {
  document_ = document;
  return STATUS_OK;
}

// ---------------------------------------------------------------------------------------------
// GDragManager

Status GDragManager::Create(std::unique_ptr<GDragHost> host, std::unique_ptr<GDragManager>* out) {
  // out is cleared first so that every failure, including a failure to load the cursors, leaves it
  // null.
  out->reset();
  if (host == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(host->LoadCursors());
  out->reset(new GDragManager(std::move(host)));
  return STATUS_OK;
}

// Only traces a drag still under way; it neither ends the drag nor calls the host.
GDragManager::~GDragManager() {
  if (active_ || object_ != nullptr || source_ != nullptr) GLOG_TRACE(STATUS_FAILURE);
}

// lastTarget_ is not touched here, so each caller clears it itself; -1 asks the host for the
// standard arrow.
void GDragManager::EndDrag() {
  active_ = false;
  object_ = nullptr;
  source_ = nullptr;
  shownRow_ = -1;
  host_->ShowCursor(-1);
}

// A running drag is checked first so that it stays untouched, and the object's kind is checked
// before the source; resetting lastTarget_ means the first move sends no NonClient.
Status GDragManager::BeginDrag(GDragWindow source, GDragObject* object) {
  if (active_) return GLOG_TRACE(GDRGOBJ_ACTIVE);
  if (object == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  int kind = 0;
  GLOG_CHECK(object->GetKind(&kind));
  if (source == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  source_ = source;
  object_ = object;
  lastTarget_ = nullptr;
  active_ = true;
  return STATUS_OK;
}

// The code is set to prohibit first, so that failures and a pointer over no window give 0, which
// is also row 0.
Status GDragManager::OnMouseMove(GDragWindow source, int* dragCode) {
  *dragCode = GDRAG_PROHIBIT;
  if (!active_) return GLOG_TRACE(GDRGOBJ_NOT_ACTIVE);
  if (source != source_) return GLOG_TRACE(STATUS_FAILURE);
  int x = 0, y = 0;
  if (!host_->PointerPosition(&x, &y)) return GLOG_TRACE(STATUS_FAILURE);
  const GDragWindow under = host_->WindowAt(x, y);
  // If the window left answers non-zero, the move stops before lastTarget_ and the cursor change,
  // so the next move tells that window again.
  if (lastTarget_ != nullptr && lastTarget_ != under) {
    const Status answer = host_->Send(lastTarget_, GDragMessage::NonClient, object_);
    if (answer != STATUS_OK) return GLOG_TRACE(answer);
  }
  lastTarget_ = under;
  if (under != nullptr) *dragCode = host_->Send(under, GDragMessage::MouseMove, object_);
  // An answer with no table row, such as 9, shows the prohibit cursor through the row 0 fallback.
  shownRow_ = GDrag_CursorRow(*dragCode);
  host_->ShowCursor(shownRow_);
  return STATUS_OK;
}

Status GDragManager::OnButtonUp(GDragWindow source, int* dropAnswer) {
  *dropAnswer = 0;
  Status st = STATUS_OK;
  int x = 0, y = 0;
  if (!active_) {
    st = GLOG_TRACE(GDRGOBJ_NOT_ACTIVE);
  } else if (source != source_) {
    st = GLOG_TRACE(STATUS_FAILURE);
  } else if (!host_->PointerPosition(&x, &y)) {
    st = GLOG_TRACE(STATUS_FAILURE);
  } else {
    // The drop target gets ButtonUp, and a different window touched earlier gets no NonClient on
    // release.
    lastTarget_ = nullptr;
    if (const GDragWindow under = host_->WindowAt(x, y); under != nullptr) {
      *dropAnswer = host_->Send(under, GDragMessage::ButtonUp, object_);
    }
  }
  // A failed check must not leave the program in a drag: its end is unconditional.
  EndDrag();
  return st;
}

Status GDragManager::CancelDrag(GDragWindow source) {
  Status st = STATUS_OK;
  if (!active_) {
    st = GLOG_TRACE(GDRGOBJ_NOT_ACTIVE);
  } else if (source != source_) {
    st = GLOG_TRACE(STATUS_FAILURE);
  } else if (lastTarget_ != nullptr) {
    const Status answer = host_->Send(lastTarget_, GDragMessage::NonClient, object_);
    if (answer != STATUS_OK) st = GLOG_TRACE(answer);
  }
  lastTarget_ = nullptr;
  EndDrag();
  return st;
}
