// The cells of a table through the engine, beside the same work on a flat file of doubles (read with
// pread, and through a warmed memory map) and on SQLite, and beside the machine's limits.
//
// Two tables: 100 x 100 x 100 cells (10^6) and 100 x 100 x 1000 cells (10^7), three code
// dimensions, whole-number values below 20,000 (counts, as tables mostly hold). The flat file holds
// one double per cell in the same order; the SQLite table is keyed by the engine's cell address
// (INTEGER PRIMARY KEY, REAL value), with a cache of about 1 MB and the journal off. The engine has
// the application's budgets (1,000,000 bytes of record cache, 104,000 bytes of cell cache).
//
//   Build       make the file, write every cell, close it: the engine in one session as the
//               program builds a table (made, dimensions and items added, cells written, closed; the
//               one commit at close syncs the journal, the file and the folder); the flat file is
//               written in 1 MB pieces with pwrite, synced with fdatasync, then its folder with
//               fsync; SQLite writes one transaction
//   Save        open the table, change every cell, close it (every data block is written back and
//               the file synced)
//   ReadAll     open, read every cell (the engine in cross-product pages of 8,000 cells), close; the
//               flat file once with pread in 1 MB pieces (open and close included, as for the
//               engine) and once through a memory map made and touched before the timing starts
//               (no page faults in the time)
//   ReadHot     1,000 random single-cell reads within the first plane of the table (it fits every
//               cache); the flat file with one 8-byte pread per cell
//   ReadCold    1,000 random single-cell reads over the whole table (the files stay in the system's
//               cache; the engine's and SQLite's own caches miss); the flat file as for ReadHot
//   Limit       the machine: PageCache reads a file of random bytes as large as the flat file with
//               pread in 1 MB pieces (the page-cache bandwidth); PageCacheBlocks reads as many bytes
//               as the table's data blocks hold in pieces of one block (4,100 bytes), one pread
//               each, as the record file reads them (the cost of a call per block); RandomBlocks
//               reads one block (4,100 bytes) with one pread for each cell of ReadCold, at the
//               place of that cell's block (the floor of a cold read that reads its block);
//               MemorySum sums as many doubles held in memory
//
// Every benchmark runs 5 times and reports mean, median and spread; any call that fails ends the
// run with a message, so a figure never measures a failure. At the end the file sizes and the engine's time as a multiple of the others' are printed,
// ratios of the medians.
//
//   build-bench/bench/engine_bench --benchmark_filter='Read|Limit'

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"

namespace {

// Sums with eight independent accumulators: one dependent chain of additions (four cycles each)
// would be slower than the read it follows and hide the read's own cost. The cells are whole
// numbers, so the order of the additions does not change the sum.
double Sum(const double* cells, std::int64_t n) {
  double acc[8] = {};
  std::int64_t c = 0;
  for (; c + 8 <= n; c += 8)
    for (int k = 0; k < 8; ++k) acc[k] += cells[c + k];
  double sum = 0;
  for (; c < n; ++c) sum += cells[c];
  for (double a : acc) sum += a;
  return sum;
}

struct Shape {
  const char* name;
  std::int32_t count[3];
  std::int32_t shift[3];
  std::int64_t Cells() const { return std::int64_t{count[0]} * count[1] * count[2]; }
};

const Shape kShapes[] = {{"1e6", {100, 100, 100}, {7, 7, 7}}, {"1e7", {100, 100, 1000}, {7, 7, 10}}};
constexpr int kReads = 1000;
constexpr int kPage = 8000;

std::string Folder() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("engine_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "engine_bench: %s failed\n", what);
    std::exit(1);
  }
}

double Value(std::int32_t i, std::int32_t j, std::int32_t k) { return (i * 31 + j * 17 + k * 7) % 20000; }

std::int32_t Address(const Shape& s, std::int32_t i, std::int32_t j, std::int32_t k) {
  return (((i << s.shift[1]) + j) << s.shift[2]) + k;
}

std::int64_t FlatIndex(const Shape& s, std::int32_t i, std::int32_t j, std::int32_t k) {
  return (std::int64_t{i} * s.count[1] + j) * s.count[2] + k;
}

std::string EnginePath(const Shape& s) { return Folder() + "/cells" + s.name + ".qxt"; }
std::string FlatPath(const Shape& s) { return Folder() + "/cells" + s.name + ".bin"; }
std::string SqlitePath(const Shape& s) { return Folder() + "/cells" + s.name + ".db"; }
std::string NoisePath(const Shape& s) { return Folder() + "/noise" + s.name + ".bin"; }

// --- Engine -------------------------------------------------------------------------------------

// The table built as the program builds one, in one session: made, its dimensions added with
// their items, every cell written, closed (one commit; the engine syncs at close).
void BuildEngine(const Shape& s) {
  const std::string path = EnginePath(s);
  ::unlink(path.c_str());
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create table");
  for (int d = 0; d < 3; ++d) {
    Check(GOrbis_InsertDimension(h, "Dim" + std::to_string(d), d) == STATUS_OK, "insert dimension");
    for (std::int32_t i = 0; i < s.count[d]; ++i) {
      std::int32_t item = -1;
      const std::string code = std::string("C").append(std::to_string(i));
      Check(GOrbis_AddItem(h, d, code, &item) == STATUS_OK && item == i, "add item");
    }
  }
  std::vector<std::int32_t> addresses;
  std::vector<double> values;
  addresses.reserve(65536);
  values.reserve(65536);
  auto flush = [&] {
    Check(GOrbis_WriteCells(h, static_cast<std::int32_t>(addresses.size()), addresses.data(), values.data(), nullptr,
                            ORBIS_WRITE_STORE) == STATUS_OK,
          "write cells");
    addresses.clear();
    values.clear();
  };
  for (std::int32_t i = 0; i < s.count[0]; ++i)
    for (std::int32_t j = 0; j < s.count[1]; ++j)
      for (std::int32_t k = 0; k < s.count[2]; ++k) {
        addresses.push_back(Address(s, i, j, k));
        values.push_back(Value(i, j, k));
        if (addresses.size() == 65536) flush();
      }
  if (!addresses.empty()) flush();
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
}

// Opens the built table, changes every cell (round 1, 2, ... alternate between two values per cell)
// and closes it: the save writes every data block back and syncs.
void SaveEngine(const Shape& s, int round) {
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(EnginePath(s), 0, &h) == STATUS_OK, "open table");
  std::vector<std::int32_t> addresses;
  std::vector<double> values;
  addresses.reserve(65536);
  values.reserve(65536);
  auto flush = [&] {
    Check(GOrbis_WriteCells(h, static_cast<std::int32_t>(addresses.size()), addresses.data(), values.data(), nullptr,
                            ORBIS_WRITE_STORE) == STATUS_OK,
          "write cells");
    addresses.clear();
    values.clear();
  };
  const double change = round % 2 == 1 ? 1 : 0;
  for (std::int32_t i = 0; i < s.count[0]; ++i)
    for (std::int32_t j = 0; j < s.count[1]; ++j)
      for (std::int32_t k = 0; k < s.count[2]; ++k) {
        addresses.push_back(Address(s, i, j, k));
        values.push_back(Value(i, j, k) + change);
        if (addresses.size() == 65536) flush();
      }
  if (!addresses.empty()) flush();
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
}

double ReadAllEngine(const Shape& s) {
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(EnginePath(s), ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open table");
  const std::int32_t rowsPerPage = kPage / s.count[2];
  std::vector<std::int32_t> last(static_cast<std::size_t>(s.count[2]));
  for (std::int32_t k = 0; k < s.count[2]; ++k) last[static_cast<std::size_t>(k)] = k;
  std::vector<std::int32_t> middle;
  std::vector<double> values(kPage);
  double sum = 0;
  for (std::int32_t i = 0; i < s.count[0]; ++i) {
    for (std::int32_t j = 0; j < s.count[1]; j += rowsPerPage) {
      const std::int32_t rows = std::min(rowsPerPage, s.count[1] - j);
      middle.resize(static_cast<std::size_t>(rows));
      for (std::int32_t r = 0; r < rows; ++r) middle[static_cast<std::size_t>(r)] = j + r;
      const std::int32_t* lists[] = {&i, middle.data(), last.data()};
      const std::int32_t counts[] = {1, rows, s.count[2]};
      Check(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, kPage) == STATUS_OK, "read cells");
      const std::int32_t n = rows * s.count[2];
      sum += Sum(values.data(), n);
    }
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
  return sum;
}

// --- Flat file ----------------------------------------------------------------------------------

// The flat file written as a plain writer writes it: the cells in 1 MB pieces with pwrite, then made
// durable as the engine makes a new table durable at close: the file synced (fdatasync), then its
// folder (fsync), so that the new file's name is kept too.
void BuildFlat(const Shape& s) {
  const std::string path = FlatPath(s);
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  Check(fd >= 0, "open flat");
  std::vector<double> piece;
  piece.reserve((1 << 20) / sizeof(double));
  off_t at = 0;
  auto write = [&] {
    const auto bytes = static_cast<ssize_t>(piece.size() * sizeof(double));
    Check(::pwrite(fd, piece.data(), static_cast<std::size_t>(bytes), at) == bytes, "pwrite flat");
    at += bytes;
    piece.clear();
  };
  for (std::int32_t i = 0; i < s.count[0]; ++i)
    for (std::int32_t j = 0; j < s.count[1]; ++j)
      for (std::int32_t k = 0; k < s.count[2]; ++k) {
        piece.push_back(Value(i, j, k));
        if (piece.size() == piece.capacity()) write();
      }
  if (!piece.empty()) write();
  Check(at == static_cast<off_t>(s.Cells() * static_cast<std::int64_t>(sizeof(double))), "flat size");
  Check(::fdatasync(fd) == 0, "fdatasync");
  Check(::close(fd) == 0, "close flat");
  const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(folder >= 0 && ::fsync(folder) == 0, "fsync folder");
  ::close(folder);
}

// The flat file mapped with every page present (MAP_POPULATE), so that no page fault lands in a
// timed loop.
struct FlatMap {
  int fd = -1;
  std::size_t bytes = 0;
  const double* cells = nullptr;
  explicit FlatMap(const Shape& s) {
    fd = ::open(FlatPath(s).c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open flat");
    bytes = static_cast<std::size_t>(s.Cells()) * sizeof(double);
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    Check(map != MAP_FAILED, "mmap");
    cells = static_cast<const double*>(map);
  }
  FlatMap(const FlatMap&) = delete;
  FlatMap& operator=(const FlatMap&) = delete;
  ~FlatMap() {
    ::munmap(const_cast<double*>(cells), bytes);
    ::close(fd);
  }
};


constexpr std::size_t kPiece = 1 << 20;
// A data block of 2,048 16-bit cells as stored: its 4-byte header and the elements.
constexpr std::size_t kBlockPiece = 4 + 2048 * 2;

// Reads a file with pread in pieces (1 MB unless given), up to limit bytes (the whole file unless
// given), handing every piece to use(doubles, count).
template <class Use>
void PreadAll(const std::string& path, Use use, std::size_t piece = kPiece, off_t limit = -1) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open flat");
  static std::vector<double> buffer(kPiece / sizeof(double));
  off_t at = 0;
  while (limit < 0 || at < limit) {
    const auto want = limit < 0 ? piece : static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(piece), limit - at));
    const ssize_t got = ::pread(fd, buffer.data(), want, at);
    Check(got >= 0, "pread");
    if (got == 0) break;
    use(buffer.data(), static_cast<std::int64_t>(got) / static_cast<std::int64_t>(sizeof(double)));
    at += got;
  }
  ::close(fd);
}

double ReadAllPread(const Shape& s) {
  double sum = 0;
  PreadAll(FlatPath(s), [&](const double* cells, std::int64_t n) { sum += Sum(cells, n); });
  return sum;
}

double ReadOnePread(int fd, std::int64_t index) {
  double v = 0;
  Check(::pread(fd, &v, sizeof v, static_cast<off_t>(index * static_cast<std::int64_t>(sizeof v))) ==
            static_cast<ssize_t>(sizeof v),
        "pread cell");
  return v;
}

// A file of random bytes as large as the flat file: what the page cache gives, data that no
// compression or zero page can shorten.
void BuildNoise(const Shape& s) {
  const std::string path = NoisePath(s);
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  Check(fd >= 0, "open noise");
  std::mt19937_64 random(5);
  std::vector<std::uint64_t> piece(kPiece / sizeof(std::uint64_t));
  for (std::int64_t left = s.Cells() * 8; left > 0; left -= static_cast<std::int64_t>(kPiece)) {
    for (auto& w : piece) w = random();
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece));
    Check(::write(fd, piece.data(), n) == static_cast<ssize_t>(n), "write noise");
  }
  Check(::fsync(fd) == 0, "fsync");
  ::close(fd);
}

// --- SQLite -------------------------------------------------------------------------------------

sqlite3* OpenSqlite(const Shape& s) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(SqlitePath(s).c_str(), &db) == SQLITE_OK, "sqlite open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA cache_size=-1000;", nullptr, nullptr, nullptr) == SQLITE_OK,
        "sqlite pragmas");
  return db;
}

void BuildSqlite(const Shape& s) {
  ::unlink(SqlitePath(s).c_str());
  sqlite3* db = OpenSqlite(s);
  Check(sqlite3_exec(db, "CREATE TABLE cells(address INTEGER PRIMARY KEY, value REAL); BEGIN;", nullptr, nullptr,
                     nullptr) == SQLITE_OK,
        "sqlite create");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO cells VALUES(?, ?)", -1, &insert, nullptr) == SQLITE_OK, "prepare");
  for (std::int32_t i = 0; i < s.count[0]; ++i)
    for (std::int32_t j = 0; j < s.count[1]; ++j)
      for (std::int32_t k = 0; k < s.count[2]; ++k) {
        sqlite3_bind_int64(insert, 1, Address(s, i, j, k));
        sqlite3_bind_double(insert, 2, Value(i, j, k));
        Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
        sqlite3_reset(insert);
      }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
  sqlite3_close(db);
}

double ReadAllSqlite(const Shape& s) {
  sqlite3* db = OpenSqlite(s);
  sqlite3_stmt* scan = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT value FROM cells ORDER BY address", -1, &scan, nullptr) == SQLITE_OK, "prepare");
  double sum = 0;
  while (sqlite3_step(scan) == SQLITE_ROW) sum += sqlite3_column_double(scan, 0);
  sqlite3_finalize(scan);
  sqlite3_close(db);
  return sum;
}

// --- Set-up -------------------------------------------------------------------------------------

struct Cell {
  std::int32_t i, j, k;
};

// kReads random cells: hot ones in the first plane, cold ones anywhere.
std::vector<Cell> RandomCells(const Shape& s, bool hot) {
  std::mt19937 random(hot ? 7 : 11);
  std::vector<Cell> cells;
  for (int r = 0; r < kReads; ++r) {
    const std::int32_t planes = hot ? 1 : s.count[0];
    cells.push_back({static_cast<std::int32_t>(random() % static_cast<unsigned>(planes)),
                     static_cast<std::int32_t>(random() % static_cast<unsigned>(s.count[1])),
                     static_cast<std::int32_t>(random() % static_cast<unsigned>(s.count[2]))});
  }
  return cells;
}

void EnsureFiles(const Shape& s) {
  static std::map<std::string, bool> built;
  if (built[s.name]) return;
  BuildEngine(s);
  BuildFlat(s);
  BuildSqlite(s);
  BuildNoise(s);
  built[s.name] = true;
}

void Start() {
  static const bool started = [] {
    (void)GLangm_Load(GLANGM_PREFIX);
    Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "start engine");
    Check(GOrbis_SetRecordCacheBudget(1000000) == STATUS_OK, "record cache budget");
    Check(GOrbis_SetCellCacheBudget(104000) == STATUS_OK, "cell cache budget");
    return true;
  }();
  (void)started;
}

const Shape& ShapeOf(const benchmark::State& state) {
  Start();
  const Shape& s = kShapes[state.range(0)];
  return s;
}

void Label(benchmark::State& state, std::int64_t cells) {
  state.SetLabel(kShapes[state.range(0)].name);
  state.SetItemsProcessed(state.iterations() * cells);
}

// --- Benchmarks -----------------------------------------------------------------------------------

void BM_Build_Engine(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  for (auto _ : state) BuildEngine(s);
  Label(state, s.Cells());
}

void BM_Build_Flat(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  for (auto _ : state) BuildFlat(s);
  Label(state, s.Cells());
}

void BM_Build_Sqlite(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  for (auto _ : state) BuildSqlite(s);
  Label(state, s.Cells());
}

void BM_Save_Engine(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  int round = 0;
  for (auto _ : state) SaveEngine(s, ++round);
  // The table is left with the values the other benchmarks expect.
  if (round % 2 == 1) SaveEngine(s, ++round);
  Label(state, s.Cells());
}

void BM_ReadAll_Engine(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  // What is timed reads the right values: the sums agree, and a product in no order of blocks (the
  // last plane first, the last dimension backwards) gives each cell's value.
  Check(ReadAllEngine(s) == ReadAllPread(s), "engine and flat file agree");
  {
    TableHandle h = ORBIS_NO_TABLE;
    Check(GOrbis_OpenTable(EnginePath(s), ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open table");
    const std::int32_t planes[] = {s.count[0] - 1, 0};
    const std::int32_t rows[] = {3, 1};
    std::vector<std::int32_t> last;
    for (std::int32_t k = s.count[2] - 1; k >= 0; k -= 3) last.push_back(k);
    const std::int32_t* lists[] = {planes, rows, last.data()};
    const std::int32_t counts[] = {2, 2, static_cast<std::int32_t>(last.size())};
    std::vector<double> values(4 * last.size());
    Check(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, static_cast<std::int32_t>(values.size())) ==
              STATUS_OK,
          "read product");
    std::size_t at = 0;
    for (const std::int32_t i : planes)
      for (const std::int32_t j : rows)
        for (const std::int32_t k : last) Check(values[at++] == Value(i, j, k), "product values");
    Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllEngine(s));
  Label(state, s.Cells());
}

void BM_ReadAll_Pread(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllPread(s));
  Label(state, s.Cells());
}

void BM_ReadAll_Map(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  const FlatMap map(s);
  benchmark::DoNotOptimize(Sum(map.cells, s.Cells()));
  for (auto _ : state) benchmark::DoNotOptimize(Sum(map.cells, s.Cells()));
  Label(state, s.Cells());
}

void BM_Limit_PageCache(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  for (auto _ : state) {
    std::int64_t bytes = 0;
    PreadAll(NoisePath(s), [&](const double* cells, std::int64_t n) {
      benchmark::DoNotOptimize(cells);
      bytes += n * 8;
    });
    Check(bytes == s.Cells() * 8, "noise size");
  }
  Label(state, s.Cells());
  state.SetBytesProcessed(state.iterations() * s.Cells() * 8);
}

// What reading the table's data blocks one call each costs: a block's stored bytes for every block
// that holds cells, read from the file of random bytes in pieces of one block.
void BM_Limit_PageCacheBlocks(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  std::int64_t blocks = 0;
  std::int32_t lastBlock = -1;
  for (std::int32_t i = 0; i < s.count[0]; ++i)
    for (std::int32_t j = 0; j < s.count[1]; ++j)
      for (std::int32_t b = Address(s, i, j, 0) >> 11; b <= Address(s, i, j, s.count[2] - 1) >> 11; ++b)
        if (b != lastBlock) {
          ++blocks;
          lastBlock = b;
        }
  const auto bytes = static_cast<off_t>(blocks * static_cast<std::int64_t>(kBlockPiece));
  for (auto _ : state) {
    std::int64_t read = 0;
    PreadAll(
        NoisePath(s),
        [&](const double* cells, std::int64_t n) {
          benchmark::DoNotOptimize(cells);
          read += n;
        },
        kBlockPiece, bytes);
    benchmark::DoNotOptimize(read);
  }
  Label(state, s.Cells());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_Limit_MemorySum(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  std::vector<double> cells(static_cast<std::size_t>(s.Cells()));
  for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = static_cast<double>(c % 20000);
  for (auto _ : state) benchmark::DoNotOptimize(Sum(cells.data(), s.Cells()));
  Label(state, s.Cells());
}

void BM_ReadAll_Sqlite(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllSqlite(s));
  Label(state, s.Cells());
}

void RandomEngine(benchmark::State& state, bool hot) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  const std::vector<Cell> cells = RandomCells(s, hot);
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(EnginePath(s), ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open table");
  for (auto _ : state) {
    double sum = 0;
    for (const Cell& c : cells) {
      const std::int32_t* items[] = {&c.i, &c.j, &c.k};
      double v = 0;
      Check(GOrbis_ReadCellsAt(h, nullptr, 1, items, &v, nullptr) == STATUS_OK, "read cell");
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close table");
  Label(state, kReads);
}

void RandomPread(benchmark::State& state, bool hot) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  const std::vector<Cell> cells = RandomCells(s, hot);
  const int fd = ::open(FlatPath(s).c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open flat");
  for (auto _ : state) {
    double sum = 0;
    for (const Cell& c : cells) sum += ReadOnePread(fd, FlatIndex(s, c.i, c.j, c.k));
    benchmark::DoNotOptimize(sum);
  }
  ::close(fd);
  Label(state, kReads);
}

void RandomSqlite(benchmark::State& state, bool hot) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  const std::vector<Cell> cells = RandomCells(s, hot);
  sqlite3* db = OpenSqlite(s);
  sqlite3_stmt* lookup = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT value FROM cells WHERE address = ?", -1, &lookup, nullptr) == SQLITE_OK,
        "prepare");
  for (auto _ : state) {
    // One read transaction for the run of lookups: SQLite then locks the file once, not per lookup.
    Check(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    double sum = 0;
    for (const Cell& c : cells) {
      sqlite3_bind_int64(lookup, 1, Address(s, c.i, c.j, c.k));
      Check(sqlite3_step(lookup) == SQLITE_ROW, "lookup");
      sum += sqlite3_column_double(lookup, 0);
      sqlite3_reset(lookup);
    }
    Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(lookup);
  sqlite3_close(db);
  Label(state, kReads);
}

// What a cold read cannot go below: one pread of one block (4,100 bytes) from the page cache for
// each of the cold reads' cells, at the place its block would have in a file of the table's block
// bytes (the file of random bytes).
void BM_Limit_RandomBlocks(benchmark::State& state) {
  const Shape& s = ShapeOf(state);
  EnsureFiles(s);
  const std::vector<Cell> cells = RandomCells(s, false);
  const int fd = ::open(NoisePath(s).c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open noise");
  std::vector<char> block(kBlockPiece);
  for (auto _ : state) {
    for (const Cell& c : cells) {
      const auto at = static_cast<off_t>((Address(s, c.i, c.j, c.k) >> 11) * static_cast<std::int64_t>(kBlockPiece));
      Check(::pread(fd, block.data(), kBlockPiece, at) == static_cast<ssize_t>(kBlockPiece), "pread block");
      benchmark::DoNotOptimize(block.data());
    }
  }
  ::close(fd);
  Label(state, kReads);
}

void BM_ReadHot_Engine(benchmark::State& state) { RandomEngine(state, true); }
void BM_ReadHot_Pread(benchmark::State& state) { RandomPread(state, true); }
void BM_ReadHot_Sqlite(benchmark::State& state) { RandomSqlite(state, true); }
void BM_ReadCold_Engine(benchmark::State& state) { RandomEngine(state, false); }
void BM_ReadCold_Pread(benchmark::State& state) { RandomPread(state, false); }
void BM_ReadCold_Sqlite(benchmark::State& state) { RandomSqlite(state, false); }

// Repeated runs, reported as mean, median and spread; the summary takes the medians.
benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b, int times, benchmark::TimeUnit unit) {
  return b->Arg(0)->Arg(1)->Repetitions(times)->ReportAggregatesOnly(true)->Unit(unit);
}

BENCHMARK(BM_Build_Engine)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_Build_Flat)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_Build_Sqlite)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_Save_Engine)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_Limit_PageCache)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_Limit_PageCacheBlocks)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_Limit_MemorySum)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_ReadAll_Engine)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_ReadAll_Pread)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_ReadAll_Map)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_ReadAll_Sqlite)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMillisecond); });
BENCHMARK(BM_ReadHot_Engine)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMicrosecond); });
BENCHMARK(BM_ReadHot_Pread)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMicrosecond); });
BENCHMARK(BM_ReadHot_Sqlite)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMicrosecond); });
BENCHMARK(BM_ReadCold_Engine)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMicrosecond); });
BENCHMARK(BM_ReadCold_Pread)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMicrosecond); });
BENCHMARK(BM_ReadCold_Sqlite)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMicrosecond); });
BENCHMARK(BM_Limit_RandomBlocks)->Apply([](auto* b) { Repeated(b, 5, benchmark::kMicrosecond); });

// Keeps the median of every benchmark's repetitions (a single run's time where it ran once), then
// prints the engine's times as multiples of the others'.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = ToSeconds(run);
      } else if (run.repetitions <= 1) {
        medians_[name] = ToSeconds(run);
      }
    }
    ConsoleReporter::ReportRuns(reports);
  }

  void PrintSummary() const {
    std::printf("\nFile sizes (bytes), and the engine's time as a multiple of the others' (ratios of medians)\n");
    for (int shape = 0; shape < 2; ++shape) {
      const Shape& s = kShapes[shape];
      auto size = [](const std::string& path) -> long long {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
      };
      const long long engine = size(EnginePath(s));
      if (engine < 0) continue;
      const long long flat = size(FlatPath(s));
      const long long sqlite = size(SqlitePath(s));
      std::printf("%s cells: engine %lld, flat %lld (%.2fx the engine), SQLite %lld (%.2fx the engine)\n", s.name,
                  engine, flat, static_cast<double>(flat) / static_cast<double>(engine), sqlite,
                  static_cast<double>(sqlite) / static_cast<double>(engine));
      const std::string suffix = "/" + std::to_string(shape);
      auto median = [&](const std::string& name) {
        const auto it = medians_.find("BM_" + name + suffix);
        return it == medians_.end() ? 0.0 : it->second;
      };
      auto ratio = [&](const char* label, const std::string& first, const std::string& other) {
        const double e = median(first);
        const double o = median(other);
        if (e > 0 && o > 0) std::printf("  %-40s %7.2f   (%.4g s / %.4g s)\n", label, e / o, e, o);
      };
      ratio("Build     engine / flat file", "Build_Engine", "Build_Flat");
      ratio("Build     engine / SQLite", "Build_Engine", "Build_Sqlite");
      ratio("ReadAll   engine / pread flat file", "ReadAll_Engine", "ReadAll_Pread");
      ratio("ReadAll   engine / warmed memory map", "ReadAll_Engine", "ReadAll_Map");
      ratio("ReadAll   engine / memory sum", "ReadAll_Engine", "Limit_MemorySum");
      ratio("ReadAll   engine / page-cache read", "ReadAll_Engine", "Limit_PageCache");
      ratio("ReadAll   engine / page-cache read by block", "ReadAll_Engine", "Limit_PageCacheBlocks");
      ratio("ReadAll   engine / SQLite", "ReadAll_Engine", "ReadAll_Sqlite");
      ratio("ReadAll   pread flat / page-cache read", "ReadAll_Pread", "Limit_PageCache");
      ratio("ReadHot   engine / pread flat file", "ReadHot_Engine", "ReadHot_Pread");
      ratio("ReadHot   engine / SQLite", "ReadHot_Engine", "ReadHot_Sqlite");
      ratio("ReadCold  engine / pread flat file", "ReadCold_Engine", "ReadCold_Pread");
      ratio("ReadCold  engine / SQLite", "ReadCold_Engine", "ReadCold_Sqlite");
      ratio("ReadCold  engine / one block pread each", "ReadCold_Engine", "Limit_RandomBlocks");
      ratio("ReadCold  SQLite / one block pread each", "ReadCold_Sqlite", "Limit_RandomBlocks");
    }
  }

 private:
  static double ToSeconds(const Run& run) {
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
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
