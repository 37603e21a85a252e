// User-interface tests: each starts the real program (MARVIX_TEST=1) under the display the test
// runs on (Xvfb in CTest), drives it through the test control channel and stops it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "Orbis/orbis.h"
#include "Wx/ctl/ctlclient.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

// A dimension file (a structure-only table) and the other kinds, made by our engine.
struct Fixtures {
  std::string table, dimension, extract, build, csv, data, damaged, missing;
  explicit Fixtures(const std::string& dir) {
    table = dir + "/population.qxt";
    testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    dimension = dir + "/regions.qxd";
    EXPECT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTableWithoutData(dimension, &h, 0), STATUS_OK);
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    // The sample extract: its definition is read when the file is opened.
    extract = dir + "/person.qxx";
    (void)CopySampleExtract(dir);
    build = dir + "/survey.qxu";
    testenv::WriteFile(build, "[Input]\nSource=survey.qxx\n");
    csv = dir + "/codes.csv";
    testenv::WriteFile(csv, "A,Alpha\n");
    data = dir + "/records.dat";
    testenv::WriteFile(data, "0001 12\n");
    damaged = dir + "/damaged.qxt";
    testenv::WriteFile(damaged, std::string(300, '\x5A'));
    missing = dir + "/missing.qxt";
  }
};

TEST(ProgramTest, StartsOpensEveryKindRunsAJobAndStopsCleanly) {
  Program program(Resources());
  Fixtures files(testenv::NewDir("files"));
  program.Start({files.table});
  ASSERT_TRUE(program.WaitReady());

  // The sample table from the command line is the one document, writable, shown with menu 3565.
  std::string dump = program.WaitFor("documents", "1");
  EXPECT_EQ(Field(dump, "title"), "Marvix Tables");
  EXPECT_EQ(Field(dump, "menu"), "3565");
  EXPECT_NE(Field(dump, "document").find("state=0 readonly=0"), std::string::npos) << dump;
  // The tab shows the table's title in its current language.
  EXPECT_EQ(Field(dump, "active"), "Population by region, sex and age");
  // A command is enabled only when the program carries it out: Open, Close, Exit, Copy, Paste,
  // Check a file, Tile, Select all, Close all, Preferences, help, About, the dimension list,
  // recalculation, the time-series settings, the item fields, the refresh of extract definitions
  // and the older format are; Hide follows its own rule (nothing is selected).
  for (const char* id : {"27601", "27602", "27665", "31201", "31202", "31115", "31120", "32104", "31505", "31801",
                         "31804", "31805", "31901", "31904", "31321", "31326", "31323", "31418"})
    EXPECT_TRUE(HasWord(Field(dump, "enabled"), id)) << id << "\n" << dump;
  for (const char* id : {"31503"})
    EXPECT_TRUE(HasWord(Field(dump, "disabled"), id)) << id << "\n" << dump;

  // The same table again activates its window instead of a second document.
  EXPECT_EQ(program.Request("open " + files.table), "ok");
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "1");

  // A dimension file: state 3. An extract definition: an empty temporary table, state 4, unsaved.
  EXPECT_EQ(program.Request("open " + files.dimension), "ok");
  EXPECT_EQ(program.Request("opendoc " + files.extract), "ok");
  dump = program.WaitFor("documents", "3");
  const auto docs = Lines(dump, "document");
  ASSERT_EQ(docs.size(), 3u) << dump;
  EXPECT_NE(docs[1].find("state=3"), std::string::npos) << docs[1];
  EXPECT_NE(docs[2].find("state=4 readonly=0 unsaved=1"), std::string::npos) << docs[2];
  // Its tab names the definition by its file name, as a table's tab does.
  EXPECT_NE(docs[2].find("title=(extract) (person.qxx)"), std::string::npos) << docs[2];
  EXPECT_NE(Field(dump, "tab labels").find("(extract) (person.qxx)|"), std::string::npos) << dump;

  // Files that are no documents get their message and open nothing; the program runs on.
  EXPECT_EQ(program.Request("opendoc " + files.build), "status 2");
  EXPECT_EQ(program.Request("opendoc " + files.csv), "status 2");
  EXPECT_EQ(program.Request("open " + files.csv), "status 2");
  // A file of no known kind gets the message File > Open gives it.
  EXPECT_EQ(program.Request("open " + files.data), "status 2");
  EXPECT_NE(program.BoxLog().find("records.dat is not a table, a dimension file or an extract definition"),
            std::string::npos) << program.BoxLog();
  EXPECT_EQ(program.Request("open " + files.missing), "status 2");
  EXPECT_NE(program.Request("open " + files.damaged).find("status"), std::string::npos);
  dump = program.Request("dump");
  EXPECT_EQ(Field(dump, "documents"), "3");
  const std::string boxes = program.BoxLog();
  EXPECT_NE(boxes.find("is a build definition"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("is not a table, a dimension file or an extract definition"), std::string::npos);
  EXPECT_NE(boxes.find("is not a kind of file that can be opened in a window"), std::string::npos);
  EXPECT_NE(boxes.find("missing.qxt does not exist"), std::string::npos);
  EXPECT_NE(boxes.find("damaged.qxt"), std::string::npos) << boxes;
  EXPECT_TRUE(testenv::FileExists(files.damaged));
  EXPECT_EQ(testenv::ReadFile(files.damaged), std::string(300, '\x5A'));  // nothing written to it

  // The interface language switches while the program runs, and back.
  EXPECT_EQ(program.Request("language 2"), "ok");
  dump = program.Request("dump");
  EXPECT_EQ(Field(dump, "title"), "Marvix Tables (fr)");
  EXPECT_EQ(Field(dump, "language"), "2");
  EXPECT_EQ(program.Request("language 1"), "ok");
  EXPECT_EQ(Field(program.Request("dump"), "title"), "Marvix Tables");
  EXPECT_EQ(program.Request("language 7"), "status 5570");  // no bundle for it

  // A long job in the command frame: a second start while it runs only beeps; Cancel asks
  // and stops it.
  EXPECT_EQ(program.Request("open " + files.table), "ok");
  const int beeps = std::atoi(Field(program.Request("dump"), "beeps").c_str());
  EXPECT_EQ(program.Request("job"), "ok");
  dump = program.WaitFor("job", "1");
  EXPECT_EQ(Field(dump, "command state"), "3");
  EXPECT_EQ(program.Request("job"), "ok");
  dump = program.WaitFor("beeps", std::to_string(beeps + 1));
  EXPECT_EQ(Field(dump, "job"), "1");
  EXPECT_EQ(program.Request("answers no"), "ok");
  EXPECT_EQ(program.Request("click cancel"), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Field(program.Request("dump"), "job"), "1");  // answered No: the job goes on
  EXPECT_EQ(program.Request("answers yes"), "ok");
  EXPECT_EQ(program.Request("click cancel"), "ok");
  dump = program.WaitFor("job", "0");
  EXPECT_EQ(Field(dump, "job"), "0");
  EXPECT_EQ(Field(dump, "command state"), "0");
  EXPECT_NE(program.BoxLog().find("Do you want to cancel this job?"), std::string::npos);

  // The about box runs as a dialog from the bundle's template, filled by its init step; OK ends it.
  EXPECT_EQ(program.Request("command 31904"), "ok");
  dump = program.WaitFor("dialog", "3016 About Marvix Tables");
  EXPECT_EQ(Field(dump, "control 2149"), "Marvix Tables version 5.1 - build 586 (64)") << dump;
  EXPECT_EQ(Field(dump, "control 2150"), "Build 586");
  EXPECT_EQ(program.Request("click ok"), "ok");
  EXPECT_EQ(Field(program.WaitFor("dialog", "none"), "dialog"), "none");

  // The drag cursors of the bundle.
  for (const char* name : {"MoveVertical", "DragRow", "DragDimension"}) EXPECT_EQ(program.Request(std::string("cursor ") + name), "ok");
  EXPECT_EQ(program.Request("cursor Missing"), "status 5572");

  // The tooltip: placed where asked, moved left at the right edge, wrapped when too wide.
  std::string tip = program.Request("tip 20 30 Population");
  EXPECT_EQ(tip.rfind("shown=1 x=20 y=30 ", 0), 0u) << tip;
  EXPECT_NE(tip.find("text=Population"), std::string::npos);
  tip = program.Request("tip 20 30 " + std::string(400, 'w') + " end");
  EXPECT_NE(tip.find('\n'), std::string::npos) << tip;  // wrapped
  EXPECT_EQ(program.Request("tip hide"), "shown=0 x=0 y=0 text=");

  // A second start hands its file to this instance and ends.
  const std::string other = testenv::NewDir("other") + "/other.qxt";
  testenv::WriteFile(other, testenv::ReadFile(files.table));
  Program second(Resources(), program.runtime());
  second.Start({other});
  EXPECT_EQ(second.WaitExit(), 0);
  EXPECT_EQ(Field(program.WaitFor("tabs", "4"), "tabs"), "4");

  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);

  // The log starts with its header and holds the trail of the failed open.
  const std::string log = program.LogFile();
  EXPECT_EQ(log.rfind("Marvix Tables Log File\r\nVersion 5.1 - Build 586\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("===Start of Log===\r\n"), std::string::npos);
  EXPECT_NE(log.find("MVXT5"), std::string::npos) << log;
  EXPECT_NE(log.find("Packages/Marvix/marvixdoc.cpp"), std::string::npos) << log;
}

TEST(ProgramTest, ScreenshotOfTheMainWindowWithTheSampleTable) {
  Program program(Resources());
  program.Start({std::string(MARVIX_SAMPLES) + "/population.qxt"});
  ASSERT_TRUE(program.WaitReady());
  const std::string dump = program.WaitFor("documents", "1");
  std::this_thread::sleep_for(500ms);
  const std::string png = program.Request("shot main");
  ASSERT_EQ(png.rfind("\x89PNG", 0), 0u) << png.substr(0, 40);
  ::mkdir(MARVIX_SHOTS, 0755);
  testenv::WriteFile(std::string(MARVIX_SHOTS) + "/main.png", png);

  wxInitializer init;
  wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream in(png.data(), png.size());
  wxImage image(in, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()), Field(dump, "size"));
  auto grey = [&](int x, int y) {
    return (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3;
  };
  const int w = image.GetWidth(), h = image.GetHeight();
  // The middle of the table window shows the white cells (some pixels of the 5 x 5 square there
  // are white between grid lines and digits); the toolbar and status bar are drawn in the theme's
  // grey, darker than the page; the frame's top rows (the menu bar) are not black.
  int lightest = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) lightest = std::max(lightest, grey(w / 2 + dx, h / 2 + dy));
  EXPECT_EQ(lightest, 255);
  EXPECT_GT(grey(w / 2, 5), 100);
  EXPECT_LT(grey(w - 3, h - 5), 255);
  // A later picture shows the window as it is then: the current cell moved one line down is
  // painted (a copy of the screen taken once and given back again would not show it).
  ASSERT_EQ(program.Request("key 317"), "ok");
  for (int i = 0; i < 100 && Field(program.Request("dump"), "pane 2") != "15 to 24 years"; ++i)
    std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(300ms);
  const std::string later = program.Request("shot main");
  ASSERT_EQ(later.rfind("\x89PNG", 0), 0u) << later.substr(0, 40);
  EXPECT_TRUE(later != png) << "the second picture is the first one again";
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// Under a window manager the frame, as large as the screen, gets its title bar above it and so
// reaches past the screen's bottom: its picture still shows what is on the screen (the part past
// it black), not nothing at all.
TEST(ProgramTest, ScreenshotOfAFrameReachingPastTheScreen) {
  WindowManager manager;
  ASSERT_TRUE(manager.Running());
  Program program(Resources());
  program.Start({std::string(MARVIX_SAMPLES) + "/population.qxt"});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  std::this_thread::sleep_for(500ms);
  const std::string png = program.Request("shot main");
  ASSERT_EQ(png.rfind("\x89PNG", 0), 0u) << png.substr(0, 40);
  wxInitializer init;
  wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream in(png.data(), png.size());
  wxImage image(in, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  int lit = 0;
  for (int y = 0; y < image.GetHeight() / 2; y += 7)
    for (int x = 0; x < image.GetWidth(); x += 7) lit += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 0;
  EXPECT_GT(lit, 1000) << "the picture's upper half is black";
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// Numbers of a dump line "a,b".
std::pair<int, int> Pair(const std::string& text) {
  const std::size_t comma = text.find(',');
  return {std::atoi(text.substr(0, comma).c_str()), std::atoi(text.substr(comma + 1).c_str())};
}

std::vector<int> Ints(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  int v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

TEST(TableViewTest, TheSampleTableScrollsMovesCopiesPastesAndPaintsWhereTheGeometrySays) {
  Program program(Resources());
  const std::string table = testenv::NewDir("tview") + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  std::string t;
  for (int i = 0; i < 100; ++i) {
    t = program.Request("table");
    if (Field(t, "row height") != "<missing row height>" && std::atoi(Field(t, "total rows").c_str()) > 0) break;
    std::this_thread::sleep_for(50ms);
  }
  // Four dimensions: Region (11), Sex (2), Age (7) and Year (20); the current one is Age.
  EXPECT_EQ(Field(t, "dimensions"), "4") << t;
  EXPECT_EQ(Field(t, "current dimension"), "2");
  const int rowHeight = std::atoi(Field(t, "row height").c_str());
  const auto [dataLeft, dataTop] = Pair(Field(t, "data origin"));
  const std::string columns = Field(t, "columns");
  const int columnLevels = columns == "-" ? 0 : static_cast<int>(std::count(columns.begin(), columns.end(), ',')) + 1;
  EXPECT_GT(rowHeight, 10);
  EXPECT_EQ(dataTop, rowHeight * (columnLevels + 2)) << t;
  // The stored view: Region and Sex on the page, Age (7 groups) down, Year (20) across.
  EXPECT_EQ(Field(t, "pages"), "0,1");
  EXPECT_EQ(Field(t, "rows"), "2");
  EXPECT_EQ(Field(t, "columns"), "3");
  const int totalRows = std::atoi(Field(t, "total rows").c_str());
  const int totalColumns = std::atoi(Field(t, "total columns").c_str());
  EXPECT_EQ(totalRows, 7) << t;
  EXPECT_EQ(totalColumns, 20);
  EXPECT_EQ(Field(t, "current cell"), "0,0");
  EXPECT_EQ(Field(t, "first visible"), "0,0");
  EXPECT_EQ(Field(program.Request("dump"), "pane 5"), "ENG");

  // Keys move the current cell; Ctrl+End goes to the last cell and scrolls it into view;
  // Ctrl+Home back.
  EXPECT_EQ(program.Request("key 317"), "ok");  // down
  EXPECT_EQ(program.Request("key 316"), "ok");  // right
  EXPECT_EQ(Field(program.WaitFor("beeps", "0"), "beeps"), "0");
  // A key waits in the table window's queue: the table's dump is read until the cell has moved.
  const auto cellSoon = [&program](const std::string& want) {
    std::string table;
    for (int i = 0; i < 200; ++i) {
      table = program.Request("table");
      if (Field(table, "current cell") == want) break;
      std::this_thread::sleep_for(50ms);
    }
    return table;
  };
  t = cellSoon("1,1");
  EXPECT_EQ(Field(t, "current cell"), "1,1") << t;
  EXPECT_EQ(program.Request("key 312 ctrl"), "ok");  // Ctrl+End
  t = cellSoon(std::to_string(totalRows - 1) + "," + std::to_string(totalColumns - 1));
  EXPECT_EQ(Field(t, "current cell"), std::to_string(totalRows - 1) + "," + std::to_string(totalColumns - 1)) << t;
  const auto [firstRow, firstColumn] = Pair(Field(t, "first visible"));
  const int fullRows = std::atoi(Field(t, "full rows").c_str());
  EXPECT_LE(firstRow, totalRows - 1);
  EXPECT_GE(firstRow + fullRows, totalRows) << t;
  EXPECT_EQ(program.Request("key 313 shift"), "ok");  // Shift+Home does nothing
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Field(program.Request("table"), "current cell"), Field(t, "current cell"));
  EXPECT_EQ(program.Request("key 313 ctrl"), "ok");  // Ctrl+Home
  t = cellSoon("0,0");
  EXPECT_EQ(Field(t, "current cell"), "0,0");
  EXPECT_EQ(Field(t, "first visible"), "0,0");

  // Scrolling: a page down moves by the whole rows shown; page down on the last page stays on
  // the last row; the wheel moves a line.
  EXPECT_EQ(program.Request("scroll v pagedown"), "ok");
  t = program.Request("table");
  EXPECT_EQ(Pair(Field(t, "first visible")).first, std::min(fullRows, totalRows - 1)) << t;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(program.Request("scroll v pagedown"), "ok");
  EXPECT_EQ(Pair(Field(program.Request("table"), "first visible")).first, totalRows - 1);
  // A thumb drag shows the outer row item's text in a tip that goes at the end of the scroll.
  EXPECT_EQ(program.Request("scroll v track 5000"), "ok");
  t = program.Request("table");
  // The thumb and the wheel stop where the last page is full: all seven rows fit, so they stay.
  const int limit = std::max(0, totalRows - fullRows);
  EXPECT_EQ(Pair(Field(t, "first visible")).first, 5000 * limit / 10000) << t;
  EXPECT_EQ(Field(t, "tip").rfind("1 ", 0), 0u) << t;
  EXPECT_GT(Field(t, "tip").size(), 2u);
  EXPECT_EQ(program.Request("scroll v end"), "ok");
  EXPECT_EQ(Field(program.Request("table"), "tip").rfind("0", 0), 0u);
  EXPECT_EQ(program.Request("scroll v thumb 0"), "ok");
  EXPECT_EQ(program.Request("wheel -120"), "ok");
  EXPECT_EQ(Pair(Field(program.Request("table"), "first visible")).first, std::min(1, limit));
  EXPECT_EQ(program.Request("wheel 120"), "ok");
  EXPECT_EQ(program.Request("scroll h linedown"), "ok");
  t = program.Request("table");
  EXPECT_EQ(Field(t, "first visible"), totalColumns > 1 ? "0,1" : "0,0") << t;
  EXPECT_EQ(program.Request("scroll h lineup"), "ok");

  // Pixels where the geometry says: the current cell's frame is black, its inside white; the
  // row labels have the label background.
  const std::vector<int> cell = Ints(program.Request("cellrect 0 0"));
  ASSERT_EQ(cell.size(), 4u);
  EXPECT_EQ(cell[0], dataLeft + 1);
  EXPECT_EQ(program.Request("pixel " + std::to_string(cell[0]) + " " + std::to_string(cell[1])), "0 0 0");
  EXPECT_EQ(program.Request("pixel " + std::to_string(cell[0] + 3) + " " + std::to_string(cell[1] + 3)), "255 255 255");
  EXPECT_EQ(program.Request("pixel " + std::to_string(dataLeft - 3) + " " + std::to_string(dataTop + rowHeight / 2)),
            "192 192 192");
  // The hit test at the first cell finds the cell area.
  EXPECT_EQ(program.Request("hit " + std::to_string(cell[0] + 3) + " " + std::to_string(cell[1] + 3)).rfind("area=3 row=0 column=0", 0), 0u);

  // Selecting the first item of the innermost row dimension highlights its labels and shades
  // its cells; the cursor frame on a selected cell turns white.
  const std::string rows = Field(t, "rows");
  const int innerRow = std::atoi(rows.substr(rows.rfind(',') == std::string::npos ? 0 : rows.rfind(',') + 1).c_str());
  EXPECT_EQ(program.Request("select " + std::to_string(innerRow) + " 0 0"), "ok");
  t = program.Request("table");
  EXPECT_EQ(Field(t, "selection " + std::to_string(innerRow)), "0");
  EXPECT_EQ(program.Request("pixel " + std::to_string(dataLeft - 3) + " " + std::to_string(dataTop + rowHeight / 2)),
            "255 255 0");
  EXPECT_EQ(program.Request("pixel " + std::to_string(cell[0] + 3) + " " + std::to_string(cell[1] + 3)), "0 0 0");
  EXPECT_EQ(program.Request("pixel " + std::to_string(cell[0]) + " " + std::to_string(cell[1])), "255 255 255");
  SaveShot(program, "table", "tshot");

  // Copy puts the selected rows with their labels on the clipboard, tab-separated.
  EXPECT_EQ(program.Request("command 31201"), "ok");
  std::string clip;
  for (int i = 0; i < 100 && clip.empty(); ++i) {
    std::this_thread::sleep_for(50ms);
    clip = program.Request("clipboard");
  }
  EXPECT_NE(clip.find('\t'), std::string::npos) << clip;
  EXPECT_NE(clip.find('\n'), std::string::npos) << clip;

  // Paste writes a number into the current cell; a text that is no number beeps.
  EXPECT_EQ(program.Request("setclipboard 4711.5"), "ok");
  EXPECT_EQ(program.Request("command 31202"), "ok");
  t = program.WaitFor("command state", "0");
  for (int i = 0; i < 100; ++i) {
    t = program.Request("table");
    if (Field(t, "current value") == "4711.5") break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Field(t, "current value"), "4711.5") << t;
  const int beeps = std::atoi(Field(program.Request("dump"), "beeps").c_str());
  EXPECT_EQ(program.Request("setclipboard 12 apples"), "ok");
  EXPECT_EQ(program.Request("command 31202"), "ok");
  EXPECT_EQ(Field(program.WaitFor("beeps", std::to_string(beeps + 1)), "beeps"), std::to_string(beeps + 1));
  EXPECT_EQ(Field(program.Request("table"), "current value"), "4711.5");

  SaveShot(program, "table-main", "shot main");

  // Nested headers: Sex inside Age on the rows, Region outside Year on the columns. The outer
  // row level's group separators (every 2 rows) run through the data area in black.
  EXPECT_EQ(program.Request("move 1 0 1"), "ok");
  EXPECT_EQ(program.Request("move 0 1 0"), "ok");
  t = program.Request("table");
  EXPECT_EQ(Field(t, "rows"), "2,1") << t;
  EXPECT_EQ(Field(t, "columns"), "0,3");
  EXPECT_EQ(Field(t, "total rows"), "14");
  EXPECT_EQ(Field(t, "total columns"), "220");
  const int h = std::atoi(Field(t, "row height").c_str());
  const auto [left, top] = Pair(Field(t, "data origin"));
  EXPECT_EQ(top, h * 4);
  EXPECT_EQ(program.Request("pixel " + std::to_string(left + 5) + " " + std::to_string(top + 2 * h)), "0 0 0");
  EXPECT_EQ(program.Request("pixel " + std::to_string(left + 5) + " " + std::to_string(top + h)), "192 192 192");
  SaveShot(program, "table-nested", "tshot");
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

TEST(TableViewTest, ATimeSeriesRunsDownTheRowsWhenThePreferenceSaysSo) {
  Program program(Resources());
  testenv::WriteFile(program.root() + "/home/mvxt5.ini", "[UserPreferences]\r\nTimeseriesOrientation=Down\r\n");
  program.Start({std::string(MARVIX_SAMPLES) + "/population.qxt"});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  std::string t;
  for (int i = 0; i < 100; ++i) {
    t = program.Request("table");
    if (std::atoi(Field(t, "total rows").c_str()) > 0) break;
    std::this_thread::sleep_for(50ms);
  }
  // Age (2) becomes the first column dimension and Year (3), the time series, the first row one.
  EXPECT_EQ(Field(t, "rows").rfind("3", 0), 0u) << t;
  EXPECT_EQ(Field(t, "columns").rfind("2", 0), 0u) << t;
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

TEST(ProgramTest, WithoutALanguageBundleTheProgramSaysSoAndEnds) {
  Program program(testenv::NewDir("nobundles"));
  program.Start({});
  EXPECT_NE(program.WaitExit(), 0);
  EXPECT_NE(program.BoxLog().find("Missing XRSCxxx.DLL Language Resource File.\\nPlease re-install Marvix Tables."),
            std::string::npos)
      << program.BoxLog();
  EXPECT_EQ(program.LogFile().rfind("Marvix Tables Log File\r\n", 0), 0u);
}

}  // namespace
