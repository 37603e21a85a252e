// Inline, link and head elements: A, B, BASE, CENTER, FONT, H4, HR, META, SCRIPT and TITLE.
#include "Hdoc/hdoc_p.h"

// A
const HtmlTagInfo GHtmlA::kTag = {"A", 1, "/A", 1};
// Rows by position: href is row 0 and name is row 1 for the setters below. target has one row per
// dialect.
const HtmlAttrDesc GHtmlA::kAttrs[] = {
    HdocRow(AttrUrl, DialectAny, "href"),     HdocRow(AttrText, DialectAny, "name"),
    HdocRow(AttrText, DialectAny, "onclick"), HdocRow(AttrText, DialectAny, "rel"),
    HdocRow(AttrText, DialectAny, "rev"),     HdocRow(AttrText, DialectMs4, "target"),
    HdocRow(AttrText, DialectN4, "target"),   HdocRow(AttrText, DialectAny, "title"),
};
const std::uint32_t GHtmlA::kAttrCount = 8;

Status GHdoc_CreateA(GHtmlA** out) { return GHdoc_CreateElement(out); }
// An A accepts H4 and text children only.
Status GHtmlA::AddChild(const PtrHtmlH4& child) { return AddTypedChild(child); }
Status GHtmlA::AddChild(const PtrHtmlText& child) { return AddTypedChild(child); }
// Both setters refuse empty text through SetTextRow.
Status GHtmlA::SetHref(const std::string& url) { return SetTextRow(0, url); }
Status GHtmlA::SetName(const std::string& name) { return SetTextRow(1, name); }

// B
const HtmlTagInfo GHtmlB::kTag = {"B", 1, "/B", 1};
// No attribute rows, so ValueAt refuses any row of B.
const HtmlAttrDesc GHtmlB::kAttrs[1] = {};
const std::uint32_t GHtmlB::kAttrCount = 0;

Status GHdoc_CreateB(GHtmlB** out) { return GHdoc_CreateElement(out); }
Status GHtmlB::AddChild(const PtrHtmlText& child) { return AddTypedChild(child); }

// BASE
const HtmlTagInfo GHtmlBase::kTag = {"BASE", 1, "", 0};
// The fourth argument, 1, marks href as a required row.
const HtmlAttrDesc GHtmlBase::kAttrs[] = {HdocRow(AttrUrl, DialectAny, "href", 1)};
const std::uint32_t GHtmlBase::kAttrCount = 1;

Status GHdoc_CreateBase(GHtmlBase** out) { return GHdoc_CreateElement(out); }
Status GHtmlBase::SetHref(const std::string& url) { return SetTextRow(0, url); }

// CENTER
const HtmlTagInfo GHtmlCenter::kTag = {"CENTER", 1, "/CENTER", 1};
const HtmlAttrDesc GHtmlCenter::kAttrs[1] = {};
const std::uint32_t GHtmlCenter::kAttrCount = 0;

Status GHdoc_CreateCenter(GHtmlCenter** out) { return GHdoc_CreateElement(out); }
// CENTER accepts FONT children only.
Status GHtmlCenter::AddChild(const PtrHtmlFont& child) { return AddTypedChild(child); }

// FONT
const HtmlTagInfo GHtmlFont::kTag = {"FONT", 1, "/FONT", 1};
// color is row 0 and size is row 1. size is text, so values such as "+1" fit.
const HtmlAttrDesc GHtmlFont::kAttrs[] = {HdocRow(AttrColor, DialectAny, "color"), HdocRow(AttrText, DialectAny, "size")};
const std::uint32_t GHtmlFont::kAttrCount = 2;

Status GHdoc_CreateFont(GHtmlFont** out) { return GHdoc_CreateElement(out); }
Status GHtmlFont::AddChild(const PtrHtmlText& child) { return AddTypedChild(child); }
Status GHtmlFont::SetSize(const std::string& size) { return SetTextRow(1, size); }

// H4
const HtmlTagInfo GHtmlH4::kTag = {"H4", 1, "/H4", 1};
// Shares kHtmlAlignWords and its count of 3 with HR.
const HtmlAttrDesc GHtmlH4::kAttrs[] = {HdocRow(AttrChoice, DialectAny, "align", 0, kHtmlAlignWords, 3)};
const std::uint32_t GHtmlH4::kAttrCount = 1;

Status GHdoc_CreateH4(GHtmlH4** out) { return GHdoc_CreateElement(out); }
Status GHtmlH4::AddChild(const PtrHtmlText& child) { return AddTypedChild(child); }
Status GHtmlH4::SetAlign(std::int32_t code) { return SetNumberRow(0, code); }

// HR
const HtmlTagInfo GHtmlHr::kTag = {"HR", 1, "", 0};
// width is row 3, an AttrLength row filled by SetWidth. noshade is a flag row.
const HtmlAttrDesc GHtmlHr::kAttrs[] = {
    HdocRow(AttrChoice, DialectAny, "align", 0, kHtmlAlignWords, 3),
    HdocRow(AttrFlag, DialectAny, "noshade"),
    HdocRow(AttrNumber, DialectAny, "size"),
    HdocRow(AttrLength, DialectAny, "width"),
};
const std::uint32_t GHtmlHr::kAttrCount = 4;

Status GHdoc_CreateHr(GHtmlHr** out) { return GHdoc_CreateElement(out); }
// percent chooses between a percentage and a plain length. A failing lookup becomes
// STATUS_FAILURE.
Status GHtmlHr::SetWidth(std::int32_t length, bool percent) {
  HtmlAttrValue* value = Value(3);
  if (value == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GHdoc_SetAttrLength(percent, length, value);
}

// META
const HtmlTagInfo GHtmlMeta::kTag = {"META", 1, "", 0};
// content is required. http-equiv (row 1) and name (row 2) are kept apart by their setters.
const HtmlAttrDesc GHtmlMeta::kAttrs[] = {
    HdocRow(AttrText, DialectAny, "content", 1),
    HdocRow(AttrText, DialectAny, "http-equiv"),
    HdocRow(AttrText, DialectAny, "name"),
};
const std::uint32_t GHtmlMeta::kAttrCount = 3;

Status GHdoc_CreateMeta(GHtmlMeta** out) { return GHdoc_CreateElement(out); }
Status GHtmlMeta::SetContent(const std::string& content) { return SetTextRow(0, content); }
// Clears name first, so at most one of the two keys stays set.
Status GHtmlMeta::SetHttpEquiv(const std::string& key) {
  const Status st = ClearRow(2);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return SetTextRow(1, key);
}
// The mirror of SetHttpEquiv: it clears http-equiv, then sets name.
Status GHtmlMeta::SetName(const std::string& key) {
  const Status st = ClearRow(1);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return SetTextRow(2, key);
}

// SCRIPT
const HtmlTagInfo GHtmlScript::kTag = {"SCRIPT", 1, "/SCRIPT", 1};
// One row per dialect: language is rows 0 (N4) and 1 (Ms4), src is rows 2 and 3.
const HtmlAttrDesc GHtmlScript::kAttrs[] = {
    HdocRow(AttrText, DialectN4, "language"),
    HdocRow(AttrText, DialectMs4, "language"),
    HdocRow(AttrUrl, DialectN4, "src"),
    HdocRow(AttrUrl, DialectMs4, "src"),
};
const std::uint32_t GHtmlScript::kAttrCount = 4;

Status GHdoc_CreateScript(GHtmlScript** out) { return GHdoc_CreateElement(out); }
// Each setter fills only its own dialect's src row; the other dialect's row is not touched.
Status GHtmlScript::SetSrcN4(const std::string& url) { return SetTextRow(2, url); }
Status GHtmlScript::SetSrcMs4(const std::string& url) { return SetTextRow(3, url); }

// TITLE
const HtmlTagInfo GHtmlTitle::kTag = {"TITLE", 1, "/TITLE", 1};
const HtmlAttrDesc GHtmlTitle::kAttrs[1] = {};
const std::uint32_t GHtmlTitle::kAttrCount = 0;

// TITLE accepts text children only, through AddChild.
Status GHdoc_CreateTitle(GHtmlTitle** out) { return GHdoc_CreateElement(out); }
Status GHtmlTitle::AddChild(const PtrHtmlText& child) { return AddTypedChild(child); }
