// The items of one dimension: a table of every visible item, or the description of one item.
#include <bit>

#include "Group/group.h"
#include "Khtml/khtml.h"
#include "Kvfilt/kvfilt.h"
#include "Log/log.h"
#include "Trans/trans.h"

namespace {

constexpr std::uint32_t kItemCode = 0x1;
constexpr std::uint32_t kItemLabel = 0x2;
constexpr std::uint32_t kItemFormula = 0x4;
constexpr std::uint32_t kItemNotes = 0x8;

constexpr TextId kTextCodeColumn{9265};
constexpr TextId kTextLabelColumn{9257};
constexpr TextId kTextNotesColumn{9258};
constexpr TextId kTextFormula{9254};
constexpr TextId kTextCodeRow{9266};
constexpr TextId kTextLabelRow{9267};
constexpr TextId kTextNotes{9236};

// Writes `count` rows of cells in the same order as the headings that GKhtml_WriteItemTable adds:
// code, label, notes, formula. The table starts a new row after each run of cells equal to its
// column count. So every selected attribute adds exactly one cell per item; a missing cell would
// shift each later row.
Status GKhtml_WriteItemRows(HtmlRenderContext& ctx, std::int32_t dimension, std::int32_t count,
                            std::uint32_t attributes, HtmlTableRowPair& table) {
  GViewModel& view = *ctx.viewModel;
  // The label field is looked up once, and only when labels are selected, then reused for every
  // row.
  std::int32_t labelField = 0;
  if ((attributes & kItemLabel) != 0) GLOG_CHECK(view.GetLabelField(dimension, &labelField));
  std::string text;
  for (std::int32_t i = 0; i < count; ++i) {
    if ((attributes & kItemCode) != 0) {
      // Field 0 is read as the item's code.
      GLOG_CHECK(view.GetListedFieldText(dimension, 0, i, &text));
      GLOG_CHECK(table.AddDataCell(text, AlignLeft));
    }
    if ((attributes & kItemLabel) != 0) {
      GLOG_CHECK(view.GetListedFieldText(dimension, labelField, i, &text));
      GLOG_CHECK(table.AddDataCell(text, AlignLeft));
    }
    if ((attributes & kItemNotes) != 0) {
      GLOG_CHECK(view.GetItemNotes(dimension, i, &text));
      // Notes get a cell element of their own, because notes text becomes text runs, line breaks
      // and links rather than one string.
      PtrHtmlTd cell;
      GLOG_CHECK(GHdoc_New(cell));
      GLOG_CHECK(GKhtml_NotesToCell(text, cell));
      GLOG_CHECK(table.AddCell(cell));
    }
    if ((attributes & kItemFormula) != 0) {
      bool isFormula = false;
      std::string formula;
      GLOG_CHECK(GKhtml_GetGroupFormula(ctx, dimension, i, &isFormula, &formula));
      // An item that is not a formula group still gets an empty cell, shown as a no-break space,
      // so the row keeps its column count.
      GLOG_CHECK(table.AddDataCell(isFormula ? formula : std::string(), AlignLeft));
    }
  }
  return STATUS_OK;
}

}  // namespace

// Needs part 0x2 of the dimension filter, else it fails. With no attribute selected nothing is
// written. Item part 0x1 selects a single item by code; without it every visible item goes into
// one table.
Status GKhtml_WriteItems(HtmlRenderContext& ctx, const GTableFileFilter& filter, std::int32_t dimension) {
  GDimensionFilter dimensionFilter;
  GLOG_CHECK(filter.GetDimensionFilter(&dimensionFilter));
  std::uint32_t dimensionParts = 0;
  GLOG_CHECK(dimensionFilter.GetSelectedParts(&dimensionParts));
  if ((dimensionParts & 0x2) == 0) return GLOG_TRACE(STATUS_FAILURE);
  GItemFilter items;
  GLOG_CHECK(dimensionFilter.GetItemFilter(&items));
  std::uint32_t attributes = 0;
  std::uint32_t parts = 0;
  GLOG_CHECK(items.GetSelectedAttributes(&attributes));
  GLOG_CHECK(items.GetSelectedParts(&parts));
  if (attributes == 0) return STATUS_OK;
  if ((parts & 0x1) == 0) {
    GLOG_CHECK(GKhtml_WriteItemTable(ctx, dimension, attributes));
    return STATUS_OK;
  }
  // Only the single-item form writes the pending separator here; the table form starts its table
  // without one.
  GLOG_CHECK(GKhtml_AddSeparator(ctx));
  std::string code;
  GLOG_CHECK(items.GetItemCode(&code));
  GLOG_CHECK(GKhtml_WriteOneItem(ctx, dimension, code, attributes));
  return STATUS_OK;
}

// Nothing is written, and the separator is left as it was, when the dimension has no visible items
// or none of the four known bits is set. Bits outside those four are ignored. Example: attributes
// 0xB (code, label, notes) has a popcount of 3, so the table has 3 columns.
Status GKhtml_WriteItemTable(HtmlRenderContext& ctx, std::int32_t dimension, std::uint32_t attributes) {
  if (ctx.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t count = 0;
  GLOG_CHECK(ctx.viewModel->GetVisibleItemCount(dimension, &count));
  if (count <= 0) return STATUS_OK;
  const auto columns =
      static_cast<std::uint32_t>(std::popcount(attributes & (kItemCode | kItemLabel | kItemNotes | kItemFormula)));
  if (columns == 0) return STATUS_OK;
  HtmlTableRowPair table(&ctx);
  // A plain table, with no border.
  GLOG_CHECK(table.BeginTable(false));
  GLOG_CHECK(table.SetColumns(columns));
  if ((attributes & kItemCode) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextCodeColumn, AlignLeft));
  if ((attributes & kItemLabel) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextLabelColumn, AlignLeft));
  if ((attributes & kItemNotes) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextNotesColumn, AlignLeft));
  if ((attributes & kItemFormula) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextFormula, AlignLeft));
  GLOG_CHECK(GKhtml_WriteItemRows(ctx, dimension, count, attributes, table));
  GLOG_CHECK(table.AppendToBody(ctx.body));
  // The next section starts with a horizontal rule.
  ctx.separator = SeparatorRule;
  return STATUS_OK;
}

// *isFormula is cleared first, so it is defined on every successful return. It becomes true only
// when the item at position is a group of kind 2, and only then is *formula filled. A non-group
// returns at once. Exceptions from loading the group are caught by GLOG_CATCH_ALL.
Status GKhtml_GetGroupFormula(HtmlRenderContext& ctx, std::int32_t dimension, std::int32_t position, bool* isFormula,
                              std::string* formula) {
  if (ctx.viewModel == nullptr || isFormula == nullptr || formula == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *isFormula = false;
  bool group = false;
  GLOG_CHECK(ctx.viewModel->IsGroupAt(dimension, position, &group));
  if (!group) return STATUS_OK;
  try {
    GItemGroup definition;
    GLOG_CHECK(ctx.viewModel->LoadGroupAt(dimension, position, &definition));
    std::int32_t kind = 0;
    GLOG_CHECK(definition.GetKind(&kind));
    if (kind == 2) {
      *isFormula = true;
      GLOG_CHECK(definition.GetFormula(formula));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKhtml_WriteOneItem(HtmlRenderContext& ctx, std::int32_t dimension, const std::string& code,
                           std::uint32_t attributes) {
  if (ctx.viewModel == nullptr || ctx.options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GViewModel& view = *ctx.viewModel;
  std::int32_t position = -1;
  GLOG_CHECK(view.FindVisibleItemByCode(dimension, code, &position));
  // A code that names no visible item is a failure, not an empty description.
  if (position < 0) return GLOG_TRACE(STATUS_FAILURE);
  bool showEmpty = false;
  GLOG_CHECK(ctx.options->GetShowEmpty(&showEmpty));
  std::string text;
  // When notes are the only selected attribute, no table is written. Otherwise a framed two-column
  // table of labelled rows is written. With only notes and formula selected, that table gets no
  // rows.
  if (attributes != kItemNotes) {
    HtmlTableRowPair table(&ctx);
    GLOG_CHECK(table.BeginTable(true));
    GLOG_CHECK(table.SetColumns(2));
    if ((attributes & kItemCode) != 0) {
      GLOG_CHECK(view.GetListedFieldText(dimension, 0, position, &text));
      GLOG_CHECK(table.AddLabelledRow(kTextCodeRow, text));
    }
    if ((attributes & kItemLabel) != 0) {
      std::int32_t labelField = 0;
      GLOG_CHECK(view.GetLabelField(dimension, &labelField));
      GLOG_CHECK(view.GetListedFieldText(dimension, labelField, position, &text));
      GLOG_CHECK(table.AddLabelledRow(kTextLabelRow, text));
    }
    GLOG_CHECK(table.AppendToBody(ctx.body));
    ctx.separator = SeparatorRule;
  }
  if ((attributes & kItemNotes) != 0) {
    GLOG_CHECK(view.GetItemNotes(dimension, position, &text));
    // Notes are written only when they have text, or when the options ask for empty parts too.
    // After them the next part is preceded by a line break and a rule.
    if (!text.empty() || showEmpty) {
      GLOG_CHECK(GKhtml_AddSeparator(ctx));
      GLOG_CHECK(GKhtml_AddHeadingById(ctx, kTextNotes));
      GLOG_CHECK(GKhtml_NotesToBody(text, ctx.body));
      ctx.separator = SeparatorBreakRule;
    }
  }
  if ((attributes & kItemFormula) != 0) {
    bool isFormula = false;
    std::string formula;
    GLOG_CHECK(GKhtml_GetGroupFormula(ctx, dimension, position, &isFormula, &formula));
    // The formula is shown only for a formula group, and an empty formula still needs the
    // show-empty option.
    if (isFormula && (!formula.empty() || showEmpty)) {
      GLOG_CHECK(GKhtml_AddSeparator(ctx));
      GLOG_CHECK(GKhtml_AddHeadingById(ctx, kTextFormula));
      GLOG_CHECK(GKhtml_AddTextLine(formula, ctx.body, true));
      ctx.separator = SeparatorBreakRule;
    }
  }
  return STATUS_OK;
}
