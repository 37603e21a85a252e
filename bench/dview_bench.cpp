// The dimension window on a dimension of 60,000 items (a dimension holds at most 64,000), and
// hiding 10^4 selected items of it.
//
// Hiding runs in the view model without a window: 10^4 items of the dimension selected, then
// hidden (the median of repetitions, each from all items shown). The window part opens the table
// in the real program (started for tests, MARVIX_TEST=1) on the display the bench runs on,
// opens the dimension's window through the test control channel and has it painted into a bitmap
// of its client size: the first paint, repaints, and a page down followed by a paint (medians).
// Goals: hiding under 100 ms, a first screen under 50 ms, a scroll step under 20 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env GDK_BACKEND=x11 build-bench/bench/dview_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "benchprog.h"

namespace {

constexpr std::int32_t kItems = 60000;
constexpr std::int32_t kHidden = 10000;

using benchprog::Check;
using benchprog::Request;

// A table of one dimension "Item" with codes I00000.. and a text field "Name".
void MakeTable(const std::string& path) {
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "creating the table");
  Check(GOrbis_InsertDimension(h, "Item", 0) == STATUS_OK, "adding the dimension");
  std::int32_t field = 0;
  Check(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &field) == STATUS_OK, "adding the field");
  char code[16];
  for (std::int32_t i = 0; i < kItems; ++i) {
    std::snprintf(code, sizeof code, "I%05d", static_cast<int>(i));
    std::int32_t item = 0;
    Check(GOrbis_AddItem(h, 0, code, &item) == STATUS_OK, "adding an item");
    Check(GOrbis_SetItemFieldText(h, 0, field, item, std::string("Item number ") + code) == STATUS_OK,
          "naming an item");
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "closing the table");
}

double HideMedian(const std::string& path) {
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(path, 0, &h) == STATUS_OK, "opening the table");
  std::vector<double> times;
  {
    GViewModel vm;
    Check(vm.AttachTable(h) == STATUS_OK, "attaching the view");
    for (int rep = 0; rep < 11; ++rep) {
      Check(vm.ShowAllItems(0) == STATUS_OK, "showing all items");
      // Every sixth item, so the hidden ones lie spread over the dimension.
      for (std::int32_t k = 0; k < kHidden; ++k)
        Check(vm.AddSelectionRange(0, k * 6, k * 6) == STATUS_OK, "selecting");
      const auto start = std::chrono::steady_clock::now();
      Check(vm.HideSelectedItems() == STATUS_OK, "hiding");
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      std::int32_t visible = 0;
      Check(vm.GetVisibleItemCount(0, &visible) == STATUS_OK && visible == kItems - kHidden, "counting");
    }
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "closing the table");
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  benchprog::Program program("dview_bench");
  const std::string table = (program.Dir() / "items.qxt").string();
  (void)GLangm_Load(GLANGM_PREFIX);
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "starting the engine");
  std::printf("making %s ...\n", table.c_str());
  MakeTable(table);
  const double hide = HideMedian(table);
  Check(GOrbis_StopEngine() == STATUS_OK, "stopping the engine");
  std::printf("hiding %d selected items of %d (milliseconds, median of 11): %.2f (goal < 100)\n", kHidden, kItems,
              hide);
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("no display: the window part is skipped (run under xvfb-run)\n");
    return 0;
  }

  program.Start();
  program.WaitReady();
  Check(Request("open " + table) == "ok", "opening the table");
  Check(Request("dim open") == "ok", "opening the dimension window");
  const std::string times = Request("dim painttime 15");
  benchprog::CheckPaintTimes(times);
  std::printf("%d-item dimension window painted into a bitmap (milliseconds, medians of 15)\n", kItems);
  std::printf("  %s\n", times.c_str());
  std::printf("  goals: first screen < 50, each scroll step < 20\n");
  return 0;
}
