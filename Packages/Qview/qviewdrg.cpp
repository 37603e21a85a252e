// The query view's drags: a column dragged out of the view (a click is such a drag dropped on the
// view itself), and the view as drop target of source fields and of its own columns.
#include <wx/utils.h>

#include "Blddef/blddef.h"
#include "Drgobj/drgwx.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/viewutil.h"
#include "Query/query.h"
#include "Qview/qview.h"
#include "Qview/qviewrules.h"
#include "Qvwdoc/qvwdoc.h"

namespace {

// The one drag object of columns dragged out of a query view.
GDragObject g_columnDrag;

// Returns null when there is no main frame. The column drag's three handlers then fail, and
// OnKillFocus skips the cancel.
GDragManager* Manager() {
  GMainFrame* frame = GMarvix_MainFrame();
  return frame != nullptr ? frame->DragManager() : nullptr;
}

}  // namespace

// Only a heading or value cell of a column the document has starts a drag. The visible index is
// shifted by first_: with first_ 3, a click on visible column 2 is document column 5, and with 5
// columns (0 to 4) it is ignored. The drag carries this document and the column number. The mouse
// is captured so that the button-up comes back to this window wherever it is released.
Status GQview::OnLButtonDown(int x, int y) {
  GQueryScreenRegion region;
  GLOG_CHECK(WithScreen([&]() { return screen_.HitTest(x, y, &region); }));
  if (region.GetKind() != GQRYSCN_CELL && region.GetKind() != GQRYSCN_HEADING) return STATUS_OK;
  std::int32_t visibleColumn = 0, count = 0;
  GLOG_CHECK(region.GetColumn(&visibleColumn));
  GLOG_CHECK(WithDefinition([&](GBuildDefinition&) { return ColumnCount(&count); }));
  const std::int32_t column = first_ + visibleColumn;
  if (column >= count) return STATUS_OK;
  GDragManager* manager = Manager();
  if (manager == nullptr || GetDocument() == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(g_columnDrag.SetSourceDocument(GetDocument()));
  GLOG_CHECK(g_columnDrag.SetNumber(column));
  GLOG_CHECK(manager->BeginDrag(GDrag_Window(window_), &g_columnDrag));
  // Set only once BeginDrag has succeeded, so OnMouseMove and OnLButtonUp ignore a drag that never
  // started.
  draggingColumn_ = true;
  window_->SetFocus();
  if (!window_->HasCapture()) window_->CaptureMouse();
  return STATUS_OK;
}

// Does nothing unless OnLButtonDown started a drag. The mode keeps PlaceControls from moving the
// focus to the button while the column travels. The manager's code is not used.
Status GQview::OnMouseMove() {
  if (!draggingColumn_ || window_ == nullptr) return STATUS_OK;
  GDragManager* manager = Manager();
  if (manager == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  mode_ = GQVIEW_MODE_COLUMN_DRAG;
  int code = 0;
  GLOG_CHECK(manager->OnMouseMove(GDrag_Window(window_), &code));
  return STATUS_OK;
}

// The drag flags and the capture are cleared before the manager is asked, so even a failing
// manager leaves the view out of the drag. Any answer but GDRAG_QUERY_DELETE ends here. A drop on
// the view itself was already handled by OnDragButtonUp.
Status GQview::OnLButtonUp() {
  if (!draggingColumn_ || window_ == nullptr) return STATUS_OK;
  draggingColumn_ = false;
  if (window_->HasCapture()) window_->ReleaseMouse();
  mode_ = 0;
  GDragManager* manager = Manager();
  if (manager == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  int answer = 0;
  GLOG_CHECK(manager->OnButtonUp(GDrag_Window(window_), &answer));
  if (answer != GDRAG_QUERY_DELETE) return STATUS_OK;
  // The target took the column away: its constraint goes.
  int column = 0;
  GLOG_CHECK(g_columnDrag.GetNumber(&column));
  GLOG_CHECK(WithDefinition([&](GBuildDefinition& def) -> Status {
    GLOG_CHECK(doc_->DeleteColumn(column));
    def.SetModified();
    return STATUS_OK;
  }));
  // Both indices go back to 0, since the old ones may now lie past the shortened column list.
  current_ = 0;
  first_ = 0;
  Invalidate();
  return STATUS_OK;
}

// Runs from a focus loss and from OnClose. Being void, it only traces a failed cancel.
void GQview::OnKillFocus() {
  if (window_ != nullptr && window_->HasCapture()) window_->ReleaseMouse();
  // A click whose button went up elsewhere still holds the drag: it ends here too.
  if (mode_ != 0 || draggingColumn_) {
    mode_ = 0;
    draggingColumn_ = false;
    GDragManager* manager = Manager();
    if (manager != nullptr && manager->IsActive()) {
      const Status st = manager->CancelDrag(GDrag_Window(window_));
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
  }
}

// Accepts only objects from this view's document. A number, which is a column of this view, is
// always accepted. A text is accepted only when it names a source field of the definition, whose
// index is kept in draggedField_ for DropField. A name the definition does not find fails here,
// and OnDragMouseMove turns that into "not acceptable".
Status GQview::TestPayload(GDragObject* object, bool* acceptable) {
  *acceptable = false;
  wxDocument* source = nullptr;
  GLOG_CHECK(object->GetSourceDocument(&source));
  if (source != GetDocument()) return STATUS_OK;
  int kind = 0;
  GLOG_CHECK(object->GetKind(&kind));
  if (kind == GDRAG_KIND_NUMBER) {
    *acceptable = true;
  } else if (kind == GDRAG_KIND_TEXT) {
    std::string text;
    GLOG_CHECK(object->GetText(&text));
    GLOG_CHECK(WithDefinition([&](GBuildDefinition& def) -> Status {
      std::int32_t index = -1;
      EntryKind entryKind = 0;
      GLOG_CHECK(def.FindFieldOrFail(text, &index, &entryKind));
      if (entryKind == GBLDDEF_SOURCE_FIELD) {
        draggedField_ = index;
        *acceptable = true;
      }
      return STATUS_OK;
    }));
  }
  return STATUS_OK;
}

// Marks are inversions. The same call with the same region and answer therefore draws a mark and
// later removes it. GQview_MarkOf chooses a column, a group boundary or nothing from the answer,
// the region kind, the document column, current_ and the count.
Status GQview::DrawMark(const GQueryScreenRegion& region, std::int32_t answer) {
  if (region.GetKind() == GQRYSCN_OUTSIDE) return STATUS_OK;
  std::int32_t visibleColumn = 0, count = 0;
  GLOG_CHECK(region.GetColumn(&visibleColumn));
  GLOG_CHECK(ColumnCount(&count));
  switch (GQview_MarkOf(answer, region.GetKind(), first_ + visibleColumn, current_, count)) {
    case GQviewMark::Column: GLOG_CHECK(screen_.InvertColumn(visibleColumn)); break;
    case GQviewMark::Boundary: GLOG_CHECK(screen_.InvertBoundary(visibleColumn)); break;
    case GQviewMark::None: break;
  }
  return STATUS_OK;
}

// The payload is tested once, on the first move after entering, and the result is kept until the
// drag leaves or drops. Each later move hit-tests the mouse position. When the new region has the
// same mark as the last, nothing is redrawn. Otherwise the old mark is inverted away, the new one
// is drawn, and both are remembered.
Status GQview::OnDragMouseMove(GDragObject* object, std::int32_t* answer) {
  *answer = GDRAG_PROHIBIT;
  if (object == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!dragOver_) {
    // Outside, so the first DrawMark of this visit erases nothing.
    lastRegion_.SetOutside();
    bool acceptable = false;
    const Status tested = TestPayload(object, &acceptable);
    if (tested != STATUS_OK) {
      // A payload the definition does not know is no failure of the view: it cannot be dropped.
      GLOG_TRACE(tested);
      acceptable = false;
    }
    dropAcceptable_ = acceptable;
    dragOver_ = true;
    lastAnswer_ = acceptable ? GDRAG_QUERY_INFO : GDRAG_PROHIBIT;
  }
  if (dropAcceptable_) {
    int kind = 0;
    GLOG_CHECK(object->GetKind(&kind));
    const wxPoint p = window_->ScreenToClient(wxGetMousePosition());
    const Status st = WithDefinition([&](GBuildDefinition&) -> Status {
      return WithScreen([&]() -> Status {
        GQueryScreenRegion region;
        GLOG_CHECK(screen_.HitTest(p.x, p.y, &region));
        if (region.SameMark(lastRegion_)) return STATUS_OK;
        GLOG_CHECK(DrawMark(lastRegion_, lastAnswer_));
        std::int32_t count = 0, visibleColumn = 0;
        GLOG_CHECK(ColumnCount(&count));
        // An outside region has no column, so visibleColumn stays 0 and GQview_DragAnswer gets
        // first_.
        if (region.GetKind() != GQRYSCN_OUTSIDE) GLOG_CHECK(region.GetColumn(&visibleColumn));
        const std::int32_t next = GQview_DragAnswer(kind, region.GetKind(), first_ + visibleColumn, count);
        GLOG_CHECK(DrawMark(region, next));
        lastRegion_ = region;
        lastAnswer_ = next;
        return STATUS_OK;
      });
    });
    // A failure while marking is traced; the answer stays the last one.
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  *answer = lastAnswer_;
  return STATUS_OK;
}

// The drag has left the client area. The mark is removed and dragOver_ is reset, so that the next
// entry tests the payload again.
Status GQview::OnDragNonClient(GDragObject*) {
  Status st = STATUS_OK;
  if (dragOver_ && dropAcceptable_) {
    st = WithDefinition([&](GBuildDefinition&) { return WithScreen([&]() { return DrawMark(lastRegion_, lastAnswer_); }); });
    // Outside, so a later paint does not put the removed mark back.
    lastRegion_.SetOutside();
  }
  dragOver_ = false;
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

// Failures are gathered in st and shown through GMarvix_ReportError, and the handler itself always
// returns STATUS_OK. commandState_ holds 3 only for the duration and is restored on every path. A
// number dropped here is a column of this view dropped on itself, that is a click: it becomes
// current, answered with GDRAG_QUERY_INFO. A text is dropped only if the moves had found it
// acceptable.
Status GQview::OnDragButtonUp(GDragObject* object, std::int32_t* answer) {
  *answer = 0;
  if (object == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const int saved = commandState_;
  commandState_ = 3;
  Status st = STATUS_OK;
  wxDocument* source = nullptr;
  int kind = 0;
  st = object->GetSourceDocument(&source);
  // The kind is read only for objects of this document; others leave kind 0 and are answered 0.
  if (st == STATUS_OK && source == GetDocument()) st = object->GetKind(&kind);
  if (st == STATUS_OK && source == GetDocument()) {
    if (kind == GDRAG_KIND_TEXT && dragOver_ && dropAcceptable_) {
      st = DropField(object, answer);
    } else if (kind == GDRAG_KIND_NUMBER) {
      int number = 0;
      st = object->GetNumber(&number);
      if (st == STATUS_OK) {
        current_ = number;
        *answer = GDRAG_QUERY_INFO;
      }
    }
  }
  // The drag state is cleared on every path. The answer is kept for LastDropAnswer, and the
  // repaint shows the grid without the mark.
  dragOver_ = false;
  lastRegion_.SetOutside();
  lastDropAnswer_ = *answer;
  Invalidate();
  const Status shown = GMarvix_ReportError(window_, st, false);
  if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
  commandState_ = saved;
  return STATUS_OK;
}

// Works on the region last marked during the moves, not the drop point. Only a field with a code
// file, or a numeric field without one outside an extract, is dropped.
Status GQview::DropField(GDragObject* object, std::int32_t* answer) {
  *answer = 0;
  // A copy, because lastRegion_ is still read while the mark is erased.
  const GQueryScreenRegion region = lastRegion_;
  if (region.GetKind() == GQRYSCN_OUTSIDE) return STATUS_OK;
  std::string name;
  GLOG_CHECK(object->GetText(&name));
  return WithDefinition([&](GBuildDefinition& def) -> Status {
    // The drop mark goes first, as when the drag leaves.
    GLOG_CHECK(WithScreen([&]() { return DrawMark(lastRegion_, lastAnswer_); }));
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(def.GetSourceField(draggedField_, &field));
    std::string path = field->hasCodeFile ? field->codeFile : std::string();
    if (path.empty()) {
      // Every field of an extract has its data file; a coded or dated field of a data source would
      // need its codes scanned from the data, which this program does not do.
      if (def.GetKind() == GBLDDEF_EXTRACT) return GLOG_TRACE(STATUS_FAILURE);
      // A field of no kind counts as coded when its data is character or date.
      const bool codedKind = field->fieldKind == GBLDDEF_KIND_CODED || field->fieldKind == GBLDDEF_KIND_DATED ||
                             (field->fieldKind == GBLDDEF_KIND_NONE &&
                              (field->dataType == GDT_CHARACTER || field->dataType == GDT_DATE));
      if (codedKind) {
        if (field->dataType == GDT_DATE && field->periodicity == 0)
          return GLangm_MessageBoxCancel(1, TextId(GQVIEW_TEXT_NO_PERIODICITY));
        return GLOG_TRACE(STATUS_FAILURE);
      }
      if (field->dataType != GDT_NUMERIC) return GLOG_TRACE(STATUS_FAILURE);
    }
    std::int32_t count = 0, visibleColumn = 0;
    GLOG_CHECK(ColumnCount(&count));
    GLOG_CHECK(region.GetColumn(&visibleColumn));
    const GQviewDrop drop = GQview_DecideDrop(region.GetKind(), first_ + visibleColumn, count);
    Status st = STATUS_OK;
    switch (drop.op) {
      case GQviewDrop::kAppendInNewGroup: st = doc_->AppendColumnInNewGroup(name, path); break;
      case GQviewDrop::kInsertAfter: st = doc_->InsertColumnAfter(drop.column, name, path); break;
      case GQviewDrop::kReplace: st = doc_->ReplaceColumn(drop.column, name, path); break;
      case GQviewDrop::kNothing: return STATUS_OK;
    }
    // The field is already in the query. The log is cleared, the answer becomes
    // GQVIEW_DROP_CONFLICT, and the user is warned by the field's name.
    if (st == STATUS_QUERY_FIELD_TWICE) {
      GLOG_CHECK(GLog_Clear());
      *answer = GQVIEW_DROP_CONFLICT;
      return GLangm_WarnWithText(TextId(GQVIEW_TEXT_FIELD_TWICE), name.c_str(), st);
    }
    if (st != STATUS_OK) return GLOG_TRACE(st);
    // The current column and the answer come from GQview_DecideDrop for the chosen operation.
    current_ = drop.current;
    *answer = drop.answer;
    def.SetModified();
    return STATUS_OK;
  });
}
