// The query view's rules without a window: what a drag over the grid answers and marks, what a
// drop of a source field does to the document, how the columns scroll, when the join/split button
// works and how many values a column shows. GQview (qview*.cpp) applies them to its screen and
// document; the tests drive them with plain numbers.
//
// Columns are the document's (0-based, count N); "first" is the first visible column; a region's
// column counts from the first visible one.
#pragma once

#include <cstdint>

#include "Log/status.h"

// The query view's control ids and its column-drag mode.
inline constexpr int GQVIEW_BUTTON = 1224;
inline constexpr int GQVIEW_SCROLLBAR = 1124;
inline constexpr int GQVIEW_MODE_COLUMN_DRAG = 18;
// The connector texts of the button: what pressing it makes.
inline constexpr int GQVIEW_TEXT_OR = 966;
inline constexpr int GQVIEW_TEXT_AND = 967;
// Warnings: the group already constrains the field; a date field without periodicity.
inline constexpr int GQVIEW_TEXT_FIELD_TWICE = 7250;
inline constexpr int GQVIEW_TEXT_NO_PERIODICITY = 32301;

// Drop answers after a drop.
inline constexpr std::int32_t GQVIEW_DROP_CONFLICT = 5;
inline constexpr std::int32_t GQVIEW_DROP_ADDED = 6;
inline constexpr std::int32_t GQVIEW_DROP_REPLACED = 7;

// The answer while a payload of the kind moves over a region (region kind 0 outside, 1 cell, 2
// heading, 3 group strip) at document column column: 10 for a query column and for a field outside
// the grid or right of the first empty column; 11 when a field would be added (first empty column,
// group strip); 12 when it would replace the column's constraint; 0 for other payloads.
std::int32_t GQview_DragAnswer(int payloadKind, std::int32_t regionKind, std::int32_t column, std::int32_t count);

// The mark an answer shows: none, the inverted column or the inverted strip. A column that is the
// current one is inverted already and gets no second mark.
enum class GQviewMark { None, Column, Boundary };
GQviewMark GQview_MarkOf(std::int32_t answer, std::int32_t regionKind, std::int32_t column, std::int32_t current,
                         std::int32_t count);

// What dropping a field at a region (kinds 1 to 3) at document column does.
struct GQviewDrop {
  enum Op { kNothing, kAppendInNewGroup, kInsertAfter, kReplace } op = kNothing;
  std::int32_t column = 0;   // the column InsertAfter or Replace takes
  std::int32_t current = 0;  // the current column afterwards
  std::int32_t answer = 0;   // 6 added, 7 replaced
};
GQviewDrop GQview_DecideDrop(std::int32_t regionKind, std::int32_t column, std::int32_t count);

// Scroll codes of the horizontal scroll bar.
enum class GQviewScroll { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Left, Right, EndScroll };
// The new first visible column; 5000 for a thumb position not below the count.
[[nodiscard]] Status GQview_Scroll(GQviewScroll code, std::int32_t position, std::int32_t first, std::int32_t count,
                                   std::int32_t* newFirst);

// The button works when the current column and the one after it are both visible and the one after
// it exists.
bool GQview_ButtonEnabled(std::int32_t current, std::int32_t first, std::int32_t visible, std::int32_t count);
// The scroll bar shows when the columns fill the visible ones (range 0 .. count - 1).
bool GQview_ScrollBarShown(std::int32_t count, std::int32_t visible);
// A column of values values in rows value rows: how many it draws, and whether the last row shows
// the marker of more values instead.
void GQview_ValueRows(std::int32_t values, std::int32_t rows, std::int32_t* drawn, bool* more);
