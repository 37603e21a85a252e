// Saving every cell of a table of 10^6 cells (100 x 100 x 100, values with decimals: 8 MB of
// doubles), as the program saves edited cells: the table opened, every cell written by its items
// with GOrbis_WriteCellsAt in one call, the table closed (the commit journals the changed blocks and
// syncs); beside the floor of any durable save of those bytes, a plain journal: the 8 MB written to
// a journal file and synced, then written over a flat file of the doubles and synced, the journal
// deleted and the folder synced.
//
//   Save_WriteCellsAt   the engine's save (write_ms: the cell writer's part, close_ms: the commit's)
//   Save_PlainJournal   the floor
//
// Before any time counts, the saved table is read back and every cell compared with the values
// written.
//
//   build-bench/bench/cellsave_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"

namespace {

constexpr std::int32_t kSide = 100;
constexpr std::int32_t kCells = kSide * kSide * kSide;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "cellsave_bench: %s failed\n", what);
    std::exit(1);
  }
}

double Value(std::int32_t cell, int round) { return (cell * 37 % 20000) + 0.25 + round % 2; }

struct Fixture {
  std::string dir, table, flat, journal;
  std::vector<std::int32_t> items[3];

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("cellsave_bench." + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    table = dir + "/cells.qxt";
    flat = dir + "/cells.bin";
    journal = dir + "/cells.journal";
    Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
    for (auto& list : items) list.resize(kCells);
    for (std::int32_t c = 0; c < kCells; ++c) {
      items[0][c] = c / (kSide * kSide);
      items[1][c] = c / kSide % kSide;
      items[2][c] = c % kSide;
    }
    TableHandle h = ORBIS_NO_TABLE;
    Check(GOrbis_CreateTable(table, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create table");
    for (int d = 0; d < 3; ++d) {
      Check(GOrbis_InsertDimension(h, "Dim" + std::to_string(d), d) == STATUS_OK, "dimension");
      for (std::int32_t i = 0; i < kSide; ++i) {
        std::int32_t item = -1;
        Check(GOrbis_AddItem(h, d, "C" + std::to_string(i), &item) == STATUS_OK, "item");
      }
    }
    Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
    Save(0);
    std::vector<double> values = Values(0);
    const int fd = ::open(flat.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0 && ::write(fd, values.data(), values.size() * 8) == static_cast<ssize_t>(values.size() * 8), "flat");
    ::close(fd);
  }

  std::vector<double> Values(int round) const {
    std::vector<double> v(kCells);
    for (std::int32_t c = 0; c < kCells; ++c) v[c] = Value(c, round);
    return v;
  }

  void Save(int round) const { Save(Values(round)); }
  // Adds the seconds the write and the close took to *write and *close when given.
  void Save(const std::vector<double>& values, double* write = nullptr, double* close = nullptr) const {
    TableHandle h = ORBIS_NO_TABLE;
    Check(GOrbis_OpenTable(table, 0, &h) == STATUS_OK, "open table");
    const std::int32_t* lists[] = {items[0].data(), items[1].data(), items[2].data()};
    const auto start = std::chrono::steady_clock::now();
    Check(GOrbis_WriteCellsAt(h, kCells, lists, values.data(), nullptr) == STATUS_OK, "write cells");
    const auto written = std::chrono::steady_clock::now();
    Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
    const auto closed = std::chrono::steady_clock::now();
    if (write != nullptr) *write += std::chrono::duration<double>(written - start).count();
    if (close != nullptr) *close += std::chrono::duration<double>(closed - written).count();
  }

  std::vector<double> ReadBack() const {
    TableHandle h = ORBIS_NO_TABLE;
    Check(GOrbis_OpenTable(table, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open table");
    const std::int32_t* lists[] = {items[0].data(), items[1].data(), items[2].data()};
    std::vector<double> values(kCells);
    Check(GOrbis_ReadCellsAt(h, nullptr, kCells, lists, values.data(), nullptr) == STATUS_OK, "read cells");
    Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
    return values;
  }
};

Fixture& Get() {
  static Fixture f;
  return f;
}

void Save_WriteCellsAt(benchmark::State& state) {
  Fixture& f = Get();
  const std::vector<double> values[2] = {f.Values(0), f.Values(1)};
  f.Save(values[1]);
  Check(f.ReadBack() == values[1], "every cell saved");
  int round = 0;
  double write = 0;
  double close = 0;
  for (auto _ : state) f.Save(values[++round % 2], &write, &close);
  state.SetItemsProcessed(state.iterations() * kCells);
  // The part of the time the cell writer took, and the part the close (the commit) took.
  state.counters["write_ms"] = benchmark::Counter(write * 1e3 / static_cast<double>(state.iterations()));
  state.counters["close_ms"] = benchmark::Counter(close * 1e3 / static_cast<double>(state.iterations()));
}

void Save_PlainJournal(benchmark::State& state) {
  Fixture& f = Get();
  const std::vector<double> values[2] = {f.Values(0), f.Values(1)};
  const std::size_t bytes = static_cast<std::size_t>(kCells) * 8;
  int round = 0;
  for (auto _ : state) {
    const double* data = values[++round % 2].data();
    const int j = ::open(f.journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(j >= 0 && ::pwrite(j, data, bytes, 0) == static_cast<ssize_t>(bytes) && ::fdatasync(j) == 0, "journal");
    ::close(j);
    const int fd = ::open(f.flat.c_str(), O_WRONLY);
    Check(fd >= 0 && ::pwrite(fd, data, bytes, 0) == static_cast<ssize_t>(bytes) && ::fdatasync(fd) == 0, "flat");
    ::close(fd);
    Check(::unlink(f.journal.c_str()) == 0, "journal gone");
    const int folder = ::open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
    Check(folder >= 0 && ::fsync(folder) == 0, "folder sync");
    ::close(folder);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

BENCHMARK(Save_WriteCellsAt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Save_PlainJournal)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(Get().dir);
  return 0;
}
