// Steps and reply readers that several user-interface test files share: the program started on
// the population sample, a copy of the sample extract, waiting for a file, a `name=value` word of a
// reply, waiting for a dialog (or for none), choosing the current dimension in the toolbar's box,
// printing to a file, ending the program, pictures kept for a person to look at, counting a text,
// a line of a window's dump, wx checks made test failures, and for programs under a window manager
// what xdotool prints and the message boxes shown on the screen.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/debug.h>
#include <wx/string.h>

#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace uitest {

// The value of the word `name=value` in a reply (up to the next blank or line end).
inline std::string Word(const std::string& text, const std::string& name) {
  const std::size_t at = text.find(name + "=");
  if (at == std::string::npos) return "<missing " + name + ">";
  const std::size_t start = at + name.size() + 1;
  return text.substr(start, text.find_first_of(" \n", start) - start);
}

// The line of a control in a dialog state ("control 7981 wxListBox enabled count=6 ..."), or "".
inline std::string ControlLine(const std::string& state, int id) {
  const std::size_t at = state.find("control " + std::to_string(id) + " ");
  return at == std::string::npos ? std::string() : state.substr(at, state.find('\n', at) - at);
}

// The line of a control of the front dialog, or "".
inline std::string DialogControl(Program& program, int id) {
  return ControlLine(program.Request("dialogstate"), id);
}

// Waits up to ten seconds for a file the program writes to exist with something in it.
inline bool WaitFile(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Copies the sample extract (its definition and the six field data files) into folder and gives
// the definition's path there.
inline std::string CopySampleExtract(const std::string& folder) {
  for (const char* f : {"person.qxx", "person_region.qxd", "person_sex.qxd", "person_age.qxd", "person_year.qxd",
                        "person_weight.qxd", "person_income.qxd"}) {
    testenv::WriteFile(folder + "/" + f, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/" + f));
  }
  return folder + "/person.qxx";
}

// Starts the program on a copy of the sample extract in folder and waits for its window. Call it
// through ASSERT_NO_FATAL_FAILURE.
inline void StartOnPersonExtract(Program& program, const std::string& folder) {
  program.Start({CopySampleExtract(folder)});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
}

// The builder bar's line of the element named name ("kind=1 name=REGION ... at=x,y"); empty when
// the bar does not list it.
inline std::string BuilderBarRow(Program& program, const std::string& name) {
  for (const std::string& line : Lines(program.Request("builderbar"), "row")) {
    if (line.find(" name=" + name + " ") != std::string::npos) return line;
  }
  return {};
}

// Where the builder bar shows the element on the screen (x, y), or nothing. The place is read
// until two readings a tenth of a second apart agree, so that a point clicked is not one the
// window left while the window manager placed it or the frame laid itself out.
inline std::vector<int> BuilderBarRowAt(Program& program, const std::string& name) {
  auto read = [&] {
    const std::string row = BuilderBarRow(program, name);
    const std::size_t at = row.find(" at=");
    return at == std::string::npos ? std::vector<int>{} : Ints(row.substr(at + 4));
  };
  std::vector<int> last = read();
  for (int i = 0; i < 20 && last.size() == 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int> now = read();
    if (now == last) break;
    last = std::move(now);
  }
  return last;
}

// The builder bar's selected element once it is want, or what it is after two seconds: a click
// sent by xdotool reaches the program's event queue after the click command returns.
inline std::string WaitBuilderBarSelected(Program& program, const std::string& want) {
  std::string selected;
  for (int i = 0; i < 40 && (selected = Field(program.Request("builderbar"), "selected")) != want; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return selected;
}

// A window manager of the test's own (openbox): it gives boxes the keyboard focus and the frame its
// decorations, and maximises and restores, as a desktop does.
class WindowManager {
 public:
  WindowManager() {
    char name[] = "openbox";
    char* argv[] = {name, nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// What xdotool prints (the first line), or "" when it fails.
inline std::string XdoOutput(const std::string& args) {
  std::FILE* pipe = ::popen(("xdotool " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {};
  char line[256] = {0};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string out = got ? line : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The lines of the box log that start with prefix.
inline std::vector<std::string> BoxLines(Program& program, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(program.BoxLog());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// Waits until the program has put up its count-th box and the window manager has given it the
// keyboard (the active window is no longer the main frame). False after ten seconds.
inline bool WaitForBox(Program& program, std::size_t count, const std::string& mainWindow) {
  for (int i = 0; i < 200; ++i) {
    if (BoxLines(program, "[box up]").size() >= count) {
      const std::string active = XdoOutput("getactivewindow");
      if (!active.empty() && active != mainWindow) return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Whether the menu item is enabled (wanted) once the program has caught up with the window in
// front; the last state seen after five seconds.
inline bool EnabledSoon(Program& program, int id, bool wanted) {
  bool enabled = !wanted;
  for (int i = 0; i < 100 && enabled != wanted; ++i) {
    enabled = HasWord(Field(program.Request("dump"), "enabled"), std::to_string(id));
    if (enabled != wanted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return enabled;
}

// Starts the program on a copy of the population sample in folder and waits until the table view
// shows its first page. Call it through ASSERT_NO_FATAL_FAILURE.
inline void StartOnPopulation(Program& program, const std::string& folder) {
  const std::string table = folder + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  for (int i = 0; i < 100 && Field(program.Request("table"), "pages") != "0,1"; ++i)
    std::this_thread::sleep_for(50ms);
}

// Starts the program on the table file at path and waits until its table window lists the
// table's dimensions. Call it through ASSERT_NO_FATAL_FAILURE.
inline void StartOnTableFile(Program& program, const std::string& path) {
  program.Start({path});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  for (int i = 0; i < 100 && Field(program.Request("table"), "dimensions").empty(); ++i)
    std::this_thread::sleep_for(50ms);
}

// Picks dimension d in the toolbar's dimension box, as a click would, once the box is offered: d
// becomes the current dimension. Call it through ASSERT_NO_FATAL_FAILURE.
inline void ChooseDimension(Program& program, int d) {
  for (int i = 0; i < 100 && Field(program.Request("combo"), "enabled") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program.Request("combo choose " + std::to_string(d)), "ok");
}

// The dialog state once the dialog of that name is up ("none": once no dialog is), or the last
// state seen after five seconds.
inline std::string WaitForDialog(Program& program, const std::string& name) {
  std::string d;
  for (int i = 0; i < 100; ++i) {
    d = program.Request("dialogstate");
    if (d.rfind("dialog: " + name, 0) == 0) break;
    std::this_thread::sleep_for(50ms);
  }
  return d;
}
inline std::string WaitForNoDialog(Program& program) { return WaitForDialog(program, "none"); }

// Prints with the Print command to a PDF file at path, the print dialog answered by the test
// script (answer: "print", "print selection", ...); waits up to ten seconds for the file.
inline std::string PrintToFile(Program& program, const std::string& answer, const std::string& path) {
  EXPECT_EQ(program.Request("dialogs " + answer + " to file " + path), "ok");
  EXPECT_EQ(program.Request("command 31109"), "ok");
  for (int i = 0; i < 200 && !testenv::FileExists(path); ++i) std::this_thread::sleep_for(50ms);
  return path;
}

// Ends the program as Exit does and expects a clean exit; answers, when given, answer the message
// boxes Exit shows on the way ("no,no,no": tables not saved are let go).
inline void QuitProgram(Program& program, const std::string& answers = "") {
  if (!answers.empty()) {
    EXPECT_EQ(program.Request("answers " + answers), "ok");
  }
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// Keeps the picture the program gives for verb ("shot", "tshot", "sview screen", ...) as
// MARVIX_SHOTS/name.png, for a person to look at.
inline void SaveShot(Program& program, const std::string& name, const std::string& verb = "shot") {
  const std::string folder = std::string(MARVIX_SHOTS);
  ::mkdir(folder.c_str(), 0755);
  testenv::WriteFile(folder + "/" + name + ".png", program.Request(verb));
}

// How many times part occurs in text.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The text of line p in a window's dump ("line p:code|name|area"), or "<no line p>".
inline std::string ItemLine(const std::string& dump, int p) {
  const std::string head = "line " + std::to_string(p) + ":";
  const std::size_t at = dump.find(head);
  if (at == std::string::npos) return "<no line " + std::to_string(p) + ">";
  const std::size_t start = at + head.size();
  return dump.substr(start, dump.find('\n', start) - start);
}

// A failed wx check in the test's own process becomes a failure of the test.
inline void FailOnWxChecks() {
  wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString&) {
    ADD_FAILURE() << "wx check failed: " << file.utf8_str() << ":" << line << " " << cond.utf8_str();
  });
}

}  // namespace uitest
