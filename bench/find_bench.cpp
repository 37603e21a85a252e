// Finding items by value: the find command's search over a 60,000-item dimension (the cells at the
// current items of the other dimension compared with a range; the visible list rewritten), beside
// reading the same 60,000 cells through the view model alone with one request.
//
// The table has "Things" (60,000 items; at most 64,000 exist) and "Other" (3 items), one value
// per cell, a tenth of them missing. Each repetition shows every item again, then narrows to the
// cells from 25,000 to 75,000 (about half of the items). The ratio of the medians is the figure
// (goal: within 1.5x of the plain read).
//
//   build-bench/bench/find_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Shellutil/zoomutil.h"

namespace {

constexpr std::int32_t kItems = 60000;
constexpr std::int32_t kOther = 3;
constexpr int kRepetitions = 15;
constexpr std::int32_t kBatch = 8000;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "find_bench: %s failed\n", what);
    std::exit(1);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string CodeOf(std::int32_t i) { return "I" + std::to_string(i); }

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / ("find_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "find.qxt").string();
  (void)GLangm_Load(GLANGM_PREFIX);
  GRecordingBoxes boxes;
  GMessageBoxesScope scope(&boxes);
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "starting the engine");
  Check(GOrbis_SetRecordCacheBudget(1000000) == STATUS_OK, "the record cache budget");

  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create");
  Check(GOrbis_InsertDimension(h, "Things", 0) == STATUS_OK, "dimension");
  Check(GOrbis_InsertDimension(h, "Other", 1) == STATUS_OK, "dimension");
  Check(GOrbis_SetMissingMode(h, 1, 0) == STATUS_OK, "missing mode");
  std::vector<std::int32_t> things, other;
  for (std::int32_t i = 0; i < kItems; ++i) {
    std::int32_t item = -1;
    Check(GOrbis_AddItem(h, 0, CodeOf(i), &item) == STATUS_OK, "item");
    things.push_back(item);
  }
  for (std::int32_t i = 0; i < kOther; ++i) {
    std::int32_t item = -1;
    Check(GOrbis_AddItem(h, 1, "O" + std::to_string(i), &item) == STATUS_OK, "item");
    other.push_back(item);
  }
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(0, 99999);
  std::vector<std::int32_t> a, b;
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  for (std::int32_t o = 0; o < kOther; ++o)
    for (std::int32_t i = 0; i < kItems; ++i) {
      a.push_back(things[static_cast<std::size_t>(i)]);
      b.push_back(other[static_cast<std::size_t>(o)]);
      values.push_back(value(random));
      missing.push_back(i % 10 == 3 ? 1 : 0);
    }
  const std::int32_t* lists[] = {a.data(), b.data()};
  Check(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(a.size()), lists, values.data(), missing.data()) == STATUS_OK,
        "cells");
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
  Check(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open");
  GViewModel vm;
  Check(vm.AttachTable(h) == STATUS_OK, "attach");
  Check(vm.SetCurrentDimension(0) == STATUS_OK, "current dimension");
  Check(vm.SetCurrentItem(1, 1) == STATUS_OK, "current item of the other dimension");

  GFindCriterion criterion;
  criterion.dimension = 0;
  criterion.field = -1;
  criterion.mode = GFIND_NARROW;
  criterion.hasLow = criterion.hasHigh = true;
  criterion.low = 25000;
  criterion.high = 75000;

  std::vector<std::int32_t> positions(kItems);
  std::int32_t otherPosition = 1;
  std::vector<double> read(kItems);
  std::vector<std::uint8_t> readMissing(kItems);
  std::vector<double> findTimes, readTimes;
  std::int32_t found = 0;
  for (int r = 0; r < kRepetitions; ++r) {
    Check(vm.ShowAllItems(0) == STATUS_OK, "show all");
    Check(vm.SetCurrentItem(0, 0) == STATUS_OK, "current item");
    auto start = std::chrono::steady_clock::now();
    Check(GMarvix_SearchItems(vm, criterion) == STATUS_OK, "find");
    findTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    Check(vm.GetVisibleItemCount(0, &found) == STATUS_OK, "found");

    Check(vm.ShowAllItems(0) == STATUS_OK, "show all");
    for (std::int32_t i = 0; i < kItems; ++i) positions[static_cast<std::size_t>(i)] = i;
    start = std::chrono::steady_clock::now();
    // The view model reads at most kBatch cells a request (the engine's cross-product limit).
    for (std::int32_t first = 0; first < kItems; first += kBatch) {
      const std::int32_t n = std::min(kBatch, kItems - first);
      const std::int32_t* at[] = {positions.data() + first, &otherPosition};
      const std::int32_t counts[] = {n, 1};
      Check(vm.ReadCells(at, counts, read.data() + first, readMissing.data() + first, nullptr, n) == STATUS_OK, "read");
    }
    std::int32_t inRange = 0;
    for (std::int32_t i = 0; i < kItems; ++i) {
      const double v = readMissing[static_cast<std::size_t>(i)] != 0 ? 0.0 : read[static_cast<std::size_t>(i)];
      inRange += v >= criterion.low && v <= criterion.high ? 1 : 0;
    }
    readTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    Check(inRange == found, "the find and the plain read agree");
  }
  const double find = Median(findTimes), plain = Median(readTimes);
  std::printf("items %d, found %d\n", kItems, found);
  std::printf("find by value (median of %d): %.3f ms\n", kRepetitions, find);
  std::printf("the same cells through the view model: %.3f ms\n", plain);
  std::printf("ratio: %.2fx (goal 1.5x)\n", find / plain);
  (void)vm.Close();
  (void)GOrbis_CloseTable(&h);
  (void)GOrbis_StopEngine();
  std::filesystem::remove_all(dir);
  return 0;
}
