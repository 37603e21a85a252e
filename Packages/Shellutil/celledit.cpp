/*
 * Decides what a cell editor's commit does from its inputs alone. A cancel yields a commit that
 * does nothing. Otherwise the table editor writes a parsed number and the dimension editor writes
 * field text, and a keyboard commit gains the cursor keys to send, with Enter turned into the
 * user's cursor movement.
 */
#include "Shellutil/celledit.h"

#include "Str/strclass.h"

namespace {

// Case folding covers ASCII only: bytes outside a–z are compared as they are.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<int> GCell_EnterKeys(bool cursorMovesDown) {
  return {cursorMovesDown ? GCELL_KEY_DOWN : GCELL_KEY_RIGHT};
}

GCellCommit GCell_DecideTableCommit(std::string_view text, bool cancel, bool fromKeyboard, int key,
                                    bool cursorMovesDown) {
  GCellCommit c;
  if (cancel) return c;
  bool ok = false;
  (void)GStr_ParseDouble(text, &c.value, &ok);
  if (!ok) {
    c.beep = true;
    return c;
  }
  c.write = true;
  c.updateViews = true;
  if (fromKeyboard) c.keys = key == GCELL_KEY_ENTER ? GCell_EnterKeys(cursorMovesDown) : std::vector<int>{key};
  return c;
}

GCellCommit GCell_DecideDimensionCommit(const GDimCellInput& in) {
  GCellCommit c;
  if (in.cancel) return c;
  // A code column whose normalised code is already in use writes nothing.
  c.write = !(in.codeColumn && in.codeInUse);
  if (c.write) c.text = std::string(in.text);
  bool moved = false;
  if (in.fromKeyboard) {
    moved = true;
    // Retyping the item's own code, in any case, still moves the cursor; another item's code beeps
    // and keeps the cursor in place.
    if (!c.write && !SameIgnoringCase(in.ownCode, in.text)) {
      c.beep = true;
      moved = false;
    }
  }
  if (moved) {
    if (in.key != GCELL_KEY_ENTER) {
      c.keys = {in.key};
    } else if (in.cursorMovesDown) {
      c.keys = {GCELL_KEY_DOWN};
    } else if (in.fullColumns == in.field + 1) {
      // The last fully shown column: on to the start of the next line.
      c.keys.assign(static_cast<std::size_t>(in.field) + 1, GCELL_KEY_LEFT);
      c.keys[0] = GCELL_KEY_DOWN;
    } else {
      c.keys = {GCELL_KEY_RIGHT};
    }
  }
  c.updateViews = c.write || moved;
  return c;
}
