// The table window of a view: what the grid painter reads for one screen of cells, through the
// view model, beside the same cells read from a memory-mapped flat file of doubles.
//
// The table is the large sample (100 products x 100 stores x 1000 days, 10^7 cells, made by the
// sample generator as `mksamples --large` makes it). The view shows products on the page, stores on
// the rows and days on the columns. A window is 50 rows by 30 columns (1,500 cells) at a random
// product, first row and first column; 1,000 windows are read, five times over. The view model
// reads a window with one engine request: it builds the item indexes of every cell, and the engine
// reads each data block the window touches once, through the application's record cache
// (1,000,000 bytes). The flat file holds one double per cell in the table's order; its window is
// 50 runs of 30 doubles, copied out of a warmed memory map.
//
//   build-bench/bench/kview_bench
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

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
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"

namespace {

constexpr std::int32_t kRows = 50;
constexpr std::int32_t kColumns = 30;
constexpr std::int32_t kWindows = 1000;
constexpr int kRepetitions = 5;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "kview_bench: %s failed\n", what);
    std::exit(1);
  }
}

struct Window {
  std::int32_t product;
  std::int32_t row;
  std::int32_t column;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / ("kview_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string table = (dir / GSAMPLES_LARGE_FILE).string();
  const std::string flat = (dir / "large.flat").string();
  (void)GLangm_Load(GLANGM_PREFIX);  // texts only name failures; the bench runs without them
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "starting the engine");
  Check(GOrbis_SetRecordCacheBudget(1000000) == STATUS_OK, "the record cache budget");
  std::printf("making %s ...\n", table.c_str());
  Check(GSamples_MakeLarge(table) == STATUS_OK, "making the large sample");

  const std::int64_t cells = std::int64_t{GSAMPLES_PRODUCTS} * GSAMPLES_STORES * GSAMPLES_DAYS;
  {
    std::vector<double> all(static_cast<std::size_t>(cells));
    for (std::int32_t p = 0; p < GSAMPLES_PRODUCTS; ++p)
      for (std::int32_t s = 0; s < GSAMPLES_STORES; ++s)
        for (std::int32_t d = 0; d < GSAMPLES_DAYS; ++d)
          all[static_cast<std::size_t>((std::int64_t{p} * GSAMPLES_STORES + s) * GSAMPLES_DAYS + d)] =
              GSamples_LargeValue(p, s, d);
    FILE* f = std::fopen(flat.c_str(), "wb");
    Check(f != nullptr && std::fwrite(all.data(), sizeof(double), all.size(), f) == all.size(), "the flat file");
    std::fclose(f);
  }
  const int fd = ::open(flat.c_str(), O_RDONLY);
  Check(fd >= 0, "opening the flat file");
  const std::size_t bytes = static_cast<std::size_t>(cells) * sizeof(double);
  void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  Check(map != MAP_FAILED, "mapping the flat file");
  const auto* mapped = static_cast<const double*>(map);
  double warm = 0;
  for (std::size_t i = 0; i < bytes / sizeof(double); i += 512) warm += mapped[i];
  benchmark::DoNotOptimize(warm);

  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(table, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "opening the table");
  GViewModel vm;
  Check(vm.AttachTable(h) == STATUS_OK, "attaching the view");
  ViewState* vs = nullptr;
  Check(vm.GetViewState(&vs) == STATUS_OK, "the view state");
  Check(vs->rowCount == 1 && vs->rows[0] == 1 && vs->columnCount == 1 && vs->columns[0] == 2,
        "the default axes (stores on the rows, days on the columns)");
  vs->rowsPainted = kRows;
  vs->columnsPainted = kColumns;

  std::mt19937 random(20261214);
  std::vector<Window> windows(kWindows);
  for (Window& w : windows)
    w = {static_cast<std::int32_t>(random() % GSAMPLES_PRODUCTS),
         static_cast<std::int32_t>(random() % (GSAMPLES_STORES - kRows + 1)),
         static_cast<std::int32_t>(random() % (GSAMPLES_DAYS - kColumns + 1))};

  std::vector<double> values(kRows * kColumns);
  std::vector<std::uint8_t> missing(kRows * kColumns), decimals(kRows * kColumns);
  std::vector<double> viewTimes, flatTimes;
  double checksum = 0;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    auto start = std::chrono::steady_clock::now();
    for (const Window& w : windows) {
      Check(vm.StoreCurrentItem(0, w.product) == STATUS_OK, "the page item");
      vs->firstVisibleRow = w.row;
      vs->firstVisibleColumn = w.column;
      std::int32_t count = 0;
      Check(vm.ReadCellRange(values.data(), missing.data(), decimals.data(), &count) == STATUS_OK, "a window");
      checksum += values[0] + values.back();
    }
    viewTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                        kWindows);
    start = std::chrono::steady_clock::now();
    for (const Window& w : windows) {
      for (std::int32_t r = 0; r < kRows; ++r) {
        const double* run = mapped + (std::int64_t{w.product} * GSAMPLES_STORES + w.row + r) * GSAMPLES_DAYS + w.column;
        std::copy(run, run + kColumns, values.begin() + r * kColumns);
      }
      benchmark::DoNotOptimize(values.data());
      checksum -= values[0] + values.back();
    }
    flatTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                        kWindows);
  }
  // Both sides read the same cells (missing cells hold 0 in the table and the formula's value in
  // the flat file, so the sums differ by those only).
  benchmark::DoNotOptimize(checksum);
  const double view = Median(viewTimes);
  const double plain = Median(flatTimes);
  std::printf("window of %d x %d cells, %d random windows, median of %d runs\n", kRows, kColumns, kWindows,
              kRepetitions);
  std::printf("  view model : %.4f ms per window\n", view);
  std::printf("  flat mmap  : %.4f ms per window\n", plain);
  std::printf("  ratio      : %.1f (goal: under 1 ms per window through the view: %s)\n", view / plain,
              view < 1.0 ? "met" : "not met");
  ::munmap(map, bytes);
  ::close(fd);
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "closing the table");
  (void)GOrbis_StopEngine();
  std::filesystem::remove_all(dir);
  return 0;
}
