// The document structure: the HTML root, HEAD, BODY, the two FRAMESETs, text runs and line breaks.
#include "Hdoc/hdoc_p.h"

namespace {
// Word lists for the choice rows below. Each row passes its list with a count that has to match
// the array's length: 4 for clear, 2 for each frameborder.
const char* const kClearWords[] = {"all", "left", "none", "right"};
const char* const kFrameborderMs4Words[] = {"0", "1"};
const char* const kFrameborderN4Words[] = {"no", "yes"};
}  // namespace

// TEXT
const HtmlTagInfo GHtmlText::kTag = {"", 0, "", 0};
// Row 0 holds markup and row 1 holds plain text. SetText and SetHtml each clear the other row, so
// at most one of the two is set through them.
const HtmlAttrDesc GHtmlText::kAttrs[] = {
    {0, AttrHtml, DialectAny, 0, "htmltext"},
    {0, AttrText, DialectAny, 0, "text"},
};
// Has to equal the number of rows above; ValueAt and ClearRow check rows against it.
const std::uint32_t GHtmlText::kAttrCount = 2;

Status GHdoc_CreateText(GHtmlText** out) { return GHdoc_CreateElement(out); }

// Makes the row 1 value before clearing row 0, so a failing lookup leaves the old markup in place.
// Unlike SetTextRow, this path does not refuse empty text.
Status GHtmlText::SetText(const std::string& text) {
  HtmlAttrValue* value = nullptr;
  GLOG_CHECK(ValueAt(1, &value));
  GLOG_CHECK(ClearRow(0));
  return GHdoc_SetAttrText(text, value);
}

// The mirror of SetText: it sets the markup row and clears the text row.
Status GHtmlText::SetHtml(const std::string& html) {
  HtmlAttrValue* value = nullptr;
  GLOG_CHECK(ValueAt(0, &value));
  GLOG_CHECK(ClearRow(1));
  return GHdoc_SetAttrText(html, value);
}

// BR
const HtmlTagInfo GHtmlBr::kTag = {"BR", 1, "", 0};
const HtmlAttrDesc GHtmlBr::kAttrs[] = {HdocRow(AttrChoice, DialectAny, "clear", 0, kClearWords, 4)};
const std::uint32_t GHtmlBr::kAttrCount = 1;

Status GHdoc_CreateBr(GHtmlBr** out) { return GHdoc_CreateElement(out); }

// The code is kept as a number in the choice row.
Status GHtmlBr::SetClear(std::int32_t code) { return SetNumberRow(0, code); }

// HEAD
const HtmlTagInfo GHtmlHead::kTag = {"HEAD", 1, "/HEAD", 1};
// One empty row, because C++ allows no zero-length array. With a count of 0, ValueAt refuses every
// row.
const HtmlAttrDesc GHtmlHead::kAttrs[1] = {};
const std::uint32_t GHtmlHead::kAttrCount = 0;

Status GHdoc_CreateHead(GHtmlHead** out) { return GHdoc_CreateElement(out); }
// Through these overloads HEAD accepts only BASE, META, SCRIPT and TITLE.
Status GHtmlHead::AddChild(const PtrHtmlBase& child) { return AddTypedChild(child); }
Status GHtmlHead::AddChild(const PtrHtmlMeta& child) { return AddTypedChild(child); }
Status GHtmlHead::AddChild(const PtrHtmlScript& child) { return AddTypedChild(child); }
Status GHtmlHead::AddChild(const PtrHtmlTitle& child) { return AddTypedChild(child); }

// BODY
const HtmlTagInfo GHtmlBody::kTag = {"BODY", 1, "/BODY", 1};
// Rows are addressed by position, so their order matters: bgcolor is row 2 for SetBgColor. onfocus
// and onload each appear once per dialect.
const HtmlAttrDesc GHtmlBody::kAttrs[] = {
    HdocRow(AttrColor, DialectAny, "alink"), HdocRow(AttrUrl, DialectAny, "background"),
    HdocRow(AttrColor, DialectAny, "bgcolor"), HdocRow(AttrColor, DialectAny, "link"),
    HdocRow(AttrText, DialectMs4, "onfocus"), HdocRow(AttrText, DialectN4, "onfocus"),
    HdocRow(AttrText, DialectN4, "onload"), HdocRow(AttrText, DialectMs4, "onload"),
    HdocRow(AttrColor, DialectAny, "text"), HdocRow(AttrColor, DialectAny, "vlink"),
};
const std::uint32_t GHtmlBody::kAttrCount = 10;

Status GHdoc_CreateBody(GHtmlBody** out) { return GHdoc_CreateElement(out); }

Status GHtmlBody::SetBgColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  HtmlAttrValue* value = Value(2);
  if (value == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GHdoc_SetAttrColor(red, green, blue, value);
}
Status GHtmlBody::AddChild(const PtrHtmlA& child) { return AddTypedChild(child); }
Status GHtmlBody::AddChild(const PtrHtmlBr& child) { return AddTypedChild(child); }
Status GHtmlBody::AddChild(const PtrHtmlCenter& child) { return AddTypedChild(child); }
Status GHtmlBody::AddChild(const PtrHtmlH4& child) { return AddTypedChild(child); }
Status GHtmlBody::AddChild(const PtrHtmlHr& child) { return AddTypedChild(child); }
Status GHtmlBody::AddChild(const PtrHtmlTable& child) { return AddTypedChild(child); }
Status GHtmlBody::AddChild(const PtrHtmlText& child) { return AddTypedChild(child); }

// FRAMESET, one class per dialect
const HtmlTagInfo GHtmlFramesetMs4::kTag = {"FRAMESET", 1, "/FRAMESET", 1};
// Same row layout as the N4 class up to frameborder, whose word list differs by dialect: "0"/"1"
// here, "no"/"yes" there.
const HtmlAttrDesc GHtmlFramesetMs4::kAttrs[] = {
    HdocRow(AttrNumber, DialectMs4, "border"),
    HdocRow(AttrColor, DialectMs4, "bordercolor"),
    HdocRow(AttrText, DialectMs4, "cols"),
    HdocRow(AttrChoice, DialectMs4, "frameborder", 0, kFrameborderMs4Words, 2),
    HdocRow(AttrNumber, DialectMs4, "framespacing"),
    HdocRow(AttrText, DialectMs4, "rows"),
};
const std::uint32_t GHtmlFramesetMs4::kAttrCount = 6;

const HtmlTagInfo GHtmlFramesetN4::kTag = {"FRAMESET", 1, "/FRAMESET", 1};
const HtmlAttrDesc GHtmlFramesetN4::kAttrs[] = {
    HdocRow(AttrNumber, DialectN4, "border"),
    HdocRow(AttrColor, DialectN4, "bordercolor"),
    HdocRow(AttrText, DialectN4, "cols"),
    HdocRow(AttrChoice, DialectN4, "frameborder", 0, kFrameborderN4Words, 2),
    HdocRow(AttrText, DialectN4, "onblur"),
    HdocRow(AttrText, DialectN4, "onfocus"),
    HdocRow(AttrText, DialectN4, "onload"),
    HdocRow(AttrText, DialectN4, "rows"),
};
const std::uint32_t GHtmlFramesetN4::kAttrCount = 8;

// HTML
const HtmlTagInfo GHtmlHtml::kTag = {"HTML", 1, "/HTML", 1};
const HtmlAttrDesc GHtmlHtml::kAttrs[] = {HdocRow(AttrText, DialectAny, "version")};
const std::uint32_t GHtmlHtml::kAttrCount = 1;

Status GHdoc_CreateHtml(GHtmlHtml** out) { return GHdoc_CreateElement(out); }

// Takes any element and appends it last, without the replacing or ordering that SetHead, SetBody
// and the frameset setters apply.
Status GHtmlHtml::AddChild(const PtrHtmlElement& child) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  return AddTypedChild(child);
}

Status GHtmlHtml::ClearVersion() { return ClearRow(0); }

// Declared on the class so that Clone's call through GHtmlHtml finds it. It forwards to the shared
// template.
Status GHtmlHtml::MakeCopy(GHtmlHtml** out) {
  return GHtmlElementOf<GHtmlHtml, GHtmlCompoundElement>::MakeCopy(out);
}

// Reads row 0 with At, which makes no value. *has tells whether a version is set.
Status GHtmlHtml::GetVersion(bool* has, std::string* out) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  return GHdoc_GetAttrText(store_->At(0), has, out);
}

// An empty version is refused by SetTextRow; ClearVersion is the way to remove one.
Status GHtmlHtml::SetVersion(const std::string& version) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  return SetTextRow(0, version);
}

// The root is written at depth 0. The dialect starts as DialectAny and is passed by pointer, so
// every nested Write shares this one value.
Status GHtmlHtml::WriteDocument(std::ostream& out, bool flat) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  int documentDialect = DialectAny;
  const Status st = Write(0, out, &documentDialect, flat);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

namespace {
// The only kind with a fixed place: a HEAD goes first, and every other structural child goes last.
const std::vector<HtmlElementKind> kHeadOrder = {HTML_KIND_HEAD};
}

// The new child replaces one of its kind in place, or goes in after removing the first child of
// each listed kind: a HEAD first, anything else at the end.
template <class C>
Status GHtmlHtml::SetStructural(const std::vector<HtmlElementKind>& remove, const Ptr<C>& child) {
  // Any exception escaping SetUniqueChild is handled by GLOG_CATCH_ALL.
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    GLOG_CHECK(SetUniqueChild(remove, kHeadOrder, child.Pointee()));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Removes nothing: a HEAD replaces an existing HEAD or goes in at index 0.
Status GHtmlHtml::SetHead(const PtrHtmlHead& head) { return SetStructural({}, head); }
// BODY and the framesets exclude one another. Example: with children HEAD, FRAMESET_N4, SetBody
// removes the frameset and appends BODY, giving HEAD, BODY.
Status GHtmlHtml::SetBody(const PtrHtmlBody& body) {
  return SetStructural({HTML_KIND_FRAMESET_N4, HTML_KIND_FRAMESET_MS4}, body);
}
// Drops a BODY and the N4 frameset before placing this one.
Status GHtmlHtml::SetFramesetMs4(const PtrHtmlFramesetMs4& frameset) {
  return SetStructural({HTML_KIND_BODY, HTML_KIND_FRAMESET_N4}, frameset);
}
Status GHtmlHtml::SetFramesetN4(const PtrHtmlFramesetN4& frameset) {
  return SetStructural({HTML_KIND_BODY, HTML_KIND_FRAMESET_MS4}, frameset);
}

// The static_cast relies on the kind: the first child of that kind is taken to be of class C. When
// none is found, out is left unassigned.
template <class C>
Status GHtmlHtml::GetTyped(HtmlElementKind kind, Ptr<C>& out, bool* found) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  PtrHtmlElement child;
  Status st = GetChildByKind(kind, child, found);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (!*found) return STATUS_OK;
  st = out.Assign(static_cast<C*>(child.RawPointee()));
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GHtmlHtml::GetHead(PtrHtmlHead& out, bool* found) { return GetTyped(HTML_KIND_HEAD, out, found); }
Status GHtmlHtml::GetBody(PtrHtmlBody& out, bool* found) { return GetTyped(HTML_KIND_BODY, out, found); }
Status GHtmlHtml::GetFramesetMs4(PtrHtmlFramesetMs4& out, bool* found) {
  return GetTyped(HTML_KIND_FRAMESET_MS4, out, found);
}
Status GHtmlHtml::GetFramesetN4(PtrHtmlFramesetN4& out, bool* found) {
  return GetTyped(HTML_KIND_FRAMESET_N4, out, found);
}
