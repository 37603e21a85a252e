// Record files through the component cache, beside plain pwrite/pread of the same bytes.
//
// The file holds kComponents components of 2,048 doubles (16,388 bytes each, like the data blocks
// of a table), dense (every element non-zero: stored plain) or sparse (one element in ten: stored
// packed). The cache has the application's budget of 1,000,000 bytes (100 entries).
//
//   Write     create, write every component, close (the record file syncs at close; so does the
//             plain writer)
//   ReadCold  the file's pages dropped from the system cache first, then every component read
//   ReadAll   every component read with the system cache warm: each is a miss of the component
//             cache (read, unpack, copy in, copy out)
//   ReadHot   the same 50 components read again and again: component-cache hits
//
//   build-bench/bench/nodex_bench --benchmark_min_time=1
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Nodex/nodex.h"

namespace {

// Arrays of this file are indexed by the sparse flag (0 dense, 1 sparse), the same value as each
// benchmark's Arg.
constexpr int kComponents = 2000;
constexpr int kElements = 2048;
// The hot set is 50 components of 16,388 bytes (819,400 bytes), under the cache's 100 entries, so
// after the first pass every hot read is a hit.
constexpr int kHotSet = 50;
// Plain files lay component i at offset i * kBlockBytes; for example component 3 starts at 3 *
// 16,388 = 49,164.
constexpr int kBlockBytes = 4 + kElements * 8;  // the component's plain form

std::string Folder() {
  // Built once, on first call; the process id in the name keeps simultaneous runs apart, and main
  // removes the folder at exit.
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("nodex_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

// Any failure ends the process with status 1, so no benchmark carries on after a failed call; the
// temporary folder is then left behind.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "nodex_bench: %s failed\n", what);
    std::exit(1);
  }
}

// In the sparse form element i is non-zero only when (i + index) % 10 == 0, one in ten. For index
// 3, elements 7, 17, 27 … hold values, element 7 being 1 + 3.5 + 3 = 7.5. Every stored value is at
// least 1, so the dense form has no zero.
NodexComponent Block(int index, bool sparse) {
  NodexComponent c;
  Check(GNodex_MakeComponent(&c, 8, 1, kElements, 0) == STATUS_OK, "make component");
  for (int i = 0; i < kElements; ++i) {
    const double v = (sparse && (i + index) % 10 != 0) ? 0.0 : 1.0 + i * 0.5 + index;
    std::memcpy(c.elements + 8 * i, &v, 8);
  }
  return c;
}

struct Fixture {
  std::vector<NodexComponent> blocks[2];
  std::string recordFile[2];
  std::string plainFile[2];
};

Fixture& Data() {
  // Kept on the heap for the whole process, and built on first use: the record layer is
  // initialised and its cache budget set before any benchmark opens a file, and all 2 × 2,000
  // components are made in memory.
  static Fixture* f = [] {
    auto* x = new Fixture;
    Check(GNodex_Init() == STATUS_OK, "init");
    Check(GNodex_SetCacheBudget(1000000) == STATUS_OK, "cache budget");
    for (int sparse = 0; sparse < 2; ++sparse) {
      for (int i = 0; i < kComponents; ++i) x->blocks[sparse].push_back(Block(i, sparse != 0));
      x->recordFile[sparse] = Folder() + (sparse ? "/sparse.qxt" : "/dense.qxt");
      x->plainFile[sparse] = Folder() + (sparse ? "/sparse.bin" : "/dense.bin");
    }
    return x;
  }();
  return *f;
}

// The file is removed first, so every timed write starts from no file; component i goes under key
// (1, i), the key the readers use.
void WriteRecordFile(const std::string& path, const std::vector<NodexComponent>& blocks) {
  ::unlink(path.c_str());
  NodexHandle h = NODEX_NO_FILE;
  Check(GNodex_Create(path, &h) == STATUS_OK, "create");
  for (int i = 0; i < kComponents; ++i) Check(GNodex_WriteComponent(h, 1, i, blocks[i]) == STATUS_OK, "write");
  Check(GNodex_Close(&h) == STATUS_OK, "close");
}

void WritePlainFile(const std::string& path, const std::vector<NodexComponent>& blocks) {
  ::unlink(path.c_str());
  // With the unlink just before, O_EXCL turns a leftover file into a failed open, which Check
  // reports.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  Check(fd >= 0, "open plain");
  for (int i = 0; i < kComponents; ++i) {
    // Each component's buffer is written kBlockBytes long; the fsync after the loop makes the
    // plain side pay for reaching the disk, as the record file does at close.
    Check(::pwrite(fd, blocks[i].buffer, kBlockBytes, static_cast<off_t>(i) * kBlockBytes) == kBlockBytes, "pwrite");
  }
  Check(::fsync(fd) == 0, "fsync");
  ::close(fd);
}

// Dirty pages cannot be dropped, so the data is synced first; offset 0 with length 0 advises over
// the whole file.
void DropFromSystemCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open for fadvise");
  ::fdatasync(fd);
  Check(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0, "fadvise");
  ::close(fd);
}

// Files are written only when absent, so the read benchmarks share one copy; the write benchmarks
// use other names and never disturb them.
void EnsureFiles(int sparse) {
  Fixture& d = Data();
  if (!std::filesystem::exists(d.recordFile[sparse])) WriteRecordFile(d.recordFile[sparse], d.blocks[sparse]);
  if (!std::filesystem::exists(d.plainFile[sparse])) WritePlainFile(d.plainFile[sparse], d.blocks[sparse]);
}

// Bytes are counted in the plain form for both layouts, even when sparse components are stored
// packed, so throughputs compare directly: one ReadAll pass is 2,000 × 16,388 = 32,776,000 bytes.
void Label(benchmark::State& state, long long componentsPerIteration) {
  state.SetLabel(state.range(0) ? "sparse" : "dense");
  state.SetBytesProcessed(state.iterations() * componentsPerIteration * kBlockBytes);
}

// --- Write --------------------------------------------------------------------------------

void BM_Write_Nodex(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  Fixture& d = Data();
  const std::string path = Folder() + "/write.qxt";
  for (auto _ : state) WriteRecordFile(path, d.blocks[sparse]);
  Label(state, kComponents);
}

void BM_Write_Plain(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  Fixture& d = Data();
  const std::string path = Folder() + "/write.bin";
  for (auto _ : state) WritePlainFile(path, d.blocks[sparse]);
  Label(state, kComponents);
}

// --- Read ---------------------------------------------------------------------------------

void ReadRecordFile(const std::string& path, int count) {
  // Opening and closing are inside every call, so they are part of each timed pass.
  NodexHandle h = NODEX_NO_FILE;
  Check(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h) == STATUS_OK, "open");
  // One component is reused by every read of the pass.
  NodexComponent c;
  for (int i = 0; i < count; ++i) {
    Check(GNodex_ReadComponent(h, 1, i, &c) == STATUS_OK, "read");
    benchmark::DoNotOptimize(c.elements);
  }
  Check(GNodex_Close(&h) == STATUS_OK, "close");
}

void ReadPlainFile(const std::string& path, int count) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open plain");
  std::vector<std::uint8_t> buffer(kBlockBytes);
  for (int i = 0; i < count; ++i) {
    Check(::pread(fd, buffer.data(), kBlockBytes, static_cast<off_t>(i) * kBlockBytes) == kBlockBytes, "pread");
    benchmark::DoNotOptimize(buffer.data());
  }
  ::close(fd);
}

void BM_ReadCold_Nodex(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  EnsureFiles(sparse);
  for (auto _ : state) {
    // Dropping the pages is left out of the time; only the reads that follow are measured.
    state.PauseTiming();
    DropFromSystemCache(Data().recordFile[sparse]);
    state.ResumeTiming();
    ReadRecordFile(Data().recordFile[sparse], kComponents);
  }
  Label(state, kComponents);
}

void BM_ReadCold_Plain(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  EnsureFiles(sparse);
  for (auto _ : state) {
    state.PauseTiming();
    DropFromSystemCache(Data().plainFile[sparse]);
    state.ResumeTiming();
    ReadPlainFile(Data().plainFile[sparse], kComponents);
  }
  Label(state, kComponents);
}

void BM_ReadAll_Nodex(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  EnsureFiles(sparse);
  // One untimed pass warms the system cache; the component cache holds 100 of the 2,000
  // components, so each timed read is still a miss.
  ReadRecordFile(Data().recordFile[sparse], kComponents);
  for (auto _ : state) ReadRecordFile(Data().recordFile[sparse], kComponents);
  Label(state, kComponents);
}

void BM_ReadAll_Plain(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  EnsureFiles(sparse);
  ReadPlainFile(Data().plainFile[sparse], kComponents);
  for (auto _ : state) ReadPlainFile(Data().plainFile[sparse], kComponents);
  Label(state, kComponents);
}

void BM_ReadHot_Nodex(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  EnsureFiles(sparse);
  NodexHandle h = NODEX_NO_FILE;
  Check(GNodex_Open(Data().recordFile[sparse], NODEX_OPEN_READ_ONLY, &h) == STATUS_OK, "open");
  NodexComponent c;
  for (auto _ : state) {
    // Only components 0 to 49 are read; the file stays open across iterations, so opening costs
    // nothing here.
    for (int i = 0; i < kHotSet; ++i) {
      Check(GNodex_ReadComponent(h, 1, i, &c) == STATUS_OK, "read");
      benchmark::DoNotOptimize(c.elements);
    }
  }
  // Closing comes after the timed loop and is not measured.
  Check(GNodex_Close(&h) == STATUS_OK, "close");
  Label(state, kHotSet);
}

void BM_ReadHot_Plain(benchmark::State& state) {
  const int sparse = static_cast<int>(state.range(0));
  EnsureFiles(sparse);
  const int fd = ::open(Data().plainFile[sparse].c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open plain");
  std::vector<std::uint8_t> buffer(kBlockBytes);
  for (auto _ : state) {
    for (int i = 0; i < kHotSet; ++i) {
      Check(::pread(fd, buffer.data(), kBlockBytes, static_cast<off_t>(i) * kBlockBytes) == kBlockBytes, "pread");
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  ::close(fd);
  Label(state, kHotSet);
}

// Arg(0) runs the dense files and Arg(1) the sparse ones; the hot reads are reported in
// microseconds, being far shorter.
BENCHMARK(BM_Write_Nodex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCold_Nodex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCold_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll_Nodex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHot_Nodex)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadHot_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // An unknown argument stops the run before any file is made.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  (void)GNodex_Shutdown();
  // The files of all benchmarks go with the folder, including those EnsureFiles left for later
  // runs.
  std::filesystem::remove_all(Folder());
  return 0;
}
