// The rendering driver: the page frame and the order of the sections.
#include "Khtml/khtml.h"

#include "Khdoc/khdoc.h"
#include "Kvfilt/kvfilt.h"
#include "Log/log.h"
#include "Trans/trans.h"

// Always reports not supported, and zeroes *out when a pointer is given.
Status GHtmlRenderOptions::QueryInteger(std::int32_t* out) {
  if (out != nullptr) *out = 0;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

// The root filter supports all sixteen part bits but selects none, so the caller decides what goes
// in. The changed cell-data filter is set into the table-file filter, and only then is the
// table-file filter set back into the view filter.
Status GHtmlRenderOptions::PrepareViewFilter(GViewFilter& filter) {
  GLOG_CHECK(filter.SetSupportedParts(0xFFFF));
  GLOG_CHECK(filter.SelectParts(0));
  GTableFileFilter tableFile;
  GLOG_CHECK(filter.GetTableFileFilter(&tableFile));
  GCellDataFilter cellData;
  GLOG_CHECK(tableFile.GetCellDataFilter(&cellData));
  GLOG_CHECK(cellData.SetSupportedParts(0xFFFE));
  GLOG_CHECK(tableFile.SetCellDataFilter(cellData));
  GLOG_CHECK(filter.SetTableFileFilter(tableFile));
  return STATUS_OK;
}

Status GHtmlRenderOptions::PrepareOptions(GHtmlOptions& options) {
  GLOG_CHECK(options.SetTitleLinked(true));
  return STATUS_OK;
}

// The whole document is built before anything is written to out. When the root filter selects no
// part, it returns OK with nothing written. Progress is passed only when the std::function holds a
// target. A dialect other than 0 passes true to WriteDocument.
Status GHtmlRenderOptions::GKhtml_Render(GViewModel& view, GViewFilter& filter, GHtmlOptions& options,
                                         std::ostream& out) {
  try {
    PtrKhdocDocument document;
    GLOG_CHECK(GHdoc_New(document));
    std::uint32_t rootParts = 0;
    GLOG_CHECK(filter.GetSelectedParts(&rootParts));
    if (rootParts == 0) return STATUS_OK;
    GLOG_CHECK(document.PointeeRef().AssembleHtmlDocument(options));
    PtrHtmlHtml root;
    // root refers to the same document object, seen as the HTML element that the body is built
    // into.
    GLOG_CHECK(root.Assign(document.RawPointee()));
    GLOG_CHECK(GKhtml_RenderBody(view, filter, options, rootParts, root.RawPointee(), progress ? &progress : nullptr));
    std::int32_t layout = 1;
    GLOG_CHECK(options.GetDialect(&layout));
    GLOG_CHECK(document.PointeeRef().WriteDocument(out, layout != 0));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKhtml_RenderBody(GViewModel& view, GViewFilter& filter, GHtmlOptions& options, std::uint32_t rootParts,
                         GHtmlHtml* document, const HtmlRenderProgress* progress) {
  if (document == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    HtmlRenderContext context;
    PtrHtmlBody body;
    GLOG_CHECK(GHdoc_New(body));
    GLOG_CHECK(context.Init(view, filter, options, body));
    context.progress = progress;
    std::int32_t mode = 0;
    GLOG_CHECK(filter.GetMode(&mode));
    // The document must be a GKhdocDocument, because the frame needs its HEAD.
    auto* page = dynamic_cast<GKhdocDocument*>(document);
    if (page == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GKhtml_BuildPageFrame(context, page));
    // The page frame is built before the mode is checked, so a mode other than 0 fails after the
    // frame is in place. Sections are rendered only in mode 0.
    if (mode != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    GLOG_CHECK(GKhtml_RenderSections(context, rootParts));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKhtml_BuildPageFrame(HtmlRenderContext& context, GKhdocDocument* document) {
  // Fails when the document has no HEAD.
  if (document == nullptr || context.options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    PtrHtmlHead head;
    bool found = false;
    GLOG_CHECK(document->GetHead(head, &found));
    if (!found) return GLOG_TRACE(STATUS_FAILURE);
    std::int32_t pageMode = 0;
    GLOG_CHECK(context.options->GetPageMode(&pageMode));
    GLOG_CHECK(GKhtml_AddKeywordsMeta(context, head.RawPointee()));
    // A script is added only for page modes 1 and 2: mode 1 sets it with SetSrcN4, mode 2 with
    // SetSrcMs4.
    if (pageMode == 1 || pageMode == 2) {
      std::string script;
      bool hasScript = false;
      GLOG_CHECK(context.options->GetScript(&script, &hasScript));
      if (hasScript) {
        PtrHtmlScript element;
        GLOG_CHECK(GHdoc_New(element));
        GLOG_CHECK(pageMode == 1 ? element.PointeeRef().SetSrcN4(script) : element.PointeeRef().SetSrcMs4(script));
        GLOG_CHECK(head.PointeeRef().AddChild(element));
      }
    }
    GLOG_CHECK(context.body.PointeeRef().SetBgColor(255, 255, 255));
    std::string title;
    bool hasTitle = false;
    GLOG_CHECK(context.options->GetTitle(&title, &hasTitle));
    // The title is centred at font size "+1" unless page mode is 3. After the title the next
    // section gets a line break and a rule.
    if (hasTitle && pageMode != 3) {
      PtrHtmlText text;
      PtrHtmlFont font;
      PtrHtmlCenter center;
      GLOG_CHECK(GHdoc_New(text));
      GLOG_CHECK(GHdoc_New(font));
      GLOG_CHECK(GHdoc_New(center));
      GLOG_CHECK(text.PointeeRef().SetText(title));
      GLOG_CHECK(font.PointeeRef().SetSize("+1"));
      GLOG_CHECK(font.PointeeRef().AddChild(text));
      GLOG_CHECK(center.PointeeRef().AddChild(font));
      GLOG_CHECK(context.body.PointeeRef().AddChild(center));
      context.separator = SeparatorBreakRule;
    }
    // The BODY is attached last, after the frame elements have gone into it.
    GLOG_CHECK(document->SetBody(context.body));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKhtml_AddKeywordsMeta(HtmlRenderContext& context, GHtmlHead* head) {
  if (head == nullptr || context.options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool keywords = false;
  GLOG_CHECK(context.options->GetWriteKeywords(&keywords));
  if (!keywords) return STATUS_OK;
  std::string text;
  // Keywords come from summary text kind 4. No meta element is added when the option is off or the
  // text is empty.
  GLOG_CHECK(GKhtml_GetSummaryText(context, 4, &text));
  if (text.empty()) return STATUS_OK;
  try {
    PtrHtmlMeta meta;
    GLOG_CHECK(GHdoc_New(meta));
    GLOG_CHECK(meta.PointeeRef().SetName("keywords"));
    GLOG_CHECK(meta.PointeeRef().SetContent(text));
    GLOG_CHECK(head->AddChild(meta));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// When both bits are set (rootParts 3), the table-file sections come before the extract sections.
Status GKhtml_RenderSections(HtmlRenderContext& context, std::uint32_t rootParts) {
  if ((rootParts & 2) != 0) GLOG_CHECK(GKhtml_RenderTableFileSections(context));
  if ((rootParts & 1) != 0) GLOG_CHECK(GKhtml_RenderExtractSections(context));
  return STATUS_OK;
}

Status GKhtml_RenderTableFileSections(HtmlRenderContext& context) {
  if (context.filter == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The mode is set before any writer runs, so the summary and statistics writers can pick their
  // data source by it.
  context.mode = RenderTableFile;
  GTableFileFilter tableFile;
  GLOG_CHECK(context.filter->GetTableFileFilter(&tableFile));
  std::uint32_t parts = 0;
  GLOG_CHECK(tableFile.GetSelectedParts(&parts));
  // Sections run in a fixed order, not in bit order. Example: parts 0x1F writes summary (16),
  // statistics (8), dimension definitions (2), cell data (1), then footnotes (4).
  if ((parts & 16) != 0) {
    GSummaryFilter summary;
    GLOG_CHECK(tableFile.GetSummaryFilter(&summary));
    GLOG_CHECK(GKhtml_RenderSummary(context, summary));
  }
  if ((parts & 8) != 0) {
    GStatisticsFilter statistics;
    GLOG_CHECK(tableFile.GetStatisticsFilter(&statistics));
    GLOG_CHECK(GKhtml_RenderStatistics(context, statistics));
  }
  if ((parts & 2) != 0) GLOG_CHECK(GKhtml_WriteDimensionDefinitions(context, tableFile));
  if ((parts & 1) != 0) GLOG_CHECK(GKhtml_WriteCellData(context, tableFile));
  if ((parts & 4) != 0) GLOG_CHECK(GKhtml_RenderFootnotes(context, tableFile));
  return STATUS_OK;
}

Status GKhtml_RenderExtractSections(HtmlRenderContext& context) {
  if (context.filter == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  context.mode = RenderExtract;
  GExtractFilter extract;
  GLOG_CHECK(context.filter->GetExtractFilter(&extract));
  // The build definition is borrowed before any extract section reads it.
  GLOG_CHECK(context.BeginExtract());
  std::uint32_t parts = 0;
  GLOG_CHECK(extract.GetSelectedParts(&parts));
  // Extract bits: summary 4, statistics 2, source fields 1, written in that order.
  if ((parts & 4) != 0) {
    GSummaryFilter summary;
    GLOG_CHECK(extract.GetSummaryFilter(&summary));
    GLOG_CHECK(GKhtml_RenderSummary(context, summary));
  }
  if ((parts & 2) != 0) {
    GStatisticsFilter statistics;
    GLOG_CHECK(extract.GetStatisticsFilter(&statistics));
    GLOG_CHECK(GKhtml_RenderStatistics(context, statistics));
  }
  if ((parts & 1) != 0) GLOG_CHECK(GKhtml_RenderSourceFields(context, extract));
  return STATUS_OK;
}
