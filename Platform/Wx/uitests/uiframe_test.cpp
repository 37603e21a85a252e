// The main frame's own windows as a person meets them: a file checked and its report read, help
// by F1 and the Help button, the preferences written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

// The front dialog's dump once it is the template's (or "dialog: none" for 0).
std::string WaitDialog(Program& program, int templateId) {
  return WaitForDialog(program, templateId == 0 ? "none" : std::to_string(templateId));
}

std::string WaitHelp(Program& program, const std::string& open) {
  std::string help;
  for (int i = 0; i < 100; ++i) {
    help = program.Request("help");
    if (help.find(" open=" + open) != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  return help;
}

TEST(FrameWindowsTest, CheckAFileHelpByF1AndPreferences) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("frame");
  const std::string table = dir + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");

  // Check a file: a name of no file is refused with its message, the dialog is shown again.
  EXPECT_EQ(program.Request("dialogs " + dir + "/missing.qxt|" + table), "ok");
  EXPECT_EQ(program.Request("command 31115"), "ok");
  std::string state = WaitDialog(program, 3518);
  ASSERT_EQ(Field(state, "dialog"), "3518 title=Check a File") << state;
  EXPECT_NE(ControlLine(state, 2144).find("readonly"), std::string::npos) << state;
  EXPECT_NE(ControlLine(state, 2144).find("text=Validating " + table), std::string::npos) << state;
  EXPECT_NE(ControlLine(state, 2145).find("disabled"), std::string::npos) << state;
  const std::string boxes = program.BoxLog();
  EXPECT_NE(boxes.find("-> refused " + dir + "/missing.qxt"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("[box] ok information -> ok: " + dir + "/missing.qxt"), std::string::npos) << boxes;

  // F1 in the viewer opens help at its page; the viewer stays open behind it.
  ASSERT_TRUE(Xdo({"key", "F1"}));
  std::string help = WaitHelp(program, "1");
  EXPECT_EQ(help, "context=3518 open=1 page=logview.htm book=ZQV51ENG.htb");
  EXPECT_EQ(program.Request("help close"), "ok");
  EXPECT_NE(WaitHelp(program, "0").find("open=0"), std::string::npos);
  EXPECT_EQ(program.Request("click ok"), "ok");
  WaitDialog(program, 0);

  // Preferences: a port that is no number keeps the dialog open; OK writes the choices, the
  // password enciphered, in a file only its owner reads.
  EXPECT_EQ(program.Request("command 31805"), "ok");
  state = WaitDialog(program, 3013);
  ASSERT_EQ(Field(state, "dialog"), "3013 title=Preferences") << state;
  EXPECT_NE(ControlLine(state, 2044).find("value=Yellow"), std::string::npos) << state;
  // A port without its server is not dropped in silence: the dialog asks for the server.
  EXPECT_EQ(program.Request("type 2590 3128"), "ok");
  EXPECT_EQ(program.Request("click ok"), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Field(program.Request("dialogstate"), "dialog"), "3013 title=Preferences");
  EXPECT_NE(program.BoxLog().find("The proxy port 3128 needs the proxy server"), std::string::npos) << program.BoxLog();
  EXPECT_EQ(program.Request("type 2588 proxy.example"), "ok");
  EXPECT_EQ(program.Request("type 2587 ann"), "ok");
  EXPECT_EQ(program.Request("type 2589 Pa55word"), "ok");
  EXPECT_EQ(program.Request("type 2590 8o"), "ok");
  EXPECT_NE(ControlLine(program.Request("dialogstate"), 2589).find("text=(masked)"), std::string::npos);
  EXPECT_EQ(program.Request("click ok"), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Field(program.Request("dialogstate"), "dialog"), "3013 title=Preferences");
  // The refusal says why.
  EXPECT_NE(program.BoxLog().find("[box] ok warning -> ok: The proxy port \"8o\" is not a port number."),
            std::string::npos)
      << program.BoxLog();
  EXPECT_EQ(program.Request("type 2590 3128"), "ok");
  EXPECT_EQ(program.Request("click ok"), "ok");
  WaitDialog(program, 0);
  const std::string ini = program.root() + "/home/mvxt5.ini";
  const std::string settings = testenv::ReadFile(ini);
  EXPECT_NE(settings.find("ProxyServer=proxy.example,3128"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("Pa55word"), std::string::npos) << settings;
  EXPECT_EQ(program.LogFile().find("Pa55word"), std::string::npos);
  EXPECT_EQ(program.BoxLog().find("Pa55word"), std::string::npos);
  struct stat sb {};
  ASSERT_EQ(::stat(ini.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0600u);
  // The next opening shows the port kept.
  EXPECT_EQ(program.Request("command 31805"), "ok");
  state = WaitDialog(program, 3013);
  EXPECT_NE(ControlLine(state, 2590).find("text=3128"), std::string::npos) << state;
  EXPECT_NE(ControlLine(state, 2588).find("text=proxy.example"), std::string::npos) << state;
  EXPECT_EQ(program.Request("click cancel"), "ok");
  WaitDialog(program, 0);

  // A damaged table gives one box, with what is wrong with it; no window stays for it, and the
  // file stays as it was.
  auto refusedWithOneBox = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    testenv::WriteFile(path, bytes);
    const std::size_t before = program.BoxLog().size();
    EXPECT_EQ(program.Request("opendoc " + path), "status 2") << name;
    std::this_thread::sleep_for(500ms);
    const std::string opened = program.BoxLog().substr(before);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
    EXPECT_NE(opened.find(name + " is damaged"), std::string::npos) << opened;
    const std::string dump = program.Request("dump");
    EXPECT_EQ(Field(dump, "documents"), "1") << dump;
    EXPECT_EQ(Field(dump, "tabs"), "1") << dump;
    EXPECT_EQ(testenv::ReadFile(path), bytes) << name;
  };
  refusedWithOneBox("damaged.qxt", testenv::ReadFile(table).substr(0, 8000));
  // A table that opens but whose map directory, read only when its window is made, is damaged.
  std::string bytes = testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/country.qxt");
  auto le32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
  };
  const std::uint32_t mapIndex = le32(544 + 14 * 10);  // the index of subfile 10, the maps
  const std::uint32_t directory = le32(mapIndex);      // its component 0, the map directory
  bytes.replace(directory + 6, 10, std::string(10, '\xff'));
  refusedWithOneBox("mapdamaged.qxt", bytes);

  EXPECT_EQ(program.Request("quit"), "ok");
}

// F1 in a dialog shows help in a dialog of its own; its Close button ends it and the help dialog
// goes, and the program then ends without a failed toolkit check. The help dialog stayed, hidden,
// and went with the main window at the end, where the help's own quit reached it once it was gone.
TEST(FrameWindowsTest, HelpClosedByItsButtonInADialogGoesWithIt) {
  Program program(Resources());
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program, testenv::NewDir("frame-help")));
  EXPECT_EQ(program.Request("command 31805"), "ok");
  ASSERT_EQ(Field(WaitDialog(program, 3013), "dialog"), "3013 title=Preferences");
  ASSERT_TRUE(Xdo({"search", "--name", "^Preferences$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Xdo({"key", "F1"}));
  ASSERT_NE(WaitHelp(program, "1").find("context=3013 open=1"), std::string::npos);
  // The help dialog's Close button (its OK button) ends it.
  ASSERT_EQ(Field(WaitForDialog(program, "wxHtmlHelp"), "dialog"), "wxHtmlHelp title=Help");
  EXPECT_EQ(program.Request("click ok"), "ok");
  EXPECT_NE(WaitHelp(program, "0").find("open=0"), std::string::npos);
  for (int i = 0; i < 100 && !XdoOutput("search --name '^Help$'").empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(XdoOutput("search --name '^Help$'"), "");
  EXPECT_EQ(Field(program.Request("dialogstate"), "dialog"), "3013 title=Preferences");
  EXPECT_EQ(program.Request("click cancel"), "ok");
  WaitDialog(program, 0);
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// A language in the settings that the program cannot use, a code of no language as much as one
// whose texts are not here, is said once and English is used: the program comes up with its table.
// A code of no language ended the start with the general failure, so the program never came up.
TEST(FrameWindowsTest, AnInvalidLanguageInTheSettingsStartsInEnglish) {
  const std::string table = testenv::NewDir("frame-language") + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  for (const char* code : {"deu", "XYZ", "e"}) {
    Program program(Resources());
    testenv::WriteFile(program.Home() + "/mvxt5.ini", std::string("[UserPreferences]\nLanguage=") + code + "\n");
    program.Start({table});
    ASSERT_TRUE(program.WaitReady()) << code << "\n" << program.BoxLog();
    const std::string dump = program.WaitFor("documents", "1");
    EXPECT_EQ(Field(dump, "documents"), "1") << code;
    EXPECT_EQ(Field(dump, "language"), "1") << code;
    EXPECT_EQ(program.BoxLog(), "[box] ok error -> ok: INI File: Invalid Language=. Using English\n") << code;
    EXPECT_EQ(program.Request("quit"), "ok");
    EXPECT_EQ(program.WaitExit(), 0) << code;
  }
}

// The recent files kept in the settings are offered in the File menu, newest first, and open as
// File > Open opens a file; one that is gone says so and the program goes on.
TEST(FrameWindowsTest, TheRecentFilesOpenFromTheFileMenu) {
  const std::string dir = testenv::NewDir("frame-recent");
  const std::string table = dir + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  Program program(Resources());
  testenv::WriteFile(program.Home() + "/mvxt5.ini",
                     "[Tabulon]\nRecent1=" + dir + "/gone.qxt\nRecent2=" + table + "\n");
  program.Start({});
  ASSERT_TRUE(program.WaitReady()) << program.BoxLog();
  const auto offered = [&program] {
    const std::string enabled = " " + Field(program.Request("dump"), "enabled") + " ";
    std::string out;
    for (const char* id : {"27616", "27617", "27618"}) {
      if (enabled.find(std::string(" ") + id + " ") != std::string::npos) out += id + std::string(" ");
    }
    return out;
  };
  // The list goes into the menu while the program is idle.
  std::string shown;
  for (int i = 0; i < 100 && (shown = offered()) != "27616 27617 "; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown, "27616 27617 ");
  EXPECT_EQ(program.Request("command 27617"), "ok");
  EXPECT_EQ(Field(program.WaitFor("documents", "1"), "documents"), "1");
  EXPECT_EQ(program.BoxLog(), "");
  // The file that is gone: its message, and nothing opened.
  EXPECT_EQ(program.Request("command 27617"), "ok");
  for (int i = 0; i < 100 && program.BoxLog().empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(program.BoxLog().find("gone.qxt"), std::string::npos) << program.BoxLog();
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "1");
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0) << program.BoxLog();
  // The table opened from the list went to its top.
  const std::string settings = testenv::ReadFile(program.Home() + "/mvxt5.ini");
  EXPECT_NE(settings.find("Recent1=" + table), std::string::npos) << settings;
}

}  // namespace
