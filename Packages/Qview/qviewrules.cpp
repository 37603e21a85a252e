/*
 * Pure functions turn plain numbers (region kind, document column, column count, current and first
 * visible column) into the query view's drag answers, marks, drop decisions, scroll positions and
 * display flags. No state is shared between them. GQview_MarkOf takes an answer of the kind
 * GQview_DragAnswer returns, and GQview_DecideDrop sorts the same places into append, insert and
 * replace.
 */
#include "Qview/qviewrules.h"

#include "Drgobj/drgobj.h"
#include "Log/log.h"
#include "Qryscn/qryscn.h"

std::int32_t GQview_DragAnswer(int payloadKind, std::int32_t regionKind, std::int32_t column, std::int32_t count) {
  if (payloadKind == GDRAG_KIND_NUMBER) return GDRAG_QUERY_INFO;
  if (payloadKind != GDRAG_KIND_TEXT) return GDRAG_PROHIBIT;
  // With 3 columns, column 3 is the first empty one and answers add below, while column 4 lies
  // further right and only informs.
  if (regionKind == GQRYSCN_OUTSIDE || column > count) return GDRAG_QUERY_INFO;
  if (column == count || regionKind == GQRYSCN_BOUNDARY) return GDRAG_QUERY_ADD;
  return GDRAG_QUERY_DROP;
}

GQviewMark GQview_MarkOf(std::int32_t answer, std::int32_t regionKind, std::int32_t column, std::int32_t current,
                         std::int32_t count) {
  if (answer != GDRAG_QUERY_ADD && answer != GDRAG_QUERY_DROP) return GQviewMark::None;
  if (regionKind == GQRYSCN_BOUNDARY) return GQviewMark::Boundary;
  // In an empty query, column 0 equals current 0 but is not a current column, so the mark is
  // skipped only when count > 0.
  if (regionKind == GQRYSCN_CELL || regionKind == GQRYSCN_HEADING)
    return count > 0 && column == current ? GQviewMark::None : GQviewMark::Column;
  return GQviewMark::None;
}

GQviewDrop GQview_DecideDrop(std::int32_t regionKind, std::int32_t column, std::int32_t count) {
  GQviewDrop d;
  if (regionKind == GQRYSCN_OUTSIDE) return d;
  d.answer = GQVIEW_DROP_ADDED;
  // The empty query is tested before the region kind, so even a strip drop starts a new group.
  if (count == 0) {
    d.op = GQviewDrop::kAppendInNewGroup;
    d.current = 0;
  } else if (regionKind == GQRYSCN_BOUNDARY) {
    d.op = GQviewDrop::kInsertAfter;
    d.column = column;
    d.current = column;
  } else if (column < count) {
    d.op = GQviewDrop::kReplace;
    d.column = column;
    d.current = column;
    d.answer = GQVIEW_DROP_REPLACED;
  } else {
    d.op = GQviewDrop::kInsertAfter;
    // A column at or past count inserts after the last one; with count 3 and column 7 the field
    // goes after column 2 and becomes current column 3.
    d.column = count - 1;
    d.current = count;
  }
  return d;
}

Status GQview_Scroll(GQviewScroll code, std::int32_t position, std::int32_t first, std::int32_t count,
                     std::int32_t* newFirst) {
  std::int32_t f = first;
  switch (code) {
    case GQviewScroll::LineRight:
    case GQviewScroll::PageRight:
      // Right moves stop at count - 1, and pages move one column, like lines.
      if (f + 1 < count) ++f;
      break;
    case GQviewScroll::LineLeft:
    case GQviewScroll::PageLeft:
      if (f > 0) --f;
      break;
    case GQviewScroll::ThumbPosition:
    case GQviewScroll::ThumbTrack:
      // A rejected thumb position leaves *newFirst unwritten.
      if (position < 0 || position >= count) return GLOG_TRACE(STATUS_FAILURE);
      f = position;
      break;
    case GQviewScroll::Left: f = 0; break;
    case GQviewScroll::Right: f = count > 0 ? count - 1 : 0; break;
    case GQviewScroll::EndScroll: break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  *newFirst = f;
  return STATUS_OK;
}

bool GQview_ButtonEnabled(std::int32_t current, std::int32_t first, std::int32_t visible, std::int32_t count) {
  return current >= first && current + 1 < first + visible && current + 1 < count;
}

bool GQview_ScrollBarShown(std::int32_t count, std::int32_t visible) { return visible > 0 && count >= visible; }

void GQview_ValueRows(std::int32_t values, std::int32_t rows, std::int32_t* drawn, bool* more) {
  *more = values > rows;
  *drawn = *more ? rows - 1 : values;
  // Zero rows with any values gives rows - 1 = -1, clamped to none drawn.
  if (*drawn < 0) *drawn = 0;
}
