// Rendering a view of a table as one HTML page.
//
// GKhtml_Render is the single entry point: given a view, a view filter that says which parts of
// the table's documentation go into the page, and the markup options, it builds the page in memory
// (the page document, its HEAD, a white BODY and the sections in a fixed order) and then writes it
// to the stream. The one part not held in memory is the data rows of the cell table: they are read
// and written one at a time while the page is written, so a page of a large view costs no more
// memory than one of its rows. A failure while the page is built writes nothing; one while it is
// written (a cell that cannot be read, a cancel, a character that may not stand in a page) stops
// the writing, with what was written before it left in the stream.
//
// Sections (in this order): for the table file, summary (16), statistics (8), dimension
// definitions (2), cell data (1), footnotes (4); for an extract, summary (4), statistics (2),
// source fields (1). Each writer appends elements to the BODY of the HtmlRenderContext and leaves
// the separator that the next section writes before its heading.
//
// The toolkit (HtmlTableRowPair, headings, separators, text lines and the data source lookups)
// gives every section the same look. The cell-data section writes a heading table (the table's
// title and the current item of every page dimension) and the view's cells as one table with the
// column dimensions as nested heading rows and the row dimensions as nested heading columns.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "Hdoc/hdoc.h"
#include "Kview/kview.h"
#include "Orbis/orbis.h"
#include "Str/strclass.h"
#include "memarr.h"

class GBuildDefinition;
class GExtractFilter;
class GHtmlOptions;
class GStatisticsFilter;
class GSummaryFilter;
class GTableFileFilter;
class GViewFilter;
struct SourceFieldEntry;

// The text "Table" of the heading table's title row.
inline constexpr std::int32_t KHTML_TEXT_TABLE = 9231;

enum SeparatorState : std::int32_t { SeparatorNone = 0, SeparatorRule = 1, SeparatorBreakRule = 2 };
enum HtmlRenderMode : std::int32_t { RenderTableFile = 0, RenderExtract = 1, RenderSourceField = 2 };

// Told after every data row of a cell table is written (rows done, rows in all); a status other
// than 0 (2: the user cancelled) ends the rendering with it.
using HtmlRenderProgress = std::function<Status(std::int64_t done, std::int64_t total)>;

// The state of one rendering, shared by every section writer.
class HtmlRenderContext {
 public:
  HtmlRenderContext();
  // Ends any extract state (a failure is traced, not reported).
  ~HtmlRenderContext();
  HtmlRenderContext(const HtmlRenderContext&) = delete;
  HtmlRenderContext& operator=(const HtmlRenderContext&) = delete;

  // Languages (the view's, then the interface's), the arguments, the BODY; 5000 when the options
  // carry no number format.
  [[nodiscard]] Status Init(GViewModel& view, GViewFilter& filter, GHtmlOptions& options, const PtrHtmlBody& body);
  // Borrows the view's build definition (5000 outside the extract modes).
  [[nodiscard]] Status BeginExtract();
  // Opens the named source field's table read-only (5000 outside the source-field mode).
  [[nodiscard]] Status SelectSourceField(const std::string& name);
  // Closes the source table and gives the build definition back.
  [[nodiscard]] Status EndExtract();
  [[nodiscard]] Status CloseSourceTable();

  bool sourceOpen = false;
  std::string fieldName;
  PtrHtmlBody body;
  GNumberFormat numberFormat;
  MemArray<LanguageNumber> languages;
  LanguageNumber language = 0;
  SeparatorState separator = SeparatorNone;
  HtmlRenderMode mode = RenderTableFile;
  TableHandle sourceTable = ORBIS_NO_TABLE;
  GBuildDefinition* buildDefinition = nullptr;
  GViewModel* viewModel = nullptr;
  GHtmlOptions* options = nullptr;
  GViewFilter* filter = nullptr;
  SourceFieldEntry* sourceField = nullptr;
  const HtmlRenderProgress* progress = nullptr;  // none: nothing is told
};

// The renderer. Callers make one on the stack and call its render operation.
class GHtmlRenderOptions {
 public:
  virtual ~GHtmlRenderOptions() = default;
  // Always 5012.
  [[nodiscard]] virtual Status QueryInteger(std::int32_t* out);
  // The root supports every part with none selected; the cell-data filter every part but 1.
  [[nodiscard]] virtual Status PrepareViewFilter(GViewFilter& filter);
  // Titles linked.
  [[nodiscard]] virtual Status PrepareOptions(GHtmlOptions& options);
  // Renders the page and writes it to out; nothing is written when the root filter selects no
  // part (on failure, see the top of the file).
  [[nodiscard]] virtual Status GKhtml_Render(GViewModel& view, GViewFilter& filter, GHtmlOptions& options,
                                             std::ostream& out);

  // Where long renderings report (the caller's job); empty: nowhere.
  HtmlRenderProgress progress;
};

class GKhdocDocument;

// The driver's steps.
[[nodiscard]] Status GKhtml_RenderBody(GViewModel& view, GViewFilter& filter, GHtmlOptions& options,
                                       std::uint32_t rootParts, GHtmlHtml* document,
                                       const HtmlRenderProgress* progress = nullptr);
[[nodiscard]] Status GKhtml_BuildPageFrame(HtmlRenderContext& context, GKhdocDocument* document);
[[nodiscard]] Status GKhtml_AddKeywordsMeta(HtmlRenderContext& context, GHtmlHead* head);
[[nodiscard]] Status GKhtml_RenderSections(HtmlRenderContext& context, std::uint32_t rootParts);
[[nodiscard]] Status GKhtml_RenderTableFileSections(HtmlRenderContext& context);
[[nodiscard]] Status GKhtml_RenderExtractSections(HtmlRenderContext& context);

// ---- The toolkit ----------------------------------------------------------------------------

// Builds one TABLE: BeginTable, SetColumns, the cells in reading order, AppendToBody. A row
// reaches the table with its first cell, so a row without cells never does.
class HtmlTableRowPair {
 public:
  explicit HtmlTableRowPair(HtmlRenderContext* context);
  ~HtmlTableRowPair() = default;
  HtmlTableRowPair(const HtmlTableRowPair&) = delete;
  HtmlTableRowPair& operator=(const HtmlTableRowPair&) = delete;

  // plain: no border, cellspacing 0, cellpadding 1; framed: border (and a grey background in page
  // mode 3), cellspacing 2, cellpadding 2.
  [[nodiscard]] Status BeginTable(bool plain);
  // Rows break after cellsPerRow cells (5000 for 0).
  [[nodiscard]] Status SetColumns(std::uint32_t cellsPerRow);
  // Cells: an empty text becomes a no-break space, so no cell is empty.
  [[nodiscard]] Status AddDataCell(const std::string& text, HtmlAlign align);
  [[nodiscard]] Status AddLinkCell(const std::string& text, const std::string& href, HtmlAlign align);
  [[nodiscard]] Status AddCell(const PtrHtmlTd& cell);
  [[nodiscard]] Status AddHeadingCell(const std::string& text, HtmlAlign align);
  [[nodiscard]] Status AddHeadingCellById(TextId text, HtmlAlign align);
  [[nodiscard]] Status AddLabelledRow(TextId label, const std::string& value);
  [[nodiscard]] Status AddLabelledLinkRow(TextId label, const std::string& value, const std::string& href);
  // The TABLE, then a BR clear "all", into the BODY.
  [[nodiscard]] Status AppendToBody(const PtrHtmlBody& body);

  [[nodiscard]] Status NewTable();
  [[nodiscard]] Status NewRow();
  [[nodiscard]] Status FinishCell();

 private:
  [[nodiscard]] Status CellText(const std::string& text, PtrHtmlText* out);

  bool autoRows_ = false;
  bool rowAttached_ = false;
  PtrHtmlTable table_;
  PtrHtmlTr row_;
  std::int32_t pageMode_ = 0;
  HtmlRenderContext* context_;
  std::uint32_t cellCount_ = 0;
  std::uint32_t columns_ = 0;
};

// Writes the pending separator (nothing, an HR of the whole width, or a BR and the HR) and clears it.
[[nodiscard]] Status GKhtml_AddSeparator(HtmlRenderContext& context);
// An H4 aligned left, inside an A named anchorName when anchored.
[[nodiscard]] Status GKhtml_AddHeading(HtmlRenderContext& context, const std::string& text, bool anchored,
                                       const std::string& anchorName);
[[nodiscard]] Status GKhtml_AddHeadingById(HtmlRenderContext& context, TextId text);
// The language of the page's own texts by id (headings, labels, type names): the output language
// when its bundle is loaded, else the interface language, so that a table viewed in a language the
// program does not ship still gets its pages.
LanguageNumber GKhtml_TextLanguage(const HtmlRenderContext& context);
// A text run (when the text is not empty) and a BR when asked.
[[nodiscard]] Status GKhtml_AddTextLine(const std::string& text, const PtrHtmlBody& body, bool lineBreak);
// The data source's path; exists false for a temporary table (path untouched).
[[nodiscard]] Status GKhtml_GetSourcePath(HtmlRenderContext& context, std::string* path, bool* exists);
// A summary text (GLNGDAT_* kind) of the data source in the first listed language that has it.
[[nodiscard]] Status GKhtml_GetSummaryText(HtmlRenderContext& context, std::uint32_t kind, std::string* out);
[[nodiscard]] Status GKhtml_GetSourceFieldNotes(HtmlRenderContext& context, std::string* out);

// The no-break space that stands for an empty cell text.
inline const std::string kKhtmlNoBreakSpace = "\xA0";

// ---- Sections -------------------------------------------------------------------------------

// Cell data (part 1 of the table file).
[[nodiscard]] Status GKhtml_WriteCellData(HtmlRenderContext& ctx, const GTableFileFilter& filter);
[[nodiscard]] Status GKhtml_WriteCellDataHeading(HtmlRenderContext& ctx);
// The cell table into the BODY: its heading rows as elements, its data rows as one element that
// reads and writes them when the BODY is written (the view must outlive that, and progress too).
[[nodiscard]] Status GKhtml_WriteCellTable(GViewModel& view, const GNumberFormat& format, PtrHtmlBody& body,
                                           const HtmlRenderProgress* progress = nullptr);

// Summary (title, file, author, category, keywords, name; notes) and statistics of the data
// source: the table, the extract's build definition or one of its source fields by the mode.
[[nodiscard]] Status GKhtml_RenderSummary(HtmlRenderContext& context, GSummaryFilter& filter);
[[nodiscard]] Status GKhtml_AddSummaryTable(HtmlRenderContext& context, bool showEmpty, std::uint32_t bits);
// Folder (with its closing slash) and file name of the data source; a temporary table has no
// folder and the name text 9253.
[[nodiscard]] Status GKhtml_GetSourceFileParts(HtmlRenderContext& context, std::string* folder, std::string* fileName);
[[nodiscard]] Status GKhtml_RenderStatistics(HtmlRenderContext& context, GStatisticsFilter& filter);
[[nodiscard]] Status GKhtml_AddStatisticsTable(HtmlRenderContext& context, std::uint32_t bits);
// The text of one statistic (a GStatisticsFilter attribute bit); 5000 for a bit that the mode has
// not. A data source without a file (a temporary table) shows "none" for its date and size.
[[nodiscard]] Status GKhtml_StatisticText(HtmlRenderContext& context, std::uint32_t bit, std::string* out);
// Any selected footnote attribute: 5012 after the separator.
[[nodiscard]] Status GKhtml_RenderFootnotes(HtmlRenderContext& context, GTableFileFilter& filter);
[[nodiscard]] Status GKhtml_RenderSourceFields(HtmlRenderContext& context, GExtractFilter& filter);
[[nodiscard]] Status GKhtml_RenderSourceField(HtmlRenderContext& context, const std::string& name,
                                              std::uint32_t parts, GStatisticsFilter& statistics,
                                              GSummaryFilter& summary);

// Dimension definitions: the overview table of all dimensions with a block per dimension (notes,
// items), or one dimension picked by name.
[[nodiscard]] Status GKhtml_WriteDimensionDefinitions(HtmlRenderContext& ctx, const GTableFileFilter& filter);
[[nodiscard]] Status GKhtml_WriteDimensionOverview(HtmlRenderContext& ctx, const GTableFileFilter& filter,
                                                   std::uint32_t attributes, std::uint32_t parts);
[[nodiscard]] Status GKhtml_WriteOneDimension(HtmlRenderContext& ctx, const GTableFileFilter& filter,
                                              const std::string& name, std::uint32_t attributes,
                                              std::uint32_t parts);
[[nodiscard]] Status GKhtml_FormatDimensionType(HtmlRenderContext& ctx, std::int32_t dimension, std::string* out);
// The anchor of a dimension's block: "DTT_" and its name.
inline constexpr const char* kKhtmlDimensionAnchor = "DTT_";

// Items of a dimension: a table of the visible items (code, label, notes, group formula) or the
// description of one item picked by its code.
[[nodiscard]] Status GKhtml_WriteItems(HtmlRenderContext& ctx, const GTableFileFilter& filter, std::int32_t dimension);
[[nodiscard]] Status GKhtml_WriteItemTable(HtmlRenderContext& ctx, std::int32_t dimension, std::uint32_t attributes);
[[nodiscard]] Status GKhtml_GetGroupFormula(HtmlRenderContext& ctx, std::int32_t dimension, std::int32_t position,
                                            bool* isFormula, std::string* formula);
[[nodiscard]] Status GKhtml_WriteOneItem(HtmlRenderContext& ctx, std::int32_t dimension, const std::string& code,
                                         std::uint32_t attributes);

// ---- Notes ----------------------------------------------------------------------------------
//
// Notes are plain text. Line ends (CR, LF or a pair of the two) become line breaks, and the text
// always ends with one. An anchor typed into the text ("<a href=...>label</a>") becomes a link of
// our own making when its address is http, https, mailto or an in-page "#" address; any other
// "<" (also one of an anchor with another address) is a character like the rest.

// What the scanner found at a "<".
struct HtmlNotesAnchor {
  bool found = false;     // an A start tag, its ">" and a later end tag
  bool linkable = false;  // with an address that we link
  std::size_t length = 0; // from the "<" to the end tag's ">"
  std::string href;
  std::string label;      // the text between the tags, shown as text
};

class HtmlNotesVisitor {
 public:
  virtual ~HtmlNotesVisitor() = default;
  [[nodiscard]] virtual Status OnText(std::string_view text, bool lineBreak) = 0;
  [[nodiscard]] virtual Status OnLink(const std::string& href, const std::string& label) = 0;
};

[[nodiscard]] Status GKhtml_ConvertNotes(std::string_view text, HtmlNotesVisitor& visitor);
[[nodiscard]] Status GKhtml_NotesToBody(std::string_view text, const PtrHtmlBody& body);
[[nodiscard]] Status GKhtml_NotesToCell(std::string_view text, const PtrHtmlTd& cell);
[[nodiscard]] Status GKhtml_FindAnchor(std::string_view at, HtmlNotesAnchor* out);
// http://, https://, mailto: (with something after them) or "#"; no blanks or control characters.
[[nodiscard]] bool GKhtml_IsSafeLink(std::string_view href);
[[nodiscard]] Status GKhtml_MakeLink(const std::string& href, const std::string& label, PtrHtmlA* out);
