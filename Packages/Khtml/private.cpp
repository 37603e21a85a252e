// The rendering toolkit: the table builder, headings, separators, text lines and the lookups of
// the data source.
#include "Blddef/blddef.h"
#include "Khtml/khtml.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Orbis/orbislang.h"
#include "Trans/trans.h"

// Builds a fresh table and its first row at once. A constructor cannot return a status, so a
// failure here is only traced and shows up later when a method uses the table or row.
HtmlTableRowPair::HtmlTableRowPair(HtmlRenderContext* context) : context_(context) {
  const Status st = NewTable();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

// Starts with one unattached row and automatic row wrapping off, so until SetColumns is called
// every cell goes into the same row.
Status HtmlTableRowPair::NewTable() {
  autoRows_ = false;
  GLOG_CHECK(GHdoc_New(table_));
  GLOG_CHECK(NewRow());
  return STATUS_OK;
}

// The row is only marked unattached here. FinishCell adds it to the table when its first cell is
// done, so a row that never receives a cell never reaches the table.
Status HtmlTableRowPair::NewRow() {
  rowAttached_ = false;
  GLOG_CHECK(GHdoc_New(row_));
  return STATUS_OK;
}

// Must run before AddHeadingCell, because the page mode stored in pageMode_ decides whether
// heading text is bolded there. A plain table has no border, spacing 0 and padding 1. Otherwise
// the table gets a border, spacing and padding of 2, and a grey background when the page mode is
// 3.
Status HtmlTableRowPair::BeginTable(bool plain) {
  if (context_ == nullptr || context_->options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(context_->options->GetPageMode(&pageMode_));
  try {
    GHtmlTable& table = table_.PointeeRef();
    if (plain) {
      GLOG_CHECK(table.ClearBorder());
      GLOG_CHECK(table.SetCellSpacing(0));
      GLOG_CHECK(table.SetCellPadding(1));
    } else {
      GLOG_CHECK(table.SetBorder());
      if (pageMode_ == 3) GLOG_CHECK(table.SetBgColor(192, 192, 192));
      GLOG_CHECK(table.SetCellSpacing(2));
      GLOG_CHECK(table.SetCellPadding(2));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Zero columns is refused. Starts a new row and counts from zero, so wrapped rows always begin on
// a fresh row, even after earlier cells.
Status HtmlTableRowPair::SetColumns(std::uint32_t cellsPerRow) {
  if (cellsPerRow == 0) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(NewRow());
  autoRows_ = true;
  columns_ = cellsPerRow;
  cellCount_ = 0;
  return STATUS_OK;
}

// Runs after each cell is already in row_, and attaches the row on its first cell. With wrapping
// on, cellCount_ counts the cells already in the row. For 2 columns, the first cell moves the
// count from 0 to 1. The second finds 1 + 1 not below 2, resets the count to 0 and starts a new
// row, so each row holds two cells.
Status HtmlTableRowPair::FinishCell() {
  try {
    if (!rowAttached_) {
      GLOG_CHECK(table_.PointeeRef().AddChild(row_));
      rowAttached_ = true;
    }
  }
  GLOG_CATCH_ALL
  if (autoRows_) {
    if (cellCount_ + 1 < columns_) {
      ++cellCount_;
    } else {
      cellCount_ = 0;
      GLOG_CHECK(NewRow());
    }
  }
  return STATUS_OK;
}

// Empty text is replaced by kKhtmlNoBreakSpace, so no cell ever gets an empty text node. Each call
// creates a new node in out.
Status HtmlTableRowPair::CellText(const std::string& text, PtrHtmlText* out) {
  GLOG_CHECK(GHdoc_New(*out));
  try {
    GLOG_CHECK(out->PointeeRef().SetText(text.empty() ? kKhtmlNoBreakSpace : text));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The cell is top-aligned and goes into the current row before FinishCell, so wrapping counts it.
Status HtmlTableRowPair::AddDataCell(const std::string& text, HtmlAlign align) {
  try {
    PtrHtmlTd cell;
    GLOG_CHECK(GHdoc_New(cell));
    GLOG_CHECK(cell.PointeeRef().SetAlign(align));
    GLOG_CHECK(cell.PointeeRef().SetVAlign(VAlignTop));
    PtrHtmlText content;
    GLOG_CHECK(CellText(text, &content));
    GLOG_CHECK(cell.PointeeRef().AddChild(content));
    GLOG_CHECK(row_.PointeeRef().AddChild(cell));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(FinishCell());
  return STATUS_OK;
}

// Same as AddDataCell, but the text sits inside a link whose href is passed as given.
Status HtmlTableRowPair::AddLinkCell(const std::string& text, const std::string& href, HtmlAlign align) {
  try {
    PtrHtmlA link;
    PtrHtmlTd cell;
    GLOG_CHECK(GHdoc_New(link));
    GLOG_CHECK(GHdoc_New(cell));
    GLOG_CHECK(cell.PointeeRef().SetAlign(align));
    GLOG_CHECK(cell.PointeeRef().SetVAlign(VAlignTop));
    PtrHtmlText content;
    GLOG_CHECK(CellText(text, &content));
    GLOG_CHECK(link.PointeeRef().SetHref(href));
    GLOG_CHECK(link.PointeeRef().AddChild(content));
    GLOG_CHECK(cell.PointeeRef().AddChild(link));
    GLOG_CHECK(row_.PointeeRef().AddChild(cell));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(FinishCell());
  return STATUS_OK;
}

// The caller builds the cell; it still counts toward row wrapping.
Status HtmlTableRowPair::AddCell(const PtrHtmlTd& cell) {
  try {
    GLOG_CHECK(row_.PointeeRef().AddChild(cell));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(FinishCell());
  return STATUS_OK;
}

// When BeginTable found page mode 3, the text is wrapped in a bold element inside the heading
// cell.
Status HtmlTableRowPair::AddHeadingCell(const std::string& text, HtmlAlign align) {
  try {
    PtrHtmlTh cell;
    GLOG_CHECK(GHdoc_New(cell));
    GLOG_CHECK(cell.PointeeRef().SetAlign(align));
    GLOG_CHECK(cell.PointeeRef().SetVAlign(VAlignTop));
    PtrHtmlText content;
    GLOG_CHECK(CellText(text, &content));
    if (pageMode_ == 3) {
      PtrHtmlB bold;
      GLOG_CHECK(GHdoc_New(bold));
      GLOG_CHECK(bold.PointeeRef().AddChild(content));
      GLOG_CHECK(cell.PointeeRef().AddChild(bold));
    } else {
      GLOG_CHECK(cell.PointeeRef().AddChild(content));
    }
    GLOG_CHECK(row_.PointeeRef().AddChild(cell));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(FinishCell());
  return STATUS_OK;
}

// The label is formatted in the language that GKhtml_TextLanguage picks for the context.
Status HtmlTableRowPair::AddHeadingCellById(TextId text, HtmlAlign align) {
  if (context_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string label;
  GLOG_CHECK(GLangm_FormatTextIn(text, GKhtml_TextLanguage(*context_), &label));
  GLOG_CHECK(AddHeadingCell(label, align));
  return STATUS_OK;
}

// After SetColumns(2), the heading and the value fill exactly one row.
Status HtmlTableRowPair::AddLabelledRow(TextId label, const std::string& value) {
  GLOG_CHECK(AddHeadingCellById(label, AlignLeft));
  GLOG_CHECK(AddDataCell(value, AlignLeft));
  return STATUS_OK;
}

Status HtmlTableRowPair::AddLabelledLinkRow(TextId label, const std::string& value, const std::string& href) {
  GLOG_CHECK(AddHeadingCellById(label, AlignLeft));
  GLOG_CHECK(AddLinkCell(value, href, AlignLeft));
  return STATUS_OK;
}

// Adds the table to the body, then a line break with clear 0 after it.
Status HtmlTableRowPair::AppendToBody(const PtrHtmlBody& body) {
  try {
    PtrHtmlBr br;
    GLOG_CHECK(GHdoc_New(br));
    GLOG_CHECK(body.PointeeRef().AddChild(table_));
    GLOG_CHECK(br.PointeeRef().SetClear(0));
    GLOG_CHECK(body.PointeeRef().AddChild(br));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Emits the separator that an earlier section asked for through context.separator. SeparatorNone
// adds nothing, SeparatorBreakRule adds a break then a full-width rule, and any other value adds
// only the rule. The reset to SeparatorNone means two calls in a row add a single separator.
Status GKhtml_AddSeparator(HtmlRenderContext& context) {
  if (context.separator == SeparatorNone) return STATUS_OK;
  try {
    if (context.separator == SeparatorBreakRule) {
      PtrHtmlBr br;
      GLOG_CHECK(GHdoc_New(br));
      GLOG_CHECK(context.body.PointeeRef().AddChild(br));
    }
    PtrHtmlHr hr;
    GLOG_CHECK(GHdoc_New(hr));
    GLOG_CHECK(hr.PointeeRef().SetWidth(100, true));
    GLOG_CHECK(context.body.PointeeRef().AddChild(hr));
  }
  GLOG_CATCH_ALL
  context.separator = SeparatorNone;
  return STATUS_OK;
}

// Adds a left-aligned H4; empty text becomes kKhtmlNoBreakSpace. When anchored, the heading sits
// inside an anchor named anchorName, so links can point at it.
Status GKhtml_AddHeading(HtmlRenderContext& context, const std::string& text, bool anchored,
                         const std::string& anchorName) {
  try {
    PtrHtmlText content;
    PtrHtmlH4 heading;
    GLOG_CHECK(GHdoc_New(content));
    GLOG_CHECK(GHdoc_New(heading));
    GLOG_CHECK(content.PointeeRef().SetText(text.empty() ? kKhtmlNoBreakSpace : text));
    GLOG_CHECK(heading.PointeeRef().AddChild(content));
    GLOG_CHECK(heading.PointeeRef().SetAlign(AlignLeft));
    if (anchored) {
      PtrHtmlA anchor;
      GLOG_CHECK(GHdoc_New(anchor));
      GLOG_CHECK(anchor.PointeeRef().SetName(anchorName));
      GLOG_CHECK(anchor.PointeeRef().AddChild(heading));
      GLOG_CHECK(context.body.PointeeRef().AddChild(anchor));
    } else {
      GLOG_CHECK(context.body.PointeeRef().AddChild(heading));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Example: a context language of 7 that is loaded gives 7. A language of 0, one that is not
// loaded, or a failed check falls back to the interface language. If that lookup fails too, the
// result is 0.
LanguageNumber GKhtml_TextLanguage(const HtmlRenderContext& context) {
  bool loaded = false;
  if (context.language != 0 && GLangm_IsLanguageLoaded(context.language, &loaded) == STATUS_OK && loaded)
    return context.language;
  LanguageNumber interfaceLanguage = 0;
  if (GLangm_GetLanguage(&interfaceLanguage) != STATUS_OK) return 0;
  return interfaceLanguage;
}

// Headings added this way are never anchored.
Status GKhtml_AddHeadingById(HtmlRenderContext& context, TextId text) {
  std::string heading;
  GLOG_CHECK(GLangm_FormatTextIn(text, GKhtml_TextLanguage(context), &heading));
  GLOG_CHECK(GKhtml_AddHeading(context, heading, false, std::string()));
  return STATUS_OK;
}

// Empty text adds no text node. With lineBreak true the call then adds only a break; with
// lineBreak false it adds nothing.
Status GKhtml_AddTextLine(const std::string& text, const PtrHtmlBody& body, bool lineBreak) {
  try {
    if (!text.empty()) {
      PtrHtmlText content;
      GLOG_CHECK(GHdoc_New(content));
      GLOG_CHECK(content.PointeeRef().SetText(text));
      GLOG_CHECK(body.PointeeRef().AddChild(content));
    }
    if (lineBreak) {
      PtrHtmlBr br;
      GLOG_CHECK(GHdoc_New(br));
      GLOG_CHECK(body.PointeeRef().AddChild(br));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// exists is false only in table file mode when the table's state flag is nonzero, and path is then
// left untouched. Extract mode gives the build definition's file; source field mode gives the
// selected field's code file, so SelectSourceField must run first. Any other mode fails.
Status GKhtml_GetSourcePath(HtmlRenderContext& context, std::string* path, bool* exists) {
  if (path == nullptr || exists == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (context.mode) {
    case RenderTableFile: {
      if (context.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      std::uint8_t temporary = 0;
      GLOG_CHECK(context.viewModel->GetTableStateFlag(&temporary));
      if (temporary == 0) GLOG_CHECK(context.viewModel->GetTablePath(path));
      *exists = temporary == 0;
      return STATUS_OK;
    }
    case RenderExtract:
      if (context.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      GLOG_CHECK(context.buildDefinition->GetFilePath(path));
      *exists = true;
      return STATUS_OK;
    case RenderSourceField:
      if (context.sourceField == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      try {
        *path = context.sourceField->codeFile;
      }
      GLOG_CATCH_ALL
      *exists = true;
      return STATUS_OK;
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// In the first two modes, the text is chosen by the preference order of context.languages. In
// source field mode, it is the field's text in context.language, and empty notes for an extract's
// field fall back to the notes stored in the field's source table.
Status GKhtml_GetSummaryText(HtmlRenderContext& context, std::uint32_t kind, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (context.mode) {
    case RenderTableFile: {
      if (context.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      GMultiLangText texts;
      GLOG_CHECK(context.viewModel->GetTableSummary(kind, &texts));
      GLOG_CHECK(texts.GetPreferredText(&context.languages, kind, out));
      return STATUS_OK;
    }
    case RenderExtract: {
      if (context.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      GMultiLangText* store = nullptr;
      GLOG_CHECK(context.buildDefinition->GetTextStore(&store));
      if (store == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      GLOG_CHECK(store->GetPreferredText(&context.languages, kind, out));
      return STATUS_OK;
    }
    case RenderSourceField: {
      if (context.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      GLOG_CHECK(context.buildDefinition->GetFieldText(context.fieldName, kind, context.language, out));
      if (out->empty() && kind == GLNGDAT_NOTES && context.buildDefinition->GetKind() == GBLDDEF_EXTRACT) {
        GLOG_CHECK(GKhtml_GetSourceFieldNotes(context, out));
      }
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// Needs fieldName and an open sourceTable, both set by SelectSourceField. Fails if the entry is
// not a source field or if the table has none of context.languages. Otherwise it takes the first
// listed language the table has and reads dimension 0's notes, passing the length plus one as the
// limit.
Status GKhtml_GetSourceFieldNotes(HtmlRenderContext& context, std::string* out) {
  if (out == nullptr || context.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(context.buildDefinition->FindFieldOrFail(context.fieldName, &index, &kind));
  if (kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_FAILURE);
  bool found = false;
  LanguageNumber chosen = 0;
  for (std::uint32_t i = 0; i < context.languages.GetCount() && !found; ++i) {
    LanguageNumber language = 0;
    GLOG_CHECK(context.languages.Get(i, &language));
    bool has = false;
    GLOG_CHECK(GOrbis_HasLanguage(context.sourceTable, language, &has));
    if (has) {
      found = true;
      chosen = language;
    }
  }
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetDimensionNotesLength(context.sourceTable, 0, chosen, &length));
  GLOG_CHECK(GOrbis_GetDimensionNotes(context.sourceTable, 0, chosen, out, length + 1));
  return STATUS_OK;
}
