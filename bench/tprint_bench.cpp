// Printing a table: a view of 10^6 cells (1,000 rows by 1,000 columns) laid out by the table print
// engine and printed to a PDF file, beside formatting the same cell texts alone.
//
//   TableToPdf      the whole print: layout (every cell read to size the columns), then every page
//                   (header, titles, headings, row labels with leader dots and rules, the cells) as
//                   print regions drawn by the PDF device straight on a cairo PDF surface.
//   CellsWithCairo  cairo's own share for the cells alone: the same formatted texts shown with
//                   cairo's text call on a PDF surface, nothing laid out, no labels, no rules.
//   LayoutOnly      the layout alone on the PDF device (the goal: under 1 s).
//   RegionsOnly     the layout and the region lists of every page, nothing drawn: the engine's
//                   own share of TableToPdf.
//   FormatTexts     the floor: the same cells read from the view model in blocks and each
//                   formatted with grouping, as the pages print them; nothing measured or drawn.
// The goal: TableToPdf within 3 times FormatTexts, the layout under 1 s.
//
// Measured on the development machine (8 cores heavily shared, load about 35; Release; CPU
// times, the wall times being dominated by the load): 1,183 pages, 2.1 million regions.
// LayoutOnly 21 ms (the goal met); RegionsOnly 2.2 s; FormatTexts 347 ms; CellsWithCairo
// 4.1 s; TableToPdf 10.6 s, about 31 times the floor, short of the goal of 3.
// Text drawn through wxGCDC (pango and HarfBuzz per call) took TableToPdf to 150 s of CPU, about
// 445 times the floor. The PDF device now draws glyphs on cairo directly, fonts resolved once,
// and hands cairo one glyph run per font and one path per pen width a page (a switch between
// text and rules on a PDF surface costs a text object and a graphics state each, 41 s when
// every cell's text and rule were separate calls). A profile of TableToPdf now puts about 75% in
// cairo_show_page: the PDF surface replays the page's recording and writes every glyph
// position and line end with snprintf (about 20%) and deflate (about 20%), some 0.4 to 0.8
// microseconds a glyph; the region drawing is under 2%. CellsWithCairo shows cairo's PDF
// surface alone at about 12 times the floor for the cells without their labels and rules, so
// the goal of 3 is out of reach on cairo's PDF surface.
//
//   MARVIX_RESOURCES=build-bench/resources build-bench/bench/tprint_bench --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true (one command line)
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "Orbis/nulljob.h"
#include "Kview/kview.h"
#include "Kview/kvimpl_p.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Str/strclass.h"
#include "Tprint/tprint.h"
#include "Wx/wxprint.h"

namespace {

constexpr std::int32_t kSide = 1000;

std::string Folder() {
  static const std::string folder = [] {
    const auto d = std::filesystem::temp_directory_path() / ("tprint_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return folder;
}

using NoJob = GNullJobStatus;

// The table: Row (R0001 ...) by Column (C0001 ...), values up to seven digits with a few missing.
struct Fixture {
  TableHandle table = ORBIS_NO_TABLE;
  GViewModel view;
  Status Make() {
    GLOG_CHECK(GOrbis_StartEngineNoStatus());
    const std::string path = Folder() + "/million.qxt";
    GLOG_CHECK(GOrbis_CreateTable(path, &table, ORBIS_FORMAT_LONG));
    const char* names[] = {"Row", "Column"};
    for (std::int32_t d = 0; d < 2; ++d) {
      GLOG_CHECK(GOrbis_InsertDimension(table, names[d], d));
      for (std::int32_t i = 0; i < kSide; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%c%04d", names[d][0], i + 1);
        std::int32_t item = 0;
        GLOG_CHECK(GOrbis_AddItem(table, d, code, &item));
      }
    }
    std::vector<std::int32_t> rows(kSide);
    std::vector<std::int32_t> columns(kSide);
    std::vector<double> values(kSide);
    std::vector<std::uint8_t> missing(kSide);
    for (std::int32_t r = 0; r < kSide; ++r) {
      for (std::int32_t c = 0; c < kSide; ++c) {
        rows[static_cast<std::size_t>(c)] = r;
        columns[static_cast<std::size_t>(c)] = c;
        values[static_cast<std::size_t>(c)] = static_cast<double>((r * 7919 + c * 104729) % 9000000);
        missing[static_cast<std::size_t>(c)] = (r + c) % 997 == 0 ? 1 : 0;
      }
      const std::int32_t* items[] = {rows.data(), columns.data()};
      GLOG_CHECK(GOrbis_WriteCellsAt(table, kSide, items, values.data(), missing.data()));
    }
    GLOG_CHECK(view.AttachTable(table));
    ViewState& vs = *view.Impl()->state;
    vs.rowCount = 1;
    vs.rows[0] = 0;
    vs.columnCount = 1;
    vs.columns[0] = 1;
    vs.pages.fill(-1);
    return STATUS_OK;
  }
};

Fixture& TheTable() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    if (f->Make() != STATUS_OK) std::fprintf(stderr, "the table could not be made\n");
    return f;
  }();
  return *fixture;
}

class Job : public GPrintJobControl {
 public:
  Job(GTablePrint& engine, GViewModel& view, std::string path) : engine_(engine), view_(view), path_(std::move(path)) {}

 protected:
  Status PreparePrinting(GPrintInfo& info) override {
    info.device = std::make_unique<GWxPdfDevice>(path_);
    return STATUS_OK;
  }
  Status BeginPrinting(PtrWgdi& dc, GPrintInfo&) override { return engine_.LayOutTable(dc, &job_, &view_, false); }
  Status EndPrinting(PtrWgdi&, GPrintInfo&) override { return engine_.EndLayout(); }
  Status PreparePage(PtrWgdi&, GPrintInfo&) override { return STATUS_OK; }
  Status PrintPage(PtrWgdi& dc, GPrintInfo& info) override {
    GPrintRegionList* l = nullptr;
    GLOG_CHECK(GPrnreg_CreateRegionList(&l));
    PtrPrnreg list;
    GLOG_CHECK(list.Assign(l));
    GLOG_CHECK(engine_.PrintPage(dc, info.currentPage, list));
    GLOG_CHECK(l->Draw(dc));
    return STATUS_OK;
  }

 private:
  GTablePrint& engine_;
  GViewModel& view_;
  std::string path_;
  NoJob job_;
};

void TableToPdf(benchmark::State& state) {
  Fixture& t = TheTable();
  const std::string path = Folder() + "/table.pdf";
  GTablePrint engine;
  if (engine.Begin() != STATUS_OK) state.SkipWithError("no engine");
  std::uint32_t pages = 0;
  for (auto _ : state) {
    Job job(engine, t.view, path);
    GPrintInfo info;
    GPrintOptions options;
    if (job.Print(engine, info, options) != STATUS_OK) state.SkipWithError("printing failed");
    pages = static_cast<std::uint32_t>(engine.Metrics()->columnPages.size() * engine.Metrics()->rowPages.size());
  }
  state.counters["pages"] = pages;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  (void)engine.End();
}

void LayoutOnly(benchmark::State& state) {
  Fixture& t = TheTable();
  GWxPdfDevice device(Folder() + "/layout.pdf");
  PtrWgdi dc;
  if (device.GetDC(dc) != STATUS_OK) state.SkipWithError("no device");
  GTablePrint engine;
  if (engine.Begin() != STATUS_OK) state.SkipWithError("no engine");
  NoJob job;
  for (auto _ : state) {
    if (engine.LayOutTable(dc, &job, &t.view, false) != STATUS_OK) state.SkipWithError("layout failed");
    if (engine.EndLayout() != STATUS_OK) state.SkipWithError("layout not ended");
  }
  (void)engine.End();
}

void RegionsOnly(benchmark::State& state) {
  Fixture& t = TheTable();
  GWxPdfDevice device(Folder() + "/regions.pdf");
  PtrWgdi dc;
  if (device.GetDC(dc) != STATUS_OK) state.SkipWithError("no device");
  GTablePrint engine;
  if (engine.Begin() != STATUS_OK) state.SkipWithError("no engine");
  NoJob job;
  std::size_t regions = 0;
  for (auto _ : state) {
    if (engine.LayOutTable(dc, &job, &t.view, false) != STATUS_OK) state.SkipWithError("layout failed");
    std::uint32_t pages = 0;
    (void)engine.GetPageCount(&pages);
    for (std::uint32_t page = 1; page <= pages; ++page) {
      GPrintRegionList* l = nullptr;
      PtrPrnreg list;
      if (GPrnreg_CreateRegionList(&l) != STATUS_OK || list.Assign(l) != STATUS_OK ||
          engine.PrintPage(dc, page, list) != STATUS_OK) {
        state.SkipWithError("page failed");
        break;
      }
      regions += l->Count();
    }
    if (engine.EndLayout() != STATUS_OK) state.SkipWithError("layout not ended");
  }
  state.counters["regions"] = static_cast<double>(regions) / static_cast<double>(state.iterations());
  (void)engine.End();
}

void FormatTexts(benchmark::State& state) {
  Fixture& t = TheTable();
  GNumberFormat format;
  (void)format.SetGroupThousands(true);
  (void)format.SetRegionalSeparators(true);
  const std::int32_t rows = 8;  // blocks of 8000 cells, as the pages read them
  std::vector<double> values(static_cast<std::size_t>(rows * kSide));
  std::vector<std::uint8_t> missing(values.size());
  std::vector<std::uint8_t> decimals(values.size());
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::int32_t r = 0; r < kSide; r += rows) {
      std::int32_t read = 0;
      if (t.view.ReadCellBlock(r, rows, 0, kSide, values.data(), missing.data(), decimals.data(), &read, true) !=
          STATUS_OK)
        state.SkipWithError("read failed");
      for (std::int32_t i = 0; i < read; ++i) {
        std::string text = "-";
        const auto k = static_cast<std::size_t>(i);
        if (missing[k] == 0) (void)format.FormatValue(values[k], decimals[k], &text);
        bytes += text.size();
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
}

// What cairo's PDF surface alone costs for the cells: the same formatted texts shown with cairo's
// own text call, 13 columns by 65 rows a page, nothing laid out or measured, no rules.
void CellsWithCairo(benchmark::State& state) {
  Fixture& t = TheTable();
  GNumberFormat format;
  (void)format.SetGroupThousands(true);
  (void)format.SetRegionalSeparators(true);
  const std::int32_t rows = 8;
  std::vector<double> values(static_cast<std::size_t>(rows * kSide));
  std::vector<std::uint8_t> missing(values.size());
  std::vector<std::uint8_t> decimals(values.size());
  const std::string path = Folder() + "/cells.pdf";
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), GWX_A4_WIDTH_PT, GWX_A4_HEIGHT_PT);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 8);
    std::int32_t slot = 0;
    for (std::int32_t r = 0; r < kSide; r += rows) {
      std::int32_t read = 0;
      if (t.view.ReadCellBlock(r, rows, 0, kSide, values.data(), missing.data(), decimals.data(), &read, true) !=
          STATUS_OK)
        state.SkipWithError("read failed");
      for (std::int32_t i = 0; i < read; ++i, ++slot) {
        std::string text = "-";
        const auto k = static_cast<std::size_t>(i);
        if (missing[k] == 0) (void)format.FormatValue(values[k], decimals[k], &text);
        const std::int32_t place = slot % (13 * 65);
        cairo_move_to(cr, 90 + 35 * (place % 13), 80 + 10 * (place / 13));
        cairo_show_text(cr, text.c_str());
        if (place == 13 * 65 - 1) cairo_show_page(cr);
      }
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

BENCHMARK(TableToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CellsWithCairo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LayoutOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(RegionsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxLog::EnableLogging(false);
  wxInitializer wx;  // GTK needs no display for PDF surfaces; its failure to start is not an error here
  wxLog::EnableLogging(true);
  if (GLangm_Load(GLANGM_PREFIX) != STATUS_OK) {
    std::fprintf(stderr, "no language bundle: set MARVIX_RESOURCES\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
