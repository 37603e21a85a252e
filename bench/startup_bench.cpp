// The first screen of a start: from starting the program with the 10^7-cell sample named on its
// command line to the first grid painted in the table window, beside a bare wx frame (bareframe)
// that paints as many texts into a window of the same size. Then a table opened in a program
// already running and idle, the 10^7-cell sample and population.qxt each in a fresh program: from
// the File > Open request's receipt (the control channel's open, the step after the file dialog),
// and from the moment a second start's hand-over request is sent (as a second start with the
// file name sends it), to that table's first painted grid. Medians of the runs; the goals are the
// start within 1.3x of the bare frame and each open with its paint under 50 ms. Each time comes
// with the processor time the program's main thread spent over it (read from the scheduler once
// the paint is seen, so a little idle work after the paint is in it), which a loaded machine
// barely moves. The settings file holds every print setting, which the start reads.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env GDK_BACKEND=x11 build-bench/bench/startup_bench [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/cmdline.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "benchprog.h"

using benchprog::Check;
using benchprog::Request;
using benchprog::SteadyNowNs;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The value after "<key>: " in a dump.
std::string Field(const std::string& dump, const std::string& key) {
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
  }
  return "";
}

// Waits for the program's first painted grid; milliseconds from startNs, or from the program's
// receipt of the open request when fromOpen.
double WaitFirstPaint(std::int64_t startNs, bool fromOpen = false) {
  for (int i = 0; i < 2400; ++i) {
    const std::string at = Request("firstpaint", 1000);
    if (!at.empty() && at != "none" && at.rfind("error", 0) != 0) {
      long long paint = 0, open = 0;
      const int n = std::sscanf(at.c_str(), "%lld open %lld", &paint, &open);
      if (fromOpen) Check(n == 2, "reading when the open began");
      return (paint - (fromOpen ? open : startNs)) / 1e6;
    }
    // The answer is a time stamp: asking seldom loses nothing and leaves the program to its work.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  Check(false, "waiting for the first painted grid");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  benchprog::Program program("startup_bench");
  const std::string table = (program.Dir() / GSAMPLES_LARGE_FILE).string();
  const std::string population = (program.Dir() / GSAMPLES_POPULATION_FILE).string();
  // A start with no file goes straight to the empty frame, not to the table catalogue. Every print
  // setting is set, so the start reads them all.
  {
    std::FILE* ini = std::fopen((program.Dir() / "home" / "mvxt5.ini").c_str(), "wb");
    const char* const settings =
        "[UserPreferences]\r\nCategoriesOnLoading=False\r\n"
        "[Tabulon]\r\n"
        "PrintHeightCol=0,40\r\nPrintFontCol=DejaVu Sans,8,700,False,False,False\r\nPrintJustCol=Right\r\n"
        "PrintFontColNesting=DejaVu Sans,8,700,False,False,False\r\nPrintJustColNest=Center\r\n"
        "PrintWidthCol=0,100\r\nPrintFontData=DejaVu Sans,8,400,False,False,False\r\nPrintJustData=Right\r\n"
        "PrintFontPage=DejaVu Sans,8,400,True,False,False\r\nPrintJustPage=Center\r\nPrintHeightPage=0,100\r\n"
        "PrintFontRowTitle=DejaVu Sans,8,700,False,True,False\r\nPrintJustRow=Left\r\n"
        "PrintHeightRowLabel=0,100\r\nPrintWidthRowLabel=0,25\r\n"
        "PrintFontRowLabel=DejaVu Sans,8,400,False,False,False\r\n"
        "PrintFontRowNesting=DejaVu Sans,8,700,False,False,False\r\n"
        "PrintFontTitle2=DejaVu Sans,10,400,False,False,False\r\nPrintJustTitle2=Left\r\nPrintHeightTitle2=0,100\r\n"
        "PrintFontSource=DejaVu Sans,8,400,True,False,False\r\nPrintJustSource=Left\r\nPrintHeightSource=0,100\r\n"
        "PrintFontTitle=DejaVu Serif,14,700,False,False,False\r\nPrintJustTitle=Center\r\nPrintHeightTitle=0,100\r\n"
        "PrintContentTitle=True,Population\r\nPrintContent2Rows=True\r\nPrintContent2Cols=True\r\n"
        "PrintContent2Other=False\r\nPrintContentTitle2=False,\r\nPrintContentRow=Regions\r\n"
        "PrintContentSource=True,Census\r\nPrintContentPage=True,Footer\r\n";
    Check(ini != nullptr && std::fputs(settings, ini) >= 0 && std::fclose(ini) == 0, "writing the settings");
  }
  (void)GLangm_Load(GLANGM_PREFIX);
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "starting the engine");
  std::printf("making %s ...\n", table.c_str());
  Check(GSamples_MakeLarge(table) == STATUS_OK, "making the large sample");
  Check(GSamples_MakePopulation(population) == STATUS_OK, "making population.qxt");
  Check(GOrbis_StopEngine() == STATUS_OK, "stopping the engine");

  // A first start warms the file cache and tells the size of the first screen and the libraries
  // the program has loaded by then (the web engine of the summary window is not among them).
  program.Start({table});
  (void)WaitFirstPaint(SteadyNowNs());
  const std::string dump = Request("table");
  const int libraries = benchprog::MappedLibraries(program.Pid());
  program.Stop();
  int width = 0, height = 0, rows = 0, columns = 0;
  Check(std::sscanf(Field(dump, "client").c_str(), "%dx%d", &width, &height) == 2, "reading the client size");
  Check(std::sscanf(Field(dump, "drawn").c_str(), "%d,%d", &rows, &columns) == 2, "reading the drawn grid");

  // Beside each time, the processor time of the program's main thread over it (for the bare frame,
  // of the whole process): what the program itself spent, which the machine's load barely moves.
  std::vector<double> start, bare, open[2], handOver[2];
  std::vector<double> startCpu, bareCpu, openCpu[2], handOverCpu[2];
  const auto cpuMs = [](pid_t pid, std::int64_t since) {
    const std::int64_t now = benchprog::MainThreadCpuNs(pid);
    Check(now >= 0 && since >= 0, "reading the program's processor time");
    return (now - since) / 1e6;
  };
  for (int i = 0; i < runs; ++i) {
    const std::int64_t t0 = SteadyNowNs();
    program.Start({table});
    start.push_back(WaitFirstPaint(t0));
    startCpu.push_back(cpuMs(program.Pid(), 0));
    program.Stop();

    int fds[2];
    Check(::pipe(fds) == 0, "making a pipe");
    const std::int64_t t1 = SteadyNowNs();
    const pid_t pid = benchprog::Spawn(BAREFRAME_PROGRAM,
                                       {std::to_string(width), std::to_string(height), std::to_string(rows),
                                        std::to_string(columns)},
                                       program.Environment(), fds[1]);
    ::close(fds[1]);
    std::string line;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(fds[0]);
    benchprog::Reap(pid);
    Check(!line.empty(), "running the bare frame");
    long long paintedAt = 0, bareNs = 0;
    Check(std::sscanf(line.c_str(), "%lld %lld", &paintedAt, &bareNs) == 2, "reading the bare frame's times");
    bare.push_back((paintedAt - t1) / 1e6);
    bareCpu.push_back(bareNs / 1e6);

    for (std::size_t t = 0; t < 2; ++t) {
      const std::string& path = t == 0 ? table : population;
      program.Start();
      program.WaitReady();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the start-up's own work is done
      std::int64_t cpu0 = benchprog::MainThreadCpuNs(program.Pid());
      Check(Request("open " + path) == "ok", "opening the table");
      open[t].push_back(WaitFirstPaint(0, true));
      openCpu[t].push_back(cpuMs(program.Pid(), cpu0));
      program.Stop();

      program.Start();
      program.WaitReady();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::string folder, reply;
      Check(GInstance_PrivateFolder(&folder) == STATUS_OK, "finding the instance folder");
      cpu0 = benchprog::MainThreadCpuNs(program.Pid());
      const std::int64_t t2 = SteadyNowNs();
      Check(GInstance_Request(GInstance_SocketPath(folder), GMarvix_HandOverRequest({path}, "/"), &reply, 10000) ==
                    STATUS_OK &&
                reply == "ok",
            "handing the table over");
      handOver[t].push_back(WaitFirstPaint(t2));
      handOverCpu[t].push_back(cpuMs(program.Pid(), cpu0));
      program.Stop();
    }
  }
  const double s = Median(start), b = Median(bare);
  std::printf("10^7-cell sample, first screen %dx%d with %d rows x %d columns (milliseconds, medians of %d)\n",
              width, height, rows, columns, runs);
  std::printf("  start to first painted grid: %.1f (processor %.1f)\n", s, Median(startCpu));
  std::printf("  bare wx frame painting as many texts: %.1f (processor %.1f)\n", b, Median(bareCpu));
  std::printf("  ratio: %.2f (goal <= 1.3; of processor times %.2f)\n", s / b, Median(startCpu) / Median(bareCpu));
  std::printf("  shared libraries loaded at the first screen: %d\n", libraries);
  for (std::size_t t = 0; t < 2; ++t) {
    std::printf("%s opened in a running program, to its first painted grid (goal < 50):\n",
                t == 0 ? "10^7-cell sample" : "population.qxt");
    std::printf("  from the open request's receipt: %.1f (processor %.1f)\n", Median(open[t]), Median(openCpu[t]));
    std::printf("  from a second start's hand-over request: %.1f (processor %.1f)\n", Median(handOver[t]),
                Median(handOverCpu[t]));
  }
  return 0;
}
