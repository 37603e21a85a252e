// Notes text to page elements: line ends, links we rebuild, and markup that stays text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Khtml/khtml.h"

namespace {

// Writes the element through its own Write call into a string and returns that text. A failed
// write is reported as a test failure, and whatever was written before it is still returned.
template <class T>
std::string Flat(const Ptr<T>& element) {
  std::ostringstream stream;
  int dialect = DialectAny;
  EXPECT_EQ(element.PointeeRef().Write(0, stream, &dialect, true), STATUS_OK);
  return stream.str();
}

// Builds a fresh BODY from the notes and returns only the part the notes produced, so the expected
// strings need not spell out the BODY tags.
std::string Body(const std::string& notes) {
  PtrHtmlBody body;
  EXPECT_EQ(GHdoc_New(body), STATUS_OK);
  EXPECT_EQ(GKhtml_NotesToBody(notes, body), STATUS_OK);
  std::string page = Flat(body);
  // The BODY's own tags around what the notes made.
  const std::size_t open = page.find('>');
  const std::size_t close = page.rfind("</BODY>");
  // For a page "<BODY>x<BR></BODY>", open is 5 and close is 11, so the substring starts at 6 and
  // is 5 long, giving "x<BR>".
  return page.substr(open + 1, close - open - 1);
}

// Unlike Body, keeps the TD tags, so the cell expectations show the wrapper too.
std::string Cell(const std::string& notes) {
  PtrHtmlTd cell;
  EXPECT_EQ(GHdoc_New(cell), STATUS_OK);
  EXPECT_EQ(GKhtml_NotesToCell(notes, cell), STATUS_OK);
  return Flat(cell);
}

// One notes input and the expected inner BODY text; the loops stream the notes into each failure
// so the failing case is named.
struct Case {
  const char* notes;
  const char* body;
};

// Each of "\r\n", "\n\r", "\r" and "\n" counts as one line end, and every result ends with a
// "<BR>", so "ends\r\n" gives two and an empty note gives one. <, & and > become numeric entities.
TEST(Notes, LineEndsAndPlainText) {
  const Case cases[] = {
      {"", "<BR>"},
      {"one line", "one line<BR>"},
      {"ends\r\n", "ends<BR><BR>"},
      {"a\n\nb", "a<BR><BR>b<BR>"},
      {"a\r\nb\n\rc\rd", "a<BR>b<BR>c<BR>d<BR>"},
      {"1 < 2 & 3 > 2", "1 &#060; 2 &#038; 3 &#062; 2<BR>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.notes), c.body) << c.notes;
}

// Any tag that is not a complete anchor with an accepted address is escaped whole, with quotes
// becoming "&#034;". That includes an anchor that never closes.
TEST(Notes, MarkupShowsAsText) {
  const Case cases[] = {
      {"<html><script>alert(1)</script></html>",
       "&#060;html&#062;&#060;script&#062;alert(1)&#060;/script&#062;&#060;/html&#062;<BR>"},
      {"<b onclick=\"x()\">bold</b>", "&#060;b onclick=&#034;x()&#034;&#062;bold&#060;/b&#062;<BR>"},
      // Anchors with addresses we do not link, or that are no anchors at all, stay text.
      {"<a href=\"javascript:alert(1)\">x</a>",
       "&#060;a href=&#034;javascript:alert(1)&#034;&#062;x&#060;/a&#062;<BR>"},
      {"<a href=\"file:///etc/passwd\">f</a>", "&#060;a href=&#034;file:///etc/passwd&#034;&#062;f&#060;/a&#062;<BR>"},
      {"<abbr>x</abbr> <a>y</a>", "&#060;abbr&#062;x&#060;/abbr&#062; &#060;a&#062;y&#060;/a&#062;<BR>"},
      {"<a href=\"http://x\">no end", "&#060;a href=&#034;http://x&#034;&#062;no end<BR>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.notes), c.body) << c.notes;
}

// A rebuilt anchor keeps only a double-quoted href, whatever the case or quoting of the source
// tag. An & in the address is escaped, markup in the label shows as text, and an empty label is
// replaced by the address.
TEST(Notes, WebMailAndPageLinksAreRebuilt) {
  const Case cases[] = {
      {"see <A HREF=\"https://example.org/a?b=1&c=2\">the site</A> now",
       "see <A href=\"https://example.org/a?b=1&#038;c=2\">the site</A> now<BR>"},
      {"<a href='mailto:me@example.org'>me</a>", "<A href=\"mailto:me@example.org\">me</A><BR>"},
      {"<a  href = #DTT_Region>up</a>", "<A href=\"#DTT_Region\">up</A><BR>"},
      // The label is text; an event handler in the tag is dropped with the tag.
      {"<a onclick=\"x()\" href=\"http://e.org\"><b>x</b></a>", "<A href=\"http://e.org\">&#060;b&#062;x&#060;/b&#062;</A><BR>"},
      {"<a href=\"http://e.org\"></a>", "<A href=\"http://e.org\">http://e.org</A><BR>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.notes), c.body) << c.notes;
}

// Cells go through the same conversion: an empty note still yields one break, and links are
// rebuilt the same way.
TEST(Notes, CellsGetTheSameRunsAndBreaks) {
  EXPECT_EQ(Cell(""), "<TD><BR></TD>");
  EXPECT_EQ(Cell("a\nb <a href=\"http://e.org\">e</a>"), "<TD>a<BR>b <A href=\"http://e.org\">e</A><BR></TD>");
}

// Accepted: http and https in any case, mailto, and in-page "#" anchors. Refused: a scheme with no
// host, spaces, a leading control character, other schemes and scheme-relative addresses.
TEST(Notes, SafeLinks) {
  for (const char* good : {"http://a", "HTTPS://a/b", "mailto:x@y", "#anchor"}) EXPECT_TRUE(GKhtml_IsSafeLink(good)) << good;
  for (const char* bad : {"", "http://", "javascript:x", "file:///etc", "data:text/html,x", "http://a b", "ftp://a",
                          "\x01http://a", "vbscript:x", "//host/x"})
    EXPECT_FALSE(GKhtml_IsSafeLink(bad)) << bad;
}

}  // namespace
