/*
 * Finds items of one dimension without a window: it parses optional number bounds, turns the
 * dialog's inputs into a GFindCriterion, narrows or widens the shown items through
 * GOrbis_SearchItems, and runs find next over a listed field or over cell values.
 * GMarvix_ReadFindInputs writes the criterion only after every input passed, and reports a refused
 * input through its error and input outputs while still returning STATUS_OK. GMarvix_SearchItems
 * hands copies of the stored item order and visible list to the engine, and writes them back into
 * the ViewState only on success. Find next starts after the current visible position. Over fields
 * it wraps silently; over cells it asks before wrapping and reads cells in batches. Outcomes are
 * reported through Langm message boxes.
 */
#include "Shellutil/zoomutil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Dimf/dimf.h"
#include "Jdate/jdate.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbissearch.h"
#include "Str/strclass.h"
#include "Tscalc/tscalc.h"
#include "Wx/wxboxes.h"

namespace {

// The largest finite double. A number criterion keeps it as the bound value on a side that has no
// bound.
constexpr double kLargest = 1.7976931348623157e308;
// GMarvix_ReadFindInputs cuts the search text to this many characters.
constexpr std::size_t kTextRoom = 255;
// At most this many cells are read per ReadCells call. For example, 9000 candidates are read as
// 4000, 4000 and 1000, and reading stops at the first batch that holds a match.
constexpr std::int32_t kCellBatch = 4000;

// Folds only ASCII a–z. Every other byte stays as it is, so matching ignores case only for plain
// Latin letters.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Both bounds are inclusive, and a bound that is absent is not checked, so a criterion with
// neither bound matches every value.
bool InRange(const GFindCriterion& c, double value) {
  return (!c.hasLow || value >= c.low) && (!c.hasHigh || value <= c.high);
}

// A whole number from 1 to limit typed into an edit.
bool ReadWhole(std::string text, std::int32_t limit, std::int32_t* out) {
  // Blank text fails (has stays false), as do fractions, 0 and anything above limit. For example,
  // "2.5" fails the floor test and "13" fails when limit is 12.
  bool has = false;
  double value = 0;
  if (GMarvix_ParseOptionalNumber(&text, &has, &value) || !has) return false;
  if (value != std::floor(value) || value < 1 || value > limit) return false;
  *out = static_cast<std::int32_t>(value);
  return true;
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeap(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12 because it indexes kDays. Callers pass only months read with limit 12, or
// the defaults 1 and 12.
std::int32_t MonthLength(std::int32_t year, std::int32_t month) {
  static constexpr std::array<std::int32_t, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The user field number of the dimension's listed field (the engine's search takes it).
Status FieldNumberOf(const GViewModel& vm, std::int32_t d, std::int32_t listed, std::int32_t* out,
                     std::uint32_t* type) {
  // A listed field's position differs from its field number in the table, so the field's name
  // links the two.
  GDimField field;
  GLOG_CHECK(vm.GetListedField(d, listed, &field));
  std::string name;
  GLOG_CHECK(field.GetName(&name));
  GLOG_CHECK(field.GetType(type));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  GLOG_CHECK(GOrbis_FindFieldByName(table, d, name, out));
  return STATUS_OK;
}

// The item index at every dimension's current position (the cell address of the cell search).
Status CurrentItems(const GViewModel& vm, std::vector<std::int32_t>* items) {
  // Holds one entry per dimension, including the searched one, as the engine's cell address.
  std::int32_t n = 0;
  GLOG_CHECK(vm.GetDimensionCount(&n));
  items->assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t d = 0; d < n; ++d) GLOG_CHECK(vm.GetCurrentItemIndex(d, &(*items)[static_cast<std::size_t>(d)]));
  return STATUS_OK;
}

// Reads the cells of the candidates' positions (visible positions of d) at the current positions
// of the other dimensions through the view's time-series settings.
Status ReadCandidateCells(const GViewModel& vm, std::int32_t d, const std::vector<std::int32_t>& candidates,
                          std::vector<double>* values, std::vector<std::uint8_t>* missing) {
  std::int32_t n = 0;
  GLOG_CHECK(vm.GetDimensionCount(&n));
  // positions keeps pointers into current, so current is never resized after those pointers are
  // taken.
  std::vector<std::int32_t> current(static_cast<std::size_t>(n), 0);
  std::vector<const std::int32_t*> positions(static_cast<std::size_t>(n));
  std::vector<std::int32_t> counts(static_cast<std::size_t>(n), 1);
  for (std::int32_t k = 0; k < n; ++k) {
    bool has = false;
    GLOG_CHECK(vm.GetCurrentItem(k, &current[static_cast<std::size_t>(k)], &has));
    positions[static_cast<std::size_t>(k)] = &current[static_cast<std::size_t>(k)];
  }
  // Every other dimension gives one position (count 1) and d gives all candidates, so ReadCells
  // reads one line of cells along d.
  positions[static_cast<std::size_t>(d)] = candidates.data();
  counts[static_cast<std::size_t>(d)] = static_cast<std::int32_t>(candidates.size());
  // Sized to the candidates, so ReadCells writes one value and one missing flag per candidate, in
  // the candidates' order.
  values->assign(candidates.size(), 0.0);
  missing->assign(candidates.size(), 0);
  GLOG_CHECK(vm.ReadCells(positions.data(), counts.data(), values->data(), missing->data(), nullptr,
                          static_cast<std::int32_t>(candidates.size())));
  return STATUS_OK;
}

// The cell search of find next over the candidates in order; *at the first match or -1.
Status FirstMatchingCell(const GViewModel& vm, const GFindCriterion& c, const std::vector<std::int32_t>& candidates,
                         std::int32_t* at) {
  *at = -1;
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  // Candidates are scanned in the given order, so the first match found is the nearest one.
  for (std::size_t start = 0; start < candidates.size(); start += kCellBatch) {
    const std::size_t end = std::min(candidates.size(), start + kCellBatch);
    const std::vector<std::int32_t> batch(candidates.begin() + static_cast<std::ptrdiff_t>(start),
                                          candidates.begin() + static_cast<std::ptrdiff_t>(end));
    GLOG_CHECK(ReadCandidateCells(vm, c.dimension, batch, &values, &missing));
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // A missing cell reads as 0, as the engine's search reads it.
      const double value = missing[i] != 0 ? 0.0 : values[i];
      if (InRange(c, value)) {
        *at = batch[i];
        return STATUS_OK;
      }
    }
  }
  return STATUS_OK;
}

// Looks at positions after p first. For example, with count 5 and p 1 it looks at {2, 3, 4}. The
// current position is never a candidate.
Status FindNextByCells(GViewModel& vm, const GFindCriterion& c, std::int32_t p, std::int32_t count, bool* found) {
  std::vector<std::int32_t> after;
  for (std::int32_t k = p + 1; k < count; ++k) after.push_back(k);
  std::int32_t at = -1;
  GLOG_CHECK(FirstMatchingCell(vm, c, after, &at));
  // The question comes only when something lies before p. With p 0 there is no question. With p on
  // the last position, after is empty, so the question comes before any cell is read.
  if (at < 0 && p > 0) {
    int answer = GLANGM_ANSWER_NO;
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO, &answer, GFIND_TEXT_WRAP));
    // Any answer other than Yes ends the search: found stays false and no message is shown.
    if (answer != GLANGM_ANSWER_YES) return STATUS_OK;
    std::vector<std::int32_t> before;
    for (std::int32_t k = 0; k < p; ++k) before.push_back(k);
    GLOG_CHECK(FirstMatchingCell(vm, c, before, &at));
  }
  // Reached when nothing matched with no wrap possible, and also when the wrapped part found
  // nothing as well.
  if (at < 0) {
    GFindCellWords words;
    GLOG_CHECK(GMarvix_DescribeCellSearch(vm, c, &words));
    GLOG_CHECK(GLangm_MessageBox(0, GFIND_TEXT_NO_FURTHER_CELL, words.dimension, words.values, words.cells));
    return STATUS_OK;
  }
  GLOG_CHECK(vm.SetCurrentItem(c.dimension, at));
  *found = true;
  return STATUS_OK;
}

// Wraps without asking. Candidates run (p+1) mod count up to p-1, for example 9, 10, 0, …, 7 for
// count 11 and p 8. With count 1 nothing is looked at.
Status FindNextByField(GViewModel& vm, const GFindCriterion& c, std::int32_t p, std::int32_t count, bool* found) {
  GDimField field;
  GLOG_CHECK(vm.GetListedField(c.dimension, c.field, &field));
  std::uint32_t type = 0;
  GLOG_CHECK(field.GetType(&type));
  const int kind = GMarvix_FindKindOfFieldType(type);
  // A field type with no find kind cannot be searched.
  if (kind < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::string text;
  for (std::int32_t step = 1; step < count; ++step) {
    const std::int32_t k = (p + step) % count;
    bool match = false;
    // Date fields are compared as day numbers, not through their text.
    if (type == ORBIS_FIELD_DATE) {
      std::int32_t day = 0;
      GLOG_CHECK(vm.GetVisibleItemDate(c.dimension, k, &day));
      match = InRange(c, day);
    } else {
      // A number field's blank or non-numeric text fails to match and the scan goes on, so a group
      // item is passed over.
      GLOG_CHECK(vm.GetListedFieldText(c.dimension, c.field, k, &text));
      match = GMarvix_FieldTextMatches(kind, text, c);
    }
    if (match) {
      GLOG_CHECK(vm.SetCurrentItem(c.dimension, k));
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// A bound of the search as the user would type it back.
std::string NumberText(double value) {
  char text[32];
  // %.15g writes 100000 as "100000" and 1.5 as "1.5", with no trailing zeros.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

// Returns true when the text is not a number. Trailing spaces and tabs are trimmed from *text in
// place. Blank text is valid with hasValue false. Any other text sets hasValue true and writes the
// parsed value, even when it is refused.
bool GMarvix_ParseOptionalNumber(std::string* text, bool* hasValue, double* value) {
  while (!text->empty() && (text->back() == ' ' || text->back() == '\t')) text->pop_back();
  *hasValue = false;
  if (text->empty()) return false;
  bool ok = false;
  double parsed = 0;
  (void)GStr_ParseDouble(*text, &parsed, &ok);
  *hasValue = true;
  *value = parsed;
  return !ok || text->find_first_not_of(" \t") == std::string::npos;
}

bool GMarvix_FieldTextMatches(int kind, const std::string& text, const GFindCriterion& c) {
  if (kind == GFIND_KIND_NUMBER) {
    // An empty value (a group's) or one that is no number is passed over, not an error.
    if (text.find_first_not_of(' ') == std::string::npos) return false;
    double value = 0;
    bool ok = false;
    (void)GStr_ParseDouble(text, &value, &ok);
    return ok && InRange(c, value);
  }
  return Upper(text).find(Upper(c.text)) != std::string::npos;
}

// A result of -1 marks a type that cannot be searched: GMarvix_ListFindEntries skips it and
// FindNextByField refuses it.
int GMarvix_FindKindOfFieldType(std::uint32_t type) {
  switch (type) {
    case ORBIS_FIELD_TEXT:
    case ORBIS_FIELD_CODE:
      return GFIND_KIND_TEXT;
    case ORBIS_FIELD_BOOLEAN:
      return GFIND_KIND_YES_NO;
    case ORBIS_FIELD_SHORT:
    case ORBIS_FIELD_LONG:
    case ORBIS_FIELD_DOUBLE:
      return GFIND_KIND_NUMBER;
    case ORBIS_FIELD_DATE:
      return GFIND_KIND_DATE;
    default:
      return -1;
  }
}

// When values is set, a cell-values entry of number kind comes first. Fields of other types are
// skipped, so an entry's position in out can differ from its field index. dates turns true when
// any listed field is a date.
Status GMarvix_ListFindEntries(const GViewModel& vm, std::int32_t dimension, bool values, std::vector<GFindEntry>* out,
                               bool* dates) {
  out->clear();
  *dates = false;
  if (values) {
    GFindEntry entry;
    GLOG_CHECK(GLangm_FormatText(GFIND_TEXT_CELL_VALUES, &entry.name));
    entry.kind = GFIND_KIND_NUMBER;
    out->push_back(entry);
  }
  std::int32_t count = 0;
  GLOG_CHECK(vm.GetListedFieldCount(dimension, &count));
  for (std::int32_t i = 0; i < count; ++i) {
    GDimField field;
    GLOG_CHECK(vm.GetListedField(dimension, i, &field));
    std::uint32_t type = 0;
    GFindEntry entry;
    GLOG_CHECK(field.GetType(&type));
    GLOG_CHECK(field.GetName(&entry.name));
    entry.field = i;
    entry.kind = GMarvix_FindKindOfFieldType(type);
    if (entry.kind < 0) continue;
    if (entry.kind == GFIND_KIND_DATE) *dates = true;
    out->push_back(entry);
  }
  return STATUS_OK;
}

Status GMarvix_ReadFindInputs(const GFindInputs& in, GFindCriterion* criterion, TextId* error, GFindInput* input) {
  *error = TextId{0};
  *input = GFindInput::None;
  // Work happens on a copy, so a refused input leaves *criterion as it was.
  GFindCriterion c = *criterion;
  c.mode = in.mode;
  c.field = in.field;
  auto fail = [&](TextId text, GFindInput at) {
    *error = text;
    *input = at;
    return STATUS_OK;
  };
  switch (in.kind) {
    case GFIND_KIND_TEXT:
      // Only the text changes; bounds stay as they were in the criterion.
      c.text = in.text.substr(0, kTextRoom);
      break;
    case GFIND_KIND_YES_NO:
      c.hasLow = c.hasHigh = true;
      // yesNo 0 means Yes (1.0); any other value means No (0.0). Equal bounds match only that
      // value.
      c.low = c.high = in.yesNo == 0 ? 1.0 : 0.0;
      c.text = in.yesNo == 0 ? "Yes" : "No";
      break;
    case GFIND_KIND_NUMBER: {
      // Bounds are reset to unbounded so that an earlier criterion's bounds do not carry over.
      c.hasLow = c.hasHigh = false;
      c.low = -kLargest;
      c.high = kLargest;
      std::string low = in.low, high = in.high;
      bool hasLow = false, hasHigh = false;
      double lowValue = 0, highValue = 0;
      // Checked in order: the low text, then the high text, then their order. For example, "5" and
      // "3" are refused at Low with LOW_ABOVE_HIGH.
      if (GMarvix_ParseOptionalNumber(&low, &hasLow, &lowValue)) return fail(GFIND_TEXT_BAD_NUMBER, GFindInput::Low);
      if (GMarvix_ParseOptionalNumber(&high, &hasHigh, &highValue))
        return fail(GFIND_TEXT_BAD_NUMBER, GFindInput::High);
      if (hasLow && hasHigh && lowValue > highValue) return fail(GFIND_TEXT_LOW_ABOVE_HIGH, GFindInput::Low);
      if (hasLow) {
        c.hasLow = true;
        c.low = lowValue;
      }
      if (hasHigh) {
        c.hasHigh = true;
        c.high = highValue;
      }
      break;
    }
    case GFIND_KIND_DATE: {
      // The defaults cover whole years: with periodicity 1, "1900" to "1901" gives 1900-01-01 to
      // 1901-12-31.
      std::int32_t y1 = 0, y2 = 0, m1 = 1, m2 = 12, d1 = 1, d2 = 31;
      if (!ReadWhole(in.fromYear, 9999, &y1)) return fail(GFIND_TEXT_BAD_YEAR, GFindInput::FromYear);
      if (!ReadWhole(in.toYear, 9999, &y2)) return fail(GFIND_TEXT_BAD_YEAR, GFindInput::ToYear);
      // Months are read when periodicity is at least 2, and days when it is above 12.
      if (in.periodicity >= 2) {
        if (!ReadWhole(in.fromMonth, 12, &m1)) return fail(GFIND_TEXT_BAD_MONTH, GFindInput::FromMonth);
        if (!ReadWhole(in.toMonth, 12, &m2)) return fail(GFIND_TEXT_BAD_MONTH, GFindInput::ToMonth);
      }
      // Without days, the range runs to the last day of the to-month. For example, 2000-2 ends on
      // the 29th and 1900-2 on the 28th.
      d2 = MonthLength(y2, m2);
      if (in.periodicity > 12) {
        // A day is limited by its own month, so 2001-02-29 is refused at FromDay.
        if (!ReadWhole(in.fromDay, MonthLength(y1, m1), &d1)) return fail(GFIND_TEXT_BAD_DAY, GFindInput::FromDay);
        if (!ReadWhole(in.toDay, MonthLength(y2, m2), &d2)) return fail(GFIND_TEXT_BAD_DAY, GFindInput::ToDay);
      }
      JulianDay from = 0, to = 0;
      GLOG_CHECK(GJdate_ToDayNumber(&from, y1, m1, d1));
      GLOG_CHECK(GJdate_ToDayNumber(&to, y2, m2, d2));
      // A reversed range is reported at FromYear, whichever part of the date differs.
      if (from > to) return fail(GFIND_TEXT_START_AFTER_END, GFindInput::FromYear);
      c.hasLow = c.hasHigh = true;
      c.low = from;
      c.high = to;
      break;
    }
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
  *criterion = c;
  return STATUS_OK;
}

// Cell search (field < 0) refuses an empty dimension and addresses cells by every dimension's
// current item. Field search passes the table field number. The engine rewrites copies of the
// order and the shown list, and the ViewState is touched only after it succeeds.
Status GMarvix_SearchItems(GViewModel& vm, const GFindCriterion& c) {
  ViewState* vs = nullptr;
  GLOG_CHECK(vm.GetViewState(&vs));
  const std::int32_t d = c.dimension;
  std::int32_t dimensions = 0;
  GLOG_CHECK(vm.GetDimensionCount(&dimensions));
  if (d < 0 || d >= dimensions) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::int32_t> items;
  std::int32_t field = -1;
  if (c.field < 0) {
    bool empty = false;
    GLOG_CHECK(vm.HasEmptyDimension(&empty));
    if (empty) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(CurrentItems(vm, &items));
  } else {
    std::uint32_t type = 0;
    GLOG_CHECK(FieldNumberOf(vm, d, c.field, &field, &type));
  }
  GTsCalc settings;
  GLOG_CHECK(vm.CopyTimeSeriesSettingsTo(&settings));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  const auto i = static_cast<std::size_t>(d);
  const std::int32_t n = vs->itemCounts[i];
  std::vector<std::int32_t>& stored = vs->itemOrders[i];
  // The stored order must hold at least n entries.
  if (stored.size() < static_cast<std::size_t>(n)) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::int32_t> order(stored.begin(), stored.begin() + n);
  // A negative visibleCount is taken as 0.
  std::vector<std::int32_t> shown(vs->visibleLists[i].begin(),
                                  vs->visibleLists[i].begin() + std::max(0, vs->display[i].visibleCount));
  // The item current before, to keep it current when it is still shown.
  std::int32_t before = -1;
  bool has = false;
  std::int32_t position = 0;
  GLOG_CHECK(vm.GetCurrentItem(d, &position, &has));
  // Keeps the item index rather than the position, so the item can be found again after the list
  // changes.
  if (has && position >= 0) GLOG_CHECK(vm.GetVisibleItemIndex(d, position, &before));
  OrbisSearchRecord record;
  record.text = c.text;
  record.useMinimum = c.hasLow;
  record.useMaximum = c.hasHigh;
  record.minimum = c.low;
  record.maximum = c.high;
  GFindCellWords words;
  // The words are built before the search because both the cancel message and the success message
  // need them.
  if (c.field < 0) GLOG_CHECK(GMarvix_DescribeCellSearch(vm, c, &words));
  const Status st = GOrbis_SearchItems(table, &settings, d, field, c.mode == GFIND_NARROW ? ORBIS_SEARCH_WITHIN_SHOWN : 1,
                                       record, &order, &shown, items.empty() ? nullptr : items.data());
  // A cancelled search means nothing matched. The ViewState has not been written yet, so nothing
  // changes.
  if (st == STATUS_CANCELLED && c.field < 0)
    return GLangm_MessageBoxCancel(0, GFIND_TEXT_NO_CELL_MATCHES, words.dimension, words.values, words.cells);
  if (st == STATUS_CANCELLED) return GLangm_MessageBoxCancel(0, GFIND_TEXT_NOTHING_FOUND);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  std::copy(order.begin(), order.end(), stored.begin());
  std::vector<std::int32_t>& visible = vs->visibleLists[i];
  // The visible list only grows, and it is kept at least one entry longer than the shown list.
  if (visible.size() < shown.size() + 1) visible.resize(shown.size() + 1, 0);
  std::copy(shown.begin(), shown.end(), visible.begin());
  const auto count = static_cast<std::int32_t>(shown.size());
  vs->display[i].visibleCount = count;
  vs->itemWindows[i].shownCount = count;
  GLOG_CHECK(vm.ClearSelection(d));
  // The item that was current, looked up in the new visible list through the order.
  std::int32_t current = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    // shown holds positions in the order. A negative order entry e names item ~e, for example -4
    // gives item 3. If the earlier item is gone, the first visible position becomes current.
    const std::int32_t entry = order[static_cast<std::size_t>(shown[static_cast<std::size_t>(k)])];
    if ((entry < 0 ? ~entry : entry) == before) {
      current = k;
      break;
    }
  }
  // With nothing shown, -1 is stored in all three places.
  vs->display[i].currentItem = count > 0 ? current : -1;
  GLOG_CHECK(vm.SetCurrentItem(d, count > 0 ? current : -1));
  GLOG_CHECK(GKview_SetItemWindowCurrent(vs, d, count > 0 ? current : -1));
  // Cell searches always report what was done, with separate texts for narrowing and widening.
  if (c.field < 0) {
    const TextId said = c.mode == GFIND_NARROW ? GFIND_TEXT_CELLS_NARROWED : GFIND_TEXT_CELLS_WIDENED;
    GLOG_CHECK(GLangm_MessageBox(0, said, words.dimension, words.values, words.cells));
  }
  return STATUS_OK;
}

// The values text follows which bounds are set. The cells text joins each other dimension's name
// and the label of its current item, as in "Sex: Male, Year: 2001", and stays empty when there is
// only one dimension.
Status GMarvix_DescribeCellSearch(const GViewModel& vm, const GFindCriterion& c, GFindCellWords* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(vm.GetDimensionName(c.dimension, &out->dimension));
  const std::string low = NumberText(c.low), high = NumberText(c.high);
  if (c.hasLow && c.hasHigh) {
    GLOG_CHECK(GLangm_FormatText(GFIND_TEXT_RANGE, &out->values, low, high));
  } else if (c.hasLow) {
    GLOG_CHECK(GLangm_FormatText(GFIND_TEXT_AT_LEAST, &out->values, low));
  } else if (c.hasHigh) {
    GLOG_CHECK(GLangm_FormatText(GFIND_TEXT_AT_MOST, &out->values, high));
  } else {
    GLOG_CHECK(GLangm_GetText(GFIND_TEXT_ANY_VALUE, &out->values));
  }
  std::int32_t n = 0;
  GLOG_CHECK(vm.GetDimensionCount(&n));
  std::string items;
  for (std::int32_t d = 0; d < n; ++d) {
    if (d == c.dimension) continue;
    std::string name, label;
    GLOG_CHECK(vm.GetDimensionName(d, &name));
    std::int32_t position = -1, field = 0;
    GLOG_CHECK(vm.GetCurrentItemChecked(d, &position));
    GLOG_CHECK(vm.GetTextLabelField(d, &field));
    GLOG_CHECK(vm.GetListedFieldText(d, field, position, &label));
    items += (items.empty() ? "" : ", ") + name + ": " + label;
  }
  out->cells.clear();
  if (!items.empty()) GLOG_CHECK(GLangm_FormatText(GFIND_TEXT_CELLS_AT, &out->cells, items));
  return STATUS_OK;
}

// found is cleared first. An empty dimension gives a beep and STATUS_OK, and having no current
// item is a failure. A negative field chooses the cell search.
Status GMarvix_FindItemsByStoredCriterion(GViewModel& vm, const GFindCriterion& c, bool* found) {
  *found = false;
  bool empty = false;
  GLOG_CHECK(vm.HasEmptyDimension(&empty));
  if (empty) {
    GWx_Beep(GBeepKind::Error);
    return STATUS_OK;
  }
  std::int32_t count = 0;
  GLOG_CHECK(vm.GetVisibleItemCount(c.dimension, &count));
  std::int32_t p = -1;
  bool has = false;
  GLOG_CHECK(vm.GetCurrentItem(c.dimension, &p, &has));
  if (!has || p < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (c.field < 0) {
    GLOG_CHECK(FindNextByCells(vm, c, p, count, found));
  } else {
    GLOG_CHECK(FindNextByField(vm, c, p, count, found));
  }
  return STATUS_OK;
}
