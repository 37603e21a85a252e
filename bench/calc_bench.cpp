// Group calculation and merging through the engine, beside reading the same cells plainly.
//
// The table: three code dimensions of 100 items (10^6 member cells, whole numbers below 20,000)
// and a total item on every dimension (a summed group of its 100 items), so 101^3 cells in all
// once the groups are computed. A flat file holds the 10^6 member cells as doubles in the same
// order.
//
//   GroupCalc_Engine    every group cell of a table just opened computed and written
//                       (GOrbis_CalculateGroups), and the table closed: its rewritten blocks reach
//                       the file and the commit syncs them; before each run, untimed, the table's
//                       member cells are replaced by the other of two sets, so that every run
//                       changes every total
//   GroupCalc_Fast      the builder's fast calculation of the same groups: the table's cells loaded
//                       into memory, then the two passes (GOrbis_PrepareFastCalc with the load)
//   GroupCalc_Plain     the floor: a flat file of the members read (the two sets in turn), every
//                       total of the 101^3 cells summed in memory, and the 101^3 cells written over a
//                       file in place with pwrite and synced (as the engine's close syncs)
//   Read_Engine         the 10^6 member cells read through the engine in cross-product pages
//   Read_Pread          the flat file read with pread in 1 MB pieces
//   Merge_Engine        a second table of the same items and other cells merged into the open one
//                       (work copy, items matched, every cell replaced, copy renamed over the table)
//   Merge_PlainRead     both flat files read with pread
//   Merge_PlainCopy     both flat files read, the second's cells laid over the first's, the result
//                       written to a new file, synced and renamed over the first, the folder synced
//                       (the rename made durable, as the merge does)
//
// Every benchmark runs 5 times and reports mean, median and spread; compare the medians.
// The engine runs with the cache budgets the program sets at start-up (a 1 MB record cache);
// CALC_BENCH_DEFAULT_CACHE=1 leaves the engine's starting budgets instead.
//
//   build-bench/bench/calc_bench
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscalc.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbismerge.h"
#include "Orbisu/orbisu.h"

namespace {

constexpr std::int32_t kItems = 100;
constexpr std::int32_t kCells = kItems * kItems * kItems;
constexpr std::size_t kPiece = 1 << 20;

std::string Folder() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("calc_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "calc_bench: %s failed\n", what);
  std::exit(1);
}

double Value(std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t seed) {
  return static_cast<double>((i * 7919 + j * 104729 + k * 1299709 + seed * 31) % 20000);
}

// prefix followed by the number (built by appending: gcc 12 warns falsely on "literal" + string).
std::string Numbered(const char* prefix, std::int32_t n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

void StartEngine() {
  static bool started = false;
  if (started) return;
  ::setenv("MARVIX_RESOURCES", MARVIX_BENCH_BUNDLES, 0);  // the build's bundles unless told otherwise
  Check(GLangm_Load(GLANGM_PREFIX) == STATUS_OK, "language bundles");
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
  // The budgets the program sets at start-up (its cell cache and its 1 MB record cache).
  if (std::getenv("CALC_BENCH_DEFAULT_CACHE") == nullptr) {
    Check(GOrbis_SetCellCacheBudget(104000) == STATUS_OK, "cell cache budget");
    Check(GOrbis_SetRecordCacheBudget(1000000) == STATUS_OK, "record cache budget");
  }
  started = true;
}

// A table of the shape with cells of the seed, a total item on every dimension (cells not yet
// computed), and the flat file of its member cells.
void Build(const std::string& name, std::int32_t seed) {
  StartEngine();
  const std::string path = Folder() + "/" + name + ".qxt";
  if (std::filesystem::exists(path)) return;
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create");
  for (std::int32_t d = 0; d < 3; ++d) {
    Check(GOrbis_InsertDimension(h, Numbered("D", d), d) == STATUS_OK, "dimension");
    for (std::int32_t i = 0; i < kItems; ++i) {
      std::int32_t item = -1;
      Check(GOrbis_AddItem(h, d, Numbered("I", i), &item) == STATUS_OK, "item");
    }
  }
  std::vector<std::int32_t> a, b, c;
  std::vector<double> values;
  std::vector<double> flat;
  flat.reserve(kCells);
  auto flush = [&] {
    const std::int32_t* items[] = {a.data(), b.data(), c.data()};
    Check(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(a.size()), items, values.data(), nullptr) == STATUS_OK,
          "write cells");
    a.clear();
    b.clear();
    c.clear();
    values.clear();
  };
  for (std::int32_t i = 0; i < kItems; ++i)
    for (std::int32_t j = 0; j < kItems; ++j)
      for (std::int32_t k = 0; k < kItems; ++k) {
        a.push_back(i);
        b.push_back(j);
        c.push_back(k);
        values.push_back(Value(i, j, k, seed));
        flat.push_back(values.back());
        if (a.size() == 65536) flush();
      }
  if (!a.empty()) flush();
  for (std::int32_t d = 0; d < 3; ++d) Check(GOrbisu_AddTotalItem(h, d) == STATUS_OK, "total item");
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
  const std::string flatPath = Folder() + "/" + name + ".flat";
  const int fd = ::open(flatPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "flat file");
  const auto bytes = static_cast<ssize_t>(flat.size() * sizeof(double));
  Check(::pwrite(fd, flat.data(), static_cast<std::size_t>(bytes), 0) == bytes, "flat write");
  Check(::close(fd) == 0, "flat close");
}

std::string TablePath(const char* name) { return Folder() + "/" + name + ".qxt"; }
std::string FlatPath(const char* name) { return Folder() + "/" + name + ".flat"; }

// Reads the flat file into out with pread in 1 MB pieces.
void ReadFlat(const std::string& path, std::vector<double>* out) {
  out->resize(kCells);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open flat");
  auto* bytes = reinterpret_cast<char*>(out->data());
  const std::size_t total = out->size() * sizeof(double);
  for (std::size_t at = 0; at < total; at += kPiece) {
    const std::size_t n = std::min(kPiece, total - at);
    Check(::pread(fd, bytes + at, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n), "pread");
  }
  ::close(fd);
}

// Writes cells to the file with pwrite in 1 MB pieces, synced when sync says so. A file there is
// written over in place, as the engine writes its table (cutting it off first frees its blocks and
// makes the next write wait for them, which the engine never does).
void WriteFlat(const std::string& path, const std::vector<double>& cells, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  Check(fd >= 0, "open for writing");
  const auto* bytes = reinterpret_cast<const char*>(cells.data());
  const std::size_t total = cells.size() * sizeof(double);
  for (std::size_t at = 0; at < total; at += kPiece) {
    const std::size_t n = std::min(kPiece, total - at);
    Check(::pwrite(fd, bytes + at, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n), "pwrite");
  }
  if (sync) Check(::fsync(fd) == 0, "fsync");
  ::close(fd);
}

void BM_GroupCalc_Fast(benchmark::State& state) {
  Build("calc", 1);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(TablePath("calc"), ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open");
  for (auto _ : state) {
    FastCalcState fast;
    Check(GOrbis_PrepareFastCalc(h, &fast, 0x7 | ORBIS_FASTCALC_LOAD) == STATUS_OK, "prepare");
    Check(GOrbis_FastCalcLastDim(&fast) == STATUS_OK, "last dimension");
    Check(GOrbis_FastCalcOtherDims(&fast) == STATUS_OK, "other dimensions");
    benchmark::DoNotOptimize(fast.values[0]);
    GOrbis_FreeFastCalc(&fast);
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

// Checks the cells of items 0 to n-1 of every dimension against expected (n^3 values, the last
// dimension fastest), read a row at a time.
void CheckCells(TableHandle h, std::int32_t n, const std::vector<double>& expected, const char* what) {
  std::vector<std::int32_t> items(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) items[static_cast<std::size_t>(i)] = i;
  std::vector<double> values(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t* lists[] = {&items[static_cast<std::size_t>(i)], &items[static_cast<std::size_t>(j)],
                                     items.data()};
      const std::int32_t counts[] = {1, 1, n};
      Check(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, n) == STATUS_OK, "read");
      const std::size_t row = (static_cast<std::size_t>(i) * n + static_cast<std::size_t>(j)) * n;
      for (std::size_t k = 0; k < values.size(); ++k) Check(values[k] == expected[row + k], what);
    }
}

// The 101^3 cells with their totals (slot 100 of each dimension), summed from the member cells.
void PlainTotals(const std::vector<double>& members, std::vector<double>* all) {
  constexpr std::size_t n = kItems + 1;
  all->assign(n * n * n, 0.0);
  double* out = all->data();
  for (std::size_t i = 0; i < static_cast<std::size_t>(kItems); ++i)
    for (std::size_t j = 0; j < static_cast<std::size_t>(kItems); ++j) {
      const double* from = members.data() + (i * kItems + j) * kItems;
      double* row = out + (i * n + j) * n;
      double sum = 0;
      for (std::size_t k = 0; k < static_cast<std::size_t>(kItems); ++k) {
        row[k] = from[k];
        sum += from[k];
      }
      row[kItems] = sum;
    }
  // Totals over the second dimension, then the first (each including the totals made before).
  for (std::size_t i = 0; i < static_cast<std::size_t>(kItems); ++i)
    for (std::size_t j = 0; j < static_cast<std::size_t>(kItems); ++j)
      for (std::size_t k = 0; k < n; ++k) out[(i * n + kItems) * n + k] += out[(i * n + j) * n + k];
  for (std::size_t i = 0; i < static_cast<std::size_t>(kItems); ++i)
    for (std::size_t jk = 0; jk < n * n; ++jk) out[kItems * n * n + jk] += out[i * n * n + jk];
}

// The group calculation's table and the two sets of member cells its runs alternate between, so
// that every timed calculation changes every total (a block whose bytes come out as stored is
// left alone, which a repeat over unchanged members would measure instead of the work).
constexpr std::int32_t kGroupSeeds[] = {1, 3};

std::string MemberPath(std::int32_t seed) { return Folder() + "/" + Numbered("members", seed) + ".flat"; }

// The member cells of the seed in the flat file's order, and that flat file written once.
const std::vector<double>& MemberSet(std::int32_t seed) {
  static std::vector<double> sets[2];
  std::vector<double>& set = sets[seed == kGroupSeeds[0] ? 0 : 1];
  if (!set.empty()) return set;
  set.reserve(kCells);
  for (std::int32_t i = 0; i < kItems; ++i)
    for (std::int32_t j = 0; j < kItems; ++j)
      for (std::int32_t k = 0; k < kItems; ++k) set.push_back(Value(i, j, k, seed));
  if (!std::filesystem::exists(MemberPath(seed))) WriteFlat(MemberPath(seed), set, false);
  return set;
}

// Writes the member cells of the seed into the table "groups" and leaves it closed, so that the
// calculation that follows starts from an opened table as a user's does.
void WriteMembers(std::int32_t seed) {
  const std::vector<double>& set = MemberSet(seed);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(TablePath("groups"), 0, &h) == STATUS_OK, "open");
  std::vector<std::int32_t> a, b, c;
  constexpr std::int32_t kBatch = 65536;
  for (std::int32_t first = 0; first < kCells; first += kBatch) {
    const std::int32_t n = std::min(kBatch, kCells - first);
    a.resize(static_cast<std::size_t>(n));
    b.resize(static_cast<std::size_t>(n));
    c.resize(static_cast<std::size_t>(n));
    for (std::int32_t x = 0; x < n; ++x) {
      const std::int32_t cell = first + x;
      a[static_cast<std::size_t>(x)] = cell / (kItems * kItems);
      b[static_cast<std::size_t>(x)] = cell / kItems % kItems;
      c[static_cast<std::size_t>(x)] = cell % kItems;
    }
    const std::int32_t* items[] = {a.data(), b.data(), c.data()};
    Check(GOrbis_WriteCellsAt(h, n, items, set.data() + first, nullptr) == STATUS_OK, "write members");
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

// The seed whose members the next timed run of a side works on (each side alternates by itself).
std::int32_t NextSeed(std::int32_t* runs) { return kGroupSeeds[(*runs)++ % 2]; }

void BM_GroupCalc_Engine(benchmark::State& state) {
  Build("groups", 1);
  // Before any time counts, once: for both sets of members, the calculated cells are the plain totals.
  static bool checked = false;
  if (!checked) {
    std::vector<double> all;
    for (const std::int32_t seed : kGroupSeeds) {
      WriteMembers(seed);
      PlainTotals(MemberSet(seed), &all);
      TableHandle h = ORBIS_NO_TABLE;
      Check(GOrbis_OpenTable(TablePath("groups"), 0, &h) == STATUS_OK, "open");
      Check(GOrbis_CalculateGroups(h) == STATUS_OK, "calculate");
      CheckCells(h, kItems + 1, all, "agreement with the plain totals");
      Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
    }
    checked = true;
  }
  static std::int32_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WriteMembers(NextSeed(&runs));
    TableHandle h = ORBIS_NO_TABLE;
    Check(GOrbis_OpenTable(TablePath("groups"), 0, &h) == STATUS_OK, "open");
    state.ResumeTiming();
    Check(GOrbis_CalculateGroups(h) == STATUS_OK, "calculate");
    Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
  }
}

void BM_GroupCalc_Plain(benchmark::State& state) {
  for (const std::int32_t seed : kGroupSeeds) (void)MemberSet(seed);
  // Kept from one run to the next, so that the floor reads into memory already in place.
  static std::vector<double> members;
  static std::vector<double> all;
  static std::int32_t runs = 0;
  const std::string out = Folder() + "/totals.flat";
  // The output file is there before any time counts: every run writes over it in place.
  if (!std::filesystem::exists(out)) WriteFlat(out, std::vector<double>((kItems + 1) * (kItems + 1) * (kItems + 1)), false);
  for (auto _ : state) {
    ReadFlat(MemberPath(NextSeed(&runs)), &members);
    PlainTotals(members, &all);
    WriteFlat(out, all, true);
  }
}

void BM_Read_Engine(benchmark::State& state) {
  Build("calc", 1);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(TablePath("calc"), ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open");
  // Member items are slots 0 to 99 of every dimension (the totals took slot 100).
  std::vector<std::int32_t> items(kItems);
  for (std::int32_t i = 0; i < kItems; ++i) items[static_cast<std::size_t>(i)] = i;
  constexpr std::int32_t kRows = 80;  // pages of 8,000 cells
  std::vector<double> values(static_cast<std::size_t>(kRows) * kItems);
  for (auto _ : state) {
    double sum = 0;
    for (std::int32_t i = 0; i < kItems; ++i) {
      for (std::int32_t j = 0; j < kItems; j += kRows) {
        const std::int32_t rows = std::min(kRows, kItems - j);
        const std::int32_t* lists[] = {&items[static_cast<std::size_t>(i)], &items[static_cast<std::size_t>(j)],
                                       items.data()};
        const std::int32_t counts[] = {1, rows, kItems};
        Check(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr,
                               static_cast<std::int32_t>(values.size())) == STATUS_OK,
              "read");
        for (std::int32_t n = 0; n < rows * kItems; ++n) sum += values[static_cast<std::size_t>(n)];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

void BM_Read_Pread(benchmark::State& state) {
  Build("calc", 1);
  static std::vector<double> values;  // in place from one run to the next
  for (auto _ : state) {
    ReadFlat(FlatPath("calc"), &values);
    benchmark::DoNotOptimize(values.data());
  }
}

void BM_Merge_Engine(benchmark::State& state) {
  Build("merged", 1);
  Build("other", 2);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(TablePath("merged"), 0, &h) == STATUS_OK, "open");
  // Before any time counts: a merge leaves the other table's member cells in the table.
  {
    Check(GOrbis_MergeTable(&h, TablePath("other"), 1) == STATUS_OK, "merge");
    std::vector<double> other;
    ReadFlat(FlatPath("other"), &other);
    CheckCells(h, kItems, other, "the other table's cells after the merge");
  }
  for (auto _ : state) Check(GOrbis_MergeTable(&h, TablePath("other"), 1) == STATUS_OK, "merge");
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

void BM_Merge_PlainRead(benchmark::State& state) {
  Build("merged", 1);
  Build("other", 2);
  static std::vector<double> first, second;  // in place from one run to the next
  for (auto _ : state) {
    ReadFlat(FlatPath("merged"), &first);
    ReadFlat(FlatPath("other"), &second);
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
  }
}

void BM_Merge_PlainCopy(benchmark::State& state) {
  Build("merged", 1);
  Build("other", 2);
  static std::vector<double> first, second;  // in place from one run to the next
  const std::string work = Folder() + "/merged.work";
  for (auto _ : state) {
    ReadFlat(FlatPath("merged"), &first);
    ReadFlat(FlatPath("other"), &second);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = second[i];
    WriteFlat(work, first, true);
    Check(std::rename(work.c_str(), FlatPath("merged").c_str()) == 0, "rename");
    const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(folder >= 0 && ::fsync(folder) == 0, "folder sync");
    ::close(folder);
  }
}

// A wide two-dimensional table: 1,100 x 1,030 items, of which 1,097 x 1,027 members and three
// summed groups per dimension (the first half of the members, the second half, and a total of
// those two groups), so both dimensions span 2^11 slots and the cells take 2,048 blocks.
//
//   GroupCalc_WideEngine  every group cell of the table just opened computed and written and the
//                         table closed, the members replaced untimed before each run by the other
//                         of two sets (as GroupCalc_Engine)
//   GroupCalc_WidePlain   the floor: the members read from a flat file, every group cell summed in
//                         memory, the 1,100 x 1,030 cells written over a file in place with pwrite
//                         and synced
constexpr std::int32_t kWideMembers[] = {1097, 1027};
constexpr std::int32_t kWideItems[] = {kWideMembers[0] + 3, kWideMembers[1] + 3};
constexpr std::size_t kWideCells = static_cast<std::size_t>(kWideMembers[0]) * kWideMembers[1];

double WideValue(std::int32_t i, std::int32_t j, std::int32_t seed) {
  return static_cast<double>((i * 7919 + j * 104729 + seed * 31) % 20000);
}

std::string WideMemberPath(std::int32_t seed) { return Folder() + "/" + Numbered("wide", seed) + ".flat"; }

// The member cells of the seed (the last dimension fastest), and their flat file written once.
const std::vector<double>& WideMemberSet(std::int32_t seed) {
  static std::vector<double> sets[2];
  std::vector<double>& set = sets[seed == kGroupSeeds[0] ? 0 : 1];
  if (!set.empty()) return set;
  set.reserve(kWideCells);
  for (std::int32_t i = 0; i < kWideMembers[0]; ++i)
    for (std::int32_t j = 0; j < kWideMembers[1]; ++j) set.push_back(WideValue(i, j, seed));
  if (!std::filesystem::exists(WideMemberPath(seed))) WriteFlat(WideMemberPath(seed), set, false);
  return set;
}

// The table "wide": its items and groups, no cells yet. Members are items 0 to m-1 of a dimension,
// the halves m and m+1, their total m+2.
void BuildWide() {
  StartEngine();
  const std::string path = TablePath("wide");
  if (std::filesystem::exists(path)) return;
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create");
  for (std::int32_t d = 0; d < 2; ++d) {
    Check(GOrbis_InsertDimension(h, Numbered("D", d), d) == STATUS_OK, "dimension");
    for (std::int32_t i = 0; i < kWideItems[d]; ++i) {
      std::int32_t item = -1;
      Check(GOrbis_AddItem(h, d, Numbered("I", i), &item) == STATUS_OK && item == i, "item");
    }
    const std::int32_t m = kWideMembers[d];
    std::vector<std::int32_t> members(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i) members[static_cast<std::size_t>(i)] = i;
    const std::int32_t half = m / 2;
    Check(GOrbis_DefineGroup(h, d, m, 1, half, members.data(), 1) == STATUS_OK, "first half");
    Check(GOrbis_DefineGroup(h, d, m + 1, 1, m - half, members.data() + half, 1) == STATUS_OK, "second half");
    const std::int32_t halves[] = {m, m + 1};
    Check(GOrbis_DefineGroup(h, d, m + 2, 1, 2, halves, 1) == STATUS_OK, "total of the halves");
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

// Writes the member cells of the seed into the table "wide" in batches and leaves it closed.
void WriteWideMembers(std::int32_t seed) {
  const std::vector<double>& set = WideMemberSet(seed);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(TablePath("wide"), 0, &h) == STATUS_OK, "open");
  std::vector<std::int32_t> a, b;
  constexpr std::size_t kBatch = 65536;
  for (std::size_t first = 0; first < kWideCells; first += kBatch) {
    const std::size_t n = std::min(kBatch, kWideCells - first);
    a.resize(n);
    b.resize(n);
    for (std::size_t x = 0; x < n; ++x) {
      a[x] = static_cast<std::int32_t>((first + x) / static_cast<std::size_t>(kWideMembers[1]));
      b[x] = static_cast<std::int32_t>((first + x) % static_cast<std::size_t>(kWideMembers[1]));
    }
    const std::int32_t* items[] = {a.data(), b.data()};
    Check(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(n), items, set.data() + first, nullptr) == STATUS_OK,
          "write members");
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

// The 1,100 x 1,030 cells with their groups, summed from the member cells.
void WidePlainTotals(const std::vector<double>& members, std::vector<double>* all) {
  const std::size_t m0 = static_cast<std::size_t>(kWideMembers[0]);
  const std::size_t m1 = static_cast<std::size_t>(kWideMembers[1]);
  const std::size_t n1 = static_cast<std::size_t>(kWideItems[1]);
  const std::size_t half0 = m0 / 2;
  const std::size_t half1 = m1 / 2;
  all->assign(static_cast<std::size_t>(kWideItems[0]) * n1, 0.0);
  double* out = all->data();
  for (std::size_t i = 0; i < m0; ++i) {
    const double* from = members.data() + i * m1;
    double* row = out + i * n1;
    double first = 0;
    double second = 0;
    for (std::size_t j = 0; j < half1; ++j) first += (row[j] = from[j]);
    for (std::size_t j = half1; j < m1; ++j) second += (row[j] = from[j]);
    row[m1] = first;
    row[m1 + 1] = second;
    row[m1 + 2] = first + second;
  }
  double* first = out + m0 * n1;
  double* second = first + n1;
  for (std::size_t i = 0; i < m0; ++i) {
    double* sum = i < half0 ? first : second;
    const double* row = out + i * n1;
    for (std::size_t j = 0; j < n1; ++j) sum[j] += row[j];
  }
  double* total = second + n1;
  for (std::size_t j = 0; j < n1; ++j) total[j] = first[j] + second[j];
}

// Checks every cell of the table "wide" against expected, read a row at a time.
void CheckWideCells(TableHandle h, const std::vector<double>& expected) {
  const std::size_t n1 = static_cast<std::size_t>(kWideItems[1]);
  std::vector<std::int32_t> columns(n1);
  for (std::size_t j = 0; j < n1; ++j) columns[j] = static_cast<std::int32_t>(j);
  std::vector<double> values(n1);
  for (std::int32_t i = 0; i < kWideItems[0]; ++i) {
    const std::int32_t* lists[] = {&i, columns.data()};
    const std::int32_t counts[] = {1, kWideItems[1]};
    Check(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, kWideItems[1]) == STATUS_OK, "read");
    for (std::size_t j = 0; j < n1; ++j)
      Check(values[j] == expected[static_cast<std::size_t>(i) * n1 + j], "agreement with the plain group sums");
  }
}

void BM_GroupCalc_WideEngine(benchmark::State& state) {
  BuildWide();
  static bool checked = false;
  if (!checked) {
    std::vector<double> all;
    for (const std::int32_t seed : kGroupSeeds) {
      WriteWideMembers(seed);
      WidePlainTotals(WideMemberSet(seed), &all);
      TableHandle h = ORBIS_NO_TABLE;
      Check(GOrbis_OpenTable(TablePath("wide"), 0, &h) == STATUS_OK, "open");
      Check(GOrbis_CalculateGroups(h) == STATUS_OK, "calculate");
      CheckWideCells(h, all);
      Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
    }
    checked = true;
  }
  static std::int32_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WriteWideMembers(NextSeed(&runs));
    TableHandle h = ORBIS_NO_TABLE;
    Check(GOrbis_OpenTable(TablePath("wide"), 0, &h) == STATUS_OK, "open");
    std::int32_t shift0 = 0, shift1 = 0;
    Check(GOrbis_GetAllocationShift(h, 0, &shift0) == STATUS_OK && GOrbis_GetAllocationShift(h, 1, &shift1) == STATUS_OK,
          "allocation shifts");
    state.counters["blocks"] = static_cast<double>((std::int64_t{1} << (shift0 + shift1)) / 2048);
    state.counters["cells"] = static_cast<double>(kWideItems[0]) * kWideItems[1];
    state.ResumeTiming();
    Check(GOrbis_CalculateGroups(h) == STATUS_OK, "calculate");
    Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
  }
}

void BM_GroupCalc_WidePlain(benchmark::State& state) {
  for (const std::int32_t seed : kGroupSeeds) (void)WideMemberSet(seed);
  static std::vector<double> members;
  static std::vector<double> all;
  static std::int32_t runs = 0;
  const std::string out = Folder() + "/widetotals.flat";
  const std::size_t cells = static_cast<std::size_t>(kWideItems[0]) * static_cast<std::size_t>(kWideItems[1]);
  if (!std::filesystem::exists(out)) WriteFlat(out, std::vector<double>(cells), false);
  for (auto _ : state) {
    const std::string path = WideMemberPath(NextSeed(&runs));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open flat");
    members.resize(kWideCells);
    const auto bytes = static_cast<ssize_t>(kWideCells * sizeof(double));
    Check(::pread(fd, members.data(), static_cast<std::size_t>(bytes), 0) == bytes, "pread");
    ::close(fd);
    WidePlainTotals(members, &all);
    WriteFlat(out, all, true);
  }
}

// Five runs reported as their aggregates; CALC_BENCH_RUNS=n takes n runs instead and
// CALC_BENCH_EACH=1 reports every run (for the spread of a busy machine, or a profile).
benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b) {
  const char* runs = std::getenv("CALC_BENCH_RUNS");
  return b->Repetitions(runs != nullptr ? std::max(1, std::atoi(runs)) : 5)
      ->ReportAggregatesOnly(std::getenv("CALC_BENCH_EACH") == nullptr)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

BENCHMARK(BM_GroupCalc_Engine)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_GroupCalc_Fast)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_GroupCalc_Plain)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_GroupCalc_WideEngine)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_GroupCalc_WidePlain)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Read_Engine)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Read_Pread)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Merge_Engine)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Merge_PlainRead)->Apply([](auto* b) { Repeated(b); });
BENCHMARK(BM_Merge_PlainCopy)->Apply([](auto* b) { Repeated(b); });

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  (void)GOrbis_StopEngine();
  std::filesystem::remove_all(Folder());
  return 0;
}
