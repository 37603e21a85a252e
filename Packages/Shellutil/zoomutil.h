// Finding items of a dimension, without a window: the document's last find criterion, the find
// dialog's list of fields and the reading of its inputs, the narrowing and widening search through
// the engine, and find next, which moves the current item to the next item that meets the stored
// criterion. Questions and messages go through the message-box seam of Langm (tests answer them
// with GRecordingBoxes); the dialog itself (Find/finddlg.cpp) is a thin window over these.
//
// Find next on a field compares each candidate's field text: a text field contains the stored
// text (letter case ignored), a number field lies in the stored range, a date field's date lies in
// it. A candidate whose text is empty or not a number (a group item's empty value) is passed over,
// never the end of the search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;

// The last find criterion of a document.
struct GFindCriterion {
  int dimension = 0;
  int field = -1;          // the listed position of the field compared; -1: the cell values
  int mode = 0;            // 0 narrow, 1 widen, 2 next
  std::string text;        // at most 255 bytes; "Yes" or "No" for a yes/no field
  bool hasLow = true;
  bool hasHigh = true;
  double low = 0.0;
  double high = 0.0;
};

inline constexpr int GFIND_NARROW = 0;
inline constexpr int GFIND_WIDEN = 1;
inline constexpr int GFIND_NEXT = 2;

// Kinds of the dialog's entries: the inputs they show.
inline constexpr int GFIND_KIND_TEXT = 0;
inline constexpr int GFIND_KIND_YES_NO = 1;
inline constexpr int GFIND_KIND_NUMBER = 2;
inline constexpr int GFIND_KIND_DATE = 3;

inline constexpr TextId GFIND_TEXT_TITLE{78};
inline constexpr TextId GFIND_TEXT_CELL_VALUES{80};
inline constexpr TextId GFIND_TEXT_NO{87};
inline constexpr TextId GFIND_TEXT_YES{88};
inline constexpr TextId GFIND_TEXT_NOTHING_FOUND{153};
inline constexpr TextId GFIND_TEXT_BAD_NUMBER{346};
inline constexpr TextId GFIND_TEXT_LOW_ABOVE_HIGH{347};
inline constexpr TextId GFIND_TEXT_BAD_YEAR{348};
inline constexpr TextId GFIND_TEXT_BAD_MONTH{349};
inline constexpr TextId GFIND_TEXT_BAD_DAY{350};
inline constexpr TextId GFIND_TEXT_START_AFTER_END{351};
inline constexpr TextId GFIND_TEXT_WRAP{933};
// A search on the cell values says which values it looked for, and in which cells.
inline constexpr TextId GFIND_TEXT_NO_CELL_MATCHES{10723};
inline constexpr TextId GFIND_TEXT_RANGE{10724};
inline constexpr TextId GFIND_TEXT_AT_LEAST{10725};
inline constexpr TextId GFIND_TEXT_AT_MOST{10726};
inline constexpr TextId GFIND_TEXT_ANY_VALUE{10727};
inline constexpr TextId GFIND_TEXT_NO_FURTHER_CELL{10728};
inline constexpr TextId GFIND_TEXT_CELLS_NARROWED{10729};
inline constexpr TextId GFIND_TEXT_CELLS_WIDENED{10730};
inline constexpr TextId GFIND_TEXT_CELLS_AT{10731};

// Reads an optional bound typed into a dialog: trailing blanks are removed from text; an empty text
// gives *hasValue false; otherwise the text is read as a decimal number (C locale) into *value,
// *hasValue becomes true, and the result is true (invalid) when it is not wholly a number.
bool GMarvix_ParseOptionalNumber(std::string* text, bool* hasValue, double* value);

// Whether an item's field text meets the criterion in find next: for kind 0 it contains the text
// (letter case ignored); for kind 2 it is a number within the bounds (an empty text or one that is
// no number does not match).
bool GMarvix_FieldTextMatches(int kind, const std::string& text, const GFindCriterion& criterion);

// The dialog kind of an item field's type word; -1 for a type that cannot be searched.
int GMarvix_FindKindOfFieldType(std::uint32_t type);

// One entry of the dialog's field list.
struct GFindEntry {
  std::string name;
  int field = -1;  // listed position; -1 the cell values
  int kind = GFIND_KIND_TEXT;
};
// The entries for the dimension: the cell values first when values is set, then every listed field
// that can be searched. *dates tells whether a date field is among them.
[[nodiscard]] Status GMarvix_ListFindEntries(const GViewModel& vm, std::int32_t dimension, bool values,
                                             std::vector<GFindEntry>* out, bool* dates);

// What the dialog's inputs hold when OK is pressed.
struct GFindInputs {
  int mode = GFIND_NARROW;
  int field = -1;
  int kind = GFIND_KIND_NUMBER;
  std::string text;           // kind 0
  int yesNo = 0;              // kind 1: 0 the first line ("Yes"), 1 the second ("No")
  std::string low, high;      // kind 2
  std::string fromYear, fromMonth, fromDay, toYear, toMonth, toDay;  // kind 3
  std::int32_t periodicity = 1;  // of the view, for kind 3
};
// The inputs' controls, for the focus after an error.
enum class GFindInput { None, Low, High, FromYear, ToYear, FromMonth, ToMonth, FromDay, ToDay };
// Reads the inputs into the criterion (its dimension stays). An input error gives 0 with *error set
// to the text to show and *input to the control that gets the focus; the criterion is then unchanged.
[[nodiscard]] Status GMarvix_ReadFindInputs(const GFindInputs& inputs, GFindCriterion* criterion, TextId* error,
                                            GFindInput* input);

// A search on the cell values in words: the dimension's name, the values looked for ("from 10 to
// 20", "of at least 10", ...) and the cells compared, those at the current items of the other
// dimensions (" in the cells at Sex: Male, Year: 2001"; empty for a table of one dimension).
struct GFindCellWords {
  std::string dimension;
  std::string values;
  std::string cells;
};
[[nodiscard]] Status GMarvix_DescribeCellSearch(const GViewModel& vm, const GFindCriterion& criterion,
                                                GFindCellWords* out);

// Narrows (mode 0) or widens (mode 1) the dimension's visible items through the engine's search.
// The item current before stays current when it is still visible, else the first one is. Nothing
// matched: information box 153 (10723 on the cell values, naming what was looked for), status 2,
// and nothing changes. A search on the cell values that matched says what is shown (10729 or
// 10730). 5000 when a dimension has no visible item for a search on the cell values.
[[nodiscard]] Status GMarvix_SearchItems(GViewModel& vm, const GFindCriterion& criterion);

// Find next: makes the next item that meets the criterion current (*found). On the cell values the
// search runs over the visible positions after the current one and, from the last, asks question
// 933 before it goes on at the first (unless the current one is the first); nothing found shows
// 10728, naming what was looked for.
// On a field it wraps without a question and shows nothing when nothing is found. A dimension of the
// view without a visible item: a beep and nothing else.
[[nodiscard]] Status GMarvix_FindItemsByStoredCriterion(GViewModel& vm, const GFindCriterion& criterion,
                                                        bool* found);
