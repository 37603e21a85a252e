// The table window: painting the first screen of the 10^7-cell sample and scrolling it.
//
// The table is the large sample (100 products x 100 stores x 1000 days, made as `mksamples
// --large` makes it), opened in the real program (started for tests, MARVIX_TEST=1) on the
// display the bench runs on. Through the program's test control channel the bench opens the
// table, then has the table window painted into a bitmap of its client size: the first paint
// after the open, repaints of the same screen, and a page down and a page right each followed by
// a paint (medians of the repetitions). The open is timed from the request to its answer (the
// table opened, the view laid out). The goals are a first screen under 100 ms and a scroll step
// under 30 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env GDK_BACKEND=x11 build-bench/bench/tview_bench
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "Wx/ctl/ctlclient.h"

extern char** environ;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "tview_bench: %s failed\n", what);
    std::exit(1);
  }
}

std::string Request(const std::string& request, int timeoutMs = 120000) {
  std::string folder, reply;
  if (GInstance_PrivateFolder(&folder) != STATUS_OK) return "";
  if (GInstance_Request(GInstance_SocketPath(folder), "ctl " + request, &reply, timeoutMs) != STATUS_OK) return "";
  return reply;
}

}  // namespace

int main() {
  Check(std::getenv("DISPLAY") != nullptr, "finding a display (run under xvfb-run)");
  const auto dir = std::filesystem::temp_directory_path() / ("tview_bench." + std::to_string(::getpid()));
  for (const char* sub : {"", "/home", "/run", "/temp"}) {
    std::filesystem::create_directories(dir.string() + sub);
    ::chmod((dir.string() + sub).c_str(), 0700);
  }
  const std::string table = (dir / GSAMPLES_LARGE_FILE).string();
  (void)GLangm_Load(GLANGM_PREFIX);
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "starting the engine");
  std::printf("making %s ...\n", table.c_str());
  Check(GSamples_MakeLarge(table) == STATUS_OK, "making the large sample");
  Check(GOrbis_StopEngine() == STATUS_OK, "stopping the engine");

  const std::string run = dir.string() + "/run";
  ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  std::vector<std::string> env = {"MARVIX_TEST=1", "MARVIX_HOME=" + dir.string() + "/home", "TEMP=" + dir.string() + "/temp",
                                  "XDG_RUNTIME_DIR=" + run, "TZ=UTC", "NO_AT_BRIDGE=1", "GDK_BACKEND=x11"};
  for (const char* keep : {"DISPLAY", "XAUTHORITY", "HOME", "PATH"}) {
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  }
  std::vector<char*> argv = {const_cast<char*>(MARVIX_PROGRAM), nullptr};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  Check(posix_spawn(&pid, MARVIX_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) == 0, "starting the program");
  bool ready = false;
  for (int i = 0; i < 400 && !ready; ++i) {
    ready = Request("dump", 2000).rfind("title: ", 0) == 0;
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Check(ready, "waiting for the program");

  const auto start = std::chrono::steady_clock::now();
  const std::string opened = Request("open " + table);
  const double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  Check(opened == "ok", "opening the table");
  const std::string times = Request("painttime 15");
  Check(times.rfind("client ", 0) == 0, "timing the paints");
  std::printf("10^7-cell sample, table window painted into a bitmap (milliseconds, medians of 15)\n");
  std::printf("  open (request to answer): %.1f\n", openMs);
  std::printf("  %s\n", times.c_str());
  std::printf("  goals: first screen < 100, each scroll step < 30\n");
  (void)Request("quit");
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
