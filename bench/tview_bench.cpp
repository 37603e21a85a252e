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
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "benchprog.h"

using benchprog::Check;
using benchprog::Request;

int main() {
  benchprog::Program program("tview_bench");
  const std::string table = (program.Dir() / GSAMPLES_LARGE_FILE).string();
  (void)GLangm_Load(GLANGM_PREFIX);
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "starting the engine");
  std::printf("making %s ...\n", table.c_str());
  Check(GSamples_MakeLarge(table) == STATUS_OK, "making the large sample");
  Check(GOrbis_StopEngine() == STATUS_OK, "stopping the engine");

  program.Start();
  program.WaitReady();
  const auto start = std::chrono::steady_clock::now();
  const std::string opened = Request("open " + table);
  const double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  Check(opened == "ok", "opening the table");
  const std::string before = Request("table");
  const std::string times = Request("painttime 15");
  const std::string after = Request("table");
  if (std::getenv("TVIEW_BENCH_DUMP") != nullptr) std::printf("%s\n%s\n", before.c_str(), after.c_str());
  benchprog::CheckPaintTimes(times);
  std::printf("10^7-cell sample, table window painted into a bitmap (milliseconds, medians of 15)\n");
  std::printf("  open (request to answer): %.1f\n", openMs);
  std::printf("  %s\n", times.c_str());
  std::printf("  goals: first screen < 100, each scroll step < 30\n");
  return 0;
}
