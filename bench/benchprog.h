// The real program started for a bench (MARVIX_TEST=1) on the display the bench runs on, in a
// private folder of its own (home, runtime and temporary folders), driven through its test
// control channel. Every set-up step that fails ends the bench with a message, never a figure.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Wx/ctl/ctlclient.h"

namespace benchprog {

inline const char*& BenchName() {
  static const char* name = "bench";
  return name;
}

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s failed\n", BenchName(), what);
    std::exit(1);
  }
}

// A request on the running program's test control channel; "" when it did not answer.
inline std::string Request(const std::string& request, int timeoutMs = 120000) {
  std::string folder, reply;
  if (GInstance_PrivateFolder(&folder) != STATUS_OK) return "";
  if (GInstance_Request(GInstance_SocketPath(folder), "ctl " + request, &reply, timeoutMs) != STATUS_OK) return "";
  return reply;
}

// Checks a window's paint timings ("client WxH first ...") and that the window had room to paint:
// a window left without a client area (as a window manager may leave it) paints nothing, and its
// times would measure nothing.
inline void CheckPaintTimes(const std::string& times) {
  int width = 0, height = 0;
  Check(std::sscanf(times.c_str(), "client %dx%d", &width, &height) == 2, "timing the paints");
  Check(width > 0 && height > 0, "a window with room to paint");
}

inline std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Spawns path with args and env; stdout goes to outFd when it is not -1.
inline pid_t Spawn(const std::string& path, const std::vector<std::string>& args, std::vector<std::string> env,
                   int outFd = -1) {
  std::vector<std::string> all = {path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Check(rc == 0, "starting a program");
  return pid;
}

// The processor time of a running process's main thread so far (nanoseconds, from the scheduler's
// own count); -1 when it cannot be read. Unlike the clock, it barely moves with the machine's load.
inline std::int64_t MainThreadCpuNs(pid_t pid) {
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat").c_str(), "r");
  if (stat == nullptr) return -1;
  long long ns = -1;
  if (std::fscanf(stat, "%lld", &ns) != 1) ns = -1;
  std::fclose(stat);
  return ns;
}

// The shared libraries a running process has mapped (each file once); 0 when its map cannot be read.
inline int MappedLibraries(pid_t pid) {
  std::FILE* maps = std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "r");
  if (maps == nullptr) return 0;
  std::vector<std::string> seen;
  char line[4096];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    const char* path = std::strchr(line, '/');
    if (path == nullptr || std::strstr(path, ".so") == nullptr) continue;
    std::string name(path);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
  }
  std::fclose(maps);
  return static_cast<int>(seen.size());
}

// Waits up to timeoutMs for pid to end, then kills it.
inline void Reap(pid_t pid, int timeoutMs = 10000) {
  int status = 0;
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

class Program {
 public:
  explicit Program(const char* bench) {
    BenchName() = bench;
    dir_ = std::filesystem::temp_directory_path() / (std::string(bench) + "." + std::to_string(::getpid()));
    for (const char* sub : {"", "/home", "/run", "/temp"}) {
      std::filesystem::create_directories(dir_.string() + sub);
      ::chmod((dir_.string() + sub).c_str(), 0700);
    }
    const std::string run = dir_.string() + "/run";
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  }
  ~Program() {
    Stop();
    std::filesystem::remove_all(dir_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  pid_t Pid() const { return pid_; }

  // The environment of a program the bench starts: its own folders, the display's settings.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {"MARVIX_TEST=1",
                                    "MARVIX_HOME=" + dir_.string() + "/home",
                                    "TEMP=" + dir_.string() + "/temp",
                                    "XDG_RUNTIME_DIR=" + dir_.string() + "/run",
                                    "TZ=UTC",
                                    "NO_AT_BRIDGE=1",
                                    "GDK_BACKEND=x11"};
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "HOME", "PATH"}) {
      if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    return env;
  }

  // Starts the program with args (files to open) and returns at once.
  void Start(const std::vector<std::string>& args = {}) {
    Check(std::getenv("DISPLAY") != nullptr, "finding a display (run under xvfb-run)");
    Stop();
    pid_ = Spawn(MARVIX_PROGRAM, args, Environment());
  }
  // Waits until the control channel answers.
  void WaitReady() {
    bool ready = false;
    for (int i = 0; i < 4000 && !ready; ++i) {
      ready = Request("dump", 2000).rfind("title: ", 0) == 0;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Check(ready, "waiting for the program");
  }
  // Asks the program to quit and waits for it.
  void Stop() {
    if (pid_ <= 0) return;
    (void)Request("quit", 5000);
    Reap(pid_);
    pid_ = -1;
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

}  // namespace benchprog
