// The cell-data section: the heading table and the view's cells as one table with nested headings.
//
// Where a view has no row dimension or no column dimension, the missing axis gets one empty
// heading cell in place of its headings, and the cells are read at the other axis's items alone,
// so such a view is written whole.
#include <vector>

#include "Khtml/khtml.h"
#include "Kvfilt/kvfilt.h"
#include "Log/log.h"
#include "Str/str.h"
#include "Trans/trans.h"

// Stands on one dimension of one axis of the view: 0 columns, 1 rows, 2 pages.
class HtmlAxisCursor {
 public:
  // Looks up which view dimension sits at the given position of the axis and keeps it with the
  // view. An unknown axis or a failed lookup leaves the cursor without a view, so every getter
  // then returns STATUS_FAILURE.
  [[nodiscard]] Status Init(GViewModel& view, int axis, int position) {
    // Cleared first so that a cursor reused after a failed Init cannot answer from its earlier
    // dimension.
    view_ = nullptr;
    std::int32_t dimension = 0;
    switch (axis) {
      case 0:
        GLOG_CHECK(view.GetColumnDimension(position, &dimension));
        break;
      case 1:
        GLOG_CHECK(view.GetRowDimension(position, &dimension));
        break;
      case 2:
        GLOG_CHECK(view.GetOtherDimension(position, &dimension));
        break;
      default:
        return GLOG_TRACE(STATUS_FAILURE);
    }
    view_ = &view;
    dimension_ = dimension;
    return STATUS_OK;
  }
  [[nodiscard]] Status GetDimension(std::int32_t* out) const {
    if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    *out = dimension_;
    return STATUS_OK;
  }
  // Negative counts from the view are reported as 0, so callers can loop over the result without a
  // signed check.
  [[nodiscard]] Status GetVisibleItemCount(std::uint32_t* out) const {
    if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::int32_t count = 0;
    GLOG_CHECK(view_->GetVisibleItemCount(dimension_, &count));
    *out = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    return STATUS_OK;
  }
  [[nodiscard]] Status GetDimensionName(std::string* out) const {
    if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(view_->GetDimensionName(dimension_, out));
    return STATUS_OK;
  }
  [[nodiscard]] Status GetCurrentItem(std::int32_t* out) const {
    if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(view_->GetCurrentItemChecked(dimension_, out));
    return STATUS_OK;
  }
  // Reads the text of the dimension's label field at the given item position, so labels follow
  // whichever field the view reports as the label field.
  [[nodiscard]] Status GetItemLabel(std::int32_t position, std::string* out) const {
    if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::int32_t listed = 0;
    GLOG_CHECK(view_->GetLabelFieldChecked(dimension_, &listed));
    GLOG_CHECK(view_->GetListedFieldText(dimension_, listed, position, out));
    return STATUS_OK;
  }
  // Used for page dimensions, whose one shown item is the view's current item.
  [[nodiscard]] Status GetCurrentItemLabel(std::string* out) const {
    std::int32_t position = 0;
    GLOG_CHECK(GetCurrentItem(&position));
    GLOG_CHECK(GetItemLabel(position, out));
    return STATUS_OK;
  }

 private:
  GViewModel* view_ = nullptr;
  std::int32_t dimension_ = 0;
};

// One strip of cells: all visible items of the last column dimension at fixed items of every
// other dimension. Without a column dimension a strip is the one cell at those items.
class HtmlCellStrip {
 public:
  // Prepares the arguments of ReadCells: one coordinate list and one count per view dimension,
  // indexed by dimension number, so dimension numbers must run from 0 to rows+columns+pages-1. The
  // last column dimension lists all its visible items, and page dimensions hold their current
  // item. Every other dimension holds one position, which is 0 until SetCoordinate moves it.
  // Example: 2 row, 2 column and 1 page dimension, with the last column having 4 visible items,
  // give 5 lists, counts of 1 except 4 for that dimension, and 4 value slots.
  [[nodiscard]] Status Build(GViewModel& view) {
    try {
      std::int32_t rows = 0, columns = 0, pages = 0;
      GLOG_CHECK(view.GetRowDimensionCount(&rows));
      GLOG_CHECK(view.GetColumnDimensionCount(&columns));
      GLOG_CHECK(view.GetOtherDimensionCount(&pages));
      std::int32_t stripDimension = -1;
      // Without column dimensions the strip is one cell wide.
      std::uint32_t n = 1;
      if (columns > 0) {
        HtmlAxisCursor cursor;
        GLOG_CHECK(cursor.Init(view, 0, columns - 1));
        GLOG_CHECK(cursor.GetDimension(&stripDimension));
        GLOG_CHECK(cursor.GetVisibleItemCount(&n));
      }
      const std::int32_t total = rows + columns + pages;
      // Built in locals and swapped in only after every step has succeeded, so a failed lookup, or
      // an allocation failure caught below, leaves the strip's earlier state intact.
      std::vector<std::vector<std::int32_t>> coordinates(static_cast<std::size_t>(total), std::vector<std::int32_t>(1, 0));
      std::vector<std::int32_t> counts(static_cast<std::size_t>(total), 1);
      if (stripDimension >= 0) {
        counts[static_cast<std::size_t>(stripDimension)] = static_cast<std::int32_t>(n);
        std::vector<std::int32_t>& all = coordinates[static_cast<std::size_t>(stripDimension)];
        all.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) all[i] = static_cast<std::int32_t>(i);
      }
      for (std::int32_t j = 0; j < pages; ++j) {
        HtmlAxisCursor cursor;
        GLOG_CHECK(cursor.Init(view, 2, j));
        std::int32_t dimension = 0, item = 0;
        GLOG_CHECK(cursor.GetDimension(&dimension));
        GLOG_CHECK(cursor.GetCurrentItem(&item));
        coordinates[static_cast<std::size_t>(dimension)][0] = item;
      }
      std::vector<double> values(n);
      std::vector<std::uint8_t> decimals(n), missing(n);
      coordinates_.swap(coordinates);
      counts_.swap(counts);
      values_.swap(values);
      decimals_.swap(decimals);
      missing_.swap(missing);
      n_ = n;
      dimensionCount_ = total;
      stripDimension_ = stripDimension;
      // Pointers into the inner lists are taken after the swap. They stay valid because later
      // changes only overwrite element 0 and never resize a list.
      pointers_.assign(coordinates_.size(), nullptr);
      for (std::size_t d = 0; d < coordinates_.size(); ++d) pointers_[d] = coordinates_[d].data();
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }
  void Free() {
    Clear();
  }
  void Clear() {
    coordinates_.clear();
    pointers_.clear();
    counts_.clear();
    values_.clear();
    decimals_.clear();
    missing_.clear();
    n_ = 0;
    dimensionCount_ = 0;
    stripDimension_ = -1;
  }
  // Writes only element 0 of the dimension's list. The dimension index is not checked against the
  // count Build used.
  void SetCoordinate(std::int32_t dimension, std::int32_t position) {
    coordinates_[static_cast<std::size_t>(dimension)][0] = position;
  }
  // Fills Count() values, missing flags and decimal counts at the current coordinates. A strip
  // that was never built, or whose column dimension has no visible items, has Count() 0 and reads
  // nothing.
  [[nodiscard]] Status Read(GViewModel& view) {
    if (n_ == 0) return STATUS_OK;
    GLOG_CHECK(view.ReadCells(pointers_.data(), counts_.data(), values_.data(), missing_.data(), decimals_.data(),
                              static_cast<std::int32_t>(n_)));
    return STATUS_OK;
  }

  std::uint32_t Count() const { return n_; }
  // Indexes are not checked; i must be below Count().
  double Value(std::uint32_t i) const { return values_[i]; }
  bool Missing(std::uint32_t i) const { return missing_[i] != 0; }
  std::uint8_t Decimals(std::uint32_t i) const { return decimals_[i]; }

 private:
  std::vector<std::vector<std::int32_t>> coordinates_;
  // One pointer per dimension to the first element of its coordinate list, the shape ReadCells
  // takes.
  std::vector<const std::int32_t*> pointers_;
  std::vector<std::int32_t> counts_;
  std::vector<double> values_;
  std::vector<std::uint8_t> decimals_;
  std::vector<std::uint8_t> missing_;
  std::uint32_t n_ = 0;
  std::int32_t dimensionCount_ = 0;
  std::int32_t stripDimension_ = -1;
};

namespace {

// Progress of the data rows: done counts the rows written so far, and total is the row count from
// the row-dimension headings. progress may be null.
struct RowProgress {
  const HtmlRenderProgress* progress;
  std::int64_t done;
  std::int64_t total;
};

// Wraps the text in a text node inside the non-wrapping cell, then appends the cell to the row.
Status GKhtml_AddHeadingText(PtrHtmlTh& cell, const std::string& text, PtrHtmlTr& row) {
  try {
    GLOG_CHECK(cell.PointeeRef().SetNowrap());
    PtrHtmlText content;
    GLOG_CHECK(GHdoc_New(content));
    GLOG_CHECK(content.PointeeRef().SetText(text));
    GLOG_CHECK(cell.PointeeRef().AddChild(content));
    GLOG_CHECK(row.PointeeRef().AddChild(cell));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A colspan of 0 or 1 writes no colspan attribute, which HTML reads as one column.
Status GKhtml_AddSpanHeading(std::uint32_t colspan, HtmlAlign align, const std::string& text, PtrHtmlTr& row) {
  try {
    PtrHtmlTh cell;
    GLOG_CHECK(GHdoc_New(cell));
    GLOG_CHECK(cell.PointeeRef().SetAlign(align));
    if (colspan > 1) GLOG_CHECK(cell.PointeeRef().SetColspan(static_cast<std::int32_t>(colspan)));
    GLOG_CHECK(GKhtml_AddHeadingText(cell, text, row));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Works like the span heading but over rows; a rowspan of 0 or 1 writes no attribute.
Status GKhtml_AddBlockHeading(std::uint32_t rowspan, HtmlVAlign valign, HtmlAlign align, const std::string& text,
                       PtrHtmlTr& row) {
  try {
    PtrHtmlTh cell;
    GLOG_CHECK(GHdoc_New(cell));
    GLOG_CHECK(cell.PointeeRef().SetAlign(align));
    GLOG_CHECK(cell.PointeeRef().SetVAlign(valign));
    if (rowspan > 1) GLOG_CHECK(cell.PointeeRef().SetRowspan(static_cast<std::int32_t>(rowspan)));
    GLOG_CHECK(GKhtml_AddHeadingText(cell, text, row));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Replaces the row with a fresh right-aligned TR, so value cells align right while each heading
// sets its own alignment.
Status GKhtml_NewDataRow(PtrHtmlTr& row) {
  try {
    GLOG_CHECK(GHdoc_New(row));
    GLOG_CHECK(row.PointeeRef().SetAlign(AlignRight));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status AppendRow(PtrHtmlTable& table, PtrHtmlTr& row) {
  try {
    GLOG_CHECK(table.PointeeRef().AddChild(row));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The number of dimensions of the columns (0) or rows (1) and the product of their visible item
// counts, each at least 1.
Status GKhtml_GetAxisExtent(GViewModel& view, int axis, std::uint32_t* dimensionCount, std::uint32_t* product) {
  // Pages have no extent here, so any axis other than columns or rows fails.
  if (axis != 0 && axis != 1) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0;
  GLOG_CHECK(axis == 0 ? view.GetColumnDimensionCount(&count) : view.GetRowDimensionCount(&count));
  std::uint64_t total = 1;
  for (std::int32_t k = 0; k < count; ++k) {
    HtmlAxisCursor cursor;
    GLOG_CHECK(cursor.Init(view, axis, k));
    std::uint32_t m = 0;
    GLOG_CHECK(cursor.GetVisibleItemCount(&m));
    total *= m > 0 ? m : 1;
    // Checked after each step: both factors fit in 32 bits, so the 64-bit product cannot overflow
    // before the test. Example: 3 and 4 visible items give 12. With no dimensions the loop does
    // not run and the product stays 1. A product that needs more than 32 bits returns
    // STATUS_NO_MEMORY.
    if (total > UINT32_MAX) return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  *dimensionCount = static_cast<std::uint32_t>(count);
  *product = static_cast<std::uint32_t>(total);
  return STATUS_OK;
}

// Writes one TR per column dimension, outermost first. Each opens with that dimension's name
// spanning the row-heading columns, then repeats its labels once for each combination of outer
// items, each label spanning the leaf columns beneath it. Example: A with 2 items over B with 3
// gives 6 leaf columns; the A row has 2 labels of colspan 3, and the B row has 2 × 3 = 6 labels.
// With no column dimensions no rows are written.
Status GKhtml_WriteColumnHeadings(GViewModel& view, PtrHtmlTable& table) {
  std::uint32_t columns = 0, leaves = 0;
  GLOG_CHECK(GKhtml_GetAxisExtent(view, 0, &columns, &leaves));
  std::int32_t rows = 0;
  GLOG_CHECK(view.GetRowDimensionCount(&rows));
  // A view without row dimensions has one empty heading column.
  const std::uint32_t headingColumns = rows > 0 ? static_cast<std::uint32_t>(rows) : 1;
  std::uint32_t span = leaves;
  std::uint32_t repeat = 1;
  for (std::uint32_t k = 0; k < columns; ++k) {
    HtmlAxisCursor cursor;
    GLOG_CHECK(cursor.Init(view, 0, static_cast<int>(k)));
    std::string name;
    GLOG_CHECK(cursor.GetDimensionName(&name));
    PtrHtmlTr row;
    GLOG_CHECK(GHdoc_New(row));
    GLOG_CHECK(GKhtml_AddSpanHeading(headingColumns, AlignRight, name, row));
    std::uint32_t m = 0;
    GLOG_CHECK(cursor.GetVisibleItemCount(&m));
    // Divided before use so that span is the number of leaf columns under one item of this level:
    // 6/2 = 3 for A, then 3/3 = 1 for B.
    span /= m > 0 ? m : 1;
    // Labels are read once and reused for every repeat.
    std::vector<std::string> labels(m);
    for (std::uint32_t p = 0; p < m; ++p) GLOG_CHECK(cursor.GetItemLabel(static_cast<std::int32_t>(p), &labels[p]));
    for (std::uint32_t r = 0; r < repeat; ++r) {
      for (std::uint32_t p = 0; p < m; ++p) {
        // Labels of the last level get rowspan 2 so they also fill the row of row-dimension names
        // that WriteRowDimensionHeadings appends next, beside those names.
        if (k + 1 == columns) {
          GLOG_CHECK(GKhtml_AddBlockHeading(2, VAlignTop, AlignCenter, labels[p], row));
        } else {
          GLOG_CHECK(GKhtml_AddSpanHeading(span, AlignCenter, labels[p], row));
        }
      }
    }
    // The next level's labels repeat once per combination of items of the levels so far: 1 for A,
    // then 2 for B in the example.
    repeat *= m > 0 ? m : 1;
    GLOG_CHECK(AppendRow(table, row));
  }
  return STATUS_OK;
}

// Appends the one TR that holds the row dimensions' names, one heading column each. It returns
// through rowCount the number of data rows, which is the product of the row dimensions' visible
// item counts and at least 1. Empty headings stand in for an axis that has no dimensions, matching
// the single heading column and single value column used elsewhere.
Status GKhtml_WriteRowDimensionHeadings(GViewModel& view, PtrHtmlTable& table, std::uint32_t* rowCount) {
  std::uint32_t rows = 0;
  GLOG_CHECK(GKhtml_GetAxisExtent(view, 1, &rows, rowCount));
  std::int32_t columns = 0;
  GLOG_CHECK(view.GetColumnDimensionCount(&columns));
  PtrHtmlTr row;
  GLOG_CHECK(GHdoc_New(row));
  for (std::uint32_t k = 0; k < rows; ++k) {
    HtmlAxisCursor cursor;
    GLOG_CHECK(cursor.Init(view, 1, static_cast<int>(k)));
    std::string name;
    GLOG_CHECK(cursor.GetDimensionName(&name));
    GLOG_CHECK(GKhtml_AddBlockHeading(1, VAlignMiddle, AlignLeft, name, row));
  }
  if (rows == 0) GLOG_CHECK(GKhtml_AddBlockHeading(1, VAlignMiddle, AlignLeft, std::string(), row));
  // With no column dimensions no label reaches down into this row, so an empty heading stands over
  // the one value column.
  if (columns == 0) GLOG_CHECK(GKhtml_AddBlockHeading(1, VAlignMiddle, AlignCenter, std::string(), row));
  GLOG_CHECK(AppendRow(table, row));
  return STATUS_OK;
}

// Where the data rows go while the page is written: the TR being made (its headings), the run of
// value cells that ends it, and the stream of the TABLE's rows.
struct HtmlDataRowWriter {
  GViewModel& view;
  const GNumberFormat& format;
  HtmlCellStrip& strip;
  RowProgress told;
  // The TR being built: row headings are added while descending the row levels, then
  // CompleteDataRow adds the values and writes it.
  PtrHtmlTr row;
  // Value text of the current row, emptied after each row is written.
  PtrHtmlTextCells cells;
  int depth;
  // Passed unchanged, with the next two fields, to each TR's Write.
  std::ostream& out;
  int* documentDialect;
  bool flat;
};

// Reads the strip at the coordinates set so far by the row and column levels and appends its
// values in item order. A missing cell becomes "-"; any other value is formatted with the cell's
// own decimals.
Status GKhtml_WriteCellStrip(HtmlDataRowWriter& w) {
  GLOG_CHECK(w.strip.Read(w.view));
  try {
    GHtmlTextCells& cells = w.cells.PointeeRef();
    char text[GSTR_NUMBER_TEXT_MAX];
    for (std::uint32_t i = 0; i < w.strip.Count(); ++i) {
      if (w.strip.Missing(i)) {
        GLOG_CHECK(cells.AddCell("-"));
      } else {
        std::size_t length = 0;
        GLOG_CHECK(w.format.FormatValue(w.strip.Value(i), w.strip.Decimals(i), text, &length));
        GLOG_CHECK(cells.AddCell(std::string_view(text, length)));
      }
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Walks the column dimensions except the last, outermost first, setting each to every visible item
// in turn, and reads one strip at the innermost level. Cells therefore come out in the order of
// the leaf column headings. Example: for A (2 items) over B (3), level 0 sets A to 0 and then 1,
// each time reading B's 3 cells, giving 6 per row. With 0 or 1 column dimensions the first call
// reads one strip.
Status GKhtml_WriteColumnLevel(HtmlDataRowWriter& w, std::uint32_t columnCount, std::uint32_t level) {
  if (level + 1 >= columnCount) {
    GLOG_CHECK(GKhtml_WriteCellStrip(w));
    return STATUS_OK;
  }
  HtmlAxisCursor cursor;
  GLOG_CHECK(cursor.Init(w.view, 0, static_cast<int>(level)));
  std::uint32_t m = 0;
  std::int32_t dimension = 0;
  GLOG_CHECK(cursor.GetVisibleItemCount(&m));
  GLOG_CHECK(cursor.GetDimension(&dimension));
  for (std::uint32_t p = 0; p < m; ++p) {
    w.strip.SetCoordinate(dimension, static_cast<std::int32_t>(p));
    GLOG_CHECK(GKhtml_WriteColumnLevel(w, columnCount, level + 1));
  }
  return STATUS_OK;
}

// Finishes the current data row with its value cells, writes it and starts the next one.
Status CompleteDataRow(HtmlDataRowWriter& w) {
  std::int32_t columns = 0;
  GLOG_CHECK(w.view.GetColumnDimensionCount(&columns));
  GLOG_CHECK(GKhtml_WriteColumnLevel(w, static_cast<std::uint32_t>(columns), 0));
  try {
    // The values go after the headings already in the row. The row is written to the stream at
    // once rather than kept in the document.
    GLOG_CHECK(w.row.PointeeRef().AppendChild(w.cells.RawPointee()));
    GLOG_CHECK(w.row.PointeeRef().Write(w.depth, w.out, w.documentDialect, w.flat));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GKhtml_NewDataRow(w.row));
  w.cells.PointeeRef().Clear();
  ++w.told.done;
  // The callback runs only when the pointer is set and the pointed-to callback tests true. Any
  // status other than STATUS_OK stops the writing and is returned up through every level.
  if (w.told.progress != nullptr && *w.told.progress) {
    const Status st = (*w.told.progress)(w.told.done, w.told.total);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// For each visible item of the row dimension at this level, sets the coordinate and adds the
// item's label with a rowspan equal to the data rows it covers. It then descends a level or, at
// the last level, finishes a data row. Only the first TR under an item carries that item's
// heading, because the following rows start empty and the rowspan covers them. Example: R (2
// items) over S (3) with rowsBelow 6 gives R labels spanning 3 rows and S labels spanning 1,
// producing rows R0 S0, S1, S2, R1 S0, S1, S2.
Status GKhtml_WriteRowLevel(HtmlDataRowWriter& w, std::uint32_t rowDimensionCount, std::uint32_t level,
                            std::uint32_t rowsBelow) {
  HtmlAxisCursor cursor;
  GLOG_CHECK(cursor.Init(w.view, 1, static_cast<int>(level)));
  std::uint32_t m = 0;
  std::int32_t dimension = 0;
  GLOG_CHECK(cursor.GetVisibleItemCount(&m));
  GLOG_CHECK(cursor.GetDimension(&dimension));
  // rowsBelow is the number of data rows under this level, so per is the count under one item. A
  // dimension with no visible items divides by 1 and writes nothing.
  const std::uint32_t per = rowsBelow / (m > 0 ? m : 1);
  std::string label;
  for (std::uint32_t p = 0; p < m; ++p) {
    w.strip.SetCoordinate(dimension, static_cast<std::int32_t>(p));
    GLOG_CHECK(cursor.GetItemLabel(static_cast<std::int32_t>(p), &label));
    GLOG_CHECK(GKhtml_AddBlockHeading(per, VAlignMiddle, AlignLeft, label, w.row));
    if (level + 1 == rowDimensionCount) {
      GLOG_CHECK(CompleteDataRow(w));
    } else {
      GLOG_CHECK(GKhtml_WriteRowLevel(w, rowDimensionCount, level + 1, per));
    }
  }
  return STATUS_OK;
}

// The data rows of the cell table, made while the page is written: one row at a time is read,
// made into a TR (its headings as elements, its values as one run of text cells) and written, so
// that the page never holds the view's cells. The view must outlive the writing.
class HtmlCellRows : public GHtmlElement {
 public:
  // Holds the view by reference and keeps the row count for progress and for the top row-heading
  // spans. The number format is set afterwards through SetNumberFormat.
  HtmlCellRows(GViewModel& view, std::uint32_t rowCount, const HtmlRenderProgress* progress)
      : GHtmlElement(HTML_KIND_TR, DialectAny), view_(view), rowCount_(rowCount), progress_(progress) {}

  [[nodiscard]] Status SetNumberFormat(const GNumberFormat& format) {
    GLOG_CHECK(format_.CopySettings(format));
    return STATUS_OK;
  }

  // Copies the settings, not any rows, because rows exist only while Write runs. On failure the
  // partial copy is deleted and *out stays null.
  [[nodiscard]] Status Clone(GHtmlElement** out) override {
    if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    *out = nullptr;
    auto* copy = new (std::nothrow) HtmlCellRows(view_, rowCount_, progress_);
    if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
    const Status st = copy->SetNumberFormat(format_);
    if (st != STATUS_OK) {
      delete copy;
      return GLOG_TRACE(st);
    }
    *out = copy;
    return STATUS_OK;
  }
  // The rows are TRs of their own: no tag stands for all of them.
  [[nodiscard]] Status GetStartTag(bool* has, std::string*) override {
    if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    *has = false;
    return STATUS_OK;
  }
  [[nodiscard]] Status GetEndTag(bool* has, std::string*) override {
    if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    *has = false;
    return STATUS_OK;
  }

  // Every row at the depth, as a TR child of the table would be written.
  [[nodiscard]] Status Write(int depth, std::ostream& out, int* documentDialect, bool flat) override {
    if (documentDialect == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    std::int32_t rows = 0;
    GLOG_CHECK(view_.GetRowDimensionCount(&rows));
    // A new strip and writer are made for each Write, so each writing reads the view again and
    // progress restarts at 0.
    HtmlCellStrip strip;
    HtmlDataRowWriter w{view_, format_, strip, RowProgress{progress_, 0, rowCount_}, PtrHtmlTr(), PtrHtmlTextCells(),
                        depth, out, documentDialect, flat};
    // Failures are kept in st instead of being returned, so strip.Free runs on every path after
    // the strip is built.
    Status st = strip.Build(view_);
    if (st == STATUS_OK) st = GKhtml_NewDataRow(w.row);
    if (st == STATUS_OK) st = GHdoc_New(w.cells);
    if (st == STATUS_OK) {
      if (rows > 0) {
        // rowCount_ is the total number of rows below the top level, so it divides into the top
        // dimension's rowspans.
        st = GKhtml_WriteRowLevel(w, static_cast<std::uint32_t>(rows), 0, rowCount_);
      } else {
        // One data row under the empty heading.
        st = GKhtml_AddBlockHeading(1, VAlignMiddle, AlignLeft, std::string(), w.row);
        if (st == STATUS_OK) st = CompleteDataRow(w);
      }
    }
    strip.Free();
    if (st != STATUS_OK) return GLOG_TRACE(st);
    return STATUS_OK;
  }

 private:
  GViewModel& view_;
  GNumberFormat format_;
  std::uint32_t rowCount_;
  const HtmlRenderProgress* progress_;
};

// Adds the element that writes the data rows as the table's last child, after the heading rows
// already added.
Status GKhtml_AddCellRows(GViewModel& view, const GNumberFormat& format, std::uint32_t rowCount,
                          const HtmlRenderProgress* progress, PtrHtmlTable& table) {
  auto* rows = new (std::nothrow) HtmlCellRows(view, rowCount, progress);
  if (rows == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  PtrHtmlElement held;
  // The object is deleted by hand only when Assign fails; after that, held has it.
  Status st = held.Assign(rows);
  if (st != STATUS_OK) {
    delete rows;
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(rows->SetNumberFormat(format));
  try {
    GLOG_CHECK(table.PointeeRef().AppendChild(rows));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Puts a break, then the bordered left-aligned table, then a break with a clear setting into the
// body. The table is still empty here and is filled by the caller afterwards.
Status GKhtml_AttachCellTable(PtrHtmlBody& body, PtrHtmlTable& table) {
  try {
    PtrHtmlBr before, after;
    GLOG_CHECK(GHdoc_New(before));
    GLOG_CHECK(GHdoc_New(after));
    GLOG_CHECK(body.PointeeRef().AddChild(before));
    GHtmlTable& t = table.PointeeRef();
    GLOG_CHECK(t.SetAlign(AlignLeft));
    GLOG_CHECK(t.SetCellSpacing(2));
    GLOG_CHECK(t.SetCellPadding(2));
    GLOG_CHECK(t.SetBorder());
    GLOG_CHECK(body.PointeeRef().AddChild(table));
    GLOG_CHECK(after.PointeeRef().SetClear(0));
    GLOG_CHECK(body.PointeeRef().AddChild(after));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

}  // namespace

// Writes nothing, and leaves the separator unchanged, when no attribute is selected. The 1 bit of
// parts and the 1 bit of attributes are refused with STATUS_NOT_SUPPORTED. The view is checked
// only after these tests, so a filter that selects nothing succeeds without a view. Otherwise a
// separator and the heading table come first, the cell table follows only when the 2 bit is set,
// and the next section's separator becomes SeparatorBreakRule.
Status GKhtml_WriteCellData(HtmlRenderContext& ctx, const GTableFileFilter& filter) {
  GCellDataFilter cellData;
  GLOG_CHECK(filter.GetCellDataFilter(&cellData));
  std::uint32_t attributes = 0, parts = 0;
  GLOG_CHECK(cellData.GetSelectedAttributes(&attributes));
  GLOG_CHECK(cellData.GetSelectedParts(&parts));
  if ((parts & 1) != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  if (attributes == 0) return STATUS_OK;
  if ((attributes & 1) != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  if (ctx.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GKhtml_AddSeparator(ctx));
  GLOG_CHECK(GKhtml_WriteCellDataHeading(ctx));
  if ((attributes & 2) != 0) GLOG_CHECK(GKhtml_WriteCellTable(*ctx.viewModel, ctx.numberFormat, ctx.body, ctx.progress));
  ctx.separator = SeparatorBreakRule;
  return STATUS_OK;
}

// Builds a two-column table: the table title, shown as a link when the options say so, then a name
// and current-item label for each page dimension, because those dimensions show one item each in
// the cell table.
Status GKhtml_WriteCellDataHeading(HtmlRenderContext& ctx) {
  if (ctx.viewModel == nullptr || ctx.options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  HtmlTableRowPair builder(&ctx);
  GLOG_CHECK(builder.BeginTable(true));
  GLOG_CHECK(builder.SetColumns(2));
  std::string title;
  GLOG_CHECK(ctx.viewModel->GetTableTitle(&title));
  bool linked = false;
  GLOG_CHECK(ctx.options->GetTitleLinked(&linked));
  if (linked) {
    std::string link;
    GLOG_CHECK(ctx.options->GetTitleLink(&link));
    GLOG_CHECK(builder.AddLabelledLinkRow(TextId{KHTML_TEXT_TABLE}, title, link));
  } else {
    GLOG_CHECK(builder.AddLabelledRow(TextId{KHTML_TEXT_TABLE}, title));
  }
  std::int32_t pages = 0;
  GLOG_CHECK(ctx.viewModel->GetOtherDimensionCount(&pages));
  for (std::int32_t j = 0; j < pages; ++j) {
    HtmlAxisCursor cursor;
    GLOG_CHECK(cursor.Init(*ctx.viewModel, 2, j));
    std::string name, label;
    GLOG_CHECK(cursor.GetDimensionName(&name));
    GLOG_CHECK(builder.AddHeadingCell(name + ":", AlignLeft));
    GLOG_CHECK(cursor.GetCurrentItemLabel(&label));
    GLOG_CHECK(builder.AddDataCell(label, AlignLeft));
  }
  GLOG_CHECK(builder.AppendToBody(ctx.body));
  return STATUS_OK;
}

// Order matters: the column heading rows must come right before the row-dimension heading row,
// whose cells sit beside the last column labels' second row, and the data rows come after both.
// The rowCount from the headings is passed on as the progress total and the top row span.
Status GKhtml_WriteCellTable(GViewModel& view, const GNumberFormat& format, PtrHtmlBody& body,
                             const HtmlRenderProgress* progress) {
  PtrHtmlTable table;
  GLOG_CHECK(GHdoc_New(table));
  GLOG_CHECK(GKhtml_AttachCellTable(body, table));
  GLOG_CHECK(GKhtml_WriteColumnHeadings(view, table));
  std::uint32_t rowCount = 0;
  GLOG_CHECK(GKhtml_WriteRowDimensionHeadings(view, table, &rowCount));
  GLOG_CHECK(GKhtml_AddCellRows(view, format, rowCount, progress, table));
  return STATUS_OK;
}
