// The table elements: TABLE, TR, TD and TH, and the run of text cells.
#include "Hdoc/hdoc_p.h"

// TABLE
const HtmlTagInfo GHtmlTable::kTag = {"TABLE", 1, "/TABLE", 1};
// Setters address these rows by index (0 align, 1 bgcolor, 2 border, 3 cellpadding, 4 cellspacing,
// 5 width), so a reordered row breaks them. The tests show attributes written in this row order
// whatever the order they were set in. The bgcolor row carries HTML_DIALECT_TABLE_COLOR, so a set
// background fixes the page's dialect.
const HtmlAttrDesc GHtmlTable::kAttrs[] = {
    HdocRow(AttrChoice, DialectAny, "align", 0, kHtmlAlignWords, 3),
    HdocRow(AttrColor, HTML_DIALECT_TABLE_COLOR, "bgcolor"),
    HdocRow(AttrFlag, DialectAny, "border"),
    HdocRow(AttrNumber, DialectAny, "cellpadding"),
    HdocRow(AttrNumber, DialectAny, "cellspacing"),
    HdocRow(AttrLength, DialectAny, "width"),
};
// Must equal the number of rows in kAttrs above; the attribute loop is bounded by this count, not
// by the array.
const std::uint32_t GHtmlTable::kAttrCount = 6;

Status GHdoc_CreateTable(GHtmlTable** out) { return GHdoc_CreateElement(out); }
// The parameter type limits a table's direct children to TR elements.
Status GHtmlTable::AddChild(const PtrHtmlTr& row) { return AddTypedChild(row); }
Status GHtmlTable::SetAlign(std::int32_t code) { return SetNumberRow(0, code); }
Status GHtmlTable::SetBgColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Row 1 is bgcolor; a null row gives STATUS_FAILURE and nothing is set.
  HtmlAttrValue* value = Value(1);
  if (value == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The tests show 192,192,192 written as "#c0c0c0", two lower-case hex digits per channel.
  return GHdoc_SetAttrColor(red, green, blue, value);
}
Status GHtmlTable::SetBorder() { return SetFlagRow(2); }
// Unsets flag row 2, so the table is written with no border attribute at all, as the
// border-cleared test shows.
Status GHtmlTable::ClearBorder() { return ClearRow(2); }
Status GHtmlTable::SetCellPadding(std::int32_t padding) { return SetNumberRow(3, padding); }
Status GHtmlTable::SetCellSpacing(std::int32_t spacing) { return SetNumberRow(4, spacing); }

// TR
const HtmlTagInfo GHtmlTr::kTag = {"TR", 1, "/TR", 1};
const HtmlAttrDesc GHtmlTr::kAttrs[] = {
    HdocRow(AttrChoice, DialectAny, "align", 0, kHtmlAlignWords, 3),
    HdocRow(AttrChoice, DialectAny, "valign", 0, kHtmlVAlignWords, 3),
};
// Must equal the two rows of kAttrs: align at 0 and valign at 1.
const std::uint32_t GHtmlTr::kAttrCount = 2;

Status GHdoc_CreateTr(GHtmlTr** out) { return GHdoc_CreateElement(out); }
// These two overloads let a row take only TD or TH cells.
Status GHtmlTr::AddChild(const PtrHtmlTd& cell) { return AddTypedChild(cell); }
Status GHtmlTr::AddChild(const PtrHtmlTh& cell) { return AddTypedChild(cell); }
Status GHtmlTr::SetAlign(std::int32_t code) { return SetNumberRow(0, code); }

// TD and TH
const HtmlAttrDesc kHtmlCellAttrs[7] = {
    HdocRow(AttrChoice, DialectAny, "align", 0, kHtmlAlignWords, 3),
    HdocRow(AttrNumber, DialectAny, "colspan"),
    HdocRow(AttrNumber, DialectAny, "height"),
    HdocRow(AttrFlag, DialectAny, "nowrap"),
    HdocRow(AttrNumber, DialectAny, "rowspan"),
    HdocRow(AttrChoice, DialectAny, "valign", 0, kHtmlVAlignWords, 3),
    HdocRow(AttrNumber, DialectAny, "width"),
};
// TD and TH share kHtmlCellAttrs and differ only in their tag names, so both counts must stay
// equal to that array's seven rows.
const HtmlTagInfo GHtmlTd::kTag = {"TD", 1, "/TD", 1};
const std::uint32_t GHtmlTd::kAttrCount = 7;
const HtmlTagInfo GHtmlTh::kTag = {"TH", 1, "/TH", 1};
const std::uint32_t GHtmlTh::kAttrCount = 7;

Status GHdoc_CreateTd(GHtmlTd** out) { return GHdoc_CreateElement(out); }
Status GHdoc_CreateTh(GHtmlTh** out) { return GHdoc_CreateElement(out); }

// A run of text cells
Status GHdoc_CreateTextCells(GHtmlTextCells** out) { return GHdoc_CreateElement(out); }

// Keeps every cell in one string plus a list of end offsets. Cells "ab", "" and "cde" give texts_
// "abcde" and ends_ {2, 2, 5}, so an empty cell is just a repeated offset. Each cell runs from the
// previous end (0 for the first) to its own.
Status GHtmlTextCells::AddCell(std::string_view text) {
  try {
    texts_.append(text.data(), text.size());
    ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Both containers are cleared together, because every offset in ends_ points into texts_. An
// emptied run writes nothing and still takes new cells.
void GHtmlTextCells::Clear() noexcept {
  texts_.clear();
  ends_.clear();
}

Status GHtmlTextCells::Clone(GHtmlElement** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  GHtmlTextCells* copy = nullptr;
  // The typed copy is made first and only then handed out through the base-class pointer.
  GLOG_CHECK(MakeCopy(&copy));
  *out = copy;
  return STATUS_OK;
}

Status GHtmlTextCells::MakeCopy(GHtmlTextCells** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  // With nothrow new a failed allocation gives null, not an exception. Copying the string and
  // vector can still throw, hence the try block.
  auto* copy = new (std::nothrow) GHtmlTextCells;
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  try {
    copy->texts_ = texts_;
    // line_ is not copied: it is a scratch buffer that Write rebuilds on every call.
    copy->ends_ = ends_;
  } catch (...) {
    // The half-built copy is deleted here, so no object leaks on failure.
    delete copy;
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  *out = copy;
  return STATUS_OK;
}

Status GHtmlTextCells::GetEndTag(bool* has, std::string* text) {
  if (has == nullptr || text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *has = true;
    *text = std::string("<") + GHtmlTd::kTag.endText + ">";
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GHtmlTextCells::GetStartTag(bool* has, std::string* text) {
  if (has == nullptr || text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *has = true;
    *text = std::string("<") + GHtmlTd::kTag.startName + ">";
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Writes output matching a TD element that holds one text child, for each cell. The dialect
// pointer must be non-null but is otherwise unused, since cells carry no dialect-bound attributes.
Status GHtmlTextCells::Write(int depth, std::ostream& out, int* documentDialect, bool flat) {
  if (documentDialect == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The line ends and tabs of WriteHtmlLineBreak before the tags and the text.
    std::string cellIndent, textIndent;
    if (!flat) {
      // With depth 1 and flat false, cellIndent is "\n\t" and textIndent "\n\t\t". Cell "a" then
      // becomes "\n\t<TD>\n\t\ta\n\t</TD>". In flat mode both indents stay empty, giving
      // "<TD>a</TD>".
      cellIndent.assign(1, '\n').append(static_cast<std::size_t>(depth), '\t');
      textIndent.assign(cellIndent).push_back('\t');
    }
    // The whole run is built in this member buffer first. If a cell's text fails, the stream has
    // not been touched yet.
    line_.clear();
    std::uint32_t begin = 0;
    for (const std::uint32_t end : ends_) {
      line_ += cellIndent;
      line_ += "<TD>";
      line_ += textIndent;
      // Each cell's text is escaped as entities: "<" becomes "&#060;" and a control byte becomes
      // "&#65533;".
      GLOG_CHECK(AppendHtmlEntityText(std::string_view(texts_).substr(begin, end - begin), &line_));
      line_ += cellIndent;
      line_ += "</TD>";
      begin = end;
    }
    // A single write after the loop; an empty ends_ writes nothing at all.
    out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
