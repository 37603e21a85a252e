// Printing a table: a view of side x side cells (1,000 x 1,000 unless MARVIX_TPRINT_SIDE says
// otherwise; 3163 gives 10^7) laid out by the table print engine and printed to a PDF file, beside
// cairo drawing the same pages plainly.
//
//   TableToPdf      the whole print: layout (every cell read to size the columns), then every page
//                   (header, titles, headings, row labels with leader dots and rules, the cells) as
//                   print regions drawn by the PDF device straight on a cairo PDF surface.
//   PagesWithCairo  the floor: every page's texts, lines and rules, as the print's regions give
//                   them (made with the timing paused), written with plain cairo on a PDF surface:
//                   one font, each byte's glyph looked up once, one glyph run and one stroked path
//                   a page. The same texts, places and rules as the print, nothing laid out.
//   LayoutOnly      the layout alone on the PDF device (the goal: under 1 s).
//   RegionsOnly     the layout and the region lists of every page, nothing drawn: the engine's
//                   own share of TableToPdf.
//   FormatTexts     the same cells read from the view model in blocks and each formatted with
//                   grouping, as the pages print them; nothing measured or drawn.
// The goals: TableToPdf within 1.5 times PagesWithCairo, and linear in the cells (10^7 cells
// within 11 times 10^6).
//
// Before any time counts, the regions of the first page are checked against the cells: the
// data texts are the formatted cell values.
//
// Measured on the development machine (8 cores shared by other builds, load about 20;
// RelWithDebInfo; medians of 3, CPU times): 10^6 cells, 1,183 pages: TableToPdf 10.7 s,
// PagesWithCairo 7.5 s (1.44 times). 10^7 cells, 12,096 pages: TableToPdf 102 s (9.5 times the
// 10^6 figure), PagesWithCairo 70 s (1.47 times). Before each block of cells read only its own
// visible items (the view model listed every visible item of both axes for each printed row),
// TableToPdf took 11.3 s and 145 s (12.8 times). Most of the print is cairo's PDF output, which
// the floor pays as well.
//
//   MARVIX_RESOURCES=build-bench/resources build-bench/bench/tprint_bench --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true (one command line)
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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
#include "Prnreg/prnreg.h"
#include "Str/strclass.h"
#include "Tprint/tprint.h"
#include "Wx/wxprint.h"

namespace {

const std::int32_t kSide = [] {
  const char* given = std::getenv("MARVIX_TPRINT_SIDE");
  const int side = given != nullptr ? std::atoi(given) : 1000;
  return side >= 1 && side <= 9999 ? side : 1000;
}();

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
  if (std::filesystem::exists(path)) state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  (void)engine.End();
}

// What the benchmarks that lay out by hand share: a PDF device's context and a started engine,
// ended with the benchmark.
struct HandLayout {
  GWxPdfDevice device;
  PtrWgdi dc;
  GTablePrint engine;
  NoJob job;
  HandLayout(benchmark::State& state, const std::string& path) : device(path) {
    if (device.GetDC(dc) != STATUS_OK) state.SkipWithError("no device");
    if (engine.Begin() != STATUS_OK) state.SkipWithError("no engine");
  }
  ~HandLayout() { (void)engine.End(); }
  HandLayout(const HandLayout&) = delete;
  HandLayout& operator=(const HandLayout&) = delete;
};

void LayoutOnly(benchmark::State& state) {
  Fixture& t = TheTable();
  HandLayout hand(state, Folder() + "/layout.pdf");
  PtrWgdi& dc = hand.dc;
  GTablePrint& engine = hand.engine;
  NoJob& job = hand.job;
  for (auto _ : state) {
    if (engine.LayOutTable(dc, &job, &t.view, false) != STATUS_OK) state.SkipWithError("layout failed");
    if (engine.EndLayout() != STATUS_OK) state.SkipWithError("layout not ended");
  }
}

void RegionsOnly(benchmark::State& state) {
  Fixture& t = TheTable();
  HandLayout hand(state, Folder() + "/regions.pdf");
  PtrWgdi& dc = hand.dc;
  GTablePrint& engine = hand.engine;
  NoJob& job = hand.job;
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
}

// Rows of the whole width in blocks of about 8000 cells, as the pages read them.
std::int32_t BlockRows() { return std::max<std::int32_t>(1, 8000 / kSide); }

void FormatTexts(benchmark::State& state) {
  Fixture& t = TheTable();
  GNumberFormat format;
  (void)format.SetGroupThousands(true);
  (void)format.SetRegionalSeparators(true);
  const std::int32_t rows = BlockRows();
  std::vector<double> values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(kSide));
  std::vector<std::uint8_t> missing(values.size());
  std::vector<std::uint8_t> decimals(values.size());
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::int32_t r = 0; r < kSide; r += rows) {
      std::int32_t read = 0;
      if (t.view.ReadCellBlock(r, std::min(rows, kSide - r), 0, kSide, values.data(), missing.data(),
                               decimals.data(), &read, true) != STATUS_OK) {
        state.SkipWithError("read failed");
        return;
      }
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

// One page's regions as plain data: what the floor draws.
struct PlainRegion {
  GWgdiRect rect;
  std::string text;
  std::uint32_t alignment = 0;
  std::uint32_t borders = 0;
};

Status PageRegions(GTablePrint& engine, PtrWgdi& dc, std::uint32_t page, std::vector<PlainRegion>* out) {
  out->clear();
  GPrintRegionList* l = nullptr;
  PtrPrnreg list;
  GLOG_CHECK(GPrnreg_CreateRegionList(&l));
  GLOG_CHECK(list.Assign(l));
  GLOG_CHECK(engine.PrintPage(dc, page, list));
  for (std::size_t i = 0; i < l->Count(); ++i) {
    const auto* r = dynamic_cast<const GPrintTextRegion*>(l->At(i));
    if (r == nullptr) return STATUS_FAILURE;
    out->push_back({r->Rect(), r->Text(), r->Alignment(), r->Borders()});
  }
  return STATUS_OK;
}

// The check before timing: the first page's data texts are the formatted cells of its first row.
bool FirstPageAgrees(GTablePrint& engine, PtrWgdi& dc, GViewModel& view) {
  std::vector<PlainRegion> regions;
  if (PageRegions(engine, dc, 1, &regions) != STATUS_OK) return false;
  GNumberFormat format;
  (void)format.SetGroupThousands(true);
  (void)format.SetRegionalSeparators(true);
  std::array<double, 4> values{};
  std::array<std::uint8_t, 4> missing{};
  std::array<std::uint8_t, 4> decimals{};
  std::int32_t read = 0;
  const std::int32_t n = std::min<std::int32_t>(4, kSide);
  if (view.ReadCellBlock(0, 1, 0, n, values.data(), missing.data(), decimals.data(), &read, true) != STATUS_OK)
    return false;
  // The first row's cells are the first texts after the region of its label "R0001" (the rules
  // of its empty places come between).
  std::size_t at = 0;
  while (at < regions.size() && regions[at].text != "R0001") ++at;
  ++at;
  while (at < regions.size() && regions[at].text.empty()) ++at;
  for (std::int32_t i = 0; i < n; ++i) {
    std::string want = "-";
    if (missing[static_cast<std::size_t>(i)] == 0)
      (void)format.FormatValue(values[static_cast<std::size_t>(i)], decimals[static_cast<std::size_t>(i)], &want);
    const std::size_t k = at + static_cast<std::size_t>(i);
    if (k >= regions.size() || regions[k].text != want) return false;
  }
  return true;
}

// The floor: the print's own pages (regions made with the timing paused) written by plain cairo.
void PagesWithCairo(benchmark::State& state) {
  Fixture& t = TheTable();
  HandLayout hand(state, Folder() + "/floor-regions.pdf");
  PtrWgdi& dc = hand.dc;
  GTablePrint& engine = hand.engine;
  NoJob& job = hand.job;
  const std::string path = Folder() + "/floor.pdf";
  constexpr double kPointsPerUnit = 72.0 / 2540.0;
  constexpr double kPageHeight = 29700;
  std::vector<PlainRegion> regions;
  std::vector<cairo_glyph_t> glyphs;
  for (auto _ : state) {
    state.PauseTiming();
    std::uint32_t pages = 0;
    if (engine.LayOutTable(dc, &job, &t.view, false) != STATUS_OK || engine.GetPageCount(&pages) != STATUS_OK) {
      state.SkipWithError("layout failed");
      break;
    }
    if (!FirstPageAgrees(engine, dc, t.view)) {
      state.SkipWithError("the first page's texts are not the cells");
      break;
    }
    state.ResumeTiming();
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), GWX_A4_WIDTH_PT, GWX_A4_HEIGHT_PT);
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, kPointsPerUnit, kPointsPerUnit);
    cairo_set_matrix(cr, &m);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 8 / kPointsPerUnit);  // 8 points
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(font, &fe);
    // Each byte's glyph and advance, looked up once (the bytes as Latin-1).
    std::array<unsigned long, 256> index{};
    std::array<double, 256> advance{};
    for (int b = 32; b < 256; ++b) {
      char utf8[3] = {static_cast<char>(b), 0, 0};
      if (b >= 0x80) {
        utf8[0] = static_cast<char>(0xC0 | (b >> 6));
        utf8[1] = static_cast<char>(0x80 | (b & 0x3F));
      }
      cairo_glyph_t* g = nullptr;
      int count = 0;
      if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8, -1, &g, &count, nullptr, nullptr, nullptr) ==
              CAIRO_STATUS_SUCCESS && count == 1) {
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font, g, 1, &e);
        index[static_cast<std::size_t>(b)] = g->index;
        advance[static_cast<std::size_t>(b)] = e.x_advance;
      }
      cairo_glyph_free(g);
    }
    cairo_set_line_width(cr, 1);
    for (std::uint32_t page = 1; page <= pages; ++page) {
      state.PauseTiming();
      const bool made = PageRegions(engine, dc, page, &regions) == STATUS_OK;
      state.ResumeTiming();
      if (!made) {
        state.SkipWithError("page failed");
        break;
      }
      glyphs.clear();
      for (const PlainRegion& r : regions) {
        const double top = kPageHeight - r.rect.top;
        const double bottom = kPageHeight - r.rect.bottom;
        const auto edge = [&](std::uint32_t flag, double x0, double y0, double x1, double y1) {
          if ((r.borders & flag) == 0) return;
          cairo_move_to(cr, x0, y0);
          cairo_line_to(cr, x1, y1);
        };
        edge(GPRNREG_BORDER_LEFT, r.rect.left, top, r.rect.left, bottom);
        edge(GPRNREG_BORDER_RIGHT, r.rect.right, top, r.rect.right, bottom);
        edge(GPRNREG_BORDER_TOP, r.rect.left, top, r.rect.right, top);
        edge(GPRNREG_BORDER_BOTTOM, r.rect.left, bottom, r.rect.right, bottom);
        double baseline = top + fe.ascent;
        for (std::size_t from = 0; from <= r.text.size();) {
          std::size_t to = r.text.find('\n', from);
          if (to == std::string::npos) to = r.text.size();
          double width = 0;
          for (std::size_t k = from; k < to; ++k) width += advance[static_cast<unsigned char>(r.text[k])];
          double x = r.rect.left;
          if ((r.alignment & GPRNREG_ALIGN_RIGHT) != 0) x = r.rect.right - width;
          else if ((r.alignment & GPRNREG_ALIGN_CENTRE) != 0) x = (r.rect.left + r.rect.right - width) / 2;
          for (std::size_t k = from; k < to; ++k) {
            const auto b = static_cast<unsigned char>(r.text[k]);
            glyphs.push_back({index[b], x, baseline});
            x += advance[b];
          }
          baseline += fe.height;
          from = to + 1;
        }
      }
      cairo_stroke(cr);
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    state.PauseTiming();
    (void)engine.EndLayout();
    state.ResumeTiming();
  }
  if (std::filesystem::exists(path)) state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

BENCHMARK(TableToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PagesWithCairo)->Unit(benchmark::kMillisecond)->Iterations(1);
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
