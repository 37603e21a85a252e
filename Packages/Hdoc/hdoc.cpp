// Attribute values and the element writer.
#include "Hdoc/hdoc.h"

#include <charconv>
#include <new>

#include "Langm/langm.h"
#include "Log/log.h"

// A linear search by row. A row with no stored value gets one shared, static, default-constructed
// value, so callers can read any row without storing it first.
const HtmlAttrValue& HtmlAttrStore::At(std::uint32_t row) const {
  static const HtmlAttrValue kUnset;
  for (const HtmlAttrValue& value : values)
    if (value.row == row) return value;
  return kUnset;
}

HtmlAttrValue* HtmlAttrStore::Find(std::uint32_t row) {
  for (HtmlAttrValue& value : values)
    if (value.row == row) return &value;
  return nullptr;
}

// Returns the stored value for row, or appends one with that row. The pointer points into values,
// so it stays valid only until values grows again.
Status HtmlAttrStore::MakeValue(std::uint32_t row, HtmlAttrValue** out) {
  *out = Find(row);
  if (*out != nullptr) return STATUS_OK;
  try {
    // Room for two at the first where the table has more rows than two: a cell sets its two
    // alignments, a text run its one text.
    if (values.empty()) values.reserve(count > 2 ? 2 : 1);
    values.emplace_back().row = row;
  }
  GLOG_CATCH_ALL
  *out = &values.back();
  return STATUS_OK;
}

Status HtmlAttrStore::CopyFrom(const HtmlAttrStore& other) {
  try {
    values = other.values;
  }
  GLOG_CATCH_ALL
  count = other.count;
  table = other.table;
  return STATUS_OK;
}

// A choice value's number indexes one of these tables: 0, 1 and 2 give center, left and right, or
// bottom, middle and top.
const char* const kHtmlAlignWords[3] = {"center", "left", "right"};
const char* const kHtmlVAlignWords[3] = {"bottom", "middle", "top"};

Status GHdoc_SetAttrText(const std::string& text, HtmlAttrValue* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    value->text.assign(text.data(), text.size());
  }
  GLOG_CATCH_ALL
  value->isSet = true;
  return STATUS_OK;
}

Status GHdoc_SetAttrNonEmptyText(const std::string& text, HtmlAttrValue* value) {
  if (text.empty()) return GLOG_TRACE(STATUS_HDOC_EMPTY_TEXT);
  const Status st = GHdoc_SetAttrText(text, value);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

// When the value is not set, out is left as it was, and only has tells the caller.
Status GHdoc_GetAttrText(const HtmlAttrValue& value, bool* has, std::string* out) {
  if (has == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = value.isSet;
  if (value.isSet) {
    try {
      out->assign(value.text.data(), value.text.size());
    }
    GLOG_CATCH_ALL
  }
  return STATUS_OK;
}

// A flag carries no data: being set is its whole value, and the writer emits just its name.
Status GHdoc_SetAttrFlag(HtmlAttrValue* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  value->isSet = true;
  return STATUS_OK;
}

Status GHdoc_SetAttrNumber(std::int32_t number, HtmlAttrValue* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  value->number = number;
  value->isSet = true;
  return STATUS_OK;
}

// Length shares number with a flag. The low byte holds 1 for percent or 0 otherwise, the higher
// bytes are kept, and length holds the amount. For 50 the writer then gives name="50%" with
// percent and name=50 without.
Status GHdoc_SetAttrLength(bool percent, std::int32_t length, HtmlAttrValue* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  value->number = static_cast<std::int32_t>((static_cast<std::uint32_t>(value->number) & ~0xFFu) | (percent ? 1u : 0u));
  value->length = length;
  value->isSet = true;
  return STATUS_OK;
}

// Red goes in bits 0 to 7, green in bits 8 to 15 and blue in bits 16 to 23 of number, and the top
// byte is kept. Red 0x12, green 0x34 and blue 0x56 give 0x563412, which the writer turns into
// #123456.
Status GHdoc_SetAttrColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, HtmlAttrValue* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::uint32_t high = static_cast<std::uint32_t>(value->number) & 0xFF000000u;
  value->number = static_cast<std::int32_t>(high | red | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16));
  value->isSet = true;
  return STATUS_OK;
}

// Only the set mark is cleared; text and numbers stay, but readers ignore them until the value is
// set again.
Status GHdoc_ClearAttr(HtmlAttrValue* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  value->isSet = false;
  return STATUS_OK;
}

Status GHdoc_CreateDefaultNotSupported() { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

// A flat document gets no breaks and no indent. Otherwise each break starts a new line indented by
// depth tabs.
void WriteHtmlLineBreak(int depth, std::ostream& out, bool flat) {
  if (flat) return;
  out.put('\n');  // no flush: an element flushes once it is written whole
  for (int i = 0; i < depth; ++i) out.put('\t');
}

namespace {

// Any int32 needs at most eleven characters with its sign, so the 16-byte buffer is always enough.
void WriteDecimal(std::int32_t number, std::ostream& out) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.write(buffer, result.ptr - buffer);
}

// One attribute inside the start tag, in the form of its kind.
Status WriteTagAttribute(const HtmlAttrDesc& desc, const HtmlAttrValue& value, const char* elementName,
                         std::ostream& out) {
  switch (desc.kind) {
    case AttrFlag:
      out << ' ' << desc.name;
      return STATUS_OK;
    case AttrChoice:  // the code is checked before the element is written
      out << ' ' << desc.name << "=\"" << desc.words[value.number] << '"';
      return STATUS_OK;
    // A URL gets the entities of a text too: a quote in it (a name taken into a link) must not
    // end the attribute, and a browser reads the entities back into the same URL.
    case AttrUrl:
    case AttrText: {
      out << ' ' << desc.name << "=\"";
      const Status st = WriteHtmlEntityText(value.text, out);
      if (st != STATUS_OK) return GLOG_TRACE(st);
      out << '"';
      return STATUS_OK;
    }
    // Numbers are written without quotes.
    case AttrNumber:
      out << ' ' << desc.name << '=';
      WriteDecimal(value.number, out);
      return STATUS_OK;
    case AttrLength:
      out << ' ' << desc.name << '=';
      if ((value.number & 0xFF) != 0) {
        out << '"';
        WriteDecimal(value.length, out);
        out << "%\"";
      } else {
        WriteDecimal(value.length, out);
      }
      return STATUS_OK;
    // Bytes 0, 1 and 2 of number become the six hex digits in that order, red first, and the top
    // byte is not written. colour has no terminating zero, because write takes its size.
    case AttrColor: {
      static const char kHex[] = "0123456789abcdef";
      const auto bits = static_cast<std::uint32_t>(value.number);
      char colour[7] = {'#'};
      for (int i = 0; i < 3; ++i) {
        const std::uint32_t byte = (bits >> (8 * i)) & 0xFFu;
        colour[1 + 2 * i] = kHex[byte >> 4];
        colour[2 + 2 * i] = kHex[byte & 0xF];
      }
      out << ' ' << desc.name << "=\"";
      out.write(colour, sizeof colour);
      out << '"';
      return STATUS_OK;
    }
    default:  // AttrHtml may not stand in a tag; no other kind exists
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

}  // namespace

Status WriteHtmlElement(HtmlElementKind /*kind*/, std::int32_t elementDialect, const char* elementName,
                        const HtmlTagInfo& tag, int depth, const HtmlAttrStore& store, GHtmlCompoundElement* children,
                        std::ostream& out, int* documentDialect, bool flat) {
  // The checks of steps 1 to 3 run before any output, so a failure in them writes nothing to out.
  if (documentDialect == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // 1. Every set choice has a word for its code.
  for (const HtmlAttrValue& value : store.values) {
    // Only stored values are checked here. desc.words and wordCount bound the code that
    // WriteTagAttribute uses as an index.
    const HtmlAttrDesc& desc = store.table[value.row];
    if (desc.kind != AttrChoice || !value.isSet) continue;
    if (desc.words == nullptr || value.number < 0 || value.number >= desc.wordCount) return GLOG_TRACE(STATUS_FAILURE);
  }
  // 2. The element's dialect.
  if (elementDialect != DialectAny) {
    // The first element or set attribute that names a dialect fixes it for the document. A later
    // one that names another gives STATUS_HDOC_DIALECT.
    if (*documentDialect != DialectAny && *documentDialect != elementDialect) return GLOG_TRACE(STATUS_HDOC_DIALECT);
    *documentDialect = elementDialect;
  }
  // 3. Required rows and the dialects of set rows.
  for (std::uint32_t i = 0; i < store.count; ++i) {
    // The loop runs over every row of the table, stored or not, reading through At, so a required
    // row with no value is found.
    const HtmlAttrDesc& desc = store.table[i];
    const HtmlAttrValue& value = store.At(i);
    if (desc.kind < AttrFlag || desc.kind > AttrColor) return GLOG_TRACE(STATUS_FAILURE);
    // A required row with no value fails after an error text naming the attribute and the element
    // has been set.
    if (desc.required != 0 && !value.isSet) {
      (void)GLangm_SetErrorText(TextId{STATUS_HDOC_REQUIRED}, STATUS_HDOC_REQUIRED, desc.name, elementName);
      return GLOG_TRACE(STATUS_HDOC_REQUIRED);
    }
    if (value.isSet && desc.dialect != DialectAny) {
      if (*documentDialect != DialectAny && *documentDialect != desc.dialect) return GLOG_TRACE(STATUS_HDOC_DIALECT);
      *documentDialect = desc.dialect;
    }
  }
  // Output starts here, so an error in steps 4 to 7 returns with the element partly written to
  // out.
  try {
    // 4. The start tag with its attributes.
    if (tag.hasStartTag != 0) {
      WriteHtmlLineBreak(depth, out, flat);
      out << '<' << tag.startName;
      // Attributes appear in table order, not in the order they were set.
      for (std::uint32_t i = 0; i < store.count; ++i) {
        if (store.table[i].inStartTag != 1 || !store.At(i).isSet) continue;
        const Status st = WriteTagAttribute(store.table[i], store.At(i), elementName, out);
        if (st != STATUS_OK) return GLOG_TRACE(st);
      }
      out << '>';
    }
    // 5. Content values, each on a line of its own at the element's depth.
    for (std::uint32_t i = 0; i < store.count; ++i) {
      const HtmlAttrDesc& desc = store.table[i];
      const HtmlAttrValue& value = store.At(i);
      if (desc.inStartTag != 0 || !value.isSet) continue;
      WriteHtmlLineBreak(depth, out, flat);
      // Text content is written with entities, HTML content goes out raw with a trailing space,
      // and any other kind fails. Content rows are written even when the element has no start tag.
      if (desc.kind == AttrText) {
        const Status st = WriteHtmlEntityText(value.text, out);
        if (st != STATUS_OK) return GLOG_TRACE(st);
      } else if (desc.kind == AttrHtml) {
        out << value.text << ' ';
      } else {
        return GLOG_TRACE(STATUS_FAILURE);
      }
    }
    // 6. Children one level deeper.
    if (children != nullptr) {
      const Status st = children->WriteChildren(depth, out, documentDialect, flat);
      if (st != STATUS_OK) return GLOG_TRACE(st);
    }
    // 7. The end tag.
    if (tag.hasStartTag != 0 && tag.hasEndTag != 0) {
      // An element without a start tag never gets an end tag, whatever hasEndTag says.
      WriteHtmlLineBreak(depth, out, flat);
      out << '<' << tag.endText << '>';
    }
    // 8.
    out.flush();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
