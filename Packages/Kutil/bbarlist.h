// The builder bar's rows without a window (the bar lives in the shell): the elements of a build definition in display order,
// the row shown first, and what a click at a height hits.
//
// An element is named by its entry kind and its index within that kind, both whole: any number of
// rows is told apart (no index is packed into a few bits of a code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Log/status.h"

struct GBuilderElement {
  EntryKind kind = 0;
  std::int32_t index = 0;
  std::string name;   // the stored name
  std::string text;   // shown: a source field's name text, else the stored name
  bool numeric = false;
  bool weight = false;
  bool used = false;           // the table uses it (drawn grey, not dragged)
  bool throughSeries = false;  // used only through a series of an extract definition ("*")
};

// The rows of the definition: its source fields and, unless it is an extract definition, its
// series, user-defined fields and recode entries; each group in index order, or all sorted by
// their texts byte by byte when sort is set (equal texts: the later element first).
[[nodiscard]] Status GBuilderBar_ListElements(const GBuildDefinition& definition, bool sort, LanguageNumber view,
                                              LanguageNumber fallback, std::vector<GBuilderElement>* out);
// The row of the element named top (0 when the name is empty, names no entry or no row).
std::size_t GBuilderBar_TopIndex(const GBuildDefinition& definition, const std::vector<GBuilderElement>& rows,
                                 const std::string& top);
// The row at y below the top row: *found false past the rows shown. 5000 for a row height of 0.
[[nodiscard]] Status GBuilderBar_HitTest(const std::vector<GBuilderElement>& rows, std::size_t top,
                                         std::size_t shown, int rowHeight, int y, std::size_t* row, bool* found);
// The new top row after a scroll by code (line or page up or down, or to a position).
enum class GBuilderScroll { LineUp, LineDown, PageUp, PageDown, Position };
std::size_t GBuilderBar_Scroll(std::size_t top, std::size_t shown, std::size_t count, std::size_t visible,
                               GBuilderScroll code, std::size_t position);
