// Building a table from a fixed-length-record data file: 10^6 and 10^7 generated person records of
// 42 bytes (41 characters and LF), a table of region x sex x year (each with its total item) x a
// series of two members, the count of the records and the sum of their weights, beside reading the
// same file in blocks of 32 KB and touching each record (the floor of any reader of this file).
// The first argument is the record count; the build's second the threads it reads with (0: one per
// idle core, at least half the cores, as a user's build does; -1: record by record, one after the
// other; 1: the calling thread alone, looking at the records in runs, as a user's build does on a
// machine with one idle core; more: that many), shown as the counter "threads" (under 0, as the load
// allowed when the counter was read).
//
//   Build_DataFile_KnownItems  the whole build through the build entry, every code already an item
//                              (no pre-scan): records read in 32 KB blocks, fields cut, codes
//                              mapped, cells written, totals computed, the table committed
//   Build_DataFile_NewItems    the same into dimensions without items: a pre-scan pass adds the
//                              codes first, then the data pass
//   Read_Blocks_32K            the same bytes read with pread in blocks of 32 KB, one byte of each
//                              record touched (warm page cache, as for the build)
//   Read_Blocks_32K_Threads    the same bytes read by that many threads at once, each taking the
//                              next run of ten 32 KB blocks into a room of its own and touching
//                              each record: what the machine's memory allows any reader of this
//                              file on that many threads (the page cache is far larger than the
//                              processor's caches, so every byte comes from memory)
//   CrossTab_Blocks_32K        the fair floor of the build on one core: the same blocks read, the
//                              four fields cut from each record and looked up or parsed, counts
//                              and weights summed, totals added, the cells written into a table
//                              (made untimed, as the build's is) and committed
//
// Before any time counts, the built table is compared cell for cell with sums computed from the
// generator's records; they are written to cells.csv for bench/duckdb/datafile_duckdb.mjs, which
// runs the same cross-tabulation in DuckDB over the same file. The data files are made once into
// $MARVIX_BENCH_DATA/datafile (default: a folder in the temporary folder that is kept).
//
//   build-bench/bench/datafile_bench [--benchmark_filter=...]
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Bld/bld.h"
#include "Bld/blddata.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"
#include "Samples/datafilegen.h"
#include "Samples/extractgen.h"
#include "benchextract.h"

namespace {

using benchextract::Check;
using benchextract::kRecords;

constexpr std::size_t kRecordBytes = GSAMPLES_DATA_LENGTH + 1;
constexpr std::size_t kBlock = 32768;
const char* const kFields[] = {"REGION", "SEX", "YEAR"};
const std::int32_t kPersonField[] = {0, 1, 3};

// Cells: 11 regions x 3 sexes x 21 years (the totals last) x 2 values (count, weight).
std::size_t At(std::size_t r, std::size_t s, std::size_t y, std::size_t v) { return ((r * 3 + s) * 21 + y) * 2 + v; }

struct Data {
  std::int32_t records = 0;
  std::string path;
  std::vector<double> expected;
};

Status Accumulate(const GSamplesPerson& p, void* user) {
  auto* sums = static_cast<std::vector<double>*>(user);
  const std::size_t r = static_cast<std::size_t>(std::stoi(p.region) - 1);
  const std::size_t s = p.sex == "1" ? 0 : 1;
  const std::size_t y = static_cast<std::size_t>(p.year - 2001);
  for (std::size_t rr : {r, std::size_t{10}})
    for (std::size_t ss : {s, std::size_t{2}})
      for (std::size_t yy : {y, std::size_t{20}}) {
        (*sums)[At(rr, ss, yy, 0)] += 1;
        (*sums)[At(rr, ss, yy, 1)] += p.weight;
      }
  return STATUS_OK;
}

// The sums for the DuckDB side: region, sex, year as codes, "" for a total.
void WriteCells(const Data& d, const std::string& dir) {
  std::FILE* f = std::fopen((dir + "/cells.csv").c_str(), "w");
  Check(f != nullptr, "cells.csv");
  std::fprintf(f, "region,sex,year,count,weight\n");
  for (int r = 0; r < 11; ++r)
    for (int s = 0; s < 3; ++s)
      for (int y = 0; y < 21; ++y) {
        const std::string region = r == 10 ? "" : (r < 9 ? "0" : "") + std::to_string(r + 1);
        const std::string sex = s == 2 ? "" : std::to_string(s + 1);
        const std::string year = y == 20 ? "" : std::to_string(2001 + y);
        const auto i = static_cast<std::size_t>(r), j = static_cast<std::size_t>(s), k = static_cast<std::size_t>(y);
        std::fprintf(f, "%s,%s,%s,%.17g,%.17g\n", region.c_str(), sex.c_str(), year.c_str(), d.expected[At(i, j, k, 0)],
                     d.expected[At(i, j, k, 1)]);
      }
  Check(std::fclose(f) == 0, "cells.csv");
}

// The data file of the first records of the generator (kRecords: person.txt, which DuckDB reads;
// fewer: person<records>.txt).
Data& Prepared(std::int64_t records) {
  static Data* data[2] = {nullptr, nullptr};
  const bool all = records == kRecords;
  Data*& d = data[all ? 1 : 0];
  if (d != nullptr) return *d;
  static const bool started = [] {
    benchextract::StartEngine("datafile_bench");
    return true;
  }();
  (void)started;
  d = new Data;
  d->records = static_cast<std::int32_t>(records);
  const std::string dir = benchextract::DataFolder("datafile");
  d->path = dir + (all ? std::string("/person.txt") : "/person" + std::to_string(records) + ".txt");
  std::error_code ec;
  if (std::filesystem::file_size(d->path, ec) != kRecordBytes * static_cast<std::size_t>(records)) {
    std::fprintf(stderr, "datafile_bench: writing %d records to %s\n", d->records, d->path.c_str());
    Check(GSamples_WriteDataFile(d->path, GSamplesDataFormat::kFixedLf, d->records) == STATUS_OK, "data file");
  }
  d->expected.assign(11 * 3 * 21 * 2, 0.0);
  Check(GSamples_ForEachPerson(GSAMPLES_PERSON_SEED, d->records, Accumulate, &d->expected) == STATUS_OK, "sums");
  if (all) WriteCells(*d, dir);
  return *d;
}

// A new definition over the data file and a new output table tied to it; with items, every code is
// an item already and a new code would fail the build.
struct Output {
  GBuildDefinition definition;
  TableHandle table = ORBIS_NO_TABLE;
};

void NewOutput(Data& d, Output* out, bool items, int round) {
  Check(out->definition.Clear() == STATUS_OK, "clear");
  Check(GSamples_DataFileDefinition(d.path, GSamplesDataFormat::kFixedLf, &out->definition) == STATUS_OK, "definition");
  Check(out->definition.AddSeries("VALUES", 0) == STATUS_OK, "series");
  Check(out->definition.AddSeriesMember("VALUES", "Count", "", "Counts") == STATUS_OK, "count");
  Check(out->definition.AddSeriesMember("VALUES", "Weight", "WEIGHT", "Numeric") == STATUS_OK, "weight");
  const std::string path = benchextract::DataFolder("datafile") + "/out" + std::to_string(round) + ".qxt";
  std::filesystem::remove(path);
  TableHandle t = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &t, ORBIS_FORMAT_LONG) == STATUS_OK, "output");
  Check(GOrbis_AddLanguage(t, GLANG_ENGLISH) == STATUS_OK, "language");
  for (std::int32_t k = 0; k < 3; ++k) {
    Check(GOrbis_InsertDimension(t, kFields[k], k) == STATUS_OK, "dimension");
    Check(GOrbis_SetDimensionFlags(t, k, items ? 2 : 0) == STATUS_OK, "policy");
    if (items) {
      std::vector<std::string> codes;
      Check(GSamples_PersonCodes(kPersonField[k], &codes) == STATUS_OK, "codes");
      for (const std::string& c : codes) {
        std::int32_t item = 0;
        Check(GOrbis_AddItem(t, k, c, &item) == STATUS_OK, "item");
      }
      Check(GOrbisu_AddTotalItem(t, k) == STATUS_OK, "total");
    }
    Check(out->definition.SetDimensionField(k, kFields[k]) == STATUS_OK, "tie");
  }
  Check(GOrbis_InsertDimension(t, "VALUES", 3) == STATUS_OK, "series dimension");
  Check(GOrbis_SetDimensionFlags(t, 3, 0) == STATUS_OK, "policy");
  Check(out->definition.SetDimensionField(3, "VALUES") == STATUS_OK, "tie");
  out->definition.SetOutputTable(t);
  out->table = t;
}

// Every member cell (and, with the totals, every total) against the generator's sums.
void Agree(Data& d, TableHandle t, bool totals) {
  std::vector<std::int32_t> item[4];
  for (std::int32_t k = 0; k < 3; ++k) {
    std::vector<std::string> codes;
    Check(GSamples_PersonCodes(kPersonField[k], &codes) == STATUS_OK, "codes");
    for (const std::string& c : codes) {
      std::int32_t i = 0;
      Check(GOrbis_GetItemByCode(t, k, c, &i) == STATUS_OK, "item of a code");
      item[k].push_back(i);
    }
    if (totals) item[k].push_back(static_cast<std::int32_t>(codes.size()));
  }
  for (const char* member : {"Count", "Weight"}) {
    std::int32_t i = 0;
    Check(GOrbis_GetItemByCode(t, 3, member, &i) == STATUS_OK, "member");
    item[3].push_back(i);
  }
  const std::size_t limit[3] = {item[0].size(), item[1].size(), item[2].size()};
  for (std::size_t r = 0; r < limit[0]; ++r)
    for (std::size_t s = 0; s < limit[1]; ++s)
      for (std::size_t y = 0; y < limit[2]; ++y)
        for (std::size_t v = 0; v < 2; ++v) {
          const std::int32_t* lists[4] = {&item[0][r], &item[1][s], &item[2][y], &item[3][v]};
          double value = 0;
          std::uint8_t missing = 0;
          Check(GOrbis_ReadCellsAt(t, nullptr, 1, lists, &value, &missing) == STATUS_OK, "read");
          const std::size_t rr = totals && r == limit[0] - 1 ? 10 : r;
          const std::size_t ss = totals && s == limit[1] - 1 ? 2 : s;
          const std::size_t yy = totals && y == limit[2] - 1 ? 20 : y;
          const double want = d.expected[At(rr, ss, yy, v)];
          Check(std::fabs(value - want) <= 1e-9 * std::max(1.0, want), "agreement with the sums");
        }
}

void Build(benchmark::State& state, bool items) {
  Data& d = Prepared(state.range(0));
  GBld_SetDataBuildSharing(static_cast<std::uint32_t>(state.range(1)), GBLD_BLOCKS_PER_BATCH);
  static int round = 0;
  {
    Output out;
    NewOutput(d, &out, items, round++);
    Check(GBld_RunTableBuild(nullptr, &out.definition, false) == STATUS_OK, "first build");
    Agree(d, out.table, items);
    Check(GOrbis_CloseAndDeleteTable(&out.table) == STATUS_OK, "drop");
  }
  for (auto _ : state) {
    state.PauseTiming();
    Output out;
    NewOutput(d, &out, items, round++);
    state.ResumeTiming();
    Check(GBld_RunTableBuild(nullptr, &out.definition, false) == STATUS_OK, "build");
    state.PauseTiming();
    Check(GOrbis_CloseAndDeleteTable(&out.table) == STATUS_OK, "drop");
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(d.records);
  state.counters["threads"] = GBld_DataBuildThreads();
  GBld_SetDataBuildSharing(0, GBLD_BLOCKS_PER_BATCH);
}

void BM_Build_DataFile_KnownItems(benchmark::State& state) { Build(state, true); }
void BM_Build_DataFile_NewItems(benchmark::State& state) { Build(state, false); }

void BM_Read_Blocks_32K(benchmark::State& state) {
  Data& d = Prepared(state.range(0));
  std::vector<char> buffer(kBlock - kBlock % kRecordBytes);
  std::uint64_t touched = 0;
  for (auto _ : state) {
    touched = 0;
    const int fd = ::open(d.path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open");
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
      Check(n >= 0, "pread");
      if (n == 0) break;
      at += n;
      for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(kRecordBytes)) touched += static_cast<unsigned char>(buffer[static_cast<std::size_t>(i) + 12]);
    }
    ::close(fd);
    benchmark::DoNotOptimize(touched);
  }
  state.counters["records"] = static_cast<double>(d.records);
}

void BM_Read_Blocks_32K_Threads(benchmark::State& state) {
  Data& d = Prepared(state.range(0));
  const auto threads = static_cast<std::size_t>(state.range(1));
  const std::size_t run = 10 * (kBlock - kBlock % kRecordBytes);
  std::uint64_t touched = 0;
  for (auto _ : state) {
    const int fd = ::open(d.path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open");
    std::atomic<off_t> next{0};
    std::atomic<std::uint64_t> total{0};
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < threads; ++t) {
      readers.emplace_back([&] {
        std::vector<char> room(run);
        std::uint64_t mine = 0;
        for (;;) {
          const off_t at = next.fetch_add(static_cast<off_t>(run));
          const ssize_t n = ::pread(fd, room.data(), run, at);
          Check(n >= 0, "pread");
          if (n == 0) break;
          for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(kRecordBytes))
            mine += static_cast<unsigned char>(room[static_cast<std::size_t>(i) + 12]);
        }
        total += mine;
      });
    }
    for (std::thread& t : readers) t.join();
    ::close(fd);
    touched = total.load();
    benchmark::DoNotOptimize(touched);
  }
  state.counters["records"] = static_cast<double>(d.records);
  state.counters["threads"] = static_cast<double>(threads);
}

// The same cross-tabulation done plainly: the file read in the same blocks, REGION, SEX, YEAR and
// WEIGHT cut from each record and looked up or parsed, the counts and weights summed, the totals
// added from the member cells, and the cells written into a table made untimed and committed.
struct Tabulation {
  std::int32_t region[100];  // by the code's two digits
  std::int32_t year[10000];  // by the year
  std::vector<double> sums;
};

void CrossTabulate(const Data& d, const Tabulation& codes, std::vector<double>* sums) {
  sums->assign(11 * 3 * 21 * 2, 0.0);
  std::vector<char> buffer(kBlock - kBlock % kRecordBytes);
  const int fd = ::open(d.path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open");
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    Check(n >= 0 && n % static_cast<ssize_t>(kRecordBytes) == 0, "pread");
    if (n == 0) break;
    at += n;
    for (const char* r = buffer.data(); r < buffer.data() + n; r += kRecordBytes) {
      const auto digit = [r](int i) { return r[i] - '0'; };
      const std::int32_t region = codes.region[digit(10) * 10 + digit(11)];
      const std::int32_t sex = digit(12) - 1;
      const std::int32_t year = codes.year[digit(16) * 1000 + digit(17) * 100 + digit(18) * 10 + digit(19)];
      Check(region >= 0 && (sex == 0 || sex == 1) && year >= 0, "code");
      const char* w = r + 20;
      while (*w == ' ') ++w;
      int weight = 0;
      Check(std::from_chars(w, r + 25, weight).ptr == r + 25, "weight");
      const std::size_t cell = At(static_cast<std::size_t>(region), static_cast<std::size_t>(sex),
                                  static_cast<std::size_t>(year), 0);
      (*sums)[cell] += 1;
      (*sums)[cell + 1] += weight;
    }
  }
  ::close(fd);
  // The totals (the last item of each dimension) from the member cells.
  for (std::size_t r = 0; r < 11; ++r)
    for (std::size_t s = 0; s < 3; ++s)
      for (std::size_t y = 0; y < 21; ++y)
        if (r == 10 || s == 2 || y == 20)
          for (std::size_t v = 0; v < 2; ++v) {
            double total = 0;
            for (std::size_t rr = r == 10 ? 0 : r; rr < (r == 10 ? 10 : r + 1); ++rr)
              for (std::size_t ss = s == 2 ? 0 : s; ss < (s == 2 ? 2 : s + 1); ++ss)
                for (std::size_t yy = y == 20 ? 0 : y; yy < (y == 20 ? 20 : y + 1); ++yy) total += (*sums)[At(rr, ss, yy, v)];
            (*sums)[At(r, s, y, v)] = total;
          }
}

void WriteCells(TableHandle t, const std::vector<double>& sums) {
  std::vector<std::int32_t> items[4];
  for (std::int32_t r = 0; r < 11; ++r)
    for (std::int32_t s = 0; s < 3; ++s)
      for (std::int32_t y = 0; y < 21; ++y)
        for (std::int32_t v = 0; v < 2; ++v) {
          items[0].push_back(r);
          items[1].push_back(s);
          items[2].push_back(y);
          items[3].push_back(v);
        }
  const std::int32_t* lists[4] = {items[0].data(), items[1].data(), items[2].data(), items[3].data()};
  Check(GOrbis_WriteCellsAt(t, static_cast<std::int32_t>(sums.size()), lists, sums.data(), nullptr) == STATUS_OK,
        "cells");
  Check(GOrbis_CommitTable(t) == STATUS_OK, "commit");
}

void BM_CrossTab_Blocks_32K(benchmark::State& state) {
  Data& d = Prepared(state.range(0));
  static int round = 0;
  Tabulation codes;
  std::fill(std::begin(codes.region), std::end(codes.region), -1);
  std::fill(std::begin(codes.year), std::end(codes.year), -1);
  for (std::int32_t k : {0, 2}) {
    std::vector<std::string> list;
    Check(GSamples_PersonCodes(kPersonField[k], &list) == STATUS_OK, "codes");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const int at = std::stoi(list[i]);
      (k == 0 ? codes.region : codes.year)[at] = static_cast<std::int32_t>(i);
    }
  }
  std::vector<double> sums;
  CrossTabulate(d, codes, &sums);
  for (std::size_t i = 0; i < sums.size(); ++i)
    Check(std::fabs(sums[i] - d.expected[i]) <= 1e-9 * std::max(1.0, d.expected[i]), "agreement with the sums");
  for (auto _ : state) {
    state.PauseTiming();
    Output out;
    NewOutput(d, &out, true, round++);
    for (const char* member : {"Count", "Weight"}) {
      std::int32_t item = 0;
      Check(GOrbis_AddItem(out.table, 3, member, &item) == STATUS_OK, "member");
    }
    state.ResumeTiming();
    CrossTabulate(d, codes, &sums);
    WriteCells(out.table, sums);
    state.PauseTiming();
    Check(GOrbis_CloseAndDeleteTable(&out.table) == STATUS_OK, "drop");
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(d.records);
}

benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b) {
  return b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Iterations(1);
}

constexpr std::int64_t kMillion = 1000000;

BENCHMARK(BM_Build_DataFile_KnownItems)->Apply([](auto* b) {
  Repeated(b->ArgNames({"records", "threads"})
               ->Args({kMillion, 0})
               ->Args({kRecords, 0})
               ->Args({kMillion, -1})
               ->Args({kRecords, -1})
               ->Args({kRecords, 1})
               ->Args({kRecords, 2})
               ->Args({kRecords, 4})
               ->Args({kRecords, 8}));
});
BENCHMARK(BM_Build_DataFile_NewItems)->Apply([](auto* b) {
  Repeated(b->ArgNames({"records", "threads"})->Args({kRecords, 0})->Args({kRecords, -1})->Args({kRecords, 1}));
});
BENCHMARK(BM_Read_Blocks_32K)->Apply([](auto* b) { Repeated(b->ArgName("records")->Arg(kMillion)->Arg(kRecords)); });
BENCHMARK(BM_Read_Blocks_32K_Threads)->Apply([](auto* b) {
  Repeated(b->ArgNames({"records", "threads"})->Args({kRecords, 2})->Args({kRecords, 4})->Args({kRecords, 8}));
});
BENCHMARK(BM_CrossTab_Blocks_32K)->Apply([](auto* b) { Repeated(b->ArgName("records")->Arg(kMillion)->Arg(kRecords)); });

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  (void)GOrbis_StopEngine();
  return 0;
}
