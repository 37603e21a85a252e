// Copying a selection as tab-separated text to the clipboard.
#include <algorithm>

#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "Str/strclass.h"

namespace {

// Builds tab-separated text from the view and hands it to a clipboard object set once through
// GKview_SetClipboard; every copy ends in PutTextOnClipboard. CopySelection writes the current
// cell alone, or a block: one line of page dimensions, a heading line per column dimension, then
// one line per row with its row labels and cell values. CopyDimensionLabels writes either the
// current item's label or a table of the listed fields for the selected items. Item labels come
// from the view's listed-field settings through GetItemFieldText.
GKviewClipboard* g_clipboard = nullptr;

// Copies refuse blocks of these sizes or more.
constexpr std::int64_t kMaxLines = 32000;
// Example: 100 rows by 82 columns is 8200 cells and is refused, though neither side reaches
// kMaxLines.
constexpr std::int64_t kMaxCells = 8192;

// A missing cell is written as a dash; any other value is formatted with the cell's own number of
// decimals.
Status CellText(double value, std::uint8_t missing, std::uint8_t decimals, std::string* out) {
  if (missing != 0) {
    *out = "-";
    return STATUS_OK;
  }
  GLOG_CHECK(GStr_FormatNumber(out, value, decimals, false, true));
  return STATUS_OK;
}

// The text of an item in the dimension's label field.
Status LabelText(const GViewModelImpl& vm, std::int32_t d, std::int32_t item, std::string* out) {
  std::int32_t field = 0;
  const std::size_t i = KvAt(d);
  // Falls back to field 0 when the label position lies past the listed fields, and std::max turns
  // a negative field into 0.
  if (vm.labelPositions[i] < vm.listedCounts[i]) field = vm.listedFields[i][KvAt(vm.labelPositions[i])];
  GLOG_CHECK(vm.GetItemFieldText(d, std::max(0, field), item, out));
  return STATUS_OK;
}

}  // namespace

void GKview_SetClipboard(GKviewClipboard* clipboard) { g_clipboard = clipboard; }

Status PutTextOnClipboard(const std::string& text) {
  // Empty text leaves the clipboard untouched and counts as success.
  if (text.empty()) return STATUS_OK;
  if (g_clipboard == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (g_clipboard->Open() != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  Status result = STATUS_OK;
  if (g_clipboard->Empty() != STATUS_OK) {
    result = GLOG_TRACE(STATUS_FAILURE);
  } else if (g_clipboard->SetText(text) != STATUS_OK) {
    result = GLOG_TRACE(STATUS_FAILURE);
  }
  // Close runs whenever Open succeeded, even after Empty or SetText failed; the first failure is
  // the one returned.
  if (g_clipboard->Close() != STATUS_OK && result == STATUS_OK) result = GLOG_TRACE(STATUS_FAILURE);
  return result;
}

Status GViewModelImpl::CopySelection(bool all) {
  GLOG_CHECK(RequireState());
  const ViewState& vs = *state;
  bool anySelection = false;
  for (std::int32_t d = 0; d < dimensionCount; ++d) anySelection = anySelection || !vs.selections[KvAt(d)].empty();
  std::string text;
  // An unselected dimension gives all its visible items to the block.
  if (!anySelection && !all) {
    double value = 0;
    std::uint8_t missing = 0;
    std::uint8_t decimals = 0;
    GLOG_CHECK(ReadCurrentCell(&value, &missing, &decimals));
    GLOG_CHECK(CellText(value, missing, decimals, &text));
    GLOG_CHECK(PutTextOnClipboard(text));
    return STATUS_OK;
  }
  // Chosen items and strides of the row and column dimensions.
  struct AxisDim {
    std::int32_t dimension;
    std::vector<std::int32_t> items;
    std::int64_t stride;
  };
  std::vector<AxisDim> rowDims, columnDims;
  std::int64_t rows = 1;
  std::int64_t columns = 1;
  for (const bool isRow : {true, false}) {
    const std::int32_t n = isRow ? vs.rowCount : vs.columnCount;
    const std::int32_t* dims = isRow ? vs.rows.data() : vs.columns.data();
    std::vector<AxisDim>& out = isRow ? rowDims : columnDims;
    std::int64_t& total = isRow ? rows : columns;
    out.resize(KvAt(n));
    // Strides are filled from the axis's last dimension to its first, so the last varies fastest.
    // Example: row dimensions A with 2 items and B with 3 give B stride 1, A stride 3, and 6 rows.
    for (std::int32_t p = n - 1; p >= 0; --p) {
      AxisDim& a = out[KvAt(p)];
      a.dimension = dims[p];
      GLOG_CHECK(SelectedItems(a.dimension, &a.items));
      a.stride = total;
      total *= static_cast<std::int64_t>(a.items.size());
    }
  }
  // Both limits are checked before any cell is read.
  if (rows >= kMaxLines || columns >= kMaxLines) return GLOG_TRACE(KVIEW_BLOCK_TOO_LARGE);
  if (rows * columns >= kMaxCells) return GLOG_TRACE(KVIEW_BLOCK_TOO_LARGE);
  std::vector<double> values;
  std::vector<std::uint8_t> missing, decimals;
  std::int32_t count = 0;
  GLOG_CHECK(ReadSelectionCells(1, &values, &missing, &decimals, &count));
  // Cells come back row by row, row r and column c at r * columns + c; a count other than rows
  // times columns fails.
  if (count != rows * columns) return GLOG_TRACE(STATUS_FAILURE);
  try {
    std::string label;
    const std::int32_t pages = dimensionCount - vs.rowCount - vs.columnCount;
    // Page dimensions come first, as name and current-item label pairs on one line.
    for (std::int32_t p = 0; p < pages; ++p) {
      const std::int32_t d = vs.pages[KvAt(p)];
      std::string name;
      GLOG_CHECK(GetDimensionNameIn(d, currentLanguage, &name));
      std::int32_t item = 0;
      GLOG_CHECK(GetVisibleItemIndex(d, vs.display[KvAt(d)].currentItem, &item));
      GLOG_CHECK(LabelText(*this, d, item, &label));
      text += name + ": " + label + (p + 1 < pages ? "\t" : "\n");
    }
    for (const AxisDim& a : columnDims) {
      // Each heading line starts with one tab per row dimension, so the labels sit above the cell
      // columns.
      text.append(rowDims.size(), '\t');
      for (std::int64_t j = 0; j < columns; ++j) {
        // A label is written only at the start of each run of stride columns, for item (j /
        // stride) % size. With stride 3 and 2 items, columns 0 and 3 get items 0 and 1, and column
        // 6 wraps back to item 0.
        if (j % a.stride == 0) {
          const std::int32_t item = a.items[KvAt(static_cast<std::int32_t>((j / a.stride) % static_cast<std::int64_t>(a.items.size())))];
          GLOG_CHECK(LabelText(*this, a.dimension, item, &label));
          text += label;
        }
        text += j + 1 < columns ? '\t' : '\n';
      }
    }
    std::string cell;
    for (std::int64_t r = 0; r < rows; ++r) {
      for (const AxisDim& a : rowDims) {
        if (r % a.stride == 0) {
          const std::int32_t item = a.items[KvAt(static_cast<std::int32_t>((r / a.stride) % static_cast<std::int64_t>(a.items.size())))];
          GLOG_CHECK(LabelText(*this, a.dimension, item, &label));
          text += label;
        }
        text += '\t';
      }
      for (std::int64_t c = 0; c < columns; ++c) {
        const std::size_t at = KvAt(static_cast<std::int32_t>(r * columns + c));
        GLOG_CHECK(CellText(values[at], missing[at], decimals[at], &cell));
        text += cell;
        text += c + 1 < columns ? '\t' : '\n';
      }
    }
    // The last line's newline is dropped.
    if (!text.empty() && text.back() == '\n') text.pop_back();
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(PutTextOnClipboard(text));
  return STATUS_OK;
}

Status GViewModelImpl::CopyDimensionLabels(std::int32_t d, bool all) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  const ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  std::string text;
  try {
    if (!vs.selections[i].empty() || all) {
      // With all asked but nothing selected and nothing visible, nothing is copied.
      if (vs.selections[i].empty() && vs.display[i].visibleCount == 0) return STATUS_OK;
      const std::int32_t n = listedCounts[i];
      std::string value;
      // The first line holds the listed fields' names, then one line per selected item with its
      // text in each listed field.
      for (std::int32_t p = 0; p < n; ++p) {
        GLOG_CHECK(FieldName(d, listedFields[i][KvAt(p)], &value));
        text += value;
        text += p + 1 < n ? '\t' : '\n';
      }
      std::vector<std::int32_t> items;
      GLOG_CHECK(SelectedItems(d, &items));
      for (const std::int32_t item : items)
        for (std::int32_t p = 0; p < n; ++p) {
          GLOG_CHECK(GetItemFieldText(d, listedFields[i][KvAt(p)], item, &value));
          text += value;
          text += p + 1 < n ? '\t' : '\n';
        }
    } else {
      const KviewDisplay& r = vs.display[i];
      if (r.visibleCount == 0 || r.currentItem < 0) return STATUS_OK;
      std::int32_t item = 0;
      GLOG_CHECK(GetVisibleItemIndex(d, r.currentItem, &item));
      std::int32_t field = 0;
      // The current field falls back to field 0 when it lies past the listed fields, as in
      // LabelText.
      if (currentFields[i] < listedCounts[i]) field = listedFields[i][KvAt(currentFields[i])];
      GLOG_CHECK(GetItemFieldText(d, std::max(0, field), item, &text));
      // A single space stands in for empty text, since empty text would never reach the clipboard.
      if (text.empty()) text = " ";
    }
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(PutTextOnClipboard(text));
  return STATUS_OK;
}
