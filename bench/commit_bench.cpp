// The commit at the end of every command that changes a table: what one command costs with its
// commit (a pasted cell, an item's note, an inserted item), what the same change costs without it
// (left to the close), what a command that changes nothing pays for the commit, and the physical
// floor of making a change durable: a small write and fsync of a plain file beside a journal that
// is written, synced and deleted (two file syncs and a folder sync, as any rollback journal
// needs). The ratio that matters is each commit against that floor; the change alone shows what
// the commit adds. The table: three dimensions (100 regions with labels, 20 ages, 30 years),
// every one of its 60,000 cells written, in a folder of the temporary folder ($TMPDIR).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"

namespace {

constexpr int kRegions = 100, kAges = 20, kYears = 30;

struct Table {
  std::string dir;
  std::string path;
  TableHandle handle = ORBIS_NO_TABLE;
  Table() {
    if (GOrbis_StartEngineNoStatus() != STATUS_OK) std::abort();
    dir = std::filesystem::temp_directory_path() / ("commit_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    path = dir + "/commit.qxt";
    TableHandle h = ORBIS_NO_TABLE;
    bool ok = GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK &&
              GOrbis_InsertDimension(h, "Region", 0) == STATUS_OK && GOrbis_InsertDimension(h, "Age", 1) == STATUS_OK &&
              GOrbis_InsertDimension(h, "Year", 2) == STATUS_OK;
    std::int32_t label = 0, item = 0;
    ok = ok && GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label) == STATUS_OK;
    for (int i = 0; i < kRegions && ok; ++i) {
      ok = GOrbis_AddItem(h, 0, "R" + std::to_string(i), &item) == STATUS_OK &&
           GOrbis_SetItemFieldText(h, 0, label, item, "Region " + std::to_string(i)) == STATUS_OK;
    }
    for (int i = 0; i < kAges && ok; ++i) ok = GOrbis_AddItem(h, 1, "A" + std::to_string(i), &item) == STATUS_OK;
    for (int i = 0; i < kYears && ok; ++i) ok = GOrbis_AddItem(h, 2, "Y" + std::to_string(i), &item) == STATUS_OK;
    std::vector<std::int32_t> r, a, y;
    std::vector<double> v;
    for (int i = 0; i < kRegions; ++i)
      for (int j = 0; j < kAges; ++j)
        for (int k = 0; k < kYears; ++k) {
          r.push_back(i);
          a.push_back(j);
          y.push_back(k);
          v.push_back(i * 1000.0 + j * 10 + k);
        }
    const std::int32_t* items[] = {r.data(), a.data(), y.data()};
    ok = ok && GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(v.size()), items, v.data(), nullptr) == STATUS_OK;
    if (!ok || GOrbis_CloseTable(&h) != STATUS_OK) std::abort();
    if (GOrbis_OpenTable(path, 0, &handle) != STATUS_OK || GOrbis_CommitChanges(handle) != STATUS_OK) std::abort();
  }
  ~Table() {
    (void)GOrbis_CloseTable(&handle);
    (void)GOrbis_StopEngine();
    std::filesystem::remove_all(dir);
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

void Check(Status st, benchmark::State& state) {
  if (st != STATUS_OK) state.SkipWithError(("status " + std::to_string(st)).c_str());
}

// One pasted cell (a different cell and value each time).
Status PasteCell(TableHandle h, std::int64_t n) {
  const std::int32_t at[] = {static_cast<std::int32_t>(n % kRegions), static_cast<std::int32_t>(n / 7 % kAges),
                             static_cast<std::int32_t>(n / 3 % kYears)};
  return GOrbis_PutCell(h, at, 0.5 + static_cast<double>(n), 0, ORBIS_WRITE_STORE);
}

Status NoteItem(TableHandle h, std::int64_t n) {
  return GOrbis_SetItemNote(h, 0, 0, static_cast<std::int32_t>(n % kRegions), "Note number " + std::to_string(n));
}

// Codes are numbered across runs: every run adds new ones.
Status InsertItem(TableHandle h, std::int64_t) {
  static std::int64_t added = 0;
  std::int32_t item = 0;
  return GOrbis_AddItem(h, 1, "N" + std::to_string(++added), &item);
}

template <Status (*Change)(TableHandle, std::int64_t)>
void BM_ChangeAndCommit(benchmark::State& state) {
  Table& t = TheTable();
  std::int64_t n = 0;
  for (auto _ : state) {
    Check(Change(t.handle, ++n), state);
    Check(GOrbis_CommitChanges(t.handle), state);
  }
}

// The same change, its cells flushed to the record file but nothing committed.
template <Status (*Change)(TableHandle, std::int64_t)>
void BM_ChangeOnly(benchmark::State& state) {
  Table& t = TheTable();
  std::int64_t n = 0;
  for (auto _ : state) {
    Check(Change(t.handle, ++n), state);
    Check(GOrbis_FlushCells(t.handle), state);
  }
  Check(GOrbis_CommitChanges(t.handle), state);
}

// A command that changed nothing (a click, a scroll): the commit finds nothing to write.
void BM_CommitNothingChanged(benchmark::State& state) {
  Table& t = TheTable();
  Check(GOrbis_CommitChanges(t.handle), state);
  for (auto _ : state) Check(GOrbis_CommitChanges(t.handle), state);
}

// The floor: 8 KB of originals into a new journal, synced with its folder entry; 8 KB written
// over the file, synced; the journal deleted and the folder synced.
void BM_PlainJournalledWrite(benchmark::State& state) {
  Table& t = TheTable();
  const std::string file = t.dir + "/plain.bin";
  const std::string journal = file + "-journal";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const int dir = ::open(t.dir.c_str(), O_RDONLY | O_DIRECTORY);
  std::vector<char> bytes(8192, 'x');
  if (fd < 0 || dir < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) < 0 || ::fsync(fd) != 0) std::abort();
  for (auto _ : state) {
    const int j = ::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    bool ok = j >= 0 && ::pwrite(j, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
              ::fsync(j) == 0 && ::fsync(dir) == 0;
    bytes[0] = static_cast<char>(bytes[0] + 1);
    ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    if (j >= 0) ::close(j);
    ok = ok && ::unlink(journal.c_str()) == 0 && ::fsync(dir) == 0;
    if (!ok) state.SkipWithError("plain write failed");
  }
  ::close(dir);
  ::close(fd);
}

BENCHMARK(BM_PlainJournalledWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitNothingChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ChangeOnly, PasteCell)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ChangeAndCommit, PasteCell)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ChangeOnly, NoteItem)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ChangeAndCommit, NoteItem)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ChangeOnly, InsertItem)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK_TEMPLATE(BM_ChangeAndCommit, InsertItem)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
