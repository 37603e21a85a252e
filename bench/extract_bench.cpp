// Exporting an extract of 10^6 records and ten fields (five coded, five numeric with decimals and a
// few missing values) as fixed-width text with its SPSS command file, beside a baseline that holds
// the same codes and numbers in memory already and formats them with std::to_chars (15 significant
// digits) into right-aligned lines of the same widths, written with fwrite in 256 KB pieces (checked
// byte for byte against the export's data file before it is timed). The
// export reads the field data files, measures every column first and writes through a temporary
// file; the goal is within 1.5 times the baseline. BM_PlainBytes is the floor of the file itself: the
// export's bytes written plainly and finished as the export finishes.
//
//   build-bench/bench/extract_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Export/expextract.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Srcfld/srcfld.h"
#include "support/extractfix.h"

namespace {

constexpr std::int32_t kRecords = 1000000;
constexpr std::int32_t kFields = 10;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "extract_bench: %s failed\n", what);
    std::exit(1);
  }
}

// Deterministic values: coded field f has 10 * (f + 1) items; numeric field f has two decimals.
std::int32_t CodeOf(std::int32_t f, std::int32_t r) { return static_cast<std::int32_t>((r * 2654435761u + f) % (10u * (f + 1))); }
double ValueOf(std::int32_t f, std::int32_t r) { return ((r * 40503u + f * 977u) % 1000000u) / 100.0; }
bool MissingOf(std::int32_t f, std::int32_t r) { return (r + f) % 50 == 0; }

struct Fixture {
  std::string dir;
  GBuildDefinition def;
  GAllSourceFields fields;
  std::vector<std::int32_t> chosen;

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / "extract_bench").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("MARVIX_RESOURCES", MARVIX_BENCH_BUNDLES, 0);
    Check(GLangm_Load(GLANGM_PREFIX) == STATUS_OK, "language bundle");
    Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
    def.SetKind(GBLDDEF_EXTRACT);
    def.SetExtractPath(dir + "/bench.qxx");
    for (std::int32_t f = 0; f < kFields; ++f) {
      const bool numeric = f % 2 == 1;
      const std::string name = (numeric ? "N" : "C") + std::to_string(f);
      const std::string path = dir + "/" + name + ".qxd";
      if (numeric) {
        std::vector<double> values(kRecords);
        std::vector<bool> missing(kRecords);
        for (std::int32_t r = 0; r < kRecords; ++r) {
          values[r] = ValueOf(f, r);
          missing[r] = MissingOf(f, r);
        }
        Check(extractfix::WriteNumeric(path, values, missing, 1, 1) == STATUS_OK, "numeric field");
      } else {
        std::vector<std::string> items;
        for (std::int32_t i = 0; i < 10 * (f + 1); ++i) items.push_back("K" + std::to_string(i * 7));
        std::vector<std::int32_t> codes(kRecords);
        for (std::int32_t r = 0; r < kRecords; ++r) codes[r] = CodeOf(f, r);
        Check(extractfix::WriteCoded(path, items, codes, 1, 1) == STATUS_OK, "coded field");
      }
      SourceFieldEntry* entry = nullptr;
      Check(def.AddSourceField(name, numeric ? "Raw" : "Coded", "0", "0", "0", "0", path, def.GetExtractPath(), 0, 0,
                               &entry, true) == STATUS_OK,
            "field");
      Check(entry->texts->AddLanguage(GLANG_ENGLISH) == STATUS_OK, "texts");
      Check(entry->texts->SetText(GLANG_ENGLISH, GLNGDAT_DIMENSION_NAME, name) == STATUS_OK, "name");
      chosen.push_back(f);
    }
    Check(fields.AttachEx(&def, GLANG_ENGLISH, GLANG_ENGLISH, GSRCFLD_OWN_TEXTS) == STATUS_OK, "cursor");
  }
};

Fixture& Get() {
  static Fixture f;
  return f;
}

void BM_SpssExport(benchmark::State& state) {
  Fixture& f = Get();
  GNullJobStatus job;
  for (auto _ : state) {
    const Status st = ExportSpssExtract(f.dir + "/out.sps", f.dir + "/out.dat", &f.fields, f.chosen, &f.def, false,
                                        GLANG_ENGLISH, &job);
    if (st != STATUS_OK) std::fprintf(stderr, "extract_bench: status %d\n", st);
    Check(st == STATUS_OK, "export");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.dir + "/out.dat"));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The same lines from values already in memory.
void BM_ToChars(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<std::vector<std::string>> codeTexts(kFields);
  std::vector<std::size_t> widths(kFields, 1);
  for (std::int32_t c = 0; c < kFields; c += 2) {
    for (std::int32_t i = 0; i < 10 * (c + 1); ++i) {
      codeTexts[c].push_back("K" + std::to_string(i * 7));
      widths[c] = std::max(widths[c], codeTexts[c].back().size());
    }
  }
  std::vector<std::vector<double>> values(kFields);
  for (std::int32_t c = 1; c < kFields; c += 2) {
    values[c].resize(kRecords);
    for (std::int32_t r = 0; r < kRecords; ++r) {
      values[c][r] = ValueOf(c, r);
      char buf[64];
      widths[c] = std::max<std::size_t>(
          widths[c], static_cast<std::size_t>(std::to_chars(buf, buf + 64, values[c][r], std::chars_format::general, 15).ptr - buf));
    }
  }
  const std::string plain = f.dir + "/plain.dat";
  std::vector<char> buffer((1 << 18) + 4096);
  auto write = [&] {
    std::FILE* out = std::fopen(plain.c_str(), "wb");
    char* at = buffer.data();
    for (std::int32_t r = 0; r < kRecords; ++r) {
      for (std::int32_t c = 0; c < kFields; ++c) {
        char buf[64];
        const char* text = buf;
        std::size_t n = 0;
        if (c % 2 == 0) {
          const std::string& s = codeTexts[c][static_cast<std::size_t>(CodeOf(c, r))];
          text = s.data();
          n = s.size();
        } else if (!MissingOf(c, r)) {
          n = static_cast<std::size_t>(std::to_chars(buf, buf + 64, values[c][r], std::chars_format::general, 15).ptr - buf);
        }
        std::memset(at, ' ', widths[c] - n);
        std::memcpy(at + widths[c] - n, text, n);
        at += widths[c];
      }
      *at++ = '\r';
      *at++ = '\n';
      if (at - buffer.data() >= (1 << 18)) {
        std::fwrite(buffer.data(), 1, static_cast<std::size_t>(at - buffer.data()), out);
        at = buffer.data();
      }
    }
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(at - buffer.data()), out);
    std::fclose(out);
  };
  // Before any time counts: the baseline's lines are the export's data file byte for byte.
  GNullJobStatus job;
  Check(ExportSpssExtract(f.dir + "/check.sps", f.dir + "/check.dat", &f.fields, f.chosen, &f.def, false,
                          GLANG_ENGLISH, &job) == STATUS_OK,
        "export");
  write();
  Check(ReadAll(plain) == ReadAll(f.dir + "/check.dat"), "the baseline's lines are the export's");
  for (auto _ : state) write();
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(plain));
}

// The export's data file written plainly: the same bytes with fwrite in 256 KB pieces to a
// temporary file, synced and renamed over the target with the folder synced, as the export finishes.
void BM_PlainBytes(benchmark::State& state) {
  Fixture& f = Get();
  GNullJobStatus job;
  Check(ExportSpssExtract(f.dir + "/check.sps", f.dir + "/check.dat", &f.fields, f.chosen, &f.def, false,
                          GLANG_ENGLISH, &job) == STATUS_OK,
        "export");
  const std::string bytes = ReadAll(f.dir + "/check.dat");
  const std::string target = f.dir + "/bytes.dat", temp = target + ".tmp";
  for (auto _ : state) {
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    for (std::size_t at = 0; at < bytes.size(); at += 1 << 18)
      std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(1 << 18, bytes.size() - at), out);
    Check(std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0, "sync");
    std::fclose(out);
    Check(std::rename(temp.c_str(), target.c_str()) == 0, "rename");
    const int folder = ::open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
    Check(folder >= 0 && ::fsync(folder) == 0, "folder sync");
    ::close(folder);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_SpssExport)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ToChars)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainBytes)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
