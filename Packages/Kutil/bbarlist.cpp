/*
 * Builds the builder bar's rows from a build definition and answers questions about them without
 * any window. ListElements fills the vector that TopIndex and HitTest then index into, so a stored
 * row number is only valid for the list it came from. Scroll works on row numbers alone and clamps
 * the new top row so that the list never scrolls past its last full screen.
 */
#include "Kutil/bbarlist.h"

#include <algorithm>

#include "Dt/dt.h"
#include "Log/log.h"

namespace {

// The text kind asked of GetFieldCodeText for a source field's shown text.
constexpr std::uint32_t kNameText = 8;

}  // namespace

Status GBuilderBar_ListElements(const GBuildDefinition& definition, bool sort, LanguageNumber view,
                                LanguageNumber fallback, std::vector<GBuilderElement>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  try {
    std::int32_t weight = -1;
    bool hasWeight = false;
    GLOG_CHECK(definition.GetWeightField(&weight, &hasWeight));
    for (std::int32_t i = 0; i < definition.GetSourceFieldCount(); ++i) {
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(definition.GetSourceField(i, &field));
      GBuilderElement e{GBLDDEF_SOURCE_FIELD, i, field->name, field->name};
      std::string text;
      // A failing lookup or an empty text falls back to the stored name, and the lookup's logged
      // error is cleared so it is not reported by a later step.
      if (definition.GetFieldCodeText(field->name, kNameText, view, fallback, &text) == STATUS_OK && !text.empty())
        e.text = text;
      else
        (void)GLog_Clear();
      GLOG_CHECK(GDt_IsNumericType(field->dataType, &e.numeric));
      // Only the source field whose index equals the definition's weight field is marked, and only
      // when a weight field is set.
      e.weight = hasWeight && weight == i;
      out->push_back(std::move(e));
    }
    // Extract definitions list their source fields alone.
    if (definition.GetKind() != GBLDDEF_EXTRACT) {
      for (std::int32_t i = 0; i < definition.GetSeriesCount(); ++i) {
        SeriesEntry* s = nullptr;
        GLOG_CHECK(definition.GetSeries(i, &s));
        out->push_back({GBLDDEF_SERIES, i, s->name, s->name});
      }
      for (std::int32_t i = 0; i < definition.GetUserFieldCount(); ++i) {
        UserFieldEntry* u = nullptr;
        GLOG_CHECK(definition.GetUserField(i, &u));
        out->push_back({GBLDDEF_USER_FIELD, i, u->name, u->name});
      }
      for (std::int32_t i = 0; i < definition.GetRecodeCount(); ++i) {
        std::string name;
        GLOG_CHECK(definition.GetRecodeName(i, &name));
        out->push_back({GBLDDEF_RECODE, i, name, name});
      }
    }
    if (sort) {
      // Of two equal texts the element put in later comes first.
      std::reverse(out->begin(), out->end());
      std::stable_sort(out->begin(), out->end(),
                       [](const GBuilderElement& a, const GBuilderElement& b) { return a.text < b.text; });
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A lookup failure is cleared from the log and treated like an unknown name, so any failure yields
// row 0.
std::size_t GBuilderBar_TopIndex(const GBuildDefinition& definition, const std::vector<GBuilderElement>& rows,
                                 const std::string& top) {
  if (top.empty()) return 0;
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  if (definition.FindField(top, &index, &kind, &found) != STATUS_OK || !found) {
    (void)GLog_Clear();
    return 0;
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].kind == kind && rows[r].index == index) return r;
  }
  return 0;
}

// The row is top plus y divided by rowHeight: with rowHeight 16, y 40 and top 5, r is 2 and the
// row is 7 if 2 is below shown and 7 is below the row count. A negative y or a miss leaves *row
// unchanged and *found false, and a rowHeight of 0 or less fails.
Status GBuilderBar_HitTest(const std::vector<GBuilderElement>& rows, std::size_t top, std::size_t shown,
                           int rowHeight, int y, std::size_t* row, bool* found) {
  if (row == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  if (rowHeight <= 0) return GLOG_TRACE(STATUS_FAILURE);
  if (y < 0) return STATUS_OK;
  const auto r = static_cast<std::size_t>(y / rowHeight);
  if (r >= shown || top + r >= rows.size()) return STATUS_OK;
  *row = top + r;
  *found = true;
  return STATUS_OK;
}

// Page steps move by shown rows, but the clamp uses visible. With count 30 and visible 10 the last
// top is 20, so a PageDown from 18 with shown 10 gives 28, cut to 20; when count is at most
// visible every code yields 0.
std::size_t GBuilderBar_Scroll(std::size_t top, std::size_t shown, std::size_t count, std::size_t visible,
                               GBuilderScroll code, std::size_t position) {
  std::size_t t = top;
  switch (code) {
    case GBuilderScroll::LineUp: t = top > 0 ? top - 1 : 0; break;
    case GBuilderScroll::LineDown: t = top + 1; break;
    case GBuilderScroll::PageUp: t = top > shown ? top - shown : 0; break;
    case GBuilderScroll::PageDown: t = top + shown; break;
    case GBuilderScroll::Position: t = position; break;
  }
  const std::size_t last = count > visible ? count - visible : 0;
  return std::min(t, last);
}
