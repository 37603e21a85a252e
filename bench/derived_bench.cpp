// A percent distribution of a view of 10^6 cells (1,000 rows by 1,000 columns, one page, the four
// measures: 4 x 10^6 cells written), beside the same work done plainly through the same engine:
// reading the view's cells in the same blocks and writing a new table of the same shape (a
// four-item dimension in front of the view's two, keeping missing flags as the percent distribution
// does) in item arrays of 65,536 cells a call, the engine's fastest way to write. The derived
// table adds what the plain side lacks: the totals, the percentages, the items with their fields
// and labels, and a temporary file taken exclusively and deleted again by the caller.
//
// Before any time counts, every cell of the percent distribution is compared with the view's cells
// and their totals computed plainly.
//
// Each side runs nine times, the two alternating; the ratio is that of the medians. Goal: within
// 1.5x. The machine the figures come from is shared: run it on a quiet one.
//
//   build-bench/bench/derived_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Derived/derived.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"

namespace {

constexpr std::int32_t kSide = 1000;
constexpr int kRepetitions = 9;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "derived_bench: %s failed\n", what);
  std::exit(1);
}

std::string Folder() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("derived_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A table of dimensions named by names, each with its count of items, every cell written.
void MakeTable(const std::string& path, const std::vector<std::int32_t>& counts, bool fill) {
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create");
  for (std::size_t d = 0; d < counts.size(); ++d) {
    const std::string name = "D" + std::to_string(d);
    Check(GOrbis_InsertDimension(h, name, static_cast<std::int32_t>(d)) == STATUS_OK, "dimension");
    Check(GOrbis_BuildCodeIndex(h, static_cast<std::int32_t>(d)) == STATUS_OK, "index");
    for (std::int32_t i = 0; i < counts[d]; ++i) {
      std::int32_t item = 0;
      Check(GOrbis_AddItem(h, static_cast<std::int32_t>(d), "I" + std::to_string(i), &item) == STATUS_OK, "item");
    }
    Check(GOrbis_DropCodeIndex(h, static_cast<std::int32_t>(d)) == STATUS_OK, "index");
  }
  if (fill) {
    std::int32_t items[2];
    for (items[0] = 0; items[0] < counts[0]; ++items[0])
      for (items[1] = 0; items[1] < counts[1]; ++items[1])
        Check(GOrbis_PutCell(h, items, (items[0] * 7919 + items[1] * 104729) % 20000, 0, ORBIS_WRITE_STORE) ==
                  STATUS_OK,
              "cell");
  }
  Check(GOrbis_FlushCells(h) == STATUS_OK, "flush");
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

// The plain side: the view's cells read in blocks of 8,000, then a new 4 x rows x columns table
// written through the engine in item arrays.
double Plain(GViewModel& vm, int run) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<double> values(static_cast<std::size_t>(kSide) * kSide);
  std::vector<std::uint8_t> missing(values.size());
  const std::int32_t block = DERIVED_BLOCK_CELLS / kSide;
  for (std::int32_t r = 0; r < kSide; r += block) {
    std::int32_t read = 0;
    const std::size_t at = static_cast<std::size_t>(r) * kSide;
    Check(vm.ReadCellBlock(r, std::min(block, kSide - r), 0, kSide, values.data() + at, missing.data() + at, nullptr,
                           &read, false) == STATUS_OK,
          "read");
  }
  const std::string path = Folder() + "/plain" + std::to_string(run) + ".qxt";
  MakeTable(path, {4, kSide, kSide}, false);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(path, 0, &h) == STATUS_OK, "open");
  // The same cell format as the percent distribution's: missing flags kept with the values.
  Check(GOrbis_SetMissingMode(h, 1, 1) == STATUS_OK, "missing mode");
  // Written as the program writes at best: item arrays of 65,536 cells a call.
  constexpr std::size_t kBatch = 65536;
  std::vector<std::int32_t> measure, row, column;
  std::vector<double> batchValues;
  std::vector<std::uint8_t> batchMissing;
  auto flush = [&] {
    const std::int32_t* lists[] = {measure.data(), row.data(), column.data()};
    Check(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(measure.size()), lists, batchValues.data(),
                              batchMissing.data()) == STATUS_OK,
          "cells");
    measure.clear();
    row.clear();
    column.clear();
    batchValues.clear();
    batchMissing.clear();
  };
  for (std::int32_t m = 0; m < 4; ++m)
    for (std::int32_t r = 0; r < kSide; ++r)
      for (std::int32_t c = 0; c < kSide; ++c) {
        const std::size_t at = static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(c);
        measure.push_back(m);
        row.push_back(r);
        column.push_back(c);
        batchValues.push_back(values[at]);
        batchMissing.push_back(missing[at]);
        if (measure.size() == kBatch) flush();
      }
  if (!measure.empty()) flush();
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(path);
  return seconds;
}

// Before any time counts: every cell of the percent distribution against the view's cells read
// plainly (the value, then its share of its row's, its column's and the grand total, in percent).
void Verify(GViewModel& vm) {
  const std::size_t cells = static_cast<std::size_t>(kSide) * kSide;
  std::vector<double> values(cells);
  std::vector<std::uint8_t> missing(cells);
  const std::int32_t block = DERIVED_BLOCK_CELLS / kSide;
  for (std::int32_t r = 0; r < kSide; r += block) {
    std::int32_t read = 0;
    const std::size_t at = static_cast<std::size_t>(r) * kSide;
    Check(vm.ReadCellBlock(r, std::min(block, kSide - r), 0, kSide, values.data() + at, missing.data() + at, nullptr,
                           &read, false) == STATUS_OK,
          "read");
  }
  std::vector<double> rowTotal(kSide, 0.0), columnTotal(kSide, 0.0);
  double grand = 0;
  for (std::int32_t r = 0; r < kSide; ++r)
    for (std::int32_t c = 0; c < kSide; ++c) {
      const double v = values[static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(c)];
      rowTotal[static_cast<std::size_t>(r)] += v;
      columnTotal[static_cast<std::size_t>(c)] += v;
      grand += v;
    }
  DerivedTableRequest rq;
  GMarvix_ClearDerivedRequest(&rq, &vm);
  std::string path;
  Check(BuildPercentDistributionTable(&rq, &path) == STATUS_OK, "percent distribution");
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open result");
  std::vector<std::int32_t> measure(cells), row(cells), column(cells);
  std::vector<double> got(cells);
  std::vector<std::uint8_t> gotMissing(cells);
  for (std::int32_t m = 0; m < 4; ++m) {
    for (std::size_t i = 0; i < cells; ++i) {
      measure[i] = m;
      row[i] = static_cast<std::int32_t>(i / kSide);
      column[i] = static_cast<std::int32_t>(i % kSide);
    }
    const std::int32_t* lists[] = {measure.data(), row.data(), column.data()};
    Check(GOrbis_ReadCellsAt(h, nullptr, static_cast<std::int32_t>(cells), lists, got.data(), gotMissing.data()) ==
              STATUS_OK,
          "read result");
    for (std::size_t i = 0; i < cells; ++i) {
      const double v = values[i];
      const double total = m == 1 ? rowTotal[i / kSide] : m == 2 ? columnTotal[i % kSide] : grand;
      const double want = m == 0 ? v : (total != 0.0 ? v * 100.0 / total : 0.0);
      Check(got[i] == want && gotMissing[i] == missing[i], "every cell of the percent distribution");
    }
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close result");
  std::filesystem::remove(path);
}

double Derived(GViewModel& vm) {
  const auto start = std::chrono::steady_clock::now();
  DerivedTableRequest rq;
  GMarvix_ClearDerivedRequest(&rq, &vm);
  std::string path;
  Check(BuildPercentDistributionTable(&rq, &path) == STATUS_OK, "percent distribution");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(path);
  return seconds;
}

}  // namespace

int main() {
  ::setenv("MARVIX_RESOURCES", MARVIX_BENCH_BUNDLES, 0);
  ::setenv("TMPDIR", Folder().c_str(), 1);
  ::setenv("TEMP", Folder().c_str(), 1);
  Check(GLangm_Load(GLANGM_PREFIX) == STATUS_OK, "language bundles");
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
  const std::string source = Folder() + "/source.qxt";
  MakeTable(source, {kSide, kSide}, true);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(source, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open source");
  GViewModel vm;
  Check(vm.AttachTable(h) == STATUS_OK, "attach");
  Check(vm.SetCurrentDimension(0) == STATUS_OK, "current dimension");
  std::int64_t rows = 0, columns = 0;
  Check(vm.GetSelectedRowCount(&rows) == STATUS_OK && vm.GetSelectedColumnCount(&columns) == STATUS_OK, "counts");
  Check(rows * columns == static_cast<std::int64_t>(kSide) * kSide, "a view of 10^6 cells (rows x columns)");

  Verify(vm);
  std::vector<double> plain, derived;
  for (int i = 0; i < kRepetitions; ++i) {
    plain.push_back(Plain(vm, i));
    derived.push_back(Derived(vm));
  }
  const double p = Median(plain), d = Median(derived);
  std::printf("view of %d x %d cells, 4 measures (%d cells written)\n", kSide, kSide, 4 * kSide * kSide);
  std::printf("plain read + write:   %.3f s (median of %d)\n", p, kRepetitions);
  std::printf("percent distribution: %.3f s (median of %d)\n", d, kRepetitions);
  std::printf("ratio: %.2fx (goal: within 1.5x)\n", d / p);
  (void)vm.ReleaseTableData();
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close source");
  (void)GOrbis_StopEngine();
  std::filesystem::remove_all(Folder());
  return 0;
}
