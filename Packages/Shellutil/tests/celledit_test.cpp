// The commit rules of the two cell editors, case by case.
#include "Shellutil/celledit.h"

#include <gtest/gtest.h>

namespace {

using Keys = std::vector<int>;

// Each case runs text, cancel flag, key source, key and cursor direction through
// GCell_DecideTableCommit. It checks the write, the parsed value, the beep and the keys sent on.
TEST(CellCommitTest, TableEditor) {
  struct Case {
    const char* what;
    const char* text;
    bool cancel;
    bool keyboard;
    int key;
    bool down;
    bool write;
    double value;
    bool beep;
    Keys keys;
  };
  // The "12abc" and "1e999" rows show that text which fails to parse, or which parses past the
  // range of double, is refused with a beep: nothing is written and no key is sent.
  const Case cases[] = {
      {"escape writes nothing, moves nothing", "12", true, true, GCELL_KEY_ESCAPE, true, false, 0, false, {}},
      {"enter, cursor moves down", "12.5", false, true, GCELL_KEY_ENTER, true, true, 12.5, false, {GCELL_KEY_DOWN}},
      {"enter, cursor moves right", "-3", false, true, GCELL_KEY_ENTER, false, true, -3, false, {GCELL_KEY_RIGHT}},
      {"trailing blanks are allowed", "7  ", false, false, 0, false, true, 7, false, {}},
      {"a key other than enter passes on", "1", false, true, GCELL_KEY_DOWN, false, true, 1, false, {GCELL_KEY_DOWN}},
      {"not a number: a beep, nothing written or moved", "12abc", false, true, GCELL_KEY_ENTER, true, false, 0, true,
       {}},
      {"overflow is refused", "1e999", false, false, 0, false, false, 0, true, {}},
  };
  for (const Case& c : cases) {
    const GCellCommit r = GCell_DecideTableCommit(c.text, c.cancel, c.keyboard, c.key, c.down);
    EXPECT_EQ(r.write, c.write) << c.what;
    if (c.write) {
      EXPECT_EQ(r.value, c.value) << c.what;
    }
    EXPECT_EQ(r.beep, c.beep) << c.what;
    EXPECT_EQ(r.keys, c.keys) << c.what;
    // For the table editor, views are refreshed exactly when a value is written.
    EXPECT_EQ(r.updateViews, c.write) << c.what;
  }
}

// The same checks for GCell_DecideDimensionCommit. Here updateViews is checked on its own, because
// a code that is not written can still move the cursor.
TEST(CellCommitTest, DimensionEditor) {
  struct Case {
    const char* what;
    GDimCellInput in;
    bool write;
    bool beep;
    Keys keys;
    bool update;
  };
  // fromKeyboard is derived from key != 0, so key 0 stands for a commit without any keystroke. The
  // own code is always "R01", and codeInUse says the typed code already exists somewhere.
  const auto input = [](std::string_view text, bool code, bool inUse, int key, bool down, int field, int full) {
    GDimCellInput in;
    in.text = text;
    in.fromKeyboard = key != 0;
    in.key = key;
    in.codeColumn = code;
    in.ownCode = "R01";
    in.codeInUse = inUse;
    in.cursorMovesDown = down;
    in.field = field;
    in.fullColumns = full;
    return in;
  };
  // Cancel is set after building the input because the helper always leaves it false.
  GDimCellInput escape = input("X", false, false, GCELL_KEY_ESCAPE, true, 1, 3);
  escape.cancel = true;
  // Down, then one Left per field back to field 0: with field 2 of 3 full columns, that is two
  // Lefts.
  const Keys nextLine{GCELL_KEY_DOWN, GCELL_KEY_LEFT, GCELL_KEY_LEFT};
  const Case cases[] = {
      {"escape never writes nor moves", escape, false, false, {}, false},
      {"a label, enter with Down", input("North", false, false, GCELL_KEY_ENTER, true, 1, 3), true, false,
       {GCELL_KEY_DOWN}, true},
      {"a label, enter with Right", input("North", false, false, GCELL_KEY_ENTER, false, 1, 3), true, false,
       {GCELL_KEY_RIGHT}, true},
      {"Right in the last full column goes to the next line",
       input("North", false, false, GCELL_KEY_ENTER, false, 2, 3), true, false, nextLine, true},
      {"a new code is written", input("R99", true, false, GCELL_KEY_ENTER, true, 0, 3), true, false,
       {GCELL_KEY_DOWN}, true},
      {"the own code in another case: not written, no beep, moves",
       input("r01", true, true, GCELL_KEY_ENTER, true, 0, 3), false, false, {GCELL_KEY_DOWN}, true},
      {"another item's code: a beep, the cursor stays", input("R02", true, true, GCELL_KEY_ENTER, true, 0, 3),
       false, true, {}, false},
      {"another item's code without the keyboard: silent", input("R02", true, true, 0, true, 0, 3), false, false,
       {}, false},
      {"a key other than enter passes on", input("x", false, false, GCELL_KEY_DOWN, false, 1, 3), true, false,
       {GCELL_KEY_DOWN}, true},
  };
  for (const Case& c : cases) {
    const GCellCommit r = GCell_DecideDimensionCommit(c.in);
    EXPECT_EQ(r.write, c.write) << c.what;
    if (c.write) {
      // A written cell carries the typed text unchanged, including the case of a code.
      EXPECT_EQ(r.text, std::string(c.in.text)) << c.what;
    }
    EXPECT_EQ(r.beep, c.beep) << c.what;
    EXPECT_EQ(r.keys, c.keys) << c.what;
    EXPECT_EQ(r.updateViews, c.update) << c.what;
  }
}

}  // namespace
