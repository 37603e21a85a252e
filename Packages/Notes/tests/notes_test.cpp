// The documentation pages: every kind of the sample table and the sample extract passes the
// validators with its sections in place; the small table of the page fixture shows the details.
#include "Notes/notes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "Kview/kview.h"
#include "Khtml/tests/khtml_fixture.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Samples/extractgen.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

#ifndef NOTES_TEST_DIR
#error "NOTES_TEST_DIR names the folder of the section checker"
#endif

namespace {

// Writes the page and runs the checker with the headings it must find.
void CheckPage(const std::string& dir, const std::string& name, const std::string& page,
               const std::vector<std::string>& headings) {
  // The checker script is given the page path and then each heading in single quotes, so it can
  // look for them in the order passed; its standard output and errors both go to report.txt, which
  // is printed with the page name when the exit status is not 0.
  const std::string path = dir + "/" + name;
  testenv::WriteFile(path, page);
  std::string command = "/usr/bin/python3 " NOTES_TEST_DIR "/pagesections.py " + path;
  for (const std::string& h : headings) command += " '" + h + "'";
  const std::string report = dir + "/report.txt";
  command += " > " + report + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << name << ": " << testenv::ReadFile(report);
}

// EXPECT_EQ does not stop the test on a failed render; whatever Render left in the string is
// returned, so the later find checks report the failure too.
std::string Render(GNotes& notes, GViewModel& view) {
  std::string page;
  EXPECT_EQ(notes.Render(view, &page), STATUS_OK);
  return page;
}

class SamplePages : public ::testing::Test {
 protected:
  // Each step needs the one before it: the language module is loaded first, then a fresh folder is
  // filled with the sample tables and the extract, and the engine starts last. An ASSERT failure
  // here skips the test body.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("notespages");
    ASSERT_EQ(GSamples_WriteSamples(dir_, false), STATUS_OK);
    ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  }
  // Teardown runs in reverse order: the view lets go of the table before the table is closed, and
  // the engine stops before the language module is unloaded. A test that never opened a table
  // leaves table_ at ORBIS_NO_TABLE, so no close is attempted.
  void TearDown() override {
    (void)view_.Close();
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  void Open(const std::string& file) {
    // The file is taken from the fixture's folder. table_ is set before the view attaches, so
    // TearDown closes the table even when AttachTable fails.
    ASSERT_EQ(GOrbis_OpenTable(dir_ + "/" + file, 2, &table_), STATUS_OK);
    ASSERT_EQ(view_.AttachTable(table_), STATUS_OK);
  }
  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel view_;
};

TEST_F(SamplePages, EveryTableKindPassesTheValidators) {
  Open(GSAMPLES_POPULATION_FILE);
  GNotes notes;
  const std::string summary = Render(notes, view_);
  // The summary page must carry its headings, and its BASE element points at the sample folder
  // with a trailing slash, so relative links resolve there.
  CheckPage(dir_, "summary.htm", summary, {"Summary", "Notes", "Statistics", "Summary"});
  EXPECT_NE(summary.find("<BASE href=\"file://" + dir_ + "/\">"), std::string::npos);
  // Cells: 11 regions x 2 x 7 x 20, grouped.
  EXPECT_NE(summary.find("3,080"), std::string::npos);

  // The same GNotes object is switched from the summary to the notes of dimension 0, whose title
  // names the Region dimension.
  ASSERT_EQ(notes.SelectDimension(0), STATUS_OK);
  const std::string dimension = Render(notes, view_);
  CheckPage(dir_, "dimension.htm", dimension, {"Notes"});
  EXPECT_NE(dimension.find("<TITLE>Dimension notes: Region</TITLE>"), std::string::npos);

  ASSERT_EQ(notes.SelectItem(0, GSAMPLES_TOTAL_CODE), STATUS_OK);
  ASSERT_EQ(notes.SetPageMode(3), STATUS_OK);
  const std::string item = Render(notes, view_);
  CheckPage(dir_, "item.htm", item, {"Notes"});
  // An item page is titled with the item's code and shows the total's note from the first language
  // of the sample texts.
  EXPECT_NE(item.find(std::string("<TITLE>Item notes: ") + GSAMPLES_TOTAL_CODE + "</TITLE>"), std::string::npos);
  EXPECT_NE(item.find(GSamples_PopulationTexts()[0].totalNote), std::string::npos);
  // Page mode 3: bold heading cells, no centred title.
  EXPECT_NE(item.find("<B>"), std::string::npos);
  EXPECT_EQ(item.find("<CENTER>"), std::string::npos);
}

TEST_F(SamplePages, EveryLanguageOfTheTableGivesItsPages) {
  // Only English texts of the program ship: the pages' own texts come in English, the table's in
  // the language of the view.
  Open(GSAMPLES_POPULATION_FILE);
  // Texts of the table are compared in their entity-written form, because the page writes them
  // that way; a plain title with accents would not be found otherwise.
  const auto asWritten = [](const char* text) {
    std::ostringstream out;
    EXPECT_EQ(WriteHtmlEntityText(text, out), STATUS_OK);
    return out.str();
  };
  // A fresh GNotes is made for each language so that every pass starts on the summary page.
  // SCOPED_TRACE tags any failure with that language's title. The Statistics heading is checked in
  // English in every language.
  for (const GSamplePopulationTexts& texts : GSamples_PopulationTexts()) {
    SCOPED_TRACE(texts.title);
    ASSERT_EQ(view_.SwitchLanguage(texts.language), STATUS_OK);
    GNotes notes;
    const std::string summary = Render(notes, view_);
    EXPECT_NE(summary.find(asWritten(texts.title)), std::string::npos) << summary;
    EXPECT_NE(summary.find("<H4 align=\"left\">Statistics</H4>"), std::string::npos);
    ASSERT_EQ(notes.SelectDimension(0), STATUS_OK);
    EXPECT_NE(Render(notes, view_).find(asWritten(texts.regionNotes)), std::string::npos);
    ASSERT_EQ(notes.SelectItem(0, GSAMPLES_TOTAL_CODE), STATUS_OK);
    EXPECT_NE(Render(notes, view_).find(asWritten(texts.totalNote)), std::string::npos);
  }
}

TEST_F(SamplePages, ExtractPagesPassTheValidators) {
  // The extract test builds a new table with one dimension, "D", and takes its build definition
  // from the sample extract, so the notes come from the extract and not from a stored table.
  ASSERT_EQ(GOrbis_CreateTable(dir_ + "/fromextract.qxt", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(table_, "D", 0), STATUS_OK);
  ASSERT_EQ(view_.AttachTable(table_), STATUS_OK);
  ASSERT_EQ(view_.LoadBuildDefinition(dir_ + "/" + GSAMPLES_EXTRACT_FILE), STATUS_OK);
  GNotes notes;
  ASSERT_EQ(notes.SelectExtractSummary(), STATUS_OK);
  const std::string extract = Render(notes, view_);
  CheckPage(dir_, "extract.htm", extract, {"Summary", "Statistics"});
  EXPECT_NE(extract.find("1214"), std::string::npos);  // the serial number
  EXPECT_NE(extract.find("4711"), std::string::npos);  // the process number
  // The first person field is expected to report "No" for missing values. INCOME, a numeric field,
  // reports "Yes"; both rows are matched with the full table-cell markup in front of the value.
  ASSERT_EQ(notes.SelectSourceField(GSAMPLES_PERSON_FIELDS[0].name), STATUS_OK);
  const std::string field = Render(notes, view_);
  CheckPage(dir_, "field.htm", field, {"Summary", "Statistics"});
  EXPECT_NE(field.find(std::string("Source field: ") + GSAMPLES_PERSON_FIELDS[0].name), std::string::npos);
  // A numeric field stored with missing values says so; a coded one does not.
  const std::string missingRow = "Missing values</TH><TD align=\"left\" valign=\"top\">";
  EXPECT_NE(field.find(missingRow + "No</TD>"), std::string::npos) << field;
  ASSERT_EQ(notes.SelectSourceField("INCOME"), STATUS_OK);
  const std::string income = Render(notes, view_);
  EXPECT_NE(income.find(missingRow + "Yes</TD>"), std::string::npos) << income;
}

using khtmltest::PageTest;

class NotePages : public PageTest {
 protected:
  // Page is Render on the fixture's view model vm_. A failed status is recorded but the test goes
  // on.
  std::string Page(GNotes& notes) {
    std::string page;
    EXPECT_EQ(notes.Render(vm_, &page), STATUS_OK);
    return page;
  }
};

// After table state flag 1 is set, the page has no BASE element, marks the table "(not saved)",
// and shows "none" for both file date and file size.
TEST_F(NotePages, TemporaryTableShowsNoneForItsFile) {
  Open();
  ASSERT_EQ(vm_.SetTableStateFlag(1), STATUS_OK);
  GNotes notes;
  const std::string page = Page(notes);
  EXPECT_EQ(page.find("<BASE"), std::string::npos);
  EXPECT_NE(page.find("(not saved)"), std::string::npos);
  EXPECT_NE(page.find("File date</TH><TD align=\"left\" valign=\"top\">none</TD>"), std::string::npos) << page;
  EXPECT_NE(page.find("File size</TH><TD align=\"left\" valign=\"top\">none</TD>"), std::string::npos);
}

TEST_F(NotePages, NotesWithMarkupStayText) {
  Open();
  // Markup is placed in table, dimension and item notes. The three pages are joined so that one
  // search covers them all.
  ASSERT_EQ(GOrbis_SetTableNotes(table_, 0, "<html><script>alert(1)</script></html>"), STATUS_OK);
  ASSERT_EQ(vm_.SetDimensionNotes(0, "<a href=\"http://e.org\" onclick=\"x()\">site</a>\n<img src=x onerror=y>"),
            STATUS_OK);
  ASSERT_EQ(vm_.SetItemNotes(0, 1, "<script>bad()</script>"), STATUS_OK);
  GNotes notes;
  std::string all = Page(notes);
  ASSERT_EQ(notes.SelectDimension(0), STATUS_OK);
  all += Page(notes);
  ASSERT_EQ(notes.SelectItem(0, "C1"), STATUS_OK);
  all += Page(notes);
  // None of the raw tags or event attributes may appear. Script tags come out as numeric entities,
  // while the link survives with only its href and an upper-case tag name.
  for (const char* raw : {"<script", "<SCRIPT", "<html><script", "onclick", "<img", "onerror=y>"})
    EXPECT_EQ(all.find(raw), std::string::npos) << raw;
  EXPECT_NE(all.find("&#060;script&#062;alert(1)"), std::string::npos);
  EXPECT_NE(all.find("<A href=\"http://e.org\">site</A>"), std::string::npos);
  EXPECT_NE(all.find("&#060;script&#062;bad()"), std::string::npos);
}

TEST_F(NotePages, DimensionAndItemPages) {
  Open();
  // Notes are set on dimension 1 and on its item 0, which has the code C0 and the label Male. The
  // dimension page must show its own notes but not those of the item.
  ASSERT_EQ(vm_.SetDimensionNotes(1, "Sex notes"), STATUS_OK);
  ASSERT_EQ(vm_.SetItemNotes(1, 0, "Male notes"), STATUS_OK);
  GNotes notes;
  ASSERT_EQ(notes.SelectDimension(1), STATUS_OK);
  const std::string dimension = Page(notes);
  // Attributes 25: name, description and notes of the one dimension, no overview.
  EXPECT_NE(dimension.find("Name</TH><TD align=\"left\" valign=\"top\">Sex</TD>"), std::string::npos) << dimension;
  EXPECT_NE(dimension.find("Sex notes<BR>"), std::string::npos);
  EXPECT_EQ(dimension.find("Male notes"), std::string::npos);
  ASSERT_EQ(notes.SelectItem(1, "C0"), STATUS_OK);
  const std::string item = Page(notes);
  EXPECT_NE(item.find("Code</TH><TD align=\"left\" valign=\"top\">C0</TD>"), std::string::npos) << item;
  EXPECT_NE(item.find("Label</TH><TD align=\"left\" valign=\"top\">Male</TD>"), std::string::npos);
  EXPECT_NE(item.find("Male notes<BR>"), std::string::npos);
  // A hidden or unknown item is refused and leaves the caller's text alone.
  ASSERT_EQ(notes.SelectItem(1, "nope"), STATUS_OK);
  std::string kept = "kept";
  EXPECT_NE(notes.Render(vm_, &kept), STATUS_OK);
  EXPECT_EQ(kept, "kept");
}

}  // namespace
