// The table catalogue's check of an up-to-date catalogue against its folder, beside a plain stat.
//
//   CheckCatalogue  GMarvix_CheckTableCatalogue on a folder of 2,675 table files (the most a
//                   catalogue holds) whose catalogue file is up to date: the catalogue file read
//                   and parsed, the folder listed with each file's modification time, every file
//                   matched to its entry.
//   PlainStat       the floor of the same question: stat() of each of the 2,675 files by name
//                   (names known in advance, nothing read or matched).
// The ratio of the two medians is the figure to watch; the goal is at most 2.
//
//   MARVIX_RESOURCES=build-bench/resources build-bench/bench/tcat_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true   (one command line)
//
// Measured on the development machine (8 cores shared with other work): check 11.0 ms, stat 7.2 ms,
// 1.5 times the floor.
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Tcat/tcat.h"

namespace {

struct Folder {
  std::string dir;
  std::vector<std::string> names;
};

const Folder& TheFolder() {
  static const Folder folder = [] {
    Folder f;
    const auto d = std::filesystem::temp_directory_path() / ("tcat_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    f.dir = d.string();
    // Only the check runs here, and it never opens a table: the files need not be tables.
    TableCatalogue cat;
    cat.folder = f.dir;
    std::int32_t unused = 0;
    for (std::int32_t i = 0; i < TCAT_MAX_ENTRIES; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "t%05d.qxt", i);
      f.names.push_back(f.dir + "/" + name);
      std::FILE* file = std::fopen(f.names.back().c_str(), "wb");
      std::fputs("table", file);
      std::fclose(file);
      CatalogueEntry e;
      e.kind = 1;
      e.fileName = name;
      e.title = "Population by region, sex and age group, table number " + std::to_string(i);
      cat.entries.push_back(e);
      (void)GMarvix_AddCatalogueCategory(&cat, i, "Category " + std::to_string(i % 40), false, &unused);
    }
    // The catalogue is written a moment after the files.
    ::usleep(20000);
    if (WriteTableCatalogue(&cat) != STATUS_OK) std::fprintf(stderr, "the catalogue was not written\n");
    return f;
  }();
  return folder;
}

void CheckCatalogue(benchmark::State& state) {
  const Folder& f = TheFolder();
  TableCatalogue cat;
  cat.folder = f.dir;
  for (auto _ : state) {
    bool outOfDate = true;
    if (GMarvix_CheckTableCatalogue(&cat, &outOfDate) != STATUS_OK || outOfDate) {
      state.SkipWithError("the catalogue is not up to date");
      break;
    }
    benchmark::DoNotOptimize(cat.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * TCAT_MAX_ENTRIES);
}
BENCHMARK(CheckCatalogue)->Unit(benchmark::kMillisecond);

void PlainStat(benchmark::State& state) {
  const Folder& f = TheFolder();
  for (auto _ : state) {
    std::int64_t newest = 0;
    for (const std::string& name : f.names) {
      struct stat sb {};
      if (::stat(name.c_str(), &sb) == 0 && sb.st_mtim.tv_sec > newest) newest = sb.st_mtim.tv_sec;
    }
    benchmark::DoNotOptimize(newest);
  }
  state.SetItemsProcessed(state.iterations() * TCAT_MAX_ENTRIES);
}
BENCHMARK(PlainStat)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  (void)GLog_Register("marvix.log");
  (void)GLangm_Load(GLANGM_PREFIX);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ignored;
  std::filesystem::remove_all(TheFolder().dir, ignored);
  (void)GLangm_Unload();
  return 0;
}
