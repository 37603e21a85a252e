// The note and summary pages: each kind sets up the view filter that makes the renderer write
// exactly that page, and the markup options (title, base address, number format, show-empty).
#include "Notes/notes.h"

#include <sstream>

#include "Fnutil/fnutil.h"
#include "Khtml/khtml.h"
#include "Kview/kview.h"
#include "Kvfilt/kvfilt.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Str/strclass.h"
#include "Trans/trans.h"

namespace {

// The page title is the text of one of these ids followed by the subject: the dimension name, item
// code or field name, or nothing for the two summary pages.
constexpr TextId kTitleSummary{7100};
constexpr TextId kTitleDimension{7107};
constexpr TextId kTitleItem{7110};
constexpr TextId kTitleExtract{7136};
constexpr TextId kTitleSourceField{7141};

// Every summary filter set by SelectSummaryAndStatistics gets this same attribute mask; only the
// statistics mask differs between the table file, the extract and a source field.
constexpr std::uint32_t kSummaryAttributes = 0x3037;

// The root of a page about the table file (part 2) or the extract (part 1).
Status SetRoot(GViewFilter& filter, std::uint32_t part) {
  // The same part is declared supported and then selected, so the page covers that one part of the
  // model.
  GLOG_CHECK(filter.SetOption(1));
  GLOG_CHECK(filter.SetSupportedParts(part));
  GLOG_CHECK(filter.SelectParts(part));
  return STATUS_OK;
}

// The summary (every attribute a page shows) and the statistics of a node that holds both.
template <class Node>
Status SelectSummaryAndStatistics(Node& node, std::uint32_t statisticsAttributes) {
  // Each sub-filter is read from the node, narrowed, and handed back with its Set call, the same
  // order every filter builder here follows.
  GStatisticsFilter statistics;
  GLOG_CHECK(node.GetStatisticsFilter(&statistics));
  GLOG_CHECK(statistics.SelectAttributes(statisticsAttributes));
  GSummaryFilter summary;
  GLOG_CHECK(node.GetSummaryFilter(&summary));
  GLOG_CHECK(summary.SelectAttributes(kSummaryAttributes));
  GLOG_CHECK(node.SetStatisticsFilter(statistics));
  GLOG_CHECK(node.SetSummaryFilter(summary));
  return STATUS_OK;
}

// The append is guarded because growing the string can throw on allocation failure, which is
// turned into a status rather than escaping.
Status Title(TextId id, const std::string& subject, std::string* out) {
  GLOG_CHECK(GLangm_FormatText(id, out));
  try {
    *out += subject;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The dimension filter and the summary and statistics filters go into the table-file filter first;
// the table-file filter is set on the view filter only after all of them are in place.
Status TableSummaryFilter(GViewFilter& filter) {
  GLOG_CHECK(SetRoot(filter, 2));
  GTableFileFilter tableFile;
  GLOG_CHECK(filter.GetTableFileFilter(&tableFile));
  GDimensionFilter dimensions;
  GLOG_CHECK(tableFile.GetDimensionFilter(&dimensions));
  GLOG_CHECK(dimensions.SelectAttributes(45));
  GLOG_CHECK(tableFile.SelectParts(26));
  GLOG_CHECK(tableFile.SetDimensionFilter(dimensions));
  GLOG_CHECK(SelectSummaryAndStatistics(tableFile, 0x2951));
  GLOG_CHECK(filter.SetTableFileFilter(tableFile));
  return STATUS_OK;
}

// The dimension page (no item code) or the item page.
Status DimensionFilter(GViewFilter& filter, const std::string& name, const std::string* itemCode) {
  GLOG_CHECK(SetRoot(filter, 2));
  GTableFileFilter tableFile;
  GLOG_CHECK(filter.GetTableFileFilter(&tableFile));
  GDimensionFilter dimensions;
  GLOG_CHECK(tableFile.GetDimensionFilter(&dimensions));
  // Without an item code the dimension's own attributes are selected; with one, the item part of
  // the dimension is selected and its item filter is keyed by the code. The dimension name is set
  // in both cases.
  if (itemCode == nullptr) {
    GLOG_CHECK(dimensions.SelectAttributes(25));
  } else {
    GLOG_CHECK(dimensions.SelectParts(2));
    GItemFilter items;
    GLOG_CHECK(dimensions.GetItemFilter(&items));
    GLOG_CHECK(items.SelectAttributes(15));
    GLOG_CHECK(items.SetItemCode(*itemCode));
    GLOG_CHECK(dimensions.SetItemFilter(items));
  }
  GLOG_CHECK(dimensions.SetDimensionName(name));
  GLOG_CHECK(tableFile.SelectParts(2));
  GLOG_CHECK(tableFile.SetDimensionFilter(dimensions));
  GLOG_CHECK(filter.SetTableFileFilter(tableFile));
  return STATUS_OK;
}

// Part 1 is the extract; the summary and statistics filters are set on the extract node itself,
// with the mask 0x694 for the statistics.
Status ExtractSummaryFilter(GViewFilter& filter) {
  GLOG_CHECK(SetRoot(filter, 1));
  GExtractFilter extract;
  GLOG_CHECK(filter.GetExtractFilter(&extract));
  GLOG_CHECK(extract.SelectParts(6));
  GLOG_CHECK(SelectSummaryAndStatistics(extract, 0x694));
  GLOG_CHECK(filter.SetExtractFilter(extract));
  return STATUS_OK;
}

// The field name picks the one source field; selecting extract part 1 makes the extract show that
// source-field part.
Status SourceFieldFilter(GViewFilter& filter, const std::string& field) {
  GLOG_CHECK(SetRoot(filter, 1));
  GExtractFilter extract;
  GLOG_CHECK(filter.GetExtractFilter(&extract));
  GSourceFieldFilter fields;
  GLOG_CHECK(extract.GetSourceFieldFilter(&fields));
  GLOG_CHECK(fields.SelectParts(6));
  GLOG_CHECK(SelectSummaryAndStatistics(fields, GKVFILT_SOURCE_FIELD_STATISTICS));
  GLOG_CHECK(fields.SetFieldName(field));
  GLOG_CHECK(extract.SelectParts(1));
  GLOG_CHECK(extract.SetSourceFieldFilter(fields));
  GLOG_CHECK(filter.SetExtractFilter(extract));
  return STATUS_OK;
}

}  // namespace

// The selected page. dimension is read only for dimension and item pages, itemCode only for item
// pages and fieldName only for source-field pages; values left over from an earlier selection stay
// but are not read.
struct GNotes::Impl {
  NotesPageKind kind = NotesTableSummary;
  std::int32_t pageMode = 0;
  std::int32_t dimension = 0;
  std::string itemCode;
  std::string fieldName;

  // Builds the filter and title for the kind, then the options with the table's folder as base
  // address, and renders into out. A kind not in the switch fails.
  [[nodiscard]] Status RenderPage(GViewModel& view, std::ostream& out) const {
    GViewFilter filter;
    std::string title;
    switch (kind) {
      case NotesTableSummary:
        GLOG_CHECK(TableSummaryFilter(filter));
        GLOG_CHECK(Title(kTitleSummary, std::string(), &title));
        break;
      case NotesDimension:
      case NotesItem: {
        std::string name;
        // The dimension index is turned into its name through the view; an item page is titled by
        // the item code, a dimension page by that name.
        GLOG_CHECK(view.GetDimensionName(dimension, &name));
        const bool item = kind == NotesItem;
        GLOG_CHECK(DimensionFilter(filter, name, item ? &itemCode : nullptr));
        GLOG_CHECK(Title(item ? kTitleItem : kTitleDimension, item ? itemCode : name, &title));
        break;
      }
      case NotesExtractSummary:
        GLOG_CHECK(ExtractSummaryFilter(filter));
        GLOG_CHECK(Title(kTitleExtract, std::string(), &title));
        break;
      case NotesSourceField:
        GLOG_CHECK(SourceFieldFilter(filter, fieldName));
        GLOG_CHECK(Title(kTitleSourceField, fieldName, &title));
        break;
      default:
        return GLOG_TRACE(STATUS_FAILURE);
    }
    std::string folder;
    GLOG_CHECK(GNotes_GetTableFolder(view, &folder));
    GHtmlOptions options;
    GLOG_CHECK(GNotes_SetPageOptions(title, folder, pageMode, options));
    GHtmlRenderOptions renderer;
    GLOG_CHECK(renderer.GKhtml_Render(view, filter, options, out));
    return STATUS_OK;
  }
};

// When the allocation throws, impl_ stays null and every member then fails through NOTES_IMPL.
GNotes::GNotes() {
  try {
    impl_ = std::make_unique<Impl>();
  } catch (...) {
    (void)GLOG_TRACE(STATUS_NO_MEMORY);
  }
}

GNotes::~GNotes() = default;

#define NOTES_IMPL() \
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE)

Status GNotes::SetPageMode(std::int32_t mode) {
  NOTES_IMPL();
  impl_->pageMode = mode;
  return STATUS_OK;
}

Status GNotes::SelectTableSummary() {
  NOTES_IMPL();
  impl_->kind = NotesTableSummary;
  return STATUS_OK;
}

Status GNotes::SelectDimension(std::int32_t dimension) {
  NOTES_IMPL();
  impl_->kind = NotesDimension;
  impl_->dimension = dimension;
  return STATUS_OK;
}

// The code is copied before kind and dimension are set, so these two are changed only once the
// copy has succeeded.
Status GNotes::SelectItem(std::int32_t dimension, const std::string& itemCode) {
  NOTES_IMPL();
  try {
    impl_->itemCode = itemCode;
  }
  GLOG_CATCH_ALL
  impl_->kind = NotesItem;
  impl_->dimension = dimension;
  return STATUS_OK;
}

Status GNotes::SelectExtractSummary() {
  NOTES_IMPL();
  impl_->kind = NotesExtractSummary;
  return STATUS_OK;
}

Status GNotes::SelectSourceField(const std::string& fieldName) {
  NOTES_IMPL();
  try {
    impl_->fieldName = fieldName;
  }
  GLOG_CATCH_ALL
  impl_->kind = NotesSourceField;
  return STATUS_OK;
}

// The page is built in a local stream and copied into *out only at the end, so a failure partway
// leaves *out as it was.
Status GNotes::Render(GViewModel& view, std::string* out) {
  NOTES_IMPL();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::ostringstream page;
    GLOG_CHECK(impl_->RenderPage(view, page));
    *out = page.str();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// For a temporary table, shown by a nonzero state flag, *out stays empty, so the page gets no base
// address.
Status GNotes_GetTableFolder(GViewModel& view, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  std::uint8_t temporary = 0;
  GLOG_CHECK(view.GetTableStateFlag(&temporary));
  if (temporary != 0) return STATUS_OK;
  std::string path;
  GLOG_CHECK(view.GetTablePath(&path));
  GLOG_CHECK(GFnutil_GetFolder(path, out));
  return STATUS_OK;
}

std::string GNotes_BaseUrl(const std::string& folder) {
  if (folder.empty()) return {};
  // An absolute folder brings its own leading slash.
  return (folder.front() == '/' ? "file://" : "file:///") + folder;
}

// The base address is set only for a non-empty folder, so a temporary table's page carries none.
Status GNotes_SetPageOptions(const std::string& title, const std::string& folder, std::int32_t pageMode,
                             GHtmlOptions& options) {
  GLOG_CHECK(options.SetTitle(title));
  GLOG_CHECK(options.SetPageMode(pageMode));
  GLOG_CHECK(options.SetShowEmpty(true));
  GNumberFormat format;
  GLOG_CHECK(format.SetGroupThousands(true));
  GLOG_CHECK(format.SetShowZero(true));
  GLOG_CHECK(format.SetRegionalSeparators(true));
  GLOG_CHECK(options.SetNumberFormat(format));
  if (!folder.empty()) GLOG_CHECK(options.SetBaseUrl(GNotes_BaseUrl(folder)));
  return STATUS_OK;
}
