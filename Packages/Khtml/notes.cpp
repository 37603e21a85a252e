// Notes text to page elements. Notes are what users typed: plain text, shown as text. Line ends
// become line breaks; an anchor element typed into the text becomes a link of our own making when
// its address is a web, mail or in-page address, and shows as typed text otherwise. Nothing the
// user typed reaches the page as markup.
#include <cctype>

#include "Khtml/khtml.h"
#include "Log/log.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Where needle (lower case) starts in text at or after from, compared without regard to case.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && Lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The value of the href attribute in the inside of a start tag (after "<a", before ">").
bool ReadHref(std::string_view tag, std::string* href) {
  std::size_t at = 0;
  while ((at = FindNoCase(tag, "href", at)) != std::string_view::npos) {
    const bool startsName = at == 0 || IsBlank(tag[at - 1]);
    std::size_t i = at + 4;
    at = i;
    if (!startsName) continue;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size()) return false;
    if (tag[i] == '"' || tag[i] == '\'') {
      const std::size_t close = tag.find(tag[i], i + 1);
      if (close == std::string_view::npos) return false;
      *href = std::string(tag.substr(i + 1, close - i - 1));
    } else {
      std::size_t end = i;
      while (end < tag.size() && !IsBlank(tag[end])) ++end;
      *href = std::string(tag.substr(i, end - i));
    }
    return true;
  }
  return false;
}

// The runs and links of the notes into one element: the page's BODY or a table cell.
template <class PtrElement>
class ElementNotes : public HtmlNotesVisitor {
 public:
  explicit ElementNotes(const PtrElement& element) : element_(element) {}
  Status OnText(std::string_view text, bool lineBreak) override {
    try {
      if (!text.empty()) {
        PtrHtmlText run;
        GLOG_CHECK(GHdoc_New(run));
        GLOG_CHECK(run.PointeeRef().SetText(std::string(text)));
        GLOG_CHECK(element_.PointeeRef().AddChild(run));
      }
      if (lineBreak) {
        PtrHtmlBr br;
        GLOG_CHECK(GHdoc_New(br));
        GLOG_CHECK(element_.PointeeRef().AddChild(br));
      }
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }
  Status OnLink(const std::string& href, const std::string& label) override {
    PtrHtmlA link;
    GLOG_CHECK(GKhtml_MakeLink(href, label, &link));
    try {
      GLOG_CHECK(element_.PointeeRef().AddChild(link));
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }

 private:
  const PtrElement& element_;
};

}  // namespace

bool GKhtml_IsSafeLink(std::string_view href) {
  if (href.empty()) return false;
  for (const char c : href) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ' ') return false;
  }
  if (href[0] == '#') return true;
  for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
    if (FindNoCase(href.substr(0, scheme.size()), scheme, 0) == 0) return href.size() > scheme.size();
  }
  return false;
}

Status GKhtml_MakeLink(const std::string& href, const std::string& label, PtrHtmlA* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    PtrHtmlA link;
    PtrHtmlText text;
    GLOG_CHECK(GHdoc_New(link));
    GLOG_CHECK(GHdoc_New(text));
    GLOG_CHECK(link.PointeeRef().SetHref(href));
    GLOG_CHECK(text.PointeeRef().SetText(label.empty() ? href : label));
    GLOG_CHECK(link.PointeeRef().AddChild(text));
    GLOG_CHECK(out->Assign(link));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKhtml_FindAnchor(std::string_view at, HtmlNotesAnchor* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = HtmlNotesAnchor{};
  // "<a" and a blank or the closing ">": ABBR, ADDRESS and the like are no anchors.
  if (at.size() < 3 || at[0] != '<' || Lower(at[1]) != 'a' || !(IsBlank(at[2]) || at[2] == '>')) return STATUS_OK;
  const std::size_t close = at.find('>');
  if (close == std::string_view::npos) return STATUS_OK;
  const std::size_t endTag = FindNoCase(at, "</a>", close + 1);
  if (endTag == std::string_view::npos) return STATUS_OK;
  try {
    out->found = true;
    out->length = endTag + 4;
    std::string href;
    if (ReadHref(at.substr(2, close - 2), &href) && GKhtml_IsSafeLink(href)) {
      out->linkable = true;
      out->href = std::move(href);
      out->label = std::string(at.substr(close + 1, endTag - close - 1));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKhtml_ConvertNotes(std::string_view text, HtmlNotesVisitor& visitor) {
  // The text ends at a terminating zero, as the notes store keeps it.
  const std::size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  std::size_t s = 0;
  for (;;) {
    const std::size_t p = text.find_first_of("\r\n<", s);
    if (p == std::string_view::npos) {
      GLOG_CHECK(visitor.OnText(text.substr(s), true));
      return STATUS_OK;
    }
    const char ch = text[p];
    if (ch == '\r' || ch == '\n') {
      GLOG_CHECK(visitor.OnText(text.substr(s, p - s), true));
      std::size_t next = p + 1;
      if (next < text.size() && (text[next] == '\r' || text[next] == '\n') && text[next] != ch) ++next;
      s = next;
      continue;
    }
    HtmlNotesAnchor anchor;
    GLOG_CHECK(GKhtml_FindAnchor(text.substr(p), &anchor));
    if (!anchor.linkable) {
      // An ordinary "<", or an anchor whose address we do not link: text, the scan goes on.
      GLOG_CHECK(visitor.OnText(text.substr(s, p - s + 1), false));
      s = p + 1;
      continue;
    }
    if (p > s) GLOG_CHECK(visitor.OnText(text.substr(s, p - s), false));
    GLOG_CHECK(visitor.OnLink(anchor.href, anchor.label));
    s = p + anchor.length;
  }
}

Status GKhtml_NotesToBody(std::string_view text, const PtrHtmlBody& body) {
  ElementNotes<PtrHtmlBody> visitor(body);
  GLOG_CHECK(GKhtml_ConvertNotes(text, visitor));
  return STATUS_OK;
}

Status GKhtml_NotesToCell(std::string_view text, const PtrHtmlTd& cell) {
  ElementNotes<PtrHtmlTd> visitor(cell);
  GLOG_CHECK(GKhtml_ConvertNotes(text, visitor));
  return STATUS_OK;
}
