/*
 * Provides an in-place text editor for one table cell. Begin ties the control to a cell address,
 * fills and shows it. Enter or Escape then calls Commit, where GCell_DecideTableCommit decides
 * whether to write, whether to beep and which cursor keys follow. Commit writes through the owning
 * GTableView, hides the control, hands focus back to the parent and replays those keys to the
 * view. bound_ marks the time between Begin and Commit, and committing_ turns a nested Commit into
 * a no-op.
 */
#include "Tview/tablcell.h"

#include <utility>

#include "Log/log.h"
#include "Marvix/viewutil.h"
#include "Prefs/prefs.h"
#include "Shellutil/celledit.h"
#include "Tview/tview.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {

// Keys without a match map to 0, which Commit skips.
int WxKeyOf(int key) {
  switch (key) {
    case GCELL_KEY_DOWN: return WXK_DOWN;
    case GCELL_KEY_RIGHT: return WXK_RIGHT;
    case GCELL_KEY_LEFT: return WXK_LEFT;
    default: return 0;
  }
}

}  // namespace

GTableCellEdit::GTableCellEdit(wxWindow* parent, GTableView* owner)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_PROCESS_ENTER | wxBORDER_NONE),
      owner_(owner) {
  // The control stays hidden until Begin places it on a cell.
  Hide();
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // Enter with a modifier, and every key other than Enter and Escape, falls through to Skip for
    // normal handling.
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
      const Status st = Commit(false, true, GCELL_KEY_ENTER);
      // A failed Enter commit is reported to the user, while a failed Escape is only traced.
      if (st != STATUS_OK) (void)GMarvix_ReportError(GetParent(), st, false);
      return;
    }
    if (code == WXK_ESCAPE) {
      const Status st = Commit(true, true, GCELL_KEY_ESCAPE);
      if (st != STATUS_OK) GLOG_TRACE(st);
      return;
    }
    event.Skip();
  });
  // Enter is taken by the key handler above; the control's own Enter event does nothing more.
  Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
}

void GTableCellEdit::Begin(std::vector<std::int32_t> cellAddress, const wxString& text) {
  cellAddress_ = std::move(cellAddress);
  bound_ = true;
  ChangeValue(text);
  Show();
  SetFocus();
  // The toolkit selects the whole text as the control takes the keyboard: the next key typed
  // would replace the character that opened the edit.
  SetInsertionPointEnd();
}

Status GTableCellEdit::Commit(bool cancel, bool fromKeyboard, int key) {
  // A call while not bound or while already committing returns success at once and does nothing.
  if (!bound_ || committing_) return STATUS_OK;
  committing_ = true;
  std::int32_t down = 0;
  // If the preference cannot be read, down stays 0 and the decision proceeds as if the cursor does
  // not move down.
  if (const Status read = GPrefs_GetCursorMovesDown(&down); read != STATUS_OK) GLOG_TRACE(read);
  const GCellCommit decided = GCell_DecideTableCommit(GWx_FromWx(GetValue()), cancel, fromKeyboard, key, down != 0);
  if (decided.beep) GWx_Beep(GBeepKind::Warning);
  Status st = STATUS_OK;
  if (decided.write) st = owner_->WriteCellValue(cellAddress_, decided.value);
  // The control is unbound and hidden before any keys are replayed to the view.
  bound_ = false;
  cellAddress_.clear();
  Hide();
  if (GetParent() != nullptr) GetParent()->SetFocus();
  if (st == STATUS_OK) {
    // Keys are replayed only after a successful write, and the first failing key stops the rest.
    for (int k : decided.keys) {
      bool used = false;
      if (const int wxKey = WxKeyOf(k); wxKey != 0) st = owner_->OnKeyDown(wxKey, false, false, &used);
      if (st != STATUS_OK) break;
    }
  }
  committing_ = false;
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}
