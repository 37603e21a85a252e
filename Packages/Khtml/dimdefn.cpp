// The dimension definitions: an overview table of the dimensions with a block per dimension (its
// notes and items, under an anchored heading), or the properties, notes and items of one dimension.
#include <bit>

#include "Khtml/khtml.h"
#include "Kvfilt/kvfilt.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbistable.h"
#include "Trans/trans.h"

namespace {

// Bits of the dimension filter's selected attributes. kDimName, kDimItemCount, kDimType and
// kDimDescription each add one column to the overview table.
constexpr std::uint32_t kDimDescription = 0x1;
constexpr std::uint32_t kDimUnrendered = 0x2;
constexpr std::uint32_t kDimItemCount = 0x4;
constexpr std::uint32_t kDimName = 0x8;
constexpr std::uint32_t kDimNotes = 0x10;
constexpr std::uint32_t kDimType = 0x20;
// Bits of the dimension filter's selected parts: kPartOne writes the single named dimension, and
// kPartItems adds each dimension's items.
constexpr std::uint32_t kPartOne = 0x1;
constexpr std::uint32_t kPartItems = 0x2;

// Ids of texts looked up in the output language. The Column ids head overview columns, and the Row
// ids label rows of the one-dimension table.
constexpr TextId kTextSection{9230};
constexpr TextId kTextNameColumn{9264};
constexpr TextId kTextCountColumn{9249};
constexpr TextId kTextTypeColumn{9250};
constexpr TextId kTextDescriptionColumn{9251};
constexpr TextId kTextBlockHeading{9256};
constexpr TextId kTextNameRow{9248};
constexpr TextId kTextCountRow{9268};
constexpr TextId kTextTypeRow{9269};
constexpr TextId kTextDescriptionRow{9270};
constexpr TextId kTextNotes{9236};

// Formats the count from the view's GetItemCount through the context's number format, with no
// decimals.
Status FormatItemCount(HtmlRenderContext& ctx, std::int32_t dimension, std::string* out) {
  std::int32_t count = 0;
  GLOG_CHECK(ctx.viewModel->GetItemCount(dimension, &count));
  GLOG_CHECK(ctx.numberFormat.FormatValue(static_cast<double>(static_cast<std::uint32_t>(count)), 0, out));
  return STATUS_OK;
}

// Adds two BR elements between a dimension's notes and its items.
Status AddTwoBreaks(HtmlRenderContext& ctx) {
  try {
    for (int i = 0; i < 2; ++i) {
      PtrHtmlBr br;
      GLOG_CHECK(GHdoc_New(br));
      GLOG_CHECK(ctx.body.PointeeRef().AddChild(br));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Writes one row of cells per dimension, in the same order as the headings WriteDimensionOverview
// adds (name, count, type, description) and only for the selected bits, so each cell lands under
// its heading. Linked names point to "#" + kKhtmlDimensionAnchor + name, the anchor WriteBlocks
// gives that dimension's heading.
Status WriteOverviewRows(HtmlRenderContext& ctx, bool linked, std::int32_t count, std::uint32_t attributes,
                         HtmlTableRowPair& table) {
  std::string text;
  for (std::int32_t d = 0; d < count; ++d) {
    if ((attributes & kDimName) != 0) {
      GLOG_CHECK(ctx.viewModel->GetDimensionName(d, &text));
      if (linked) {
        GLOG_CHECK(table.AddLinkCell(text, std::string("#") + kKhtmlDimensionAnchor + text, AlignLeft));
      } else {
        GLOG_CHECK(table.AddDataCell(text, AlignLeft));
      }
    }
    if ((attributes & kDimItemCount) != 0) {
      GLOG_CHECK(FormatItemCount(ctx, d, &text));
      GLOG_CHECK(table.AddDataCell(text, AlignRight));
    }
    if ((attributes & kDimType) != 0) {
      GLOG_CHECK(GKhtml_FormatDimensionType(ctx, d, &text));
      GLOG_CHECK(table.AddDataCell(text, AlignLeft));
    }
    if ((attributes & kDimDescription) != 0) {
      GLOG_CHECK(ctx.viewModel->GetDimensionDescription(d, &text));
      GLOG_CHECK(table.AddDataCell(text, AlignLeft));
    }
  }
  return STATUS_OK;
}

// For each dimension, adds a separator and a heading made from kTextBlockHeading with the name,
// anchored when linked. Then come its notes when selected and not empty, two breaks if items
// follow, and the items. kDimUnrendered fails with STATUS_NOT_SUPPORTED at the first dimension,
// after its heading and notes are already in the body.
Status WriteBlocks(HtmlRenderContext& ctx, const GTableFileFilter& filter, bool linked, std::int32_t count,
                   std::uint32_t attributes, std::uint32_t parts) {
  std::string name;
  std::string heading;
  std::string notes;
  for (std::int32_t d = 0; d < count; ++d) {
    GLOG_CHECK(GKhtml_AddSeparator(ctx));
    GLOG_CHECK(ctx.viewModel->GetDimensionName(d, &name));
    GLOG_CHECK(GLangm_FormatTextIn(kTextBlockHeading, GKhtml_TextLanguage(ctx), &heading, name));
    GLOG_CHECK(GKhtml_AddHeading(ctx, heading, linked, linked ? kKhtmlDimensionAnchor + name : std::string()));
    if ((attributes & kDimNotes) != 0) {
      GLOG_CHECK(ctx.viewModel->GetDimensionNotes(d, &notes));
      if (!notes.empty()) {
        GLOG_CHECK(GKhtml_NotesToBody(notes, ctx.body));
        if ((parts & kPartItems) != 0) GLOG_CHECK(AddTwoBreaks(ctx));
        ctx.separator = SeparatorBreakRule;
      }
    }
    if ((attributes & kDimUnrendered) != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    if ((parts & kPartItems) != 0) GLOG_CHECK(GKhtml_WriteItems(ctx, filter, d));
  }
  return STATUS_OK;
}

}  // namespace

// Writes nothing when neither attributes nor the items part are selected, and adds the leading
// separator only when attributes are selected. kPartOne chooses the single dimension the filter
// names; otherwise the overview is written.
Status GKhtml_WriteDimensionDefinitions(HtmlRenderContext& ctx, const GTableFileFilter& filter) {
  if (ctx.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GDimensionFilter dimensions;
  GLOG_CHECK(filter.GetDimensionFilter(&dimensions));
  std::uint32_t attributes = 0;
  std::uint32_t parts = 0;
  GLOG_CHECK(dimensions.GetSelectedAttributes(&attributes));
  GLOG_CHECK(dimensions.GetSelectedParts(&parts));
  if (attributes == 0 && (parts & kPartItems) == 0) return STATUS_OK;
  if (attributes != 0) GLOG_CHECK(GKhtml_AddSeparator(ctx));
  if ((parts & kPartOne) != 0) {
    std::string name;
    GLOG_CHECK(dimensions.GetDimensionName(&name));
    GLOG_CHECK(GKhtml_WriteOneDimension(ctx, filter, name, attributes, parts));
    return STATUS_OK;
  }
  GLOG_CHECK(GKhtml_WriteDimensionOverview(ctx, filter, attributes, parts));
  return STATUS_OK;
}

Status GKhtml_WriteDimensionOverview(HtmlRenderContext& ctx, const GTableFileFilter& filter, std::uint32_t attributes,
                                     std::uint32_t parts) {
  if (ctx.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const bool linked = (attributes & (kDimNotes | kDimUnrendered)) != 0 || (parts & kPartItems) != 0;
  GLOG_CHECK(GKhtml_AddHeadingById(ctx, kTextSection));
  std::int32_t count = 0;
  GLOG_CHECK(ctx.viewModel->GetDimensionCount(&count));
  // The column count is the number of the four column bits that are set. Example: kDimName |
  // kDimType (0x28) gives 2.
  const auto columns =
      static_cast<std::uint32_t>(std::popcount(attributes & (kDimName | kDimItemCount | kDimType | kDimDescription)));
  // No table is made when the view has no dimensions or no column is selected, but the blocks may
  // still follow.
  if (count > 0 && columns > 0) {
    HtmlTableRowPair table(&ctx);
    GLOG_CHECK(table.BeginTable(false));
    GLOG_CHECK(table.SetColumns(columns));
    if ((attributes & kDimName) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextNameColumn, AlignLeft));
    if ((attributes & kDimItemCount) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextCountColumn, AlignRight));
    if ((attributes & kDimType) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextTypeColumn, AlignLeft));
    if ((attributes & kDimDescription) != 0) GLOG_CHECK(table.AddHeadingCellById(kTextDescriptionColumn, AlignLeft));
    GLOG_CHECK(WriteOverviewRows(ctx, linked, count, attributes, table));
    GLOG_CHECK(table.AppendToBody(ctx.body));
    ctx.separator = SeparatorRule;
  }
  if ((attributes & kDimNotes) != 0 || (parts & kPartItems) != 0) {
    GLOG_CHECK(WriteBlocks(ctx, filter, linked, count, attributes, parts));
  }
  return STATUS_OK;
}

// Fails when no dimension has the name. The two-column table is built when any attribute other
// than notes alone is selected. Empty name and description rows are shown only with the ShowEmpty
// option, while count and type rows always appear. Notes get their own separator and heading, and
// the items come last.
Status GKhtml_WriteOneDimension(HtmlRenderContext& ctx, const GTableFileFilter& filter, const std::string& name,
                                std::uint32_t attributes, std::uint32_t parts) {
  if (ctx.viewModel == nullptr || ctx.options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GViewModel& view = *ctx.viewModel;
  bool found = false;
  std::int32_t d = -1;
  GLOG_CHECK(view.FindDimensionByName(name, &found, &d));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  bool showEmpty = false;
  GLOG_CHECK(ctx.options->GetShowEmpty(&showEmpty));
  std::string text;
  if (attributes != 0 && attributes != kDimNotes) {
    HtmlTableRowPair table(&ctx);
    GLOG_CHECK(table.BeginTable(true));
    GLOG_CHECK(table.SetColumns(2));
    if ((attributes & kDimName) != 0) {
      GLOG_CHECK(view.GetDimensionName(d, &text));
      if (!text.empty() || showEmpty) {
        GLOG_CHECK(table.AddLabelledRow(kTextNameRow, text));
        ctx.separator = SeparatorRule;
      }
    }
    if ((attributes & kDimItemCount) != 0) {
      GLOG_CHECK(FormatItemCount(ctx, d, &text));
      GLOG_CHECK(table.AddLabelledRow(kTextCountRow, text));
      ctx.separator = SeparatorRule;
    }
    if ((attributes & kDimType) != 0) {
      GLOG_CHECK(GKhtml_FormatDimensionType(ctx, d, &text));
      GLOG_CHECK(table.AddLabelledRow(kTextTypeRow, text));
      ctx.separator = SeparatorRule;
    }
    if ((attributes & kDimDescription) != 0) {
      GLOG_CHECK(view.GetDimensionDescription(d, &text));
      if (!text.empty() || showEmpty) {
        GLOG_CHECK(table.AddLabelledRow(kTextDescriptionRow, text));
        ctx.separator = SeparatorRule;
      }
    }
    // Checked after the rows are added but before the table reaches the body, so a refused request
    // adds no table.
    if ((attributes & kDimUnrendered) != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    GLOG_CHECK(table.AppendToBody(ctx.body));
  }
  if ((attributes & kDimNotes) != 0) {
    GLOG_CHECK(view.GetDimensionNotes(d, &text));
    if (!text.empty() || showEmpty) {
      GLOG_CHECK(GKhtml_AddSeparator(ctx));
      GLOG_CHECK(GKhtml_AddHeadingById(ctx, kTextNotes));
      GLOG_CHECK(GKhtml_NotesToBody(text, ctx.body));
      ctx.separator = SeparatorRule;
      if ((parts & kPartItems) != 0) GLOG_CHECK(AddTwoBreaks(ctx));
    }
  }
  if ((parts & kPartItems) != 0) GLOG_CHECK(GKhtml_WriteItems(ctx, filter, d));
  return STATUS_OK;
}

// Only types 0 to 2 are accepted; any other value fails before the text lookup, which uses the
// output language.
Status GKhtml_FormatDimensionType(HtmlRenderContext& ctx, std::int32_t dimension, std::string* out) {
  if (ctx.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t type = 0;
  GLOG_CHECK(ctx.viewModel->GetDimensionType(dimension, &type));
  if (type < 0 || type > 2) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_FormatDimensionTypeText(type, GKhtml_TextLanguage(ctx), out));
  return STATUS_OK;
}
