// What a commit of an in-place cell editor does, decided without a window.
//
// Both cell editors (the table view's value editor and the dimension view's item-field editor)
// end the same way: Enter commits, Escape cancels, and a commit from the keyboard moves the
// view's cursor. What is written, whether the editor beeps and which keys reach the view are
// plain decisions over the commit's inputs; the editors carry them out. As in every view of the
// program, nothing opens an editor yet: these rules are what an open one follows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Log/status.h"

// The keys of the commit protocol and of the cursor moves an editor sends to its view.
inline constexpr int GCELL_KEY_ENTER = 13;
inline constexpr int GCELL_KEY_ESCAPE = 27;
inline constexpr int GCELL_KEY_LEFT = 37;
inline constexpr int GCELL_KEY_RIGHT = 39;
inline constexpr int GCELL_KEY_DOWN = 40;

struct GCellCommit {
  bool write = false;          // write the value (table) or the field text (dimension view)
  double value = 0;            // the table cell's value when written
  std::string text;            // the field text when written
  bool beep = false;           // a refused text or a code another item has
  std::vector<int> keys;       // sent to the view in order
  bool updateViews = false;    // every view of the document is updated
};

// The keys Enter becomes: the CursorMovement preference (Down or Right).
std::vector<int> GCell_EnterKeys(bool cursorMovesDown);

// The table view's editor: the text is a number (trailing blanks allowed) or is refused with a
// beep and writes nothing; a written value from the keyboard passes its key on, Enter as the
// cursor movement.
GCellCommit GCell_DecideTableCommit(std::string_view text, bool cancel, bool fromKeyboard, int key,
                                    bool cursorMovesDown);

// The dimension view's editor on listed field `field` of one item.
struct GDimCellInput {
  std::string_view text;
  bool cancel = false;
  bool fromKeyboard = false;
  int key = 0;
  bool codeColumn = false;        // the field is the dimension's code shown first
  std::string_view ownCode;       // the item's code as it stands
  bool codeInUse = false;         // the normalised code is already some item's code
  bool cursorMovesDown = false;
  std::int32_t field = 0;         // listed field position
  std::int32_t fullColumns = 0;   // fully shown columns of the view
};
// A code column's text must be normalised first (GOrbis_NormalizeCode, 16 characters); its
// failure ends the commit before this is asked, and input.text is the normalised code.
GCellCommit GCell_DecideDimensionCommit(const GDimCellInput& input);
