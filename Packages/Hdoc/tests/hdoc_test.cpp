/*
 * Tests for the HTML document writer. Each test builds element trees through the GHdoc_New
 * factory, writes them through WriteOf, either flat or indented one tab per depth, and compares
 * the exact text. The tests cover attribute forms and order, character entities, text-cell runs,
 * required attributes, dialect conflicts, ordered child insertion, copying and the block pool. The
 * int dialect passed to Write is shared state: one write can fix it, and later writes then fail
 * against it. Each test opens a testenv::LogScope, and those that read message texts also hold a
 * Texts.
 */
#include "Hdoc/hdoc.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "Langm/langm.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace {

// The texts of the messages, for the tests that read them.
struct Texts {
  // GLangm_Load runs when a test creates a Texts, and the destructor unloads at the end of that
  // scope. The unload status is ignored.
  Texts() { EXPECT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK); }
  ~Texts() { (void)GLangm_Unload(); }
};

// An EXPECT failure here is not fatal. A failed GHdoc_New still returns p, and the caller's later
// PointeeRef sees it.
template <class T>
Ptr<T> Make() {
  Ptr<T> p;
  EXPECT_EQ(GHdoc_New(p), STATUS_OK);
  return p;
}

// SetText stores plain text that is escaped on writing, unlike SetHtml, which is written
// unchanged.
PtrHtmlText Text(const std::string& text) {
  PtrHtmlText t = Make<GHtmlText>();
  EXPECT_EQ(t.PointeeRef().SetText(text), STATUS_OK);
  return t;
}

// Writes one element as the page's only element.
template <class T>
Status WriteOf(const Ptr<T>& element, std::string* out, bool flat, int* dialect = nullptr) {
  // Writes at depth 0. With no dialect given, a local DialectAny is used, so each call starts
  // unconstrained.
  std::ostringstream stream;
  int own = DialectAny;
  const Status st = element.PointeeRef().Write(0, stream, dialect != nullptr ? dialect : &own, flat);
  *out = stream.str();
  return st;
}

// For writes that must succeed in flat mode, with no line ends or tabs.
template <class T>
std::string Flat(const Ptr<T>& element) {
  std::string out;
  EXPECT_EQ(WriteOf(element, &out, true), STATUS_OK);
  return out;
}

TEST(Hdoc, WriterExampleFlatAndIndented) {
  testenv::LogScope log;
  PtrHtmlTable table = Make<GHtmlTable>();
  PtrHtmlTr tr = Make<GHtmlTr>();
  PtrHtmlTd td = Make<GHtmlTd>();
  ASSERT_EQ(td.PointeeRef().SetColspan(2), STATUS_OK);
  ASSERT_EQ(td.PointeeRef().SetNowrap(), STATUS_OK);
  ASSERT_EQ(td.PointeeRef().AddChild(Text("a<b")), STATUS_OK);
  ASSERT_EQ(tr.PointeeRef().AddChild(td), STATUS_OK);
  ASSERT_EQ(table.PointeeRef().AddChild(tr), STATUS_OK);

  std::string out;
  ASSERT_EQ(WriteOf(table, &out, false), STATUS_OK);
  // Indented: each level adds "\n" and one more tab. colspan is a bare number and nowrap a bare
  // name; "<" in the text becomes "&#060;".
  EXPECT_EQ(out, "\n<TABLE>\n\t<TR>\n\t\t<TD colspan=2 nowrap>\n\t\t\ta&#060;b\n\t\t</TD>\n\t</TR>\n</TABLE>");
  EXPECT_EQ(Flat(table), "<TABLE><TR><TD colspan=2 nowrap>a&#060;b</TD></TR></TABLE>");
  // Writing changes nothing: the second writing is the same text.
  EXPECT_EQ(Flat(table), "<TABLE><TR><TD colspan=2 nowrap>a&#060;b</TD></TR></TABLE>");
}

// WriteDocument writes HEAD before BODY although the body was set first, and white 255,255,255
// comes out as "#ffffff".
TEST(Hdoc, DocumentExample) {
  testenv::LogScope log;
  PtrHtmlHtml root = Make<GHtmlHtml>();
  PtrHtmlBody body = Make<GHtmlBody>();
  ASSERT_EQ(body.PointeeRef().SetBgColor(255, 255, 255), STATUS_OK);
  ASSERT_EQ(body.PointeeRef().AddChild(Text("Total")), STATUS_OK);
  ASSERT_EQ(root.PointeeRef().SetBody(body), STATUS_OK);
  ASSERT_EQ(root.PointeeRef().SetHead(Make<GHtmlHead>()), STATUS_OK);
  std::ostringstream out;
  ASSERT_EQ(root.PointeeRef().WriteDocument(out, false), STATUS_OK);
  EXPECT_EQ(out.str(), "\n<HTML>\n\t<HEAD>\n\t</HEAD>\n\t<BODY bgcolor=\"#ffffff\">\n\t\tTotal\n\t</BODY>\n</HTML>");
}

// Each case sets attributes on one of five fresh elements and, through its write lambda, names
// which one is written. The expected strings are in descriptor row order, not in the order the
// setters ran.
TEST(Hdoc, AttributeFormsInTableOrder) {
  testenv::LogScope log;
  struct Case {
    const char* name;
    std::function<Status(GHtmlTable&, GHtmlTd&, GHtmlHr&, GHtmlFont&, GHtmlA&)> set;
    std::function<std::string(const PtrHtmlTable&, const PtrHtmlTd&, const PtrHtmlHr&, const PtrHtmlFont&,
                              const PtrHtmlA&)>
        write;
    std::string expected;
  };
  // These five lambdas pick the one element a case writes; the other arguments are ignored.
  auto table = [](const PtrHtmlTable& t, const PtrHtmlTd&, const PtrHtmlHr&, const PtrHtmlFont&,
                  const PtrHtmlA&) { return Flat(t); };
  auto td = [](const PtrHtmlTable&, const PtrHtmlTd& c, const PtrHtmlHr&, const PtrHtmlFont&, const PtrHtmlA&) {
    return Flat(c);
  };
  auto hr = [](const PtrHtmlTable&, const PtrHtmlTd&, const PtrHtmlHr& h, const PtrHtmlFont&, const PtrHtmlA&) {
    return Flat(h);
  };
  auto font = [](const PtrHtmlTable&, const PtrHtmlTd&, const PtrHtmlHr&, const PtrHtmlFont& f, const PtrHtmlA&) {
    return Flat(f);
  };
  auto a = [](const PtrHtmlTable&, const PtrHtmlTd&, const PtrHtmlHr&, const PtrHtmlFont&, const PtrHtmlA& l) {
    return Flat(l);
  };
  const std::vector<Case> cases = {
      {"setter order does not matter",
       [](GHtmlTable&, GHtmlTd& c, GHtmlHr&, GHtmlFont&, GHtmlA&) {
         (void)c.SetVAlign(VAlignTop);
         return c.SetAlign(AlignLeft);
       },
       td, "<TD align=\"left\" valign=\"top\"></TD>"},
      {"table border, padding, spacing",
       [](GHtmlTable& t, GHtmlTd&, GHtmlHr&, GHtmlFont&, GHtmlA&) {
         (void)t.SetCellSpacing(2);
         (void)t.SetCellPadding(2);
         return t.SetBorder();
       },
       table, "<TABLE border cellpadding=2 cellspacing=2></TABLE>"},
      {"table background colour first",
       [](GHtmlTable& t, GHtmlTd&, GHtmlHr&, GHtmlFont&, GHtmlA&) {
         (void)t.SetBorder();
         (void)t.SetCellPadding(2);
         (void)t.SetCellSpacing(2);
         // bgcolor is written first although it was set last, because its row, 1, comes before
         // border's row, 2.
         return t.SetBgColor(192, 192, 192);
       },
       table, "<TABLE bgcolor=\"#c0c0c0\" border cellpadding=2 cellspacing=2></TABLE>"},
      {"colour in lower-case hex",
       [](GHtmlTable& t, GHtmlTd&, GHtmlHr&, GHtmlFont&, GHtmlA&) { return t.SetBgColor(255, 0, 128); },
       table, "<TABLE bgcolor=\"#ff0080\"></TABLE>"},
      {"border cleared", [](GHtmlTable& t, GHtmlTd&, GHtmlHr&, GHtmlFont&,
                            GHtmlA&) { (void)t.SetBorder(); return t.ClearBorder(); },
       table, "<TABLE></TABLE>"},
      {"negative number unquoted",
       [](GHtmlTable&, GHtmlTd& c, GHtmlHr&, GHtmlFont&, GHtmlA&) { return c.SetRowspan(-3); }, td,
       "<TD rowspan=-3></TD>"},
      {"align set twice keeps the last",
       [](GHtmlTable&, GHtmlTd& c, GHtmlHr&, GHtmlFont&, GHtmlA&) {
         (void)c.SetAlign(AlignRight);
         // A choice row holds one value, so the second SetAlign overwrites the first.
         return c.SetAlign(AlignCenter);
       },
       td, "<TD align=\"center\"></TD>"},
      {"length with percent", [](GHtmlTable&, GHtmlTd&, GHtmlHr& h, GHtmlFont&, GHtmlA&) { return h.SetWidth(100, true); },
       hr, "<HR width=\"100%\">"},
      {"length without percent",
       [](GHtmlTable&, GHtmlTd&, GHtmlHr& h, GHtmlFont&, GHtmlA&) { return h.SetWidth(100, false); }, hr,
       "<HR width=100>"},
      {"font size as text", [](GHtmlTable&, GHtmlTd&, GHtmlHr&, GHtmlFont& f, GHtmlA&) { return f.SetSize("+1"); },
       font, "<FONT size=\"+1\"></FONT>"},
      {"href and name with entities",
       [](GHtmlTable&, GHtmlTd&, GHtmlHr&, GHtmlFont&, GHtmlA& l) {
         (void)l.SetName("a&b");
         // "&" in both texts becomes "&#038;", and href, set last, is still written before name.
         return l.SetHref("x.htm?a=1&b=2");
       },
       a, "<A href=\"x.htm?a=1&#038;b=2\" name=\"a&#038;b\"></A>"},
      {"a quote cannot end the href",
       [](GHtmlTable&, GHtmlTd&, GHtmlHr&, GHtmlFont&, GHtmlA& l) { return l.SetHref("#x\" onclick=\"y"); }, a,
       "<A href=\"#x&#034; onclick=&#034;y\"></A>"},
  };
  // Fresh elements for each case, so no attribute set in one case leaks into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtrHtmlTable t = Make<GHtmlTable>();
    PtrHtmlTd d = Make<GHtmlTd>();
    PtrHtmlHr h = Make<GHtmlHr>();
    PtrHtmlFont f = Make<GHtmlFont>();
    PtrHtmlA l = Make<GHtmlA>();
    // Setter statuses that the cases ignore with (void) are not checked; only the last call's
    // status is asserted.
    ASSERT_EQ(c.set(t.PointeeRef(), d.PointeeRef(), h.PointeeRef(), f.PointeeRef(), l.PointeeRef()), STATUS_OK);
    EXPECT_EQ(c.write(t, d, h, f, l), c.expected);
  }
}

TEST(Hdoc, EmptyTextAttributeAndTextElements) {
  testenv::LogScope log;
  // A fresh TEXT writes nothing at all, not even a line end.
  PtrHtmlText fresh = Make<GHtmlText>();
  std::string out;
  ASSERT_EQ(WriteOf(fresh, &out, false), STATUS_OK);
  // An unset TEXT writes nothing, not even the line end of the indented layout.
  EXPECT_EQ(out, "");
  // Raw HTML is written unchanged with one blank; SetText after SetHtml keeps only the text.
  PtrHtmlText t = Make<GHtmlText>();
  ASSERT_EQ(t.PointeeRef().SetHtml("<B>x</B>"), STATUS_OK);
  ASSERT_EQ(WriteOf(t, &out, false), STATUS_OK);
  // Indented raw HTML gets the leading "\n" and one trailing blank, and its "<" is not escaped.
  EXPECT_EQ(out, "\n<B>x</B> ");
  ASSERT_EQ(t.PointeeRef().SetText("<B>"), STATUS_OK);
  EXPECT_EQ(Flat(t), "&#060;B&#062;");
  ASSERT_EQ(t.PointeeRef().SetHtml("<I>"), STATUS_OK);
  EXPECT_EQ(Flat(t), "<I> ");
  // A set text attribute with an empty text is the name and two quotes.
  PtrHtmlHtml root = Make<GHtmlHtml>();
  ASSERT_EQ(root.PointeeRef().SetVersion(""), STATUS_HDOC_EMPTY_TEXT);
  ASSERT_EQ(root.PointeeRef().SetVersion("3.2"), STATUS_OK);
  ASSERT_EQ(root.PointeeRef().SetVersion(""), STATUS_HDOC_EMPTY_TEXT);
  bool has = false;
  std::string version;
  ASSERT_EQ(root.PointeeRef().GetVersion(&has, &version), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(version, "3.2");
  EXPECT_EQ(Flat(root), "<HTML version=\"3.2\"></HTML>");
  PtrHtmlMeta meta = Make<GHtmlMeta>();
  ASSERT_EQ(meta.PointeeRef().SetContent("x"), STATUS_OK);
  HtmlAttrValue* content = meta.PointeeRef().Value(0);
  // GHdoc_SetAttrText on the row itself accepts the empty text that the setters refuse, and the
  // attribute is then written as content="".
  ASSERT_EQ(GHdoc_SetAttrText("", content), STATUS_OK);
  EXPECT_EQ(Flat(meta), "<META content=\"\">");
}

// Feeds every byte from 32 to 255, then tab, LF and CR, through one TEXT. The expectation escapes
// the quote, "&", "<", ">" and every byte from 127 up as decimal references.
TEST(Hdoc, CharacterEntities) {
  testenv::LogScope log;
  Texts texts;
  std::string all;
  for (int c = 32; c < 256; ++c) all.push_back(static_cast<char>(c));
  all += "\t\n\r";
  std::string expected;
  // Code page 1252's bytes 0x80 to 0x9F as the characters they stand for (five are undefined
  // and keep their byte value).
  const int high[32] = {8364, 129,  8218, 402,  8222, 8230, 8224, 8225, 710,  8240, 352,
                        8249, 338,  141,  381,  143,  144,  8216, 8217, 8220, 8221, 8226,
                        8211, 8212, 732,  8482, 353,  8250, 339,  157,  382,  376};
  for (int c = 32; c < 256; ++c) {
    const bool entity = c == '"' || c == '&' || c == '<' || c == '>' || c >= 127;
    if (entity) {
      char buffer[12];
      // "%03d" pads to at least three digits: byte 38 gives "&#038;". For 0x80 to 0x9F the code
      // comes from high[c - 0x80], so 0x80 reads high[0] and gives "&#8364;".
      std::snprintf(buffer, sizeof buffer, "&#%03d;", c >= 0x80 && c <= 0x9F ? high[c - 0x80] : c);
      expected += buffer;
    } else {
      expected.push_back(static_cast<char>(c));
    }
  }
  // Tab, LF and CR are escaped as well, so indentation never comes from the text itself.
  expected += "&#009;&#010;&#013;";
  EXPECT_EQ(Flat(Text(all)), expected);
  // Code-page 1252 letters: e acute, the euro sign, curly quotes.
  EXPECT_EQ(Flat(Text("\xE9\x80\x93\x94")), "&#233;&#8364;&#8220;&#8221;");

  // A control character no page may hold is written as the replacement character and the
  // writing goes on, in a text and in an attribute alike.
  for (const int bad : {0, 1, 7, 8, 11, 12, 14, 27, 31}) {
    SCOPED_TRACE(bad);
    std::string text = "ab";
    text.push_back(static_cast<char>(bad));
    text += "cd";
    std::string out;
    EXPECT_EQ(WriteOf(Text(text), &out, true), STATUS_OK);
    EXPECT_EQ(out, "ab&#65533;cd");
    PtrHtmlMeta meta = Make<GHtmlMeta>();
    ASSERT_EQ(meta.PointeeRef().SetContent(text + text), STATUS_OK);
    EXPECT_EQ(Flat(meta), "<META content=\"ab&#65533;cdab&#65533;cd\">");
  }
}

// A run of text cells writes what TD elements with one text run each write, at every depth and
// in both layouts, a control character replaced alike.
TEST(Hdoc, TextCellsWriteAsTheirElements) {
  // The cases include an empty cell text, a run with no cells, and control bytes.
  testenv::LogScope log;
  Texts texts;
  const std::vector<std::vector<std::string>> cases = {
      {"1,234.5", "", "-", "N<&>\"\xE9\x80\t"},
      {"0"},
      {},
      {"ok", "bell\x07" "after", "\x01"},
  };
  for (const auto& cellTexts : cases) {
    SCOPED_TRACE(cellTexts.size());
    PtrHtmlTr elements = Make<GHtmlTr>();
    // run holds only the text-cell run, added as a raw element through AppendChild. elements holds
    // one TD with one TEXT per text. Both TRs must write the same bytes.
    PtrHtmlTr run = Make<GHtmlTr>();
    PtrHtmlTextCells cells = Make<GHtmlTextCells>();
    for (const std::string& text : cellTexts) {
      PtrHtmlTd td = Make<GHtmlTd>();
      ASSERT_EQ(td.PointeeRef().AddChild(Text(text)), STATUS_OK);
      ASSERT_EQ(elements.PointeeRef().AddChild(td), STATUS_OK);
      ASSERT_EQ(cells.PointeeRef().AddCell(text), STATUS_OK);
    }
    ASSERT_EQ(run.PointeeRef().AppendChild(cells.RawPointee()), STATUS_OK);
    // Empty texts count as cells too, so the count equals the number of texts given.
    EXPECT_EQ(cells.PointeeRef().GetCellCount(), cellTexts.size());
    for (const bool flat : {true, false}) {
      for (const int depth : {0, 3}) {
        std::ostringstream fromElements, fromRun;
        int dialect = DialectAny;
        // Both writes share one dialect variable, and the run must return the same status as the
        // elements, not only the same text.
        const Status expected = elements.PointeeRef().Write(depth, fromElements, &dialect, flat);
        EXPECT_EQ(run.PointeeRef().Write(depth, fromRun, &dialect, flat), expected);
        EXPECT_EQ(fromRun.str(), fromElements.str());
      }
    }
  }
  // Cleared, the run writes nothing and takes new cells.
  PtrHtmlTextCells cells = Make<GHtmlTextCells>();
  ASSERT_EQ(cells.PointeeRef().AddCell("1"), STATUS_OK);
  // After Clear the run writes "", and the later AddCell("2") shows it still takes cells.
  cells.PointeeRef().Clear();
  EXPECT_EQ(Flat(cells), "");
  ASSERT_EQ(cells.PointeeRef().AddCell("2"), STATUS_OK);
  EXPECT_EQ(Flat(cells), "<TD>2</TD>");
}

TEST(Hdoc, ChoiceCodesAndRequiredAttributes) {
  testenv::LogScope log;
  Texts texts;
  PtrHtmlBr br = Make<GHtmlBr>();
  // Code 0 is written as "all". Code 4 is accepted by SetClear, but Write then fails and writes
  // nothing, so choice codes are checked only when writing.
  ASSERT_EQ(br.PointeeRef().SetClear(0), STATUS_OK);
  EXPECT_EQ(Flat(br), "<BR clear=\"all\">");
  ASSERT_EQ(br.PointeeRef().SetClear(4), STATUS_OK);
  std::string out;
  EXPECT_EQ(WriteOf(br, &out, true), STATUS_FAILURE);
  EXPECT_EQ(out, "");

  // A cell with a bad align writes nothing of itself or its children, also with a good valign.
  PtrHtmlTd td = Make<GHtmlTd>();
  ASSERT_EQ(td.PointeeRef().AddChild(Text("x")), STATUS_OK);
  // The setter takes align 5. The write fails with empty output even though valign and the child
  // are valid, so nothing of the cell is written.
  ASSERT_EQ(td.PointeeRef().SetAlign(5), STATUS_OK);
  ASSERT_EQ(td.PointeeRef().SetVAlign(VAlignTop), STATUS_OK);
  EXPECT_EQ(WriteOf(td, &out, true), STATUS_FAILURE);
  EXPECT_EQ(out, "");
  PtrHtmlH4 h4 = Make<GHtmlH4>();
  // Align 3 on H4 fails the same way at write time, while AlignLeft writes normally.
  ASSERT_EQ(h4.PointeeRef().SetAlign(3), STATUS_OK);
  EXPECT_EQ(WriteOf(h4, &out, true), STATUS_FAILURE);
  ASSERT_EQ(h4.PointeeRef().SetAlign(AlignLeft), STATUS_OK);
  ASSERT_EQ(h4.PointeeRef().AddChild(Text("T")), STATUS_OK);
  EXPECT_EQ(Flat(h4), "<H4 align=\"left\">T</H4>");

  // META and BASE need their required rows (9070, naming the attribute and the element).
  for (const bool base : {false, true}) {
    // The log is cleared before each write, so the message read below comes from this failure
    // alone.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    const Status st = base ? WriteOf(Make<GHtmlBase>(), &out, true) : WriteOf(Make<GHtmlMeta>(), &out, true);
    EXPECT_EQ(st, STATUS_HDOC_REQUIRED);
    EXPECT_EQ(out, "");
    std::string message;
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_NE(message.find(base ? "href" : "content"), std::string::npos) << message;
    EXPECT_NE(message.find(base ? "BASE" : "META"), std::string::npos) << message;
  }
  PtrHtmlMeta meta = Make<GHtmlMeta>();
  ASSERT_EQ(meta.PointeeRef().SetName("AUTHOR"), STATUS_OK);
  ASSERT_EQ(meta.PointeeRef().SetContent("me"), STATUS_OK);
  EXPECT_EQ(Flat(meta), "<META content=\"me\" name=\"AUTHOR\">");
  // Setting http-equiv drops the name that was set before it: the two are not written together.
  ASSERT_EQ(meta.PointeeRef().SetHttpEquiv("charset"), STATUS_OK);
  EXPECT_EQ(Flat(meta), "<META content=\"me\" http-equiv=\"charset\">");
  // The empty name is rejected, yet afterwards neither name nor http-equiv is written.
  EXPECT_EQ(meta.PointeeRef().SetName(""), STATUS_HDOC_EMPTY_TEXT);
  EXPECT_EQ(Flat(meta), "<META content=\"me\">");

  PtrHtmlA a = Make<GHtmlA>();
  ASSERT_EQ(a.PointeeRef().SetHref("#x"), STATUS_OK);
  // The rejected empty href leaves "#x" as it was.
  EXPECT_EQ(a.PointeeRef().SetHref(""), STATUS_HDOC_EMPTY_TEXT);
  EXPECT_EQ(Flat(a), "<A href=\"#x\"></A>");
}

TEST(Hdoc, DialectsOfOnePage) {
  testenv::LogScope log;
  // true sets the src through the N4 setter and false through the MS4 one, giving SCRIPTs of the
  // two dialects.
  auto script = [](bool n4) {
    PtrHtmlScript s = Make<GHtmlScript>();
    EXPECT_EQ(n4 ? s.PointeeRef().SetSrcN4("a.js") : s.PointeeRef().SetSrcMs4("a.js"), STATUS_OK);
    return s;
  };
  // Two SCRIPTs of the two dialects: the second fails; the first stays in the stream.
  PtrHtmlHead head = Make<GHtmlHead>();
  ASSERT_EQ(head.PointeeRef().AddChild(script(true)), STATUS_OK);
  ASSERT_EQ(head.PointeeRef().AddChild(script(false)), STATUS_OK);
  std::string out;
  // The first SCRIPT fixes the dialect and the second conflicts with it. The text already written,
  // including the open HEAD, stays in the stream.
  EXPECT_EQ(WriteOf(head, &out, true), STATUS_HDOC_DIALECT);
  EXPECT_EQ(out, "<HEAD><SCRIPT src=\"a.js\"></SCRIPT>");
  // The same dialect twice is fine; dialect 0 elements never fail.
  PtrHtmlHead same = Make<GHtmlHead>();
  ASSERT_EQ(same.PointeeRef().AddChild(script(false)), STATUS_OK);
  ASSERT_EQ(same.PointeeRef().AddChild(script(false)), STATUS_OK);
  int dialect = DialectAny;
  ASSERT_EQ(WriteOf(same, &out, true, &dialect), STATUS_OK);
  // The write records the dialect it fixed through the pointer, so the caller sees DialectMs4.
  EXPECT_EQ(dialect, DialectMs4);

  // A table background fixes dialect 3: it fails after dialect 2 and a dialect-2 element fails after it.
  PtrHtmlTable coloured = Make<GHtmlTable>();
  ASSERT_EQ(coloured.PointeeRef().SetBgColor(1, 2, 3), STATUS_OK);
  dialect = DialectAny;
  // Setting a table background alone moves the dialect from DialectAny to
  // HTML_DIALECT_TABLE_COLOR.
  ASSERT_EQ(WriteOf(coloured, &out, true, &dialect), STATUS_OK);
  EXPECT_EQ(dialect, HTML_DIALECT_TABLE_COLOR);
  dialect = DialectMs4;
  EXPECT_EQ(WriteOf(coloured, &out, true, &dialect), STATUS_HDOC_DIALECT);
  dialect = HTML_DIALECT_TABLE_COLOR;
  // Once the dialect is HTML_DIALECT_TABLE_COLOR, an N4 SCRIPT is refused.
  EXPECT_EQ(WriteOf(script(true), &out, true, &dialect), STATUS_HDOC_DIALECT);

  // Each WriteDocument starts afresh.
  PtrHtmlHtml root = Make<GHtmlHtml>();
  PtrHtmlHead h = Make<GHtmlHead>();
  ASSERT_EQ(h.PointeeRef().AddChild(script(true)), STATUS_OK);
  ASSERT_EQ(root.PointeeRef().SetHead(h), STATUS_OK);
  // The same N4 page is written twice and both calls succeed, since WriteDocument does not carry
  // the dialect from one call to the next.
  for (int i = 0; i < 2; ++i) {
    std::ostringstream stream;
    EXPECT_EQ(root.PointeeRef().WriteDocument(stream, true), STATUS_OK);
  }
}

// Lists the children's kinds in order, read through GetChildCount and GetChild.
std::vector<HtmlElementKind> Kinds(const GHtmlCompoundElement& parent) {
  std::vector<HtmlElementKind> kinds;
  std::uint32_t count = 0;
  EXPECT_EQ(parent.GetChildCount(&count), STATUS_OK);
  for (std::uint32_t i = 0; i < count; ++i) {
    PtrHtmlElement child;
    EXPECT_EQ(parent.GetChild(i, child), STATUS_OK);
    kinds.push_back(child.PeekPointeeRef().GetKind());
  }
  return kinds;
}

TEST(Hdoc, RootOrderingOperations) {
  testenv::LogScope log;
  // SetHead puts the HEAD before a BODY that was there first.
  PtrHtmlHtml root = Make<GHtmlHtml>();
  PtrHtmlBody first = Make<GHtmlBody>();
  ASSERT_EQ(root.PointeeRef().SetBody(first), STATUS_OK);
  // SetHead places HEAD before the BODY already present, not after it.
  ASSERT_EQ(root.PointeeRef().SetHead(Make<GHtmlHead>()), STATUS_OK);
  EXPECT_EQ(Kinds(root.PointeeRef()), (std::vector<HtmlElementKind>{HTML_KIND_HEAD, HTML_KIND_BODY}));
  // A second BODY replaces the first in its place.
  PtrHtmlBody second = Make<GHtmlBody>();
  ASSERT_EQ(second.PointeeRef().AddChild(Text("2")), STATUS_OK);
  // Replacing the BODY keeps its slot, so the list stays HEAD, BODY.
  ASSERT_EQ(root.PointeeRef().SetBody(second), STATUS_OK);
  EXPECT_EQ(Kinds(root.PointeeRef()), (std::vector<HtmlElementKind>{HTML_KIND_HEAD, HTML_KIND_BODY}));
  PtrHtmlBody got;
  bool found = false;
  ASSERT_EQ(root.PointeeRef().GetBody(got, &found), STATUS_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(got.RawPointee(), second.RawPointee());
  // Only the test's own pointer still holds the first BODY, which shows the root released it.
  EXPECT_EQ(first.RawPointee()->GetRefCount(), 1u);

  // SetBody on HEAD and FRAMESET MS4 leaves HEAD and BODY.
  PtrHtmlHtml frames = Make<GHtmlHtml>();
  ASSERT_EQ(frames.PointeeRef().SetHead(Make<GHtmlHead>()), STATUS_OK);
  GHtmlFramesetMs4 ms4;  // no factory: a copy made from a stack element stands in
  GHtmlFramesetMs4* copy = nullptr;
  // MakeCopy of a stack element gives a heap object that the smart pointer can own.
  ASSERT_EQ(ms4.MakeCopy(&copy), STATUS_OK);
  PtrHtmlFramesetMs4 held;
  ASSERT_EQ(held.Assign(copy), STATUS_OK);
  ASSERT_EQ(frames.PointeeRef().SetFramesetMs4(held), STATUS_OK);
  EXPECT_EQ(Kinds(frames.PointeeRef()), (std::vector<HtmlElementKind>{HTML_KIND_HEAD, HTML_KIND_FRAMESET_MS4}));
  // SetBody replaces the MS4 FRAMESET, as it does a BODY.
  ASSERT_EQ(frames.PointeeRef().SetBody(Make<GHtmlBody>()), STATUS_OK);
  EXPECT_EQ(Kinds(frames.PointeeRef()), (std::vector<HtmlElementKind>{HTML_KIND_HEAD, HTML_KIND_BODY}));

  // GetBody without a BODY reports not found and leaves the pointer as it was.
  PtrHtmlHtml bare = Make<GHtmlHtml>();
  PtrHtmlBody kept = first;
  // kept still points to first, so the test can tell that GetBody did not overwrite it.
  ASSERT_EQ(bare.PointeeRef().GetBody(kept, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(kept.RawPointee(), first.RawPointee());

  // Two FRAMESETs of the two dialects added through AddChild fail the page at the second.
  GHtmlFramesetN4 n4;
  GHtmlFramesetN4* n4copy = nullptr;
  ASSERT_EQ(n4.MakeCopy(&n4copy), STATUS_OK);
  PtrHtmlElement n4held;
  ASSERT_EQ(n4held.Assign(n4copy), STATUS_OK);
  PtrHtmlElement ms4held;
  // The same MS4 FRAMESET that frames already holds is shared here as a second parent's child.
  ASSERT_EQ(ms4held.Assign(held.RawPointee()), STATUS_OK);
  ASSERT_EQ(bare.PointeeRef().AddChild(ms4held), STATUS_OK);
  // AddChild adds both without the kind checks of the Set methods. The conflict shows up only when
  // writing: the MS4 FRAMESET is written, then the N4 one fails.
  ASSERT_EQ(bare.PointeeRef().AddChild(n4held), STATUS_OK);
  std::ostringstream out;
  EXPECT_EQ(bare.PointeeRef().WriteDocument(out, true), STATUS_HDOC_DIALECT);
  EXPECT_EQ(out.str(), "<HTML><FRAMESET></FRAMESET>");
}

TEST(Hdoc, InsertInOrderAndSetUniqueChild) {
  testenv::LogScope log;
  PtrHtmlBody parent = Make<GHtmlBody>();
  GHtmlCompoundElement& p = parent.PointeeRef();
  // Builds an element of the given kind; any other kind gives an empty pointer.
  auto add = [&](HtmlElementKind kind) {
    PtrHtmlElement e;
    if (kind == HTML_KIND_BR) (void)e.Assign(Make<GHtmlBr>().RawPointee());
    if (kind == HTML_KIND_HR) (void)e.Assign(Make<GHtmlHr>().RawPointee());
    if (kind == HTML_KIND_TEXT) (void)e.Assign(Make<GHtmlText>().RawPointee());
    if (kind == HTML_KIND_TABLE) (void)e.Assign(Make<GHtmlTable>().RawPointee());
    return e;
  };
  const std::vector<HtmlElementKind> order = {HTML_KIND_BR, HTML_KIND_HR, HTML_KIND_TEXT};
  ASSERT_EQ(p.InsertInOrder(order, add(HTML_KIND_TABLE)), STATUS_OK);  // not in the list: appended
  ASSERT_EQ(p.InsertInOrder(order, add(HTML_KIND_TEXT)), STATUS_OK);   // no earlier kind present: appended
  ASSERT_EQ(p.InsertInOrder(order, add(HTML_KIND_BR)), STATUS_OK);     // first of the list: position 0
  ASSERT_EQ(p.InsertInOrder(order, add(HTML_KIND_HR)), STATUS_OK);     // right after the first BR
  EXPECT_EQ(Kinds(p), (std::vector<HtmlElementKind>{HTML_KIND_BR, HTML_KIND_HR, HTML_KIND_TABLE, HTML_KIND_TEXT}));
  ASSERT_EQ(p.InsertInOrder(order, add(HTML_KIND_TEXT)), STATUS_OK);   // right after the first HR
  EXPECT_EQ(Kinds(p), (std::vector<HtmlElementKind>{HTML_KIND_BR, HTML_KIND_HR, HTML_KIND_TEXT, HTML_KIND_TABLE,
                                                    HTML_KIND_TEXT}));
  // A kind already present is replaced in place: the length stays.
  PtrHtmlElement table = add(HTML_KIND_TABLE);
  // The length stays 5 and the new table sits at index 3.
  ASSERT_EQ(p.SetUniqueChild({HTML_KIND_BR}, order, table.RawPointee()), STATUS_OK);
  EXPECT_EQ(Kinds(p).size(), 5u);
  PtrHtmlElement at3;
  ASSERT_EQ(p.GetChild(3, at3), STATUS_OK);
  EXPECT_EQ(at3.RawPointee(), table.RawPointee());
  // CENTER is absent and is no error. The expected list still holds one TEXT of the two that were
  // there.
  ASSERT_EQ(p.RemoveKinds({HTML_KIND_TEXT, HTML_KIND_BR, HTML_KIND_CENTER}), STATUS_OK);
  EXPECT_EQ(Kinds(p), (std::vector<HtmlElementKind>{HTML_KIND_HR, HTML_KIND_TABLE, HTML_KIND_TEXT}));
}

// Clone copies the attribute values but shares the child elements. Changing the shared TEXT shows
// up in both cells, while align differs.
TEST(Hdoc, CopiesOwnValuesAndShareChildren) {
  testenv::LogScope log;
  PtrHtmlTd td = Make<GHtmlTd>();
  PtrHtmlText text = Text("x");
  ASSERT_EQ(td.PointeeRef().AddChild(text), STATUS_OK);
  ASSERT_EQ(td.PointeeRef().SetAlign(AlignLeft), STATUS_OK);
  GHtmlElement* cloned = nullptr;
  ASSERT_EQ(td.PointeeRef().Clone(&cloned), STATUS_OK);
  PtrHtmlTd copy;
  ASSERT_EQ(copy.Assign(static_cast<GHtmlTd*>(cloned)), STATUS_OK);
  ASSERT_EQ(copy.PointeeRef().SetAlign(AlignRight), STATUS_OK);
  ASSERT_EQ(text.PointeeRef().SetText("y"), STATUS_OK);
  EXPECT_EQ(Flat(td), "<TD align=\"left\">y</TD>");
  EXPECT_EQ(Flat(copy), "<TD align=\"right\">y</TD>");
  // Adding a child to the copy leaves the source's list alone.
  ASSERT_EQ(copy.PointeeRef().AddChild(Make<GHtmlBr>()), STATUS_OK);
  EXPECT_EQ(Flat(td), "<TD align=\"left\">y</TD>");
  // Three holders: the test's text pointer, the source's child list and the copy's child list. The
  // BR added to the copy went only into the copy's own list.
  EXPECT_EQ(text.RawPointee()->GetRefCount(), 3u);
  // A leaf copy copies its values only.
  PtrHtmlHr hr = Make<GHtmlHr>();
  ASSERT_EQ(hr.PointeeRef().SetWidth(50, true), STATUS_OK);
  GHtmlHr* hrCopy = nullptr;
  // HR has no children, so its copy is only its attribute values, here width 50 percent.
  ASSERT_EQ(hr.PointeeRef().MakeCopy(&hrCopy), STATUS_OK);
  PtrHtmlHr hrHeld;
  ASSERT_EQ(hrHeld.Assign(hrCopy), STATUS_OK);
  EXPECT_EQ(Flat(hrHeld), "<HR width=\"50%\">");
}

// A table of rows of two cells, each with a text.
PtrHtmlTable TableOfRows(int rows) {
  // Each row has two cells, each with align, valign and a text that ends with the row number.
  PtrHtmlTable table = Make<GHtmlTable>();
  for (int i = 0; i < rows; ++i) {
    PtrHtmlTr row = Make<GHtmlTr>();
    for (int k = 0; k < 2; ++k) {
      PtrHtmlTd cell = Make<GHtmlTd>();
      EXPECT_EQ(cell.PointeeRef().SetAlign(AlignLeft), STATUS_OK);
      EXPECT_EQ(cell.PointeeRef().SetVAlign(VAlignTop), STATUS_OK);
      EXPECT_EQ(cell.PointeeRef().AddChild(Text("a text longer than a short string " + std::to_string(i))), STATUS_OK);
      EXPECT_EQ(row.PointeeRef().AddChild(cell), STATUS_OK);
    }
    EXPECT_EQ(table.PointeeRef().AddChild(row), STATUS_OK);
  }
  return table;
}

TEST(Hdoc, PoolGivesBlocksBackAndKeepsItsChunksForTheNextPage) {
  testenv::LogScope log;
  // Taken first, so the block counts can be compared against the state before the test.
  const std::size_t inUse = GHdoc_PoolBlocksInUse();
  std::string first;
  std::size_t held = 0;
  {
    PtrHtmlTable table = TableOfRows(3000);
    first = Flat(table);
    held = GHdoc_PoolChunksHeld();
  }
  // A pool that holds no chunks after a 3000-row table is taken to be off, and the test is
  // skipped.
  if (held == 0) GTEST_SKIP() << "the pool is off (address sanitizer)";
  // After the table is destroyed, every block it used is back. The chunk count is unchanged, so
  // chunks are kept rather than freed.
  EXPECT_EQ(GHdoc_PoolBlocksInUse(), inUse);
  EXPECT_EQ(GHdoc_PoolChunksHeld(), held);
  // The next page of the same size takes the chunks kept, and is the same page.
  {
    PtrHtmlTable table = TableOfRows(3000);
    EXPECT_EQ(Flat(table), first);
    // The same page reuses the kept chunks and needs no new ones.
    EXPECT_EQ(GHdoc_PoolChunksHeld(), held);
  }
  EXPECT_EQ(GHdoc_PoolBlocksInUse(), inUse);
  // A freed block serves the next block of its size; a large block comes from the heap.
  PtrHtmlBr keep = Make<GHtmlBr>();  // the pool stays in use
  void* block = GHdoc_AllocateBlock(40);
  GHdoc_FreeBlock(block, 40);
  void* again = GHdoc_AllocateBlock(48);
  // A freed 40-byte block is handed out again for a 48-byte request, so the two sizes share a size
  // class.
  EXPECT_EQ(again, block);
  GHdoc_FreeBlock(again, 48);
  const std::size_t before = GHdoc_PoolBlocksInUse();
  void* large = GHdoc_AllocateBlock(100000);
  // 100000 bytes bypasses the pool, so the blocks-in-use count stays the same.
  EXPECT_EQ(GHdoc_PoolBlocksInUse(), before);
  GHdoc_FreeBlock(large, 100000);
}

TEST(Hdoc, TagsPointersAndFreshElements) {
  testenv::LogScope log;
  bool has = true;
  std::string tag = "kept";
  PtrHtmlMeta meta = Make<GHtmlMeta>();
  // META has no end tag: has becomes false and the text is left as it was, still "kept".
  ASSERT_EQ(meta.PointeeRef().GetEndTag(&has, &tag), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(tag, "kept");
  ASSERT_EQ(meta.PointeeRef().GetStartTag(&has, &tag), STATUS_OK);
  EXPECT_EQ(tag, "<META>");
  PtrHtmlBody body = Make<GHtmlBody>();
  ASSERT_EQ(body.PointeeRef().GetEndTag(&has, &tag), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(tag, "</BODY>");
  // An empty pointer given to AddChild: 5008.
  PtrHtmlTable empty;
  // An empty typed pointer is refused with STATUS_NULL_POINTER, not added.
  EXPECT_EQ(body.PointeeRef().AddChild(empty), STATUS_NULL_POINTER);
  // The abstract element cannot be made through its pointer.
  PtrHtmlElement abstract;
  // CreateNew on the pointer to the base element returns STATUS_NOT_SUPPORTED.
  EXPECT_EQ(abstract.CreateNew(), STATUS_NOT_SUPPORTED);
  // A fresh compound writes its bare tags; a fresh SCRIPT its start and end tag.
  EXPECT_EQ(Flat(Make<GHtmlB>()), "<B></B>");
  EXPECT_EQ(Flat(Make<GHtmlCenter>()), "<CENTER></CENTER>");
  EXPECT_EQ(Flat(Make<GHtmlScript>()), "<SCRIPT></SCRIPT>");
  EXPECT_EQ(Flat(Make<GHtmlHr>()), "<HR>");
  std::string out;
  ASSERT_EQ(WriteOf(Make<GHtmlTitle>(), &out, false), STATUS_OK);
  // Indented, a fresh TITLE puts its end tag on its own line, with no tabs at depth 0.
  EXPECT_EQ(out, "\n<TITLE>\n</TITLE>");
}

}  // namespace
