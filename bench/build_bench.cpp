// Building a table from an extract: the sample extract with 10^7 records (the generator's person
// records), a table of region x sex x year (each with its total item) holding the sum of the
// weights, beside reading the same field data files plainly.
//
//   Build_Extract       the whole build through the build entry: the four field data files read in
//                       blocks, the weighted counts accumulated, the totals computed, every cell
//                       written, title and notes (a new output table each time, made untimed); the
//                       record pass decodes and sums on as many helper threads as the build takes
//   Build_Extract_OneThread  the same with the record pass on the calling thread alone
//   Read_FieldFiles     the bytes of the same four field data files read with pread in 1 MB pieces
//                       (warm page cache, as for the build)
//   Crosstab_Memory     the same sums computed from the records' codes and weights held in memory
//                       as plain arrays (what any cross-tabulation must at least do)
//   Decode_FieldFiles   the four field data files read as Read_FieldFiles reads them, and the same
//                       sums computed from the codes packed as the files pack them (the files'
//                       code widths, lowest bits first) and the weights stored as the file stores
//                       them, unpacked record by record (what any reader of these files must do)
//
// The sums are kept in four sets of cells, a record's in the set of its number modulo 4, added up
// at the end: one set would chain each record's addition to the last one into the same cell.
//
// Before any time counts, the built table is compared cell for cell with the in-memory sums.
// The extract is made once into $MARVIX_BENCH_DATA (default: a folder in the temporary folder that
// is kept, since making it takes a while) and reused while its record count matches.
//
//   build-bench/bench/build_bench [--benchmark_filter=...]
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
  // The codes as the field files pack them, the weights as stored, and how.
  std::vector<std::uint8_t> packed[3];
  std::uint32_t width[3] = {0, 0, 0};
  std::vector<std::uint8_t> stored;  // the weights, numericWidth bits each
  std::int32_t numericWidth = 0;
  double scale = 1.0;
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
      ExtractInfo info;
      Check(GOrbis_GetExtractInfo(t, &info) == STATUS_OK, "extract info");
      if (k < 3) {
        d->width[k] = info.codeWidth;
        Check(info.codeWidth >= 1 && info.codeWidth <= 8, "code width");
      } else {
        d->numericWidth = info.numericWidth;
        d->scale = info.scale == 0 ? 1.0 : info.scale;
      }
      Check(GOrbis_CloseTable(&t) == STATUS_OK, "close");
    }
    // Packed as the files pack them.
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t w = d->width[k];
      d->packed[k].assign((static_cast<std::size_t>(kRecords) * w + 7) / 8 + 8, 0);
      for (std::size_t i = 0; i < static_cast<std::size_t>(kRecords); ++i) {
        const std::size_t bit = i * w;
        d->packed[k][bit / 8] |= static_cast<std::uint8_t>(d->codes[k][i] << (bit % 8));
      }
    }
    const std::size_t size = d->numericWidth == 8 ? 2 : d->numericWidth == 16 ? 4 : 8;
    d->stored.assign(static_cast<std::size_t>(kRecords) * size, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRecords); ++i) {
      const double v = d->weights[i] / d->scale;
      if (size == 2) {
        const auto x = static_cast<std::int16_t>(std::llround(v));
        std::memcpy(&d->stored[i * 2], &x, 2);
      } else if (size == 4) {
        const auto x = static_cast<std::int32_t>(std::llround(v));
        std::memcpy(&d->stored[i * 4], &x, 4);
      } else {
        std::memcpy(&d->stored[i * 8], &v, 8);
      }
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

// threads: the helper threads of the record pass (GBld_SetExtractThreads).
void BuildExtract(benchmark::State& state, std::int32_t threads) {
  Data& d = Prepared();
  GBld_SetExtractThreads(threads);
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
  GBld_SetExtractThreads(-1);
}

void BM_Build_Extract(benchmark::State& state) { BuildExtract(state, -1); }
void BM_Build_Extract_OneThread(benchmark::State& state) { BuildExtract(state, 0); }

// The field files' bytes read in 1 MB pieces; the bytes read.
std::uint64_t ReadFieldFiles(const Data& d, std::vector<char>* buffer) {
  std::uint64_t bytes = 0;
  for (const std::string& f : d.files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open");
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, buffer->data(), buffer->size(), at);
      Check(n >= 0, "pread");
      if (n == 0) break;
      at += n;
      bytes += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer->data());
  }
  return bytes;
}

void BM_Read_FieldFiles(benchmark::State& state) {
  Data& d = Prepared();
  std::vector<char> buffer(kPiece);
  std::uint64_t bytes = 0;
  for (auto _ : state) bytes = ReadFieldFiles(d, &buffer);
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The cells of the four sets added up and checked against the expected sums (member cells only;
// the totals are the build's own work).
void CheckSums(const Data& d, const std::vector<double>& sums) {
  for (std::size_t r = 0; r < 10; ++r)
    for (std::size_t s = 0; s < 2; ++s)
      for (std::size_t y = 0; y < 20; ++y) {
        const std::size_t cell = (r << 7) | (s << 5) | y;
        double total = 0;
        for (std::size_t k = 0; k < 4; ++k) total += sums[k * 2048 + cell];
        const double want = d.expected[At(r, s, y)];
        Check(std::fabs(total - want) <= 1e-6 * std::max(1.0, want), "agreement with the sums");
      }
}

// The codes of count records from record first (a multiple of 8) unpacked into out (8 bytes of
// room past count): each packed byte's codes by a table of the 256 bytes.
void Unpack(const std::uint8_t* packed, std::uint32_t width, std::size_t first, std::size_t count, std::uint8_t* out) {
  const std::uint32_t perByte = 8 / width;
  const std::uint8_t* p = packed + first / perByte;
  if (width == 8) {
    std::memcpy(out, p, count);
    return;
  }
  static thread_local std::uint32_t tableWidth = 0;
  static thread_local std::uint64_t table[256];
  if (tableWidth != width) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      std::uint64_t codes = 0;
      for (std::uint32_t k = 0; k < perByte; ++k) codes |= std::uint64_t{(b >> (k * width)) & ((1U << width) - 1)} << (8 * k);
      table[b] = codes;
    }
    tableWidth = width;
  }
  for (std::size_t b = 0; b < (count + perByte - 1) / perByte; ++b) std::memcpy(out + b * perByte, &table[p[b]], 8);
}

// The weights of count records from record first as numbers.
void Weights(const Data& d, std::size_t first, std::size_t count, double* out) {
  if (d.numericWidth == 8) {
    const auto* x = reinterpret_cast<const std::int16_t*>(d.stored.data()) + first;
    for (std::size_t i = 0; i < count; ++i) out[i] = x[i] * d.scale;
  } else if (d.numericWidth == 16) {
    const auto* x = reinterpret_cast<const std::int32_t*>(d.stored.data()) + first;
    for (std::size_t i = 0; i < count; ++i) out[i] = x[i] * d.scale;
  } else {
    std::memcpy(out, d.stored.data() + first * 8, count * 8);
  }
}

// The codes unpacked and the weights read block by block, and summed.
void DecodeAndSum(const Data& d, double* sums) {
  constexpr std::size_t kBlock = 4096;
  std::uint8_t codes[3][kBlock + 16];
  double weights[kBlock];
  for (std::size_t first = 0; first < static_cast<std::size_t>(kRecords); first += kBlock) {
    const std::size_t count = std::min(kBlock, static_cast<std::size_t>(kRecords) - first);
    for (int k = 0; k < 3; ++k) Unpack(d.packed[k].data(), d.width[k], first, count, codes[k]);
    Weights(d, first, count, weights);
    for (std::size_t i = 0; i < count; ++i)
      sums[(i & 3) * 2048 + ((std::size_t{codes[0][i]} << 7) | (std::size_t{codes[1][i]} << 5) | codes[2][i])] +=
          weights[i];
  }
}

void BM_Decode_FieldFiles(benchmark::State& state) {
  Data& d = Prepared();
  std::vector<char> buffer(kPiece);
  std::vector<double> sums(4 * 2048, 0.0);
  DecodeAndSum(d, sums.data());
  CheckSums(d, sums);
  for (auto _ : state) {
    std::fill(sums.begin(), sums.end(), 0.0);
    ReadFieldFiles(d, &buffer);
    DecodeAndSum(d, sums.data());
    benchmark::DoNotOptimize(sums.data());
  }
}

void BM_Crosstab_Memory(benchmark::State& state) {
  Data& d = Prepared();
  std::vector<double> sums(4 * 2048, 0.0);
  const auto sum = [&] {
    std::fill(sums.begin(), sums.end(), 0.0);
    const std::uint8_t* r = d.codes[0].data();
    const std::uint8_t* s = d.codes[1].data();
    const std::uint8_t* y = d.codes[2].data();
    const double* w = d.weights.data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRecords); ++i)
      sums[(i & 3) * 2048 + ((static_cast<std::size_t>(r[i]) << 7) | (static_cast<std::size_t>(s[i]) << 5) | y[i])] +=
          w[i];
  };
  sum();
  CheckSums(d, sums);
  for (auto _ : state) {
    sum();
    benchmark::DoNotOptimize(sums.data());
  }
}

benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b) {
  return b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_Build_Extract)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Build_Extract_OneThread)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Read_FieldFiles)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Crosstab_Memory)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Decode_FieldFiles)->Apply([](auto* b) { Repeated(b); });

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  (void)GOrbis_StopEngine();
  return 0;
}
