// Items through the engine, beside plain implementations of the same work.
//
//   AddItems     64,000 items (the most a dimension holds) added one at a time to a code dimension of a table whose other
//                dimension has 16 items and a few cells: every doubling of the allocation grows
//                every field and re-addresses the data blocks; each add looks its code up in the
//                code index. Plain: the same 22-byte code records appended to a file with pwrite
//                and the codes kept in a hash set (the duplicate check).
//   SortByData   a dimension of 64,000 items sorted by its cells at one item of the other dimension
//                (random values, one in a hundred missing). Plain: the same values read from a
//                flat file of doubles and the item indexes stable-sorted by them.
//
// Every set-up or engine call that fails stops the run with its status: a figure never measures
// errors. Each benchmark runs 5 times; the summary prints the engine's medians as multiples of the
// plain ones.
//
//   build-bench/bench/items_bench
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfmt.h"

namespace {

// A dimension holds at most 64,000 items (the 64,001st add fails with 5590): the runs fill one.
constexpr std::int32_t kItems = ORBIS_MAX_ITEMS;
constexpr std::int32_t kOther = 16;

std::string Folder() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("items_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

std::string CodeOf(std::int32_t i) { return "I" + std::to_string(i); }

void Check(Status st, benchmark::State&, const char* what) {
  if (st == STATUS_OK) return;
  std::fprintf(stderr, "items_bench: %s failed with status %d\n", what, static_cast<int>(st));
  std::exit(1);
}

void Check(bool ok, benchmark::State&, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "items_bench: %s failed\n", what);
  std::exit(1);
}

// A table with the dimension to fill (0, empty) and the other one (1, kOther items) with cells.
TableHandle MakeTable(const std::string& path, benchmark::State& state) {
  std::filesystem::remove(path);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG), state, "create");
  Check(GOrbis_InsertDimension(h, "Things", 0), state, "dimension");
  Check(GOrbis_InsertDimension(h, "Other", 1), state, "dimension");
  for (std::int32_t i = 0; i < kOther; ++i) {
    std::int32_t item = -1;
    Check(GOrbis_AddItem(h, 1, CodeOf(i), &item), state, "other item");
  }
  return h;
}

void BM_AddItems_Engine(benchmark::State& state) {
  const std::string path = Folder() + "/add.qxt";
  for (auto _ : state) {
    state.PauseTiming();
    TableHandle h = MakeTable(path, state);
    std::int32_t first = -1;
    Check(GOrbis_AddItem(h, 0, "first", &first), state, "item");
    for (std::int32_t o = 0; o < kOther; ++o) {
      const std::int32_t cell[] = {first, o};
      Check(GOrbis_PutCell(h, cell, 1.0 + o, 0, 2), state, "cell");
    }
    Check(GOrbis_FlushCells(h), state, "flush");
    state.ResumeTiming();
    for (std::int32_t i = 1; i < kItems; ++i) {
      std::int32_t item = -1;
      Check(GOrbis_AddItem(h, 0, CodeOf(i), &item), state, "add");
    }
    Check(GOrbis_CloseTable(&h), state, "close");
    state.PauseTiming();
    // The table holds every item.
    Check(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h), state, "reopen");
    std::int32_t count = 0;
    Check(GOrbis_GetItemCount(h, 0, &count), state, "item count");
    Check(count == kItems, state, "every item added");
    Check(GOrbis_CloseTable(&h), state, "close");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_AddItems_Plain(benchmark::State& state) {
  const std::string path = Folder() + "/add.flat";
  for (auto _ : state) {
    std::filesystem::remove(path);
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    Check(fd >= 0, state, "open");
    std::unordered_set<std::string> codes;
    std::uint8_t record[22];
    for (std::int32_t i = 0; i < kItems; ++i) {
      const std::string code = CodeOf(i);
      Check(codes.insert(code).second, state, "duplicate");
      std::memset(record, 0, sizeof record);
      record[0] = static_cast<std::uint8_t>(code.size());
      std::memcpy(record + 1, code.data(), code.size());
      Check(::pwrite(fd, record, sizeof record, static_cast<off_t>(i) * 22) == static_cast<ssize_t>(sizeof record), state,
            "write");
    }
    Check(::fsync(fd) == 0, state, "fsync");
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

// The sort fixture: values per item, the table and the flat file made once.
struct SortFixture {
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  std::string table;
  std::string flat;
};

const SortFixture& SortData(benchmark::State& state) {
  static SortFixture fixture;
  if (!fixture.table.empty()) return fixture;
  fixture.table = Folder() + "/sort.qxt";
  fixture.flat = Folder() + "/sort.flat";
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 99999);
  for (std::int32_t i = 0; i < kItems; ++i) {
    fixture.values.push_back(value(random));
    fixture.missing.push_back(i % 100 == 37 ? 1 : 0);
  }
  TableHandle h = MakeTable(fixture.table, state);
  Check(GOrbis_SetMissingMode(h, 1, 0), state, "missing");
  std::vector<std::int32_t> items;
  for (std::int32_t i = 0; i < kItems; ++i) {
    std::int32_t item = -1;
    Check(GOrbis_AddItem(h, 0, CodeOf(i), &item), state, "add");
    items.push_back(item);
  }
  std::vector<std::int32_t> other(static_cast<std::size_t>(kItems), 0);
  const std::int32_t* lists[] = {items.data(), other.data()};
  Check(GOrbis_WriteCellsAt(h, kItems, lists, fixture.values.data(), fixture.missing.data()), state, "cells");
  Check(GOrbis_CloseTable(&h), state, "close");
  const int fd = ::open(fixture.flat.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  Check(fd >= 0, state, "open flat");
  const auto bytes = static_cast<ssize_t>(fixture.values.size() * sizeof(double));
  Check(::pwrite(fd, fixture.values.data(), static_cast<std::size_t>(bytes), 0) == bytes, state, "flat");
  ::close(fd);
  return fixture;
}

void BM_SortByData_Engine(benchmark::State& state) {
  const SortFixture& fixture = SortData(state);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(fixture.table, 0, &h), state, "open");
  const std::int32_t at[] = {0, 0};
  for (auto _ : state) {
    std::vector<std::int32_t> order(static_cast<std::size_t>(kItems));
    for (std::int32_t i = 0; i < kItems; ++i) order[static_cast<std::size_t>(i)] = i;
    Check(GOrbis_SortItemsByData(h, 0, at, nullptr, false, &order), state, "sort");
    benchmark::DoNotOptimize(order.data());
  }
  Check(GOrbis_CloseTable(&h), state, "close");
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SortByData_Plain(benchmark::State& state) {
  const SortFixture& fixture = SortData(state);
  for (auto _ : state) {
    std::vector<double> values(static_cast<std::size_t>(kItems));
    const int fd = ::open(fixture.flat.c_str(), O_RDONLY);
    Check(fd >= 0, state, "open flat");
    const auto bytes = static_cast<ssize_t>(values.size() * sizeof(double));
    Check(::pread(fd, values.data(), static_cast<std::size_t>(bytes), 0) == bytes, state, "read");
    ::close(fd);
    for (std::int32_t i = 0; i < kItems; ++i) {
      if (fixture.missing[static_cast<std::size_t>(i)] != 0)
        values[static_cast<std::size_t>(i)] = std::numeric_limits<double>::lowest();
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(kItems));
    for (std::int32_t i = 0; i < kItems; ++i) order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
      return values[static_cast<std::size_t>(a)] < values[static_cast<std::size_t>(b)];
    });
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_AddItems_Engine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AddItems_Plain)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SortByData_Engine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SortByData_Plain)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps every benchmark's median and prints the engine's as a multiple of the plain one's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(reports);
  }
  void PrintSummary() const {
    std::printf("\nThe engine's median as a multiple of the plain one's\n");
    for (const char* work : {"AddItems", "SortByData"}) {
      const auto e = medians_.find(std::string("BM_") + work + "_Engine");
      const auto p = medians_.find(std::string("BM_") + work + "_Plain");
      if (e == medians_.end() || p == medians_.end() || p->second <= 0) continue;
      std::printf("  %-12s %7.2f   (%.4g ms / %.4g ms)\n", work, e->second / p->second, e->second, p->second);
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  (void)GLangm_Load(GLANGM_PREFIX);
  if (GOrbis_StartEngineNoStatus() != STATUS_OK || GOrbis_SetRecordCacheBudget(1000000) != STATUS_OK) {
    std::fprintf(stderr, "items_bench: the engine did not start\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  (void)GOrbis_StopEngine();
  std::filesystem::remove_all(Folder());
  return 0;
}
