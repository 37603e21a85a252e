// The program's own HTML: a tree of elements built in memory and written as HTML text.
//
// There is no parser. Pages are built element by element and written once to an output stream.
// Every element is a reference-counted object (RefObject) of one class per tag, made by its
// factory GHdoc_Create<Tag> and held through Ptr; a parent holds its children through Ptr in its
// child list, so a child may be shared by several parents and is deleted with its last holder.
// Elements, their child lists, values and texts come from the block pool of hdocpool.h.
//
// Each class is described by two static tables: its tag description (start and end tag) and its
// attribute table. An element keeps a value for each row it has set; the attributes are checked
// and written in the order of the table, whatever the order of the setter calls. Rows belong to a
// dialect (0 any page, 1 N4, 2 MS4, 3 a table background); one writing of a page fixes its
// document dialect at the first element or set attribute that has one and refuses another one
// after it (9073).
//
// Writing: every start tag, content value and end tag begins a new line indented by one tab per
// level; the text begins with a line end and does not end with one. With flat set the same text
// is written without line ends and tabs. Texts and URLs are written with character entities
// ("&#060;"), and bytes 127 to 255 of the code page as entities of their characters (of their
// byte value but for bytes 0x80 to 0x9F, whose characters lie elsewhere: 0x80 is "&#8364;"). A
// control character that no page may hold (0 to 8, 11, 12, 14 to 31) is written as the
// replacement character "&#65533;", so that one such byte in a label, title or note never costs
// the page. A failure stops the writing at once; what was written before it stays in the stream.
//
// Statuses: 5000 an element without attribute store or child list, a kind that may not stand
// where it is, a choice code without a word; 5001 no memory; 5008/5017 an empty or locked Ptr
// (thrown by the smart pointer, caught here); 5012 creating the abstract element; 9070 a required
// attribute is missing; 9072 an empty text refused; 9073 two dialects in one page. (9071, a
// character that may not stand in a text, is no longer given: such a character is replaced.)
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Hdoc/hdocpool.h"
#include "Log/status.h"
#include "memarr.h"
#include "ptr.h"

inline constexpr Status STATUS_HDOC_REQUIRED = 9070;
inline constexpr Status STATUS_HDOC_BAD_CHARACTER = 9071;
inline constexpr Status STATUS_HDOC_EMPTY_TEXT = 9072;
inline constexpr Status STATUS_HDOC_DIALECT = 9073;

using HtmlElementKind = std::int32_t;
inline constexpr HtmlElementKind HTML_KIND_A = 0;
inline constexpr HtmlElementKind HTML_KIND_B = 4;
inline constexpr HtmlElementKind HTML_KIND_BASE = 5;
inline constexpr HtmlElementKind HTML_KIND_BODY = 9;
inline constexpr HtmlElementKind HTML_KIND_BR = 10;
inline constexpr HtmlElementKind HTML_KIND_CENTER = 12;
inline constexpr HtmlElementKind HTML_KIND_FONT = 23;
inline constexpr HtmlElementKind HTML_KIND_FRAMESET_MS4 = 27;
inline constexpr HtmlElementKind HTML_KIND_FRAMESET_N4 = 28;
inline constexpr HtmlElementKind HTML_KIND_H4 = 32;
inline constexpr HtmlElementKind HTML_KIND_HEAD = 35;
inline constexpr HtmlElementKind HTML_KIND_HR = 36;
inline constexpr HtmlElementKind HTML_KIND_HTML = 37;
inline constexpr HtmlElementKind HTML_KIND_META = 47;
inline constexpr HtmlElementKind HTML_KIND_SCRIPT = 56;
inline constexpr HtmlElementKind HTML_KIND_TABLE = 64;
inline constexpr HtmlElementKind HTML_KIND_TD = 65;
inline constexpr HtmlElementKind HTML_KIND_TEXT = 66;
inline constexpr HtmlElementKind HTML_KIND_TH = 68;
inline constexpr HtmlElementKind HTML_KIND_TITLE = 69;
inline constexpr HtmlElementKind HTML_KIND_TR = 70;

enum HtmlDialect : std::int32_t { DialectAny = 0, DialectN4 = 1, DialectMs4 = 2 };
// The dialect of a table's background colour alone.
inline constexpr std::int32_t HTML_DIALECT_TABLE_COLOR = 3;

enum HtmlAttrKind : std::int32_t {
  AttrFlag = 0,    // the name alone
  AttrUrl = 1,     // name="text" with entities, so that no text can end the attribute
  AttrText = 2,    // name="text" with entities; as content: the text with entities
  AttrHtml = 3,    // content only: the text unchanged and one blank
  AttrNumber = 4,  // name=number, unquoted
  AttrLength = 5,  // name="n%" or name=n
  AttrChoice = 6,  // name="word" of the code
  AttrColor = 7,   // name="#rrggbb"
};

enum HtmlAlign : std::int32_t { AlignCenter = 0, AlignLeft = 1, AlignRight = 2 };
enum HtmlVAlign : std::int32_t { VAlignBottom = 0, VAlignMiddle = 1, VAlignTop = 2 };

// The words of the alignment choices, by code.
extern const char* const kHtmlAlignWords[3];
extern const char* const kHtmlVAlignWords[3];

struct HtmlTagInfo {
  const char* startName;  // upper case; empty for TEXT
  std::int32_t hasStartTag;
  const char* endText;    // with the slash; empty where there is none
  std::int32_t hasEndTag;
};

struct HtmlAttrDesc {
  std::int32_t required;
  std::int32_t kind;       // HtmlAttrKind
  std::int32_t dialect;    // 0 to 3
  std::int32_t inStartTag; // 1 in the start tag, 0 as content after it
  const char* name;
  // AttrChoice rows: the word of each code (words[code]), wordCount codes.
  const char* const* words = nullptr;
  std::int32_t wordCount = 0;
};

struct HtmlAttrValue {
  std::uint32_t row = 0;    // the row of the attribute table
  bool isSet = false;
  std::int32_t number = 0;  // AttrNumber, the code of AttrChoice; AttrColor: red, green, blue
                            // in its low three bytes; AttrLength: the percent flag in its low byte
  std::int32_t length = 0;  // AttrLength
  HdocString text;
};

// An element keeps a value only for the rows it has set, in the order they were first set: a
// cell of a large table sets two of its seven rows or none, a text run one of its two. A row
// cleared again keeps its value, unset. A row without a value reads as unset.
struct HtmlAttrStore {
  std::uint32_t count = 0;
  const HtmlAttrDesc* table = nullptr;
  std::vector<HtmlAttrValue, HdocAllocator<HtmlAttrValue>> values;

  const HtmlAttrValue& At(std::uint32_t row) const;
  // The row's value or null.
  HtmlAttrValue* Find(std::uint32_t row);
  // The row's value, made unset when it has none (5001 when it cannot be). It stays where it is
  // until another row's value is made.
  [[nodiscard]] Status MakeValue(std::uint32_t row, HtmlAttrValue** out);
  // A copy of other's count, table and values.
  [[nodiscard]] Status CopyFrom(const HtmlAttrStore& other);
};

// Value operations shared by every class.
Status GHdoc_SetAttrText(const std::string& text, HtmlAttrValue* value);
// 9072 for an empty text; the value stays as it was.
[[nodiscard]] Status GHdoc_SetAttrNonEmptyText(const std::string& text, HtmlAttrValue* value);
Status GHdoc_GetAttrText(const HtmlAttrValue& value, bool* has, std::string* out);
Status GHdoc_SetAttrFlag(HtmlAttrValue* value);
Status GHdoc_SetAttrNumber(std::int32_t number, HtmlAttrValue* value);
Status GHdoc_SetAttrLength(bool percent, std::int32_t length, HtmlAttrValue* value);
Status GHdoc_SetAttrColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, HtmlAttrValue* value);
Status GHdoc_ClearAttr(HtmlAttrValue* value);
// The factory of the abstract element: always 5012.
[[nodiscard]] Status GHdoc_CreateDefaultNotSupported();

class GHtmlCompoundElement;

class GHtmlElement : public RefObject {
 public:
  ~GHtmlElement() override = default;
  [[nodiscard]] virtual Status Clone(GHtmlElement** out) = 0;
  [[nodiscard]] virtual Status GetEndTag(bool* has, std::string* text) = 0;
  [[nodiscard]] virtual Status GetStartTag(bool* has, std::string* text) = 0;
  [[nodiscard]] virtual Status Write(int depth, std::ostream& out, int* documentDialect, bool flat) = 0;

  HtmlElementKind GetKind() const noexcept { return kind_; }
  std::int32_t GetDialect() const noexcept { return dialect_; }

  // Elements come from the pool of the element model (hdocpool.h). No element's constructor
  // throws, so the nothrow form needs no delete of its own.
  static void* operator new(std::size_t size) { return GHdoc_AllocateBlock(size); }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
      return GHdoc_AllocateBlock(size);
    } catch (...) {
      return nullptr;
    }
  }
  static void operator delete(void* block, std::size_t size) noexcept { GHdoc_FreeBlock(block, size); }

 protected:
  GHtmlElement(HtmlElementKind kind, std::int32_t dialect) : kind_(kind), dialect_(dialect) {}
  GHtmlElement(const GHtmlElement&) = default;

 private:
  HtmlElementKind kind_;
  std::int32_t dialect_;
};

template <>
struct PtrTraits<GHtmlElement> {
  static Status Clone(GHtmlElement& object, GHtmlElement** out) { return object.Clone(out); }
  static Status Create(GHtmlElement**) { return GHdoc_CreateDefaultNotSupported(); }
};

using PtrHtmlElement = Ptr<GHtmlElement>;

// Writes one element (see the header comment). children is null for a leaf.
[[nodiscard]] Status WriteHtmlElement(HtmlElementKind kind, std::int32_t elementDialect, const char* elementName,
                                      const HtmlTagInfo& tag, int depth, const HtmlAttrStore& store,
                                      GHtmlCompoundElement* children, std::ostream& out, int* documentDialect,
                                      bool flat);
// Nothing when flat; else a line end and depth tabs.
void WriteHtmlLineBreak(int depth, std::ostream& out, bool flat);
// The text with character entities; a control character that may not stand in a page is written
// as the replacement character ("&#65533;").
[[nodiscard]] Status WriteHtmlEntityText(std::string_view text, std::ostream& out);
// The same, appended to out.
[[nodiscard]] Status AppendHtmlEntityText(std::string_view text, std::string* out);

// An element that holds children in the order of writing.
class GHtmlCompoundElement : public GHtmlElement {
 public:
  // A vector, so that a long list (the rows of a large table) grows by doubling: a list that
  // grew a few slots at a time copied every child, and touched its count, at each step.
  using ChildList = std::vector<PtrHtmlElement, HdocAllocator<PtrHtmlElement>>;

  // Appends a Ptr to the child (a clone when it is not shareable).
  [[nodiscard]] Status AppendChild(GHtmlElement* child);
  [[nodiscard]] Status FindChild(HtmlElementKind kind, std::uint32_t* index, bool* found) const;
  [[nodiscard]] Status GetChildByKind(HtmlElementKind kind, PtrHtmlElement& out, bool* found) const;
  // Removes the first child of each listed kind.
  [[nodiscard]] Status RemoveKinds(const std::vector<HtmlElementKind>& kinds);
  [[nodiscard]] Status InsertInOrder(const std::vector<HtmlElementKind>& order, const PtrHtmlElement& child);
  // Replaces the first child of the new child's kind in place; else removes the first child of
  // each kind of remove and inserts by order.
  [[nodiscard]] Status SetUniqueChild(const std::vector<HtmlElementKind>& remove,
                                      const std::vector<HtmlElementKind>& order, GHtmlElement* child);
  // The same children in the same order as from (shared, not copied).
  [[nodiscard]] Status CopyChildren(const GHtmlCompoundElement& from);
  [[nodiscard]] Status WriteChildren(int depth, std::ostream& out, int* documentDialect, bool flat);

  [[nodiscard]] Status GetChildCount(std::uint32_t* out) const;
  [[nodiscard]] Status GetChild(std::uint32_t index, PtrHtmlElement& out) const;

  [[nodiscard]] Status Write(int depth, std::ostream& out, int* documentDialect, bool flat) override {
    return WriteChildren(depth, out, documentDialect, flat);
  }

 protected:
  GHtmlCompoundElement(HtmlElementKind kind, std::int32_t dialect);

  ChildList ownChildren_;
  ChildList* children_ = nullptr;  // null when the element has no child list
};

// Implementation of the element pattern for one class D over Base (GHtmlElement for a leaf,
// GHtmlCompoundElement for a compound). D gives kKind, kDialect, kName, kTag, kAttrs and kAttrCount.
template <class D, class Base>
class GHtmlElementOf : public Base {
 public:
  [[nodiscard]] Status Clone(GHtmlElement** out) override;
  [[nodiscard]] Status GetEndTag(bool* has, std::string* text) override;
  [[nodiscard]] Status GetStartTag(bool* has, std::string* text) override;
  [[nodiscard]] Status Write(int depth, std::ostream& out, int* documentDialect, bool flat) override;
  // A new element of the class with a copy of every attribute value; a compound shares the
  // source's children.
  [[nodiscard]] Status MakeCopy(D** out);

  // The value of a row, made when needed; null without store, for a row outside the table or
  // without memory.
  HtmlAttrValue* Value(std::uint32_t row);

 protected:
  GHtmlElementOf();
  GHtmlElementOf(const GHtmlElementOf&) = delete;
  GHtmlElementOf& operator=(const GHtmlElementOf&) = delete;
  // 5000 without store or for a row outside the table, 5001 without memory.
  [[nodiscard]] Status ValueAt(std::uint32_t row, HtmlAttrValue** out);
  // The copy's attribute values and (compound) children from this element.
  [[nodiscard]] Status CopyInto(D& copy);
  // AddChild of every typed form: 5000 without store; the pointee (5008/5017 thrown) appended.
  template <class C>
  [[nodiscard]] Status AddTypedChild(const Ptr<C>& child);
  // Setters on a row: 5000 without store.
  [[nodiscard]] Status SetNumberRow(std::uint32_t row, std::int32_t number);
  [[nodiscard]] Status SetFlagRow(std::uint32_t row);
  [[nodiscard]] Status ClearRow(std::uint32_t row);
  [[nodiscard]] Status SetTextRow(std::uint32_t row, const std::string& text);  // non-empty

  HtmlAttrStore ownStore_;
  HtmlAttrStore* store_ = nullptr;  // null when the element has no store
};

// ---- Document structure -------------------------------------------------------------------

class GHtmlText : public GHtmlElementOf<GHtmlText, GHtmlElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_TEXT;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "TEXT";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
  // The text written with entities (the raw HTML is cleared).
  [[nodiscard]] Status SetText(const std::string& text);
  // The text written unchanged and followed by a blank (the plain text is cleared).
  [[nodiscard]] Status SetHtml(const std::string& html);
};

class GHtmlBr : public GHtmlElementOf<GHtmlBr, GHtmlElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_BR;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "BR";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
  // 0 all, 1 left, 2 none, 3 right; another code fails the Write.
  [[nodiscard]] Status SetClear(std::int32_t code);
};

class GHtmlHead;
class GHtmlBody;
class GHtmlFramesetMs4;
class GHtmlFramesetN4;
class GHtmlBase;
class GHtmlMeta;
class GHtmlScript;
class GHtmlTitle;
class GHtmlA;
class GHtmlCenter;
class GHtmlH4;
class GHtmlHr;
class GHtmlTable;
class GHtmlTr;
class GHtmlTd;
class GHtmlTh;
class GHtmlB;
class GHtmlFont;

using PtrHtmlText = Ptr<GHtmlText>;
using PtrHtmlBr = Ptr<GHtmlBr>;
using PtrHtmlHead = Ptr<GHtmlHead>;
using PtrHtmlBody = Ptr<GHtmlBody>;
using PtrHtmlFramesetMs4 = Ptr<GHtmlFramesetMs4>;
using PtrHtmlFramesetN4 = Ptr<GHtmlFramesetN4>;
using PtrHtmlBase = Ptr<GHtmlBase>;
using PtrHtmlMeta = Ptr<GHtmlMeta>;
using PtrHtmlScript = Ptr<GHtmlScript>;
using PtrHtmlTitle = Ptr<GHtmlTitle>;
using PtrHtmlA = Ptr<GHtmlA>;
using PtrHtmlCenter = Ptr<GHtmlCenter>;
using PtrHtmlH4 = Ptr<GHtmlH4>;
using PtrHtmlHr = Ptr<GHtmlHr>;
using PtrHtmlTable = Ptr<GHtmlTable>;
using PtrHtmlTr = Ptr<GHtmlTr>;
using PtrHtmlTd = Ptr<GHtmlTd>;
using PtrHtmlTh = Ptr<GHtmlTh>;
using PtrHtmlB = Ptr<GHtmlB>;
using PtrHtmlFont = Ptr<GHtmlFont>;

class GHtmlHead : public GHtmlElementOf<GHtmlHead, GHtmlCompoundElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_HEAD;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "HEAD";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
  [[nodiscard]] Status AddChild(const PtrHtmlBase& child);
  [[nodiscard]] Status AddChild(const PtrHtmlMeta& child);
  [[nodiscard]] Status AddChild(const PtrHtmlScript& child);
  [[nodiscard]] Status AddChild(const PtrHtmlTitle& child);
};

class GHtmlBody : public GHtmlElementOf<GHtmlBody, GHtmlCompoundElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_BODY;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "BODY";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
  [[nodiscard]] Status SetBgColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  [[nodiscard]] Status AddChild(const PtrHtmlA& child);
  [[nodiscard]] Status AddChild(const PtrHtmlBr& child);
  [[nodiscard]] Status AddChild(const PtrHtmlCenter& child);
  [[nodiscard]] Status AddChild(const PtrHtmlH4& child);
  [[nodiscard]] Status AddChild(const PtrHtmlHr& child);
  [[nodiscard]] Status AddChild(const PtrHtmlTable& child);
  [[nodiscard]] Status AddChild(const PtrHtmlText& child);
};

// The two FRAMESET classes: made only as copies; nothing in the program builds one.
class GHtmlFramesetMs4 : public GHtmlElementOf<GHtmlFramesetMs4, GHtmlCompoundElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_FRAMESET_MS4;
  static constexpr std::int32_t kDialect = DialectMs4;
  static constexpr const char* kName = "FRAMESETMS4";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
};

class GHtmlFramesetN4 : public GHtmlElementOf<GHtmlFramesetN4, GHtmlCompoundElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_FRAMESET_N4;
  static constexpr std::int32_t kDialect = DialectN4;
  static constexpr const char* kName = "FRAMESETN4";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
};

// The HTML root: a HEAD first, then one of BODY and the two FRAMESETs, through the ordering
// operations. A class derived from it copies its own fields in its MakeCopy.
class GHtmlHtml : public GHtmlElementOf<GHtmlHtml, GHtmlCompoundElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_HTML;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "HTML";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;

  // Appends any element at the end, with no ordering.
  [[nodiscard]] virtual Status AddChild(const PtrHtmlElement& child);
  [[nodiscard]] virtual Status ClearVersion();
  [[nodiscard]] virtual Status MakeCopy(GHtmlHtml** out);
  [[nodiscard]] virtual Status GetVersion(bool* has, std::string* out);
  // Writes the page from depth 0 with a fresh document dialect.
  [[nodiscard]] virtual Status WriteDocument(std::ostream& out, bool flat);
  [[nodiscard]] virtual Status SetHead(const PtrHtmlHead& head);
  [[nodiscard]] virtual Status SetFramesetN4(const PtrHtmlFramesetN4& frameset);
  [[nodiscard]] virtual Status SetFramesetMs4(const PtrHtmlFramesetMs4& frameset);
  [[nodiscard]] virtual Status SetBody(const PtrHtmlBody& body);
  // found false leaves out as it was.
  [[nodiscard]] virtual Status GetHead(PtrHtmlHead& out, bool* found);
  [[nodiscard]] virtual Status GetFramesetN4(PtrHtmlFramesetN4& out, bool* found);
  [[nodiscard]] virtual Status GetFramesetMs4(PtrHtmlFramesetMs4& out, bool* found);
  [[nodiscard]] virtual Status GetBody(PtrHtmlBody& out, bool* found);
  // 9072 for an empty text (the old version kept).
  [[nodiscard]] virtual Status SetVersion(const std::string& version);

 private:
  template <class C>
  Status GetTyped(HtmlElementKind kind, Ptr<C>& out, bool* found);
  template <class C>
  Status SetStructural(const std::vector<HtmlElementKind>& remove, const Ptr<C>& child);
};

using PtrHtmlHtml = Ptr<GHtmlHtml>;

// ---- Table elements -----------------------------------------------------------------------

class GHtmlTable : public GHtmlElementOf<GHtmlTable, GHtmlCompoundElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_TABLE;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "TABLE";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
  [[nodiscard]] Status AddChild(const PtrHtmlTr& row);
  [[nodiscard]] Status SetAlign(std::int32_t code);
  [[nodiscard]] Status SetBgColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  [[nodiscard]] Status SetBorder();
  [[nodiscard]] Status ClearBorder();
  [[nodiscard]] Status SetCellPadding(std::int32_t padding);
  [[nodiscard]] Status SetCellSpacing(std::int32_t spacing);
};

class GHtmlTr : public GHtmlElementOf<GHtmlTr, GHtmlCompoundElement> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_TR;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "TR";
  static const HtmlTagInfo kTag;
  static const HtmlAttrDesc kAttrs[];
  static const std::uint32_t kAttrCount;
  [[nodiscard]] Status AddChild(const PtrHtmlTd& cell);
  [[nodiscard]] Status AddChild(const PtrHtmlTh& cell);
  [[nodiscard]] Status SetAlign(std::int32_t code);
};

// TD and TH are twins: one attribute table, one set of operations.
template <class D>
class GHtmlCellOf : public GHtmlElementOf<D, GHtmlCompoundElement> {
 public:
  [[nodiscard]] Status AddChild(const PtrHtmlA& child) { return this->AddTypedChild(child); }
  [[nodiscard]] Status AddChild(const PtrHtmlB& child) { return this->AddTypedChild(child); }
  [[nodiscard]] Status AddChild(const PtrHtmlBr& child) { return this->AddTypedChild(child); }
  [[nodiscard]] Status AddChild(const PtrHtmlText& child) { return this->AddTypedChild(child); }
  [[nodiscard]] Status SetAlign(std::int32_t code) { return this->SetNumberRow(0, code); }
  [[nodiscard]] Status SetColspan(std::int32_t span) { return this->SetNumberRow(1, span); }
  [[nodiscard]] Status SetNowrap() { return this->SetFlagRow(3); }
  [[nodiscard]] Status SetRowspan(std::int32_t span) { return this->SetNumberRow(4, span); }
  [[nodiscard]] Status SetVAlign(std::int32_t code) { return this->SetNumberRow(5, code); }
};

extern const HtmlAttrDesc kHtmlCellAttrs[7];

class GHtmlTd : public GHtmlCellOf<GHtmlTd> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_TD;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "TD";
  static const HtmlTagInfo kTag;
  static constexpr const HtmlAttrDesc* kAttrs = kHtmlCellAttrs;
  static const std::uint32_t kAttrCount;
};

class GHtmlTh : public GHtmlCellOf<GHtmlTh> {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_TH;
  static constexpr std::int32_t kDialect = DialectAny;
  static constexpr const char* kName = "TH";
  static const HtmlTagInfo kTag;
  static constexpr const HtmlAttrDesc* kAttrs = kHtmlCellAttrs;
  static const std::uint32_t kAttrCount;
};

// A run of TD cells that hold a text run each and nothing else, kept as their texts alone and
// written as those TD and TEXT elements would be. The value cells of a large table take an
// element, a text run and a value each otherwise. No attribute, no child.
class GHtmlTextCells : public GHtmlElement {
 public:
  static constexpr HtmlElementKind kKind = HTML_KIND_TD;
  GHtmlTextCells() : GHtmlElement(kKind, DialectAny) {}
  // A cell with the text (an empty text too: it gives an empty text run).
  [[nodiscard]] Status AddCell(std::string_view text);
  void Clear() noexcept;
  [[nodiscard]] std::uint32_t GetCellCount() const noexcept { return static_cast<std::uint32_t>(ends_.size()); }

  [[nodiscard]] Status Clone(GHtmlElement** out) override;
  [[nodiscard]] Status MakeCopy(GHtmlTextCells** out);
  [[nodiscard]] Status GetEndTag(bool* has, std::string* text) override;
  [[nodiscard]] Status GetStartTag(bool* has, std::string* text) override;
  // Each cell at the depth, its text one level deeper.
  [[nodiscard]] Status Write(int depth, std::ostream& out, int* documentDialect, bool flat) override;

 private:
  HdocString texts_;
  std::vector<std::uint32_t, HdocAllocator<std::uint32_t>> ends_;  // where each cell's text ends
  std::string line_;  // the cells written, reused from one Write to the next
};
using PtrHtmlTextCells = Ptr<GHtmlTextCells>;

// ---- Inline, link and head elements -------------------------------------------------------

#define GHDOC_CLASS_TABLES(Kind, Name)            \
  static constexpr HtmlElementKind kKind = Kind;  \
  static constexpr std::int32_t kDialect = DialectAny; \
  static constexpr const char* kName = Name;      \
  static const HtmlTagInfo kTag;                  \
  static const HtmlAttrDesc kAttrs[];             \
  static const std::uint32_t kAttrCount

class GHtmlA : public GHtmlElementOf<GHtmlA, GHtmlCompoundElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_A, "A");
  [[nodiscard]] Status AddChild(const PtrHtmlH4& child);
  [[nodiscard]] Status AddChild(const PtrHtmlText& child);
  // Written with entities ("&" as "&#038;"), which a browser reads back as the same URL.
  [[nodiscard]] Status SetHref(const std::string& url);
  // Written with entities.
  [[nodiscard]] Status SetName(const std::string& name);
};

class GHtmlB : public GHtmlElementOf<GHtmlB, GHtmlCompoundElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_B, "B");
  [[nodiscard]] Status AddChild(const PtrHtmlText& child);
};

class GHtmlBase : public GHtmlElementOf<GHtmlBase, GHtmlElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_BASE, "BASE");
  [[nodiscard]] Status SetHref(const std::string& url);
};

class GHtmlCenter : public GHtmlElementOf<GHtmlCenter, GHtmlCompoundElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_CENTER, "CENTER");
  [[nodiscard]] Status AddChild(const PtrHtmlFont& child);
};

class GHtmlFont : public GHtmlElementOf<GHtmlFont, GHtmlCompoundElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_FONT, "FONT");
  [[nodiscard]] Status AddChild(const PtrHtmlText& child);
  [[nodiscard]] Status SetSize(const std::string& size);
};

class GHtmlH4 : public GHtmlElementOf<GHtmlH4, GHtmlCompoundElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_H4, "H4");
  [[nodiscard]] Status AddChild(const PtrHtmlText& child);
  [[nodiscard]] Status SetAlign(std::int32_t code);
};

class GHtmlHr : public GHtmlElementOf<GHtmlHr, GHtmlElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_HR, "HR");
  [[nodiscard]] Status SetWidth(std::int32_t length, bool percent);
};

class GHtmlMeta : public GHtmlElementOf<GHtmlMeta, GHtmlElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_META, "META");
  [[nodiscard]] Status SetContent(const std::string& content);
  // Each unsets the other key row first.
  [[nodiscard]] Status SetHttpEquiv(const std::string& key);
  [[nodiscard]] Status SetName(const std::string& key);
};

class GHtmlScript : public GHtmlElementOf<GHtmlScript, GHtmlCompoundElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_SCRIPT, "SCRIPT");
  [[nodiscard]] Status SetSrcN4(const std::string& url);
  [[nodiscard]] Status SetSrcMs4(const std::string& url);
};

class GHtmlTitle : public GHtmlElementOf<GHtmlTitle, GHtmlCompoundElement> {
 public:
  GHDOC_CLASS_TABLES(HTML_KIND_TITLE, "TITLE");
  [[nodiscard]] Status AddChild(const PtrHtmlText& child);
};

#undef GHDOC_CLASS_TABLES

// ---- Factories ----------------------------------------------------------------------------
// *out null, then a new element with nothing set and no children; 5001 when none can be made.

[[nodiscard]] Status GHdoc_CreateText(GHtmlText** out);
[[nodiscard]] Status GHdoc_CreateBr(GHtmlBr** out);
[[nodiscard]] Status GHdoc_CreateHtml(GHtmlHtml** out);
[[nodiscard]] Status GHdoc_CreateHead(GHtmlHead** out);
[[nodiscard]] Status GHdoc_CreateBody(GHtmlBody** out);
[[nodiscard]] Status GHdoc_CreateTable(GHtmlTable** out);
[[nodiscard]] Status GHdoc_CreateTr(GHtmlTr** out);
[[nodiscard]] Status GHdoc_CreateTd(GHtmlTd** out);
[[nodiscard]] Status GHdoc_CreateTh(GHtmlTh** out);
[[nodiscard]] Status GHdoc_CreateA(GHtmlA** out);
[[nodiscard]] Status GHdoc_CreateB(GHtmlB** out);
[[nodiscard]] Status GHdoc_CreateBase(GHtmlBase** out);
[[nodiscard]] Status GHdoc_CreateCenter(GHtmlCenter** out);
[[nodiscard]] Status GHdoc_CreateFont(GHtmlFont** out);
[[nodiscard]] Status GHdoc_CreateH4(GHtmlH4** out);
[[nodiscard]] Status GHdoc_CreateHr(GHtmlHr** out);
[[nodiscard]] Status GHdoc_CreateMeta(GHtmlMeta** out);
[[nodiscard]] Status GHdoc_CreateScript(GHtmlScript** out);
[[nodiscard]] Status GHdoc_CreateTitle(GHtmlTitle** out);
[[nodiscard]] Status GHdoc_CreateTextCells(GHtmlTextCells** out);

#define GHDOC_PTR_TRAITS(Class, Factory)                                              \
  template <>                                                                         \
  struct PtrTraits<Class> {                                                           \
    static Status Clone(Class& object, Class** out) { return object.MakeCopy(out); }  \
    static Status Create(Class** out) { return Factory(out); }                        \
  }
GHDOC_PTR_TRAITS(GHtmlText, GHdoc_CreateText);
GHDOC_PTR_TRAITS(GHtmlBr, GHdoc_CreateBr);
GHDOC_PTR_TRAITS(GHtmlHtml, GHdoc_CreateHtml);
GHDOC_PTR_TRAITS(GHtmlHead, GHdoc_CreateHead);
GHDOC_PTR_TRAITS(GHtmlBody, GHdoc_CreateBody);
GHDOC_PTR_TRAITS(GHtmlTable, GHdoc_CreateTable);
GHDOC_PTR_TRAITS(GHtmlTr, GHdoc_CreateTr);
GHDOC_PTR_TRAITS(GHtmlTd, GHdoc_CreateTd);
GHDOC_PTR_TRAITS(GHtmlTh, GHdoc_CreateTh);
GHDOC_PTR_TRAITS(GHtmlA, GHdoc_CreateA);
GHDOC_PTR_TRAITS(GHtmlB, GHdoc_CreateB);
GHDOC_PTR_TRAITS(GHtmlBase, GHdoc_CreateBase);
GHDOC_PTR_TRAITS(GHtmlCenter, GHdoc_CreateCenter);
GHDOC_PTR_TRAITS(GHtmlFont, GHdoc_CreateFont);
GHDOC_PTR_TRAITS(GHtmlH4, GHdoc_CreateH4);
GHDOC_PTR_TRAITS(GHtmlHr, GHdoc_CreateHr);
GHDOC_PTR_TRAITS(GHtmlMeta, GHdoc_CreateMeta);
GHDOC_PTR_TRAITS(GHtmlScript, GHdoc_CreateScript);
GHDOC_PTR_TRAITS(GHtmlTitle, GHdoc_CreateTitle);
GHDOC_PTR_TRAITS(GHtmlTextCells, GHdoc_CreateTextCells);
#undef GHDOC_PTR_TRAITS

// The FRAMESET classes have no factory: Ptr::CreateNew of them answers 5012.
template <>
struct PtrTraits<GHtmlFramesetMs4> {
  static Status Clone(GHtmlFramesetMs4& object, GHtmlFramesetMs4** out) { return object.MakeCopy(out); }
  static Status Create(GHtmlFramesetMs4**) { return STATUS_NOT_SUPPORTED; }
};
template <>
struct PtrTraits<GHtmlFramesetN4> {
  static Status Clone(GHtmlFramesetN4& object, GHtmlFramesetN4** out) { return object.MakeCopy(out); }
  static Status Create(GHtmlFramesetN4**) { return STATUS_NOT_SUPPORTED; }
};

// Makes a Ptr hold a new element of its class through the class's factory (5001 on failure).
template <class T>
[[nodiscard]] Status GHdoc_New(Ptr<T>& out) {
  const Status st = out.CreateNew();
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

#include "Hdoc/hdoc_t.h"
