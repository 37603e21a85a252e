// The builder's list of an extract's fields on the real program: the fields of person.qxx grouped
// by label, searched through their data files, one field's texts edited in the field dialog and
// written into its data file and the definition, and a field chosen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

std::string WaitDump(Program& program, const std::string& verb, const std::string& line) {
  std::string dump;
  for (int i = 0; i < 200; ++i) {
    dump = program.Request(verb);
    if (dump.find(line) != std::string::npos) break;
    std::this_thread::sleep_for(25ms);
  }
  return dump;
}

// The first column of the listed fields, in list order.
std::string Names(const std::string& dump) {
  std::string names;
  for (const std::string& f : Lines(dump, "file")) names += f.substr(1, f.find('|') - 1) + ";";
  return names;
}

TEST(BuilderAttributeTest, FieldsAreListedSearchedEditedAndChosen) {
  const std::string dir = testenv::NewDir("attributes");
  (void)CopySampleExtract(dir);
  Program program(Resources());
  program.Start({dir + "/person.qxx"});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");

  ASSERT_EQ(program.Request("attributes"), "ok");
  std::string dump = WaitDump(program, "catalogue", "mode: 1");
  ASSERT_EQ(Field(dump, "mode"), "1") << dump;
  EXPECT_EQ(Field(dump, "catalogue"), "Fields by label");
  EXPECT_EQ(Field(dump, "folder"), dir + "/person.qxx");
  // Every label is selected at first, so every field shows.
  EXPECT_EQ(Lines(dump, "category"), (std::vector<std::string>{"*Code", "*Amount"})) << dump;
  EXPECT_EQ(Names(dump), "Region;Sex;Age;Year;Weight;Income, yearly;") << dump;
  // The kind column says what each entry is, a field or a field of raw numbers, never a kind of file.
  for (const std::string& line : Lines(dump, "file")) {
    const bool raw = line.rfind(" Weight|", 0) == 0 || line.rfind(" Income", 0) == 0;
    EXPECT_NE(line.find(raw ? "|Raw data field|" : "|Field|"), std::string::npos) << line;
  }
  const ::std::string shots = MARVIX_SHOTS;
  ::mkdir(shots.c_str(), 0755);

  // Searched through the data files: the dimension names.
  ASSERT_EQ(program.Request("click 2104"), "ok");
  ASSERT_EQ(Field(program.WaitFor("dialog", "3017 Search the fields"), "dialog"), "3017 Search the fields");
  for (int box : {2002, 2004, 2005, 2006, 2007, 2008})
    ASSERT_EQ(program.Request("check " + std::to_string(box) + (box == 2006 ? " 1" : " 0")), "ok");
  ASSERT_EQ(program.Request("type 2009 yearly"), "ok");
  ASSERT_EQ(program.Request("click ok"), "ok");
  dump = WaitDump(program, "catalogue", "filter: 1");
  EXPECT_EQ(Names(dump), "Income, yearly;") << dump;

  // The field's texts: the name shown, the description and notes edited.
  ASSERT_EQ(program.Request("choose 2099 0"), "ok");
  WaitDump(program, "catalogue", "summary=1");
  ASSERT_EQ(program.Request("click 2108"), "ok");
  dump = WaitDump(program, "summary", "template: 3507");
  ASSERT_EQ(Field(dump, "template"), "3507") << dump;
  EXPECT_EQ(Field(dump, "name"), "Income, yearly");
  EXPECT_EQ(Field(dump, "file"), "person_income.qxd");
  EXPECT_EQ(Field(dump, "readonly"), "0");
  ASSERT_EQ(program.Request("type 2335 Income before tax"), "ok");
  ASSERT_EQ(program.Request("type 2340 Asked once a year"), "ok");
  ASSERT_EQ(program.Request("click ok"), "ok");
  dump = WaitDump(program, "catalogue", "Income before tax");
  EXPECT_EQ(Field(dump, "selected title"), "Income before tax") << dump;
  EXPECT_NE(testenv::ReadFile(dir + "/person.qxx").find("Income before tax"), std::string::npos);

  // Every field again, and the first one chosen.
  ASSERT_EQ(program.Request("click 2106"), "ok");
  dump = WaitDump(program, "catalogue", "filter: 0");
  EXPECT_EQ(Lines(dump, "file").size(), 6u);
  ASSERT_EQ(program.Request("choose 2099 1"), "ok");
  WaitDump(program, "catalogue", "ok=1");
  ASSERT_EQ(program.Request("click ok"), "ok");
  dump = WaitDump(program, "attributes chosen", "status");
  EXPECT_EQ(dump, "status 0\nfield SEX");
  EXPECT_EQ(program.BoxLog().find("[box]"), std::string::npos) << program.BoxLog();
  ASSERT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);

  // The data file holds the new texts.
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle t = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(dir + "/person_income.qxd", ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
  std::string text;
  ASSERT_EQ(GOrbis_GetTableTitle(t, GLANG_ENGLISH, &text, 255), STATUS_OK);
  EXPECT_EQ(text, "Income before tax");
  ASSERT_EQ(GOrbis_GetTableNotes(t, GLANG_ENGLISH, &text, 32001), STATUS_OK);
  EXPECT_EQ(text, "Asked once a year");
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  ASSERT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

}  // namespace

#include "Samples/samplegen.h"

namespace {

// Waits until the message-box log holds the text.
std::string WaitBox(Program& program, const std::string& text) {
  std::string log;
  for (int i = 0; i < 200; ++i) {
    log = program.BoxLog();
    if (log.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(25ms);
  }
  return log;
}

// The File menu's refresh of extract definitions and the older format, answered through the file
// dialog seam.
TEST(FrameFileCommandUiTest, RefreshAndOlderFormatFromTheFileMenu) {
  const std::string dir = testenv::NewDir("filecmds");
  const std::string samples = MARVIX_SAMPLES;
  for (const char* f : {"person.qxx", "person_region.qxd", "person_sex.qxd", "person_income.qxd"})
    testenv::WriteFile(dir + "/" + f, testenv::ReadFile(samples + "/" + f));
  const std::string table = dir + "/pop.qxt";
  ASSERT_EQ(GSamples_MakePopulation(table), STATUS_OK);
  Program program(Resources());
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  ASSERT_EQ(program.Request("command 27602"), "ok");  // the table closed again: the older format opens it alone
  program.WaitFor("documents", "0");

  ASSERT_EQ(program.Request("dialogs " + dir + "/person.qxx"), "ok");
  ASSERT_EQ(program.Request("command 31120"), "ok");
  std::string log = WaitBox(program, "were refreshed");
  EXPECT_NE(log.find("The extract definitions were refreshed: " + dir + "/person.qxx"), std::string::npos) << log;
  // Three data files are left: the definition keeps three fields.
  const std::string qxx = testenv::ReadFile(dir + "/person.qxx");
  EXPECT_NE(qxx.find("Fields=3"), std::string::npos) << qxx;

  ASSERT_EQ(program.Request("dialogs " + table), "ok");
  ASSERT_EQ(program.Request("command 32104"), "ok");
  log = WaitBox(program, "[dialog] -> " + table);
  for (int i = 0; i < 100 && Field(program.Request("dump"), "dialog") != "none"; ++i) std::this_thread::sleep_for(25ms);
  // Done is said, with the file.
  EXPECT_NE(program.BoxLog().find("-> ok: " + table + " was saved in the older format."), std::string::npos)
      << program.BoxLog();
  ASSERT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);

  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle t = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(table, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
  std::int32_t version = 0;
  ASSERT_EQ(GOrbis_GetFormatVersion(t, &version), STATUS_OK);
  EXPECT_EQ(version, 41);
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  ASSERT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

}  // namespace

namespace {

// The catalogue's summary of an extract definition shows the definition's own texts, read-only.
TEST(CatalogueExtractTest, TheSummaryOfAnExtractDefinitionShowsItsTexts) {
  const std::string dir = testenv::NewDir("catextract");
  (void)CopySampleExtract(dir);
  Program program(Resources());
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  ASSERT_NE(WaitDump(program, "catalogue", "entries: 0").find("entries: 0"), std::string::npos);
  ASSERT_EQ(program.Request("dialogs " + dir), "ok");
  std::string clicked;
  for (int i = 0; i < 80 && (clicked = program.Request("click 2110")) != "ok"; ++i) std::this_thread::sleep_for(25ms);
  ASSERT_EQ(clicked, "ok");
  std::string dump = WaitDump(program, "catalogue", "search=1 files=1");
  ASSERT_EQ(Lines(dump, "file").size(), 1u) << dump;
  ASSERT_EQ(program.Request("choose 2099 0"), "ok");
  WaitDump(program, "catalogue", "summary=1");
  ASSERT_EQ(program.Request("click 2108"), "ok");
  dump = WaitDump(program, "summary", "template: 3509");
  ASSERT_EQ(Field(dump, "template"), "3509") << dump;
  EXPECT_EQ(Field(dump, "file"), "person.qxx");
  EXPECT_EQ(Field(dump, "title"), "Persons by region, sex, age and year, with income");
  EXPECT_EQ(Field(dump, "author"), "Statistics office, sample data");
  EXPECT_EQ(Field(dump, "keywords"), "persons,income,regions");
  EXPECT_EQ(Field(dump, "readonly"), "1");
  ASSERT_EQ(program.Request("click cancel"), "ok");
  // The summary has gone (clicks are queued) before the catalogue is cancelled.
  for (int i = 0; i < 100 && program.Request("summary").rfind("error", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program.Request("summary").rfind("error", 0), 0u);
  // The catalogue closed before the program ends.
  ASSERT_EQ(program.Request("click cancel"), "ok");
  program.WaitFor("dialog", "none");
  ASSERT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0) << program.StandardError();
}

}  // namespace
