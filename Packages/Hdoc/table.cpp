// The table elements: TABLE, TR, TD and TH.
#include "Hdoc/hdoc_p.h"

// TABLE
const HtmlTagInfo GHtmlTable::kTag = {"TABLE", 1, "/TABLE", 1};
const HtmlAttrDesc GHtmlTable::kAttrs[] = {
    HdocRow(AttrChoice, DialectAny, "align", 0, kHtmlAlignWords, 3),
    HdocRow(AttrColor, HTML_DIALECT_TABLE_COLOR, "bgcolor"),
    HdocRow(AttrFlag, DialectAny, "border"),
    HdocRow(AttrNumber, DialectAny, "cellpadding"),
    HdocRow(AttrNumber, DialectAny, "cellspacing"),
    HdocRow(AttrLength, DialectAny, "width"),
};
const std::uint32_t GHtmlTable::kAttrCount = 6;

Status GHdoc_CreateTable(GHtmlTable** out) { return GHdoc_CreateElement(out); }
Status GHtmlTable::AddChild(const PtrHtmlTr& row) { return AddTypedChild(row); }
Status GHtmlTable::SetAlign(std::int32_t code) { return SetNumberRow(0, code); }
Status GHtmlTable::SetBgColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  HtmlAttrValue* value = Value(1);
  if (value == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GHdoc_SetAttrColor(red, green, blue, value);
}
Status GHtmlTable::SetBorder() { return SetFlagRow(2); }
Status GHtmlTable::ClearBorder() { return ClearRow(2); }
Status GHtmlTable::SetCellPadding(std::int32_t padding) { return SetNumberRow(3, padding); }
Status GHtmlTable::SetCellSpacing(std::int32_t spacing) { return SetNumberRow(4, spacing); }

// TR
const HtmlTagInfo GHtmlTr::kTag = {"TR", 1, "/TR", 1};
const HtmlAttrDesc GHtmlTr::kAttrs[] = {
    HdocRow(AttrChoice, DialectAny, "align", 0, kHtmlAlignWords, 3),
    HdocRow(AttrChoice, DialectAny, "valign", 0, kHtmlVAlignWords, 3),
};
const std::uint32_t GHtmlTr::kAttrCount = 2;

Status GHdoc_CreateTr(GHtmlTr** out) { return GHdoc_CreateElement(out); }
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
const HtmlTagInfo GHtmlTd::kTag = {"TD", 1, "/TD", 1};
const std::uint32_t GHtmlTd::kAttrCount = 7;
const HtmlTagInfo GHtmlTh::kTag = {"TH", 1, "/TH", 1};
const std::uint32_t GHtmlTh::kAttrCount = 7;

Status GHdoc_CreateTd(GHtmlTd** out) { return GHdoc_CreateElement(out); }
Status GHdoc_CreateTh(GHtmlTh** out) { return GHdoc_CreateElement(out); }
