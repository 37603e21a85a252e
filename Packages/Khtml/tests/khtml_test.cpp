/*
 * Checks how the fixture view is rendered as HTML: the whole page byte for byte, nested row and
 * column headings, escaping and number formats, which filter attributes and parts are refused, the
 * title and keyword frame, the table-row builder and the lookup of the table's source path. Most
 * tests call Open(), may change the layout with Layout, then render through CellPage or Render and
 * search the page for an expected piece. Other tests build an HtmlRenderContext, Init it with a
 * body from GHdoc_New, write parts into that body and serialise it with Write.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Khdoc/khdoc.h"
#include "khtml_fixture.h"

namespace khtmltest {
namespace {

// The plain, borderless table of the title and the current page item, Industry at Mining. It comes
// before the cell table when the attributes are 2, and it is the whole body when they are 4.
const std::string kHeadingTable =
    "<TABLE cellpadding=1 cellspacing=0>"
    "<TR><TH align=\"left\" valign=\"top\">Table</TH><TD align=\"left\" valign=\"top\">Labour</TD></TR>"
    "<TR><TH align=\"left\" valign=\"top\">Industry:</TH><TD align=\"left\" valign=\"top\">Mining</TD></TR>"
    "</TABLE><BR clear=\"all\">";

const std::string kRowHead = "align=\"left\" nowrap valign=\"middle\"";
// Region's headings span two rows because each region holds the two Sex items.
const std::string kOuterRowHead = "align=\"left\" nowrap rowspan=2 valign=\"middle\"";
// Year's leaf headings span two rows, their own and the row of the row-dimension names below it.
const std::string kLeafColumn = "align=\"center\" nowrap rowspan=2 valign=\"top\"";

TEST_F(PageTest, CellDataExampleByteForByte) {
  Open();
  // The default format has no grouping, so South, Male, 1990, Mining = 1000·1 + 100·0 + 10·0 + 0 +
  // 1 gives "1001". The missing cell for South, Male, 1992 is written as "-".
  const std::string expected =
      kHead + "</HEAD><BODY bgcolor=\"#ffffff\">" + kHeadingTable +
      "<BR><TABLE align=\"left\" border cellpadding=2 cellspacing=2>"
      "<TR>" + Th("align=\"right\" colspan=2 nowrap", "Year") + Th(kLeafColumn, "1990") + Th(kLeafColumn, "1991") +
      Th(kLeafColumn, "1992") + "</TR>"
      "<TR>" + Th(kRowHead, "Region") + Th(kRowHead, "Sex") + "</TR>"
      "<TR align=\"right\">" + Th(kOuterRowHead, "North") + Th(kRowHead, "Male") + Td("1") + Td("11") + Td("21") +
      "</TR>"
      "<TR align=\"right\">" + Th(kRowHead, "Female") + Td("101") + Td("111") + Td("121") + "</TR>"
      "<TR align=\"right\">" + Th(kOuterRowHead, "South") + Th(kRowHead, "Male") + Td("1001") + Td("1011") + Td("-") +
      "</TR>"
      "<TR align=\"right\">" + Th(kRowHead, "Female") + Td("1101") + Td("1111") + Td("1121") + "</TR>"
      "</TABLE><BR clear=\"all\"></BODY></HTML>";
  EXPECT_EQ(CellPage(), expected);

  // Indented: the same text with a line end and one tab per level before every tag and text.
  HtmlRenderContext context;
  // Writes the cell table alone into a fresh body through the context, with no heading table and
  // no HEAD.
  GViewFilter filter;
  GHtmlOptions options;
  GNumberFormat format;
  ASSERT_EQ(options.SetNumberFormat(format), STATUS_OK);
  PtrHtmlBody body;
  ASSERT_EQ(GHdoc_New(body), STATUS_OK);
  ASSERT_EQ(context.Init(vm_, filter, options, body), STATUS_OK);
  ASSERT_EQ(GKhtml_WriteCellTable(vm_, format, body), STATUS_OK);
  std::ostringstream out;
  int dialect = 0;
  // The false flag gives the indented form; the builder test passes true and gets one line of
  // text.
  ASSERT_EQ(body.PointeeRef().Write(0, out, &dialect, false), STATUS_OK);
  const std::string indented = out.str();
  // The data rows are read from the view at each writing: a second one is the same text.
  std::ostringstream again;
  ASSERT_EQ(body.PointeeRef().Write(0, again, &dialect, false), STATUS_OK);
  EXPECT_EQ(again.str(), indented);
  EXPECT_NE(indented.find("\n\t<TABLE align=\"left\" border cellpadding=2 cellspacing=2>\n\t\t<TR>\n\t\t\t<TH "
                          "align=\"right\" colspan=2 nowrap>\n\t\t\t\tYear\n\t\t\t</TH>"),
            std::string::npos)
      << indented;
  EXPECT_NE(indented.find("\n\t\t\t<TD>\n\t\t\t\t-\n\t\t\t</TD>"), std::string::npos) << indented;
  std::string flattened;
  // Dropping every line end and tab works here because no label holds either character.
  for (const char c : indented)
    if (c != '\n' && c != '\t') flattened += c;
  // Cuts the 6 characters of "<BODY>" from the front and 7 more for "</BODY>" from the end, so
  // only the table is looked for in the byte-for-byte page.
  EXPECT_NE(expected.find(flattened.substr(std::string("<BODY>").size(),
                                           flattened.size() - std::string("<BODY></BODY>").size())),
            std::string::npos);
}

TEST_F(PageTest, TwoColumnDimensionsNestTheirHeadings) {
  Open();
  // Year is the outer column dimension and Sex the inner one, so each year heading spans its two
  // Sex columns. The cells of a row run Male then Female within each year: 1, 101, 11, 111, 21,
  // 121.
  Layout({0}, {2, 1}, {3});
  const std::string page = CellPage();
  const std::string span = "align=\"center\" colspan=2 nowrap";
  const std::string expected =
      "<TR>" + Th("align=\"right\" nowrap", "Year") + Th(span, "1990") + Th(span, "1991") +
      Th(span, "1992") + "</TR>"
      "<TR>" + Th("align=\"right\" nowrap", "Sex") + Th(kLeafColumn, "Male") + Th(kLeafColumn, "Female") +
      Th(kLeafColumn, "Male") + Th(kLeafColumn, "Female") + Th(kLeafColumn, "Male") + Th(kLeafColumn, "Female") +
      "</TR><TR>" + Th(kRowHead, "Region") + "</TR>"
      "<TR align=\"right\">" + Th(kRowHead, "North") + Td("1") + Td("101") + Td("11") + Td("111") + Td("21") +
      Td("121") + "</TR>";
  EXPECT_NE(page.find(expected), std::string::npos) << page;
}

TEST_F(PageTest, CellTextsAndNumberFormat) {
  // 0xE9 and 0x80 are the code-page bytes é and €, so they come out as &#233; and &#8364;.
  labels_[0][0] = "N<&>\"\xE9\x80";
  names_[0] = "Re\"gion";
  Open();
  GViewFilter filter;
  CellDataFilter(&filter, 2);
  GHtmlOptions options;
  GNumberFormat format;
  ASSERT_EQ(format.SetGroupThousands(true), STATUS_OK);
  ASSERT_EQ(format.SetShowZero(false), STATUS_OK);
  ASSERT_EQ(options.SetNumberFormat(format), STATUS_OK);
  std::string page;
  ASSERT_EQ(Render(filter, options, &page), STATUS_OK);
  // Each of < & > " is written as a decimal character reference, not a named entity.
  EXPECT_NE(page.find(Th(kOuterRowHead, "N&#060;&#038;&#062;&#034;&#233;&#8364;")), std::string::npos) << page;
  EXPECT_NE(page.find(Th(kRowHead, "Re&#034;gion")), std::string::npos) << page;
  // Grouping thousands turns 1001 into "1,001"; the missing cell keeps "-".
  EXPECT_NE(page.find(Td("1,001") + Td("1,011") + Td("-")), std::string::npos) << page;
}

TEST_F(PageTest, ZeroHiddenGivesAnEmptyCellAndEmptyLabelsStayEmpty) {
  labels_[1][0] = "";
  Open();
  ASSERT_EQ(vm_.SetCurrentItem(3, 0), STATUS_OK);
  std::int32_t positions[4] = {0, 0, 0, 0};
  // Positions all 0 are North, the empty-labelled first Sex item, 1990 and Mining, so the first
  // data cell of the page becomes 0.
  ASSERT_EQ(vm_.WriteCell(0.0, 0, positions), STATUS_OK);
  GViewFilter filter;
  CellDataFilter(&filter, 2);
  GHtmlOptions options;
  GNumberFormat format;
  ASSERT_EQ(format.SetShowZero(false), STATUS_OK);
  ASSERT_EQ(options.SetNumberFormat(format), STATUS_OK);
  std::string page;
  ASSERT_EQ(Render(filter, options, &page), STATUS_OK);
  // With zeros hidden the zero cell is an empty TD, unlike a missing cell, which gets "-". The
  // empty label gives an empty TH, not a placeholder.
  EXPECT_NE(page.find(Th(kRowHead, "") + "<TD></TD>" + Td("11")), std::string::npos) << page;
}

TEST_F(PageTest, ViewsWithoutRowsOrColumnsGetAnEmptyHeading) {
  Open();
  struct Case {
    const char* name;
    std::vector<std::int32_t> rows, columns;
    std::string table;
  };
  const std::string empty = Th(kRowHead, "");
  const std::vector<Case> cases = {
      {"no row dimension", {}, {2},
       "<TR>" + Th("align=\"right\" nowrap", "Year") + Th(kLeafColumn, "1990") + Th(kLeafColumn, "1991") +
           Th(kLeafColumn, "1992") + "</TR><TR>" + empty + "</TR><TR align=\"right\">" + empty + Td("1") + Td("11") +
           Td("21") + "</TR></TABLE>"},
      {"no column dimension", {0}, {},
       "<TR>" + Th(kRowHead, "Region") + Th("align=\"center\" nowrap valign=\"middle\"", "") +
           "</TR><TR align=\"right\">" + Th(kRowHead, "North") + Td("1") + "</TR><TR align=\"right\">" +
           Th(kRowHead, "South") + Td("1001") + "</TR></TABLE>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> pages = {3};
    // Every dimension among 0 to 2 that is neither a row nor a column goes in front of Industry as
    // a page. For example, with no rows, {2} as columns gives pages {1, 0, 3}.
    for (std::int32_t d = 0; d < 3; ++d)
      if (std::find(c.rows.begin(), c.rows.end(), d) == c.rows.end() &&
          std::find(c.columns.begin(), c.columns.end(), d) == c.columns.end())
        pages.insert(pages.begin(), d);
    Layout(c.rows, c.columns, pages);
    // Setting each page dimension to its first item fixes the cells. Without rows the page is
    // North, Male, giving 1, 11 and 21. Without columns it is 1990, Male, giving North 1 and South
    // 1001.
    for (const std::int32_t d : pages) ASSERT_EQ(vm_.SetCurrentItem(d, 0), STATUS_OK);
    const std::string page = CellPage();
    EXPECT_NE(page.find("cellspacing=2>" + c.table), std::string::npos) << page;
  }
}

TEST_F(PageTest, CellDataFilterAttributes) {
  Open();
  // Attributes 4 alone: the heading table without cells.
  EXPECT_EQ(CellPage(4), kHead + "</HEAD><BODY bgcolor=\"#ffffff\">" + kHeadingTable + "</BODY></HTML>");
  // Attributes 0: an empty BODY.
  EXPECT_EQ(CellPage(0), kHead + "</HEAD><BODY bgcolor=\"#ffffff\"></BODY></HTML>");
  // Bit 1 of the attributes or of the parts is refused; nothing is written.
  for (const bool parts : {false, true}) {
    GViewFilter filter;
    // Without parts, attributes 3 carry the refused bit 1. With parts, attributes stay 2, and part
    // 1 is then selected in the cell data filter instead.
    CellDataFilter(&filter, parts ? 2 : 3);
    if (parts) {
      GTableFileFilter tableFile;
      ASSERT_EQ(filter.GetTableFileFilter(&tableFile), STATUS_OK);
      GCellDataFilter cellData;
      ASSERT_EQ(tableFile.GetCellDataFilter(&cellData), STATUS_OK);
      ASSERT_EQ(cellData.SetSupportedParts(1), STATUS_OK);
      ASSERT_EQ(cellData.SelectParts(1), STATUS_OK);
      ASSERT_EQ(tableFile.SetCellDataFilter(cellData), STATUS_OK);
      ASSERT_EQ(filter.SetTableFileFilter(tableFile), STATUS_OK);
    }
    GHtmlOptions options;
    std::string page;
    EXPECT_EQ(Render(filter, options, &page), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(page, "");
  }
}

TEST_F(PageTest, DriverFrameAndFailures) {
  Open();
  // No part selected: nothing at all.
  {
    GViewFilter filter;
    GHtmlOptions options;
    // The page starts non-empty to show that Render replaces it with the empty output.
    std::string page = "x";
    EXPECT_EQ(Render(filter, options, &page), STATUS_OK);
    EXPECT_EQ(page, "");
  }
  // A filter whose mode was never cleared, and options without a number format: nothing written.
  {
    GViewFilter filter;
    // Passing false leaves out SetOption(1), which the other renders always call.
    CellDataFilter(&filter, 2, false);
    GHtmlOptions options;
    std::string page;
    EXPECT_EQ(Render(filter, options, &page), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(page, "");
    GViewFilter good;
    CellDataFilter(&good, 2);
    GHtmlOptions bare;
    // withFormat false keeps Render from installing a number format, so the options have none.
    EXPECT_EQ(Render(good, bare, &page, false), STATUS_FAILURE);
    EXPECT_EQ(page, "");
  }
  // A title: in the TITLE, and as a centred heading followed by a BR and an HR before the section,
  // unless the page mode is 3. Keywords: a META of their own.
  for (const std::int32_t mode : {0, 3}) {
    SCOPED_TRACE(mode);
    GViewFilter filter;
    CellDataFilter(&filter, 4);
    GHtmlOptions options;
    ASSERT_EQ(options.SetTitle("T & t"), STATUS_OK);
    ASSERT_EQ(options.SetPageMode(mode), STATUS_OK);
    ASSERT_EQ(options.SetWriteKeywords(true), STATUS_OK);
    std::string page;
    ASSERT_EQ(Render(filter, options, &page), STATUS_OK);
    // The ampersand of the title is escaped in the TITLE as in the body, and the table's keywords
    // get their own META.
    const std::string head = kHead + "<TITLE>T &#038; t</TITLE><META content=\"work, pay\" name=\"keywords\"></HEAD>";
    const std::string frame = mode == 3 ? "" : "<CENTER><FONT size=\"+1\">T &#038; t</FONT></CENTER><BR><HR width=\"100%\">";
    // 24 is the length of the BODY start tag, so the slice holds the HEAD, that tag and the frame,
    // if any.
    EXPECT_EQ(page.substr(0, head.size() + 24 + frame.size()), head + "<BODY bgcolor=\"#ffffff\">" + frame);
    // Page mode 3 makes heading cells bold.
    EXPECT_EQ(page.find("<B>Table</B>") != std::string::npos, mode == 3) << page;
  }
}

TEST_F(PageTest, KeywordsOnlyWhenTheTableHasThem) {
  // An empty keyword text writes no keyword META, even when SetWriteKeywords is true.
  keywords_ = "";
  Open();
  GViewFilter filter;
  CellDataFilter(&filter, 4);
  GHtmlOptions options;
  ASSERT_EQ(options.SetWriteKeywords(true), STATUS_OK);
  std::string page;
  ASSERT_EQ(Render(filter, options, &page), STATUS_OK);
  EXPECT_EQ(page.find("keywords"), std::string::npos) << page;
}

TEST_F(PageTest, TableBuilderRowsAndLooks) {
  Open();
  struct Case {
    std::int32_t pageMode;
    bool plain;
    std::string table;
  };
  // Page mode 3 adds a grey background and bold headings. A plain table loses its border and uses
  // padding 1 and spacing 0, the same as kHeadingTable. In every case the empty data cell is
  // written as &#160;.
  const Case cases[] = {
      {0, false,
       "<TABLE border cellpadding=2 cellspacing=2><TR><TD align=\"left\" valign=\"top\">a</TD><TD align=\"left\" "
       "valign=\"top\">&#160;</TD></TR><TR><TH align=\"right\" valign=\"top\">h</TH></TR></TABLE><BR clear=\"all\">"},
      {3, false,
       "<TABLE bgcolor=\"#c0c0c0\" border cellpadding=2 cellspacing=2><TR><TD align=\"left\" valign=\"top\">a</TD><TD "
       "align=\"left\" valign=\"top\">&#160;</TD></TR><TR><TH align=\"right\" valign=\"top\"><B>h</B></TH></TR>"
       "</TABLE><BR clear=\"all\">"},
      {3, true,
       "<TABLE cellpadding=1 cellspacing=0><TR><TD align=\"left\" valign=\"top\">a</TD><TD align=\"left\" "
       "valign=\"top\">&#160;</TD></TR><TR><TH align=\"right\" valign=\"top\"><B>h</B></TH></TR></TABLE><BR "
       "clear=\"all\">"},
  };
  for (const Case& c : cases) {
    HtmlRenderContext context;
    GViewFilter filter;
    GHtmlOptions options;
    GNumberFormat format;
    ASSERT_EQ(options.SetNumberFormat(format), STATUS_OK);
    ASSERT_EQ(options.SetPageMode(c.pageMode), STATUS_OK);
    PtrHtmlBody body;
    ASSERT_EQ(GHdoc_New(body), STATUS_OK);
    ASSERT_EQ(context.Init(vm_, filter, options, body), STATUS_OK);
    HtmlTableRowPair builder(&context);
    ASSERT_EQ(builder.BeginTable(c.plain), STATUS_OK);
    // Zero columns is refused; with two columns, the two data cells fill the first row and the
    // heading cell starts a second row.
    EXPECT_EQ(builder.SetColumns(0), STATUS_FAILURE);
    ASSERT_EQ(builder.SetColumns(2), STATUS_OK);
    ASSERT_EQ(builder.AddDataCell("a", AlignLeft), STATUS_OK);
    ASSERT_EQ(builder.AddDataCell("", AlignLeft), STATUS_OK);
    ASSERT_EQ(builder.AddHeadingCell("h", AlignRight), STATUS_OK);
    ASSERT_EQ(builder.AppendToBody(body), STATUS_OK);
    // Two separators in a row write one.
    context.separator = SeparatorBreakRule;
    ASSERT_EQ(GKhtml_AddSeparator(context), STATUS_OK);
    ASSERT_EQ(GKhtml_AddSeparator(context), STATUS_OK);
    std::ostringstream out;
    int dialect = 0;
    ASSERT_EQ(body.PointeeRef().Write(0, out, &dialect, true), STATUS_OK);
    EXPECT_EQ(out.str(), "<BODY>" + c.table + "<BR><HR width=\"100%\"></BODY>");
  }
  // A builder without cells still hands over its (empty) table.
  HtmlRenderContext context;
  PtrHtmlBody body;
  ASSERT_EQ(GHdoc_New(body), STATUS_OK);
  // This context was never given Init, and the builder still writes an empty TABLE and its
  // clearing BR.
  HtmlTableRowPair empty(&context);
  ASSERT_EQ(empty.AppendToBody(body), STATUS_OK);
  std::ostringstream out;
  int dialect = 0;
  ASSERT_EQ(body.PointeeRef().Write(0, out, &dialect, true), STATUS_OK);
  EXPECT_EQ(out.str(), "<BODY><TABLE></TABLE><BR clear=\"all\"></BODY>");
}

TEST_F(PageTest, SourcePathOfTheTable) {
  Open();
  HtmlRenderContext context;
  context.viewModel = &vm_;
  std::string path = "kept";
  bool exists = false;
  // With the table state flag at 0, the path of the fixture table file is returned and exists is
  // true.
  ASSERT_EQ(GKhtml_GetSourcePath(context, &path, &exists), STATUS_OK);
  EXPECT_TRUE(exists);
  EXPECT_EQ(path, Path("fixture.qxt"));
  // Flag 1 sets exists to false and leaves the caller's path at "kept".
  ASSERT_EQ(vm_.SetTableStateFlag(1), STATUS_OK);
  path = "kept";
  ASSERT_EQ(GKhtml_GetSourcePath(context, &path, &exists), STATUS_OK);
  EXPECT_FALSE(exists);
  EXPECT_EQ(path, "kept");
  ASSERT_EQ(vm_.SetTableStateFlag(0), STATUS_OK);
  // Render mode 7 is not handled by GKhtml_GetSourcePath, and the call returns STATUS_FAILURE.
  context.mode = static_cast<HtmlRenderMode>(7);
  EXPECT_EQ(GKhtml_GetSourcePath(context, &path, &exists), STATUS_FAILURE);
}

}  // namespace
}  // namespace khtmltest
