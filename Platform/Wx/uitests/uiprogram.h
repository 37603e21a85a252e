// The user-interface tests' program runner: starts the real program (MARVIX_TEST=1) with its own
// settings, temporary and private folders, drives it through the test control channel and stops
// it; helpers that read the state dump.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wx/ctl/ctlclient.h"
#include "support/testenv.h"

extern char** environ;

namespace uitest {

using namespace std::chrono_literals;

inline std::string Field(const std::string& dump, const std::string& name) {
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
  }
  return "<missing " + name + ">";
}

inline std::vector<std::string> Lines(const std::string& dump, const std::string& name) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ": ", 0) == 0) out.push_back(line.substr(name.size() + 2));
  }
  return out;
}

inline bool HasWord(const std::string& list, const std::string& word) {
  std::istringstream in(list);
  std::string w;
  while (in >> w) {
    if (w == word) return true;
  }
  return false;
}

// One running program with its own settings, temporary and private folders.
class Program {
 public:
  // A program of its own, or (runtime given) one that finds the program running there.
  explicit Program(const std::string& resources, const std::string& runtime = "") {
    root_ = testenv::NewDir("ui");
    home_ = root_ + "/home";
    temp_ = root_ + "/temp";
    runtime_ = runtime.empty() ? root_ + "/run" : runtime;
    for (const std::string& d : {home_, temp_, runtime_}) ::mkdir(d.c_str(), 0700);
    boxLog_ = root_ + "/boxes.log";
    env_ = {"MARVIX_TEST=1", "MARVIX_HOME=" + home_, "TEMP=" + temp_, "TMP=" + temp_, "TMPDIR=" + temp_,
            "XDG_RUNTIME_DIR=" + runtime_, "MARVIX_RESOURCES=" + resources, "MARVIX_BOX_LOG=" + boxLog_,
            "MARVIX_BOX_ANSWERS=", "MARVIX_DIALOG_ANSWERS=", "TZ=UTC", "NO_AT_BRIDGE=1", "GDK_BACKEND=x11"};
    // The sanitizers' settings (the sanitizer build's leak suppressions) reach the program too.
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "HOME", "PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* v = std::getenv(keep)) env_.push_back(std::string(keep) + "=" + v);
    }
    // The client side shares the private folder.
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  // Sets a variable of the program's environment (before Start).
  void SetEnv(const std::string& name, const std::string& value) {
    for (std::string& e : env_) {
      if (e.rfind(name + "=", 0) == 0) {
        e = name + "=" + value;
        return;
      }
    }
    env_.push_back(name + "=" + value);
  }

  // The folder the program starts in (the test's own when not set).
  void SetWorkingFolder(const std::string& folder) { workingFolder_ = folder; }
  // The program file started (the built program when not set).
  void SetProgramFile(const std::string& path) { programFile_ = path; }

  void Start(std::vector<std::string> args) {
    std::vector<std::string> argv = {programFile_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env_) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = root_ + "/stderr.log";
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!workingFolder_.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder_.c_str());
    ASSERT_EQ(posix_spawn(&pid_, programFile_.c_str(), &actions, nullptr, a.data(), e.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Waits until the program answers (its main window exists).
  bool WaitReady() {
    for (int i = 0; i < 300; ++i) {
      std::string reply;
      if (TryRequest("dump", &reply) && reply.rfind("title: ", 0) == 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  bool TryRequest(const std::string& request, std::string* reply) {
    std::string folder;
    if (GInstance_PrivateFolder(&folder) != STATUS_OK) return false;
    return GInstance_Request(GInstance_SocketPath(folder), "ctl " + request, reply, 20000) == STATUS_OK;
  }

  std::string Request(const std::string& request) {
    std::string reply;
    EXPECT_TRUE(TryRequest(request, &reply)) << request;
    return reply;
  }

  // Waits for a dump field to take a value.
  std::string WaitFor(const std::string& field, const std::string& value) {
    std::string dump;
    for (int i = 0; i < 200; ++i) {
      dump = Request("dump");
      if (Field(dump, field) == value) break;
      std::this_thread::sleep_for(50ms);
    }
    return dump;
  }

  // Stops the program at once with SIGKILL, as a crash or a power cut of the process would, and
  // waits for it to end.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // The exit status, or -1 when the program did not end in time.
  int WaitExit() {
    // Thirty seconds: a program closing a large table on a loaded machine takes its time.
    for (int i = 0; i < 600; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // A failed toolkit check is a fault of ours even when the program carried on.
        const std::string err = StandardError();
        EXPECT_EQ(err.find("[assert]"), std::string::npos) << err;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A program that did not end well leaves its last words with the test's output.
        if (code != 0) std::cerr << "program ended with " << code << "; its standard error ends:\n"
                                 << err.substr(err.size() > 4000 ? err.size() - 4000 : 0) << "\n";
        return code;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  std::string BoxLog() const { return testenv::FileExists(boxLog_) ? testenv::ReadFile(boxLog_) : ""; }
  std::string StandardError() const {
    const std::string path = root_ + "/stderr.log";
    return testenv::FileExists(path) ? testenv::ReadFile(path) : "";
  }
  std::string LogFile() const { return testenv::ReadFile(temp_ + "/marvix.log"); }
  const std::string& root() const { return root_; }
  // The settings folder (MARVIX_HOME): mvxt5.ini and the program's other settings.
  const std::string& Home() const { return home_; }
  const std::string& runtime() const { return runtime_; }
  pid_t Pid() const { return pid_; }

 private:
  std::string root_, home_, temp_, runtime_, boxLog_, workingFolder_;
  std::string programFile_ = MARVIX_PROGRAM;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
};

inline std::string Resources() { return std::string(MARVIX_UI_RESOURCES); }

// Real input from the X server's test extension (xdotool): the pointer moves, buttons and keys
// reach the program as a person's would. True when xdotool ran and succeeded.
inline bool Xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> a;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, a.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  // Let the program take the events in before the next request looks.
  std::this_thread::sleep_for(150ms);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The integers of a reply ("1 116 1263 870", "2,5" or "1263x870").
inline std::vector<int> Ints(const std::string& text) {
  std::vector<int> out;
  std::string t = text;
  for (char& c : t) {
    if (c == ',' || c == 'x') c = ' ';
  }
  std::istringstream in(t);
  int v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

// Clicks the first button at a point of the active table view's window (client coordinates).
inline bool ClickInTable(Program& program, int x, int y) {
  const std::vector<int> table = Ints(Field(program.Request("where"), "table"));
  if (table.size() != 4) return false;
  return Xdo({"mousemove", std::to_string(table[0] + x), std::to_string(table[1] + y), "click", "1"});
}

}  // namespace uitest
