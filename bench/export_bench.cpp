// Saving a view of 10^6 cells (4,000 rows by 250 columns) as delimited text, dBASE III, .wk1 and a
// web page,
// beside two baselines: writing the same bytes plainly (the file each writer made, read back into
// memory and written to a new temporary file with fwrite in 256 KB pieces, then synced and renamed
// over the target with its folder synced, as every writer finishes), and formatting the same numbers
// with std::to_chars (fixed, each cell's decimals) into lines of comma-separated values written
// the same way, which shows how much of a writer's time the number text itself takes.
//
// dBASE III has a floor of its own as well (BM_DbfToChars): the same records made with std::to_chars
// and checked byte for byte against the program's file.
//
// The web page has a floor of its own (BM_PageFloor): a plain writer that reads the view's cells a
// row at a time and its labels, formats the numbers with the page's number format and writes the same
// page bytes (tags, attributes, entities) straight into a buffer that goes to the file in 256 KB
// pieces, finished as the writers finish. Before it is timed, its file is checked byte for byte
// against the page the program writes.
//
//   build-bench/bench/export_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Export/exphtml.h"
#include "Export/export.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Str/strclass.h"

namespace {

constexpr std::int32_t kRows = 4000;
constexpr std::int32_t kColumns = 250;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "export_bench: %s failed\n", what);
    std::exit(1);
  }
}

struct Fixture {
  std::string dir;
  TableHandle table = ORBIS_NO_TABLE;
  GViewModel* vm = nullptr;

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / "export_bench").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("MARVIX_RESOURCES", MARVIX_BENCH_BUNDLES, 0);  // the build's bundles unless told otherwise
    Check(GLangm_Load(GLANGM_PREFIX) == STATUS_OK, "language bundle");
    Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
    Check(GOrbis_CreateTable(dir + "/bench.qxt", &table, ORBIS_FORMAT_LONG) == STATUS_OK, "table");
    const std::int32_t sizes[] = {kRows, kColumns};
    for (std::int32_t d = 0; d < 2; ++d) {
      Check(GOrbis_InsertDimension(table, d == 0 ? "Row" : "Column", d) == STATUS_OK, "dimension");
      for (std::int32_t i = 0; i < sizes[d]; ++i) {
        std::int32_t item = 0;
        Check(GOrbis_AddItem(table, d, (d == 0 ? "R" : "C") + std::to_string(i), &item) == STATUS_OK, "item");
      }
    }
    std::vector<std::int32_t> r, c;
    std::vector<double> v;
    for (std::int32_t i = 0; i < kRows; ++i)
      for (std::int32_t j = 0; j < kColumns; ++j) {
        r.push_back(i);
        c.push_back(j);
        v.push_back(i * 1000.0 + j + 0.25 * (j % 4));
      }
    const std::int32_t* lists[] = {r.data(), c.data()};
    Check(GOrbis_WriteCellsAt(table, static_cast<std::int32_t>(v.size()), lists, v.data(), nullptr) == STATUS_OK,
          "cells");
    Check(GOrbis_CommitTable(table) == STATUS_OK, "commit");
    vm = new GViewModel();
    Check(vm->AttachTable(table) == STATUS_OK, "view");
    ViewState* vs = nullptr;
    Check(vm->GetViewState(&vs) == STATUS_OK, "view state");
    vs->rowCount = 1;
    vs->rows[0] = 0;
    vs->columnCount = 1;
    vs->columns[0] = 1;
    vs->pages.fill(-1);
  }
};

Fixture& Get() {
  static Fixture f;
  return f;
}

using Writer = Status (*)(GViewModel*, const std::string&);

Status Csv(GViewModel* vm, const std::string& p) {
  return GExport_WriteDelimitedTextAs(vm, p, ',', '.', GExportCharset::Oem);
}
Status Dbf(GViewModel* vm, const std::string& p) { return GExport_WriteDbfAs(vm, p, GExportCharset::Oem); }
Status Wk1(GViewModel* vm, const std::string& p) { return GExport_WriteWorksheet(vm, p); }
Status Htm(GViewModel* vm, const std::string& p) { return GExport_WriteHtmlPage(vm, p); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_Writer(benchmark::State& state, Writer writer, const char* name) {
  Fixture& f = Get();
  const std::string path = f.dir + "/view." + name;
  for (auto _ : state) Check(writer(f.vm, path) == STATUS_OK, name);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_Plain(benchmark::State& state, Writer writer, const char* name) {
  Fixture& f = Get();
  const std::string path = f.dir + "/view." + name;
  Check(writer(f.vm, path) == STATUS_OK, name);
  const std::string bytes = ReadAll(path);
  const std::string plain = f.dir + "/plain." + name;
  const std::string temp = plain + ".tmp";
  for (auto _ : state) {
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    for (std::size_t at = 0; at < bytes.size(); at += 1 << 18)
      std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(1 << 18, bytes.size() - at), out);
    Check(std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0, "sync");
    std::fclose(out);
    Check(std::rename(temp.c_str(), plain.c_str()) == 0, "rename");
    const int folder = ::open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
    Check(folder >= 0 && ::fsync(folder) == 0, "folder sync");
    ::close(folder);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The floor of the web page (see the top of the file). The view is the fixture's: one row and one
// column dimension, no page dimension.
class PageFloor {
 public:
  explicit PageFloor(GViewModel* vm) : vm_(vm) {
    Check(format_.SetGroupThousands(true) == STATUS_OK && format_.SetShowZero(true) == STATUS_OK &&
              format_.SetRegionalSeparators(true) == STATUS_OK,
          "number format");
    values_.resize(kColumns);
    missing_.resize(values_.size());
    decimals_.resize(values_.size());
    buffer_.reserve(kPiece + (1 << 16));
  }

  // Writes the page to a temporary file in the target's folder, synced and renamed over the target
  // with the folder synced, as the writers do.
  void Write(const std::string& dir, const std::string& target) {
    const std::string temp = target + ".tmp";
    out_ = std::fopen(temp.c_str(), "wb");
    Check(out_ != nullptr, "floor file");
    Page();
    Drain();
    Check(std::fflush(out_) == 0 && ::fsync(::fileno(out_)) == 0, "sync");
    std::fclose(out_);
    Check(std::rename(temp.c_str(), target.c_str()) == 0, "rename");
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    Check(folder >= 0 && ::fsync(folder) == 0, "folder sync");
    ::close(folder);
  }

 private:
  static constexpr std::size_t kPiece = 1 << 18;

  void Page() {
    std::string title, rowName, columnName;
    Check(vm_->GetTableTitle(&title) == STATUS_OK && vm_->GetDimensionName(0, &rowName) == STATUS_OK &&
              vm_->GetDimensionName(1, &columnName) == STATUS_OK,
          "names");
    Add("<HTML><HEAD><META content=\"text/html; charset=windows-1252\" http-equiv=\"content-type\">"
        "<META content=\"windows-1252\" http-equiv=\"charset\"><META content=\"Quellon Ltd.\" name=\"AUTHOR\">"
        "<META content=\"Quellon Ltd.\" name=\"GENERATOR\"></HEAD><BODY bgcolor=\"#ffffff\">"
        "<TABLE cellpadding=1 cellspacing=0><TR><TH align=\"left\" valign=\"top\">Table</TH>"
        "<TD align=\"left\" valign=\"top\">");
    Text(title.empty() ? std::string("\xA0") : title);
    Add("</TD></TR></TABLE><BR clear=\"all\"><BR><TABLE align=\"left\" border cellpadding=2 cellspacing=2>"
        "<TR><TH align=\"right\" nowrap>");
    Text(columnName);
    Add("</TH>");
    for (std::int32_t c = 0; c < kColumns; ++c) {
      Add("<TH align=\"center\" nowrap rowspan=2 valign=\"top\">");
      Text(Label(1, c));
      Add("</TH>");
    }
    Add("</TR><TR><TH align=\"left\" nowrap valign=\"middle\">");
    Text(rowName);
    Add("</TH></TR>");
    std::string number;
    for (std::int32_t r = 0; r < kRows; ++r) {
      Add("<TR align=\"right\"><TH align=\"left\" nowrap valign=\"middle\">");
      Text(Label(0, r));
      Add("</TH>");
      std::int32_t read = 0;
      Check(vm_->ReadCellBlock(r, 1, 0, kColumns, values_.data(), missing_.data(), decimals_.data(), &read, false) ==
                STATUS_OK,
            "cells");
      for (std::size_t i = 0; i < kColumns; ++i) {
        Add("<TD>");
        if (missing_[i] != 0) {
          Add("-");
        } else {
          Check(format_.FormatValue(values_[i], decimals_[i], &number) == STATUS_OK, "format");
          Text(number);
        }
        Add("</TD>");
      }
      Add("</TR>");
      if (buffer_.size() >= kPiece) Drain();
    }
    Add("</TABLE><BR clear=\"all\"></BODY></HTML>");
  }

  std::string Label(std::int32_t dimension, std::int32_t position) {
    std::int32_t listed = 0;
    std::string label;
    Check(vm_->GetLabelFieldChecked(dimension, &listed) == STATUS_OK &&
              vm_->GetListedFieldText(dimension, listed, position, &label) == STATUS_OK,
          "label");
    return label;
  }

  void Add(std::string_view bytes) { buffer_.append(bytes); }

  // The text with the page's entities: the markup characters, line ends and tabs, and every byte
  // from 127 on (the labels here are plain; bytes 0x80 to 0x9F would need their code page's numbers).
  void Text(std::string_view text) {
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '&' || c == '<' || c == '>' || c == 9 || c == 10 || c == 13 || c >= 127) {
        char entity[8];
        const int n = std::snprintf(entity, sizeof entity, "&#%03u;", static_cast<unsigned>(c));
        buffer_.append(entity, static_cast<std::size_t>(n));
      } else {
        buffer_.push_back(ch);
      }
    }
  }

  void Drain() {
    Check(std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size(), "floor write");
    buffer_.clear();
  }

  GViewModel* vm_;
  GNumberFormat format_;
  std::vector<double> values_;
  std::vector<std::uint8_t> missing_;
  std::vector<std::uint8_t> decimals_;
  std::string buffer_;
  std::FILE* out_ = nullptr;
};

void BM_PageFloor(benchmark::State& state) {
  Fixture& f = Get();
  const std::string page = f.dir + "/view.htm";
  const std::string floor = f.dir + "/floor.htm";
  Check(Htm(f.vm, page) == STATUS_OK, "htm");
  PageFloor writer(f.vm);
  writer.Write(f.dir, floor);
  Check(ReadAll(floor) == ReadAll(page), "the floor's page is the program's page byte for byte");
  for (auto _ : state) writer.Write(f.dir, floor);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(floor));
}

// The cells as the view gives them, read once; then every run formats and writes them.
void BM_ToChars(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<double> values(static_cast<std::size_t>(kRows) * kColumns);
  std::vector<std::uint8_t> missing(values.size());
  std::vector<std::uint8_t> decimals(values.size());
  std::int32_t read = 0;
  Check(f.vm->ReadCellBlock(0, kRows, 0, kColumns, values.data(), missing.data(), decimals.data(), &read, false) ==
            STATUS_OK,
        "cells");
  const std::string plain = f.dir + "/plain.tochars";
  std::size_t bytes = 0;
  std::vector<char> buffer((1 << 18) + (1 << 16));  // room for a whole line past the flush mark
  for (auto _ : state) {
    std::FILE* out = std::fopen(plain.c_str(), "wb");
    char* at = buffer.data();
    bytes = 0;
    for (std::int32_t r = 0; r < kRows; ++r) {
      for (std::int32_t c = 0; c < kColumns; ++c) {
        const std::size_t i = static_cast<std::size_t>(r) * kColumns + static_cast<std::size_t>(c);
        if (c > 0) *at++ = ',';
        at = std::to_chars(at, at + 64, values[i], std::chars_format::fixed, decimals[i]).ptr;
      }
      *at++ = '\r';
      *at++ = '\n';
      if (at - buffer.data() >= (1 << 18)) {
        bytes += static_cast<std::size_t>(at - buffer.data());
        std::fwrite(buffer.data(), 1, static_cast<std::size_t>(at - buffer.data()), out);
        at = buffer.data();
      }
    }
    bytes += static_cast<std::size_t>(at - buffer.data());
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(at - buffer.data()), out);
    std::fclose(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The dBASE floor: the program's header, then the records of the same cells formatted with
// std::to_chars (fixed, each cell's decimals) right-aligned in fields as wide as the program's, the
// row label in front, written in 256 KB pieces and finished as the writers finish. Checked byte for
// byte against the program's file before it is timed.
void BM_DbfToChars(benchmark::State& state) {
  Fixture& f = Get();
  const std::string program = f.dir + "/view.dbf";
  Check(Dbf(f.vm, program) == STATUS_OK, "dbf");
  const std::string expected = ReadAll(program);
  const auto byte = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(expected[at])); };
  const std::size_t headerLength = byte(8) | (byte(9) << 8);
  const std::size_t recordLength = byte(10) | (byte(11) << 8);
  const std::size_t labelWidth = byte(32 + 16), valueWidth = byte(64 + 16);
  Check(expected.size() >= headerLength + recordLength * kRows, "dbf size");
  const std::string tail = expected.substr(headerLength + recordLength * kRows);
  std::vector<double> values(static_cast<std::size_t>(kRows) * kColumns);
  std::vector<std::uint8_t> missing(values.size());
  std::vector<std::uint8_t> decimals(values.size());
  std::int32_t read = 0;
  Check(f.vm->ReadCellBlock(0, kRows, 0, kColumns, values.data(), missing.data(), decimals.data(), &read, false) ==
            STATUS_OK,
        "cells");
  const std::string floor = f.dir + "/floor.dbf";
  const std::string temp = floor + ".tmp";
  std::vector<char> buffer((1 << 18) + recordLength);
  auto write = [&] {
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    Check(out != nullptr, "floor file");
    std::fwrite(expected.data(), 1, headerLength, out);
    char* at = buffer.data();
    for (std::int32_t r = 0; r < kRows; ++r) {
      std::memset(at, ' ', recordLength);
      const std::string label = "R" + std::to_string(r);
      std::memcpy(at + 1, label.data(), std::min(label.size(), labelWidth));
      char* field = at + 1 + labelWidth;
      for (std::int32_t c = 0; c < kColumns; ++c, field += valueWidth) {
        const std::size_t i = static_cast<std::size_t>(r) * kColumns + static_cast<std::size_t>(c);
        if (missing[i] != 0) continue;
        char text[64];
        const auto n = static_cast<std::size_t>(
            std::to_chars(text, text + 64, values[i], std::chars_format::fixed, decimals[i]).ptr - text);
        std::memcpy(field + valueWidth - n, text, n);
      }
      at += recordLength;
      if (at - buffer.data() >= (1 << 18)) {
        std::fwrite(buffer.data(), 1, static_cast<std::size_t>(at - buffer.data()), out);
        at = buffer.data();
      }
    }
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(at - buffer.data()), out);
    std::fwrite(tail.data(), 1, tail.size(), out);
    Check(std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0, "sync");
    std::fclose(out);
    Check(std::rename(temp.c_str(), floor.c_str()) == 0, "rename");
    const int folder = ::open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
    Check(folder >= 0 && ::fsync(folder) == 0, "folder sync");
    ::close(folder);
  };
  write();
  Check(ReadAll(floor) == expected, "the floor's dBASE file is the program's byte for byte");
  for (auto _ : state) write();
  state.counters["bytes"] = static_cast<double>(expected.size());
}

BENCHMARK(BM_ToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbfToChars)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, csv, Csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plain, csv, Csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, dbf, Dbf, "dbf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plain, dbf, Dbf, "dbf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, wk1, Wk1, "wk1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plain, wk1, Wk1, "wk1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, htm, Htm, "htm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plain, htm, Htm, "htm")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
