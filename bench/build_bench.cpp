// Building a table from an extract: the sample extract with 10^7 records (the generator's person
// records), a table of region x sex x year (each with its total item) holding the sum of the
// weights, beside reading the same field data files plainly.
//
//   Build_Extract       the whole build through the build entry: the four field data files read in
//                       blocks, the weighted counts accumulated, the totals computed, every cell
//                       written, title and notes (a new output table each time, made untimed)
//   Read_FieldFiles     the bytes of the same four field data files read with pread in 1 MB pieces
//                       (warm page cache, as for the build)
//   Crosstab_Memory     the same sums computed from the records' codes and weights held in memory
//                       as plain arrays (what any cross-tabulation must at least do)
//
// Before any time counts, the built table is compared cell for cell with the in-memory sums.
// The extract is made once into $MARVIX_BENCH_DATA (default: a folder in the temporary folder that
// is kept, since making it takes a while) and reused while its record count matches.
//
//   build-bench/bench/build_bench [--benchmark_filter=...]
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bld/bld.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"
#include "Samples/extractgen.h"
#include "benchextract.h"

namespace {

using benchextract::Check;
using benchextract::kRecords;

constexpr std::size_t kPiece = 1 << 20;
const char* const kFields[] = {"REGION", "SEX", "YEAR"};
const std::int32_t kPersonField[] = {0, 1, 3};

struct Data {
  GBuildDefinition definition;
  std::vector<std::string> files;          // the field data files the build reads
  std::vector<std::uint8_t> codes[3];      // per record: region, sex, year item
  std::vector<double> weights;
  std::vector<double> expected;            // 11 x 3 x 21 sums, the totals last in each dimension
};

std::size_t At(std::size_t r, std::size_t s, std::size_t y) { return (r * 3 + s) * 21 + y; }

// For the comparison with DuckDB (bench/duckdb): the records as CSV (item numbers and the weight)
// and the sums the build must give, with -1 for a total; written once.
void WriteCsvFiles(const Data& d, const std::string& dir) {
  const std::string records = dir + "/records.csv";
  if (!std::filesystem::exists(records)) {
    const std::string work = records + ".part";
    std::FILE* f = std::fopen(work.c_str(), "w");
    Check(f != nullptr, "records.csv");
    std::fprintf(f, "region,sex,year,weight\n");
    for (std::size_t i = 0; i < d.weights.size(); ++i)
      std::fprintf(f, "%d,%d,%d,%.17g\n", d.codes[0][i], d.codes[1][i], d.codes[2][i], d.weights[i]);
    Check(std::fclose(f) == 0, "records.csv");
    std::filesystem::rename(work, records);
  }
  std::FILE* f = std::fopen((dir + "/cells.csv").c_str(), "w");
  Check(f != nullptr, "cells.csv");
  std::fprintf(f, "region,sex,year,value\n");
  for (int r = 0; r < 11; ++r)
    for (int s = 0; s < 3; ++s)
      for (int y = 0; y < 21; ++y)
        std::fprintf(f, "%d,%d,%d,%.17g\n", r == 10 ? -1 : r, s == 2 ? -1 : s, y == 20 ? -1 : y,
                     d.expected[At(static_cast<std::size_t>(r), static_cast<std::size_t>(s), static_cast<std::size_t>(y))]);
  Check(std::fclose(f) == 0, "cells.csv");
}

Data& Prepared() {
  static Data* data = [] {
    benchextract::StartEngine("build_bench");
    auto* d = new Data;
    benchextract::PrepareExtract(&d->definition);
    // The codes and weights in memory, read once through the engine, and the expected sums.
    for (const char* name : {"REGION", "SEX", "YEAR", "WEIGHT"}) d->files.push_back(benchextract::FieldFile(d->definition, name));
    std::vector<std::int32_t> codes(kRecords);
    for (int k = 0; k < 4; ++k) {
      TableHandle t = ORBIS_NO_TABLE;
      Check(GOrbis_OpenTable(d->files[static_cast<std::size_t>(k)], 2, &t) == STATUS_OK, "open");
      std::uint8_t empty = 0;
      if (k < 3) {
        Check(GOrbis_RewindExtractCodes(t, &empty) == STATUS_OK, "rewind");
        Check(GOrbis_ReadExtractCodes(t, kRecords, codes.data()) == STATUS_OK, "codes");
        d->codes[k].assign(codes.begin(), codes.end());
      } else {
        Check(GOrbis_RewindExtractNumbers(t, &empty) == STATUS_OK, "rewind");
        d->weights.resize(kRecords);
        std::vector<std::uint8_t> below(kRecords);
        Check(GOrbis_ReadExtractNumbers(t, kRecords, d->weights.data(), below.data()) == STATUS_OK, "numbers");
      }
      Check(GOrbis_CloseTable(&t) == STATUS_OK, "close");
    }
    d->expected.assign(11 * 3 * 21, 0.0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRecords); ++i) {
      const std::size_t r = d->codes[0][i], s = d->codes[1][i], y = d->codes[2][i];
      for (std::size_t rr : {r, std::size_t{10}})
        for (std::size_t ss : {s, std::size_t{2}})
          for (std::size_t yy : {y, std::size_t{20}}) d->expected[At(rr, ss, yy)] += d->weights[i];
    }
    WriteCsvFiles(*d, benchextract::DataFolder());
    return d;
  }();
  return *data;
}

// A new output table of region x sex x year with totals, tied to the definition.
TableHandle NewOutput(Data& d, int round) {
  const std::string path = benchextract::DataFolder() + "/out" + std::to_string(round) + ".qxt";
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
  TableHandle t = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &t, ORBIS_FORMAT_LONG) == STATUS_OK, "output");
  Check(GOrbis_SetMissingMode(t, 1, 1) == STATUS_OK, "missing mode");
  Check(GOrbis_AddLanguage(t, GLANG_ENGLISH) == STATUS_OK, "language");
  for (std::int32_t k = 0; k < 3; ++k) {
    Check(GOrbis_InsertDimension(t, kFields[k], k) == STATUS_OK, "dimension");
    std::vector<std::string> codes;
    Check(GSamples_PersonCodes(kPersonField[k], &codes) == STATUS_OK, "codes");
    for (const std::string& c : codes) {
      std::int32_t item = 0;
      Check(GOrbis_AddItem(t, k, c, &item) == STATUS_OK, "item");
    }
    Check(GOrbisu_AddTotalItem(t, k) == STATUS_OK, "total");
    Check(d.definition.SetDimensionField(k, kFields[k]) == STATUS_OK, "tie");
  }
  d.definition.SetOutputTable(t);
  return t;
}

void Agree(Data& d, TableHandle t) {
  for (std::int32_t r = 0; r < 11; ++r)
    for (std::int32_t s = 0; s < 3; ++s)
      for (std::int32_t y = 0; y < 21; ++y) {
        const std::int32_t items[3] = {r, s, y};
        const std::int32_t* lists[3] = {&items[0], &items[1], &items[2]};
        double v = 0;
        std::uint8_t missing = 0;
        Check(GOrbis_ReadCellsAt(t, nullptr, 1, lists, &v, &missing) == STATUS_OK, "read");
        const double want = d.expected[At(static_cast<std::size_t>(r), static_cast<std::size_t>(s),
                                          static_cast<std::size_t>(y))];
        Check(missing == 0 && std::fabs(v - want) <= 1e-6 * std::max(1.0, want), "agreement with the sums");
      }
}

void BM_Build_Extract(benchmark::State& state) {
  Data& d = Prepared();
  static int round = 0;
  {
    TableHandle t = NewOutput(d, round++);
    Check(GBld_RunTableBuild(nullptr, &d.definition, false) == STATUS_OK, "first build");
    Agree(d, t);
    Check(GOrbis_CloseAndDeleteTable(&t) == STATUS_OK, "drop");
  }
  for (auto _ : state) {
    state.PauseTiming();
    TableHandle t = NewOutput(d, round++);
    state.ResumeTiming();
    Check(GBld_RunTableBuild(nullptr, &d.definition, false) == STATUS_OK, "build");
    state.PauseTiming();
    Check(GOrbis_CloseAndDeleteTable(&t) == STATUS_OK, "drop");
    state.ResumeTiming();
  }
  state.counters["records"] = kRecords;
}

void BM_Read_FieldFiles(benchmark::State& state) {
  Data& d = Prepared();
  std::vector<char> buffer(kPiece);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& f : d.files) {
      const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
      Check(fd >= 0, "open");
      off_t at = 0;
      for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        Check(n >= 0, "pread");
        if (n == 0) break;
        at += n;
        bytes += static_cast<std::uint64_t>(n);
      }
      ::close(fd);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Crosstab_Memory(benchmark::State& state) {
  Data& d = Prepared();
  for (auto _ : state) {
    std::vector<double> sums(16 * 4 * 32, 0.0);
    const std::uint8_t* r = d.codes[0].data();
    const std::uint8_t* s = d.codes[1].data();
    const std::uint8_t* y = d.codes[2].data();
    const double* w = d.weights.data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRecords); ++i)
      sums[(static_cast<std::size_t>(r[i]) << 7) | (static_cast<std::size_t>(s[i]) << 5) | y[i]] += w[i];
    benchmark::DoNotOptimize(sums.data());
  }
}

benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b) {
  return b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_Build_Extract)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Read_FieldFiles)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Crosstab_Memory)->Apply([](auto* b) { Repeated(b); });

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  (void)GOrbis_StopEngine();
  return 0;
}
