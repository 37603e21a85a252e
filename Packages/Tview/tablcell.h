// The table view's editor of the current cell's value: a single-line edit control on the current
// cell. F2 opens it with the cell's value, and a key that starts a number (a digit, a sign or a
// point) opens it with that character, wherever Paste could write the cell. Enter writes the text
// as the cell's value and moves the cursor as the CursorMovement preference says (right unless
// "Down"); Escape writes nothing and leaves the cursor where it is; a text that is no number beeps
// and writes nothing. The edit also ends with a write when the current cell moves elsewhere or a
// mouse button is pressed in the table, and the control hides while its cell is scrolled out of
// the window. What a commit decides is Shellutil/celledit.h.
//
// The view owns one control, made at the first edit and kept (hidden) between edits, so that no
// edit ever destroys a window inside its own key event.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/textctrl.h>

#include "Log/status.h"

class GTableView;

class GTableCellEdit : public wxTextCtrl {
 public:
  GTableCellEdit(wxWindow* parent, GTableView* owner);

  // Binds the control to the cell at cellAddress (the visible position of every dimension) with
  // text, shows it and gives it the keyboard.
  void Begin(std::vector<std::int32_t> cellAddress, const wxString& text);
  // True from Begin until the commit.
  bool IsActive() const { return bound_ && !committing_; }
  const std::vector<std::int32_t>& GetCellAddress() const { return cellAddress_; }
  // Ends the edit: unless cancel, the text is written as the cell's value; from the keyboard,
  // after a written value, key moves the owner's cursor. The control hides and the keyboard goes
  // back to the table. 0 when nothing is bound.
  [[nodiscard]] Status Commit(bool cancel, bool fromKeyboard, int key);

 private:
  GTableView* owner_;
  std::vector<std::int32_t> cellAddress_;
  bool bound_ = false;
  bool committing_ = false;
};
