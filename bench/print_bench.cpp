// Printing template pages to PDF, beside the same texts drawn with cairo directly.
//
//   TemplatePages  100 pages of a page template (header "{Title}", a centred title, a footer
//                  "{Title}, page {PageNum}", three body lines) laid out by the page printer and
//                  printed by the print-job control into a PDF file by the PDF device: areas wrapped
//                  and measured, fields substituted, regions drawn, the file renamed at the end.
//   PlainCairo     the floor: the same texts in the same fonts at the same places, in the order the
//                  print's output draws them, written with cairo's own text calls to a PDF file
//                  with the same title, nothing measured or laid out; the file is then synced with
//                  its folder, as the print makes its file durable.
// The ratio of the two medians is the figure to watch; the goal is at most 1.5. The two files'
// page contents differ only in the last digits of the text positions.
//
// Measured on the development machine (8 cores shared, load about 15; RelWithDebInfo), medians of
// 9: template pages 24.0 ms (9.3 ms CPU), plain cairo 19.6 ms (7.8 ms CPU): 1.22 times the floor
// (1.19 in CPU time). Per document after the first, the template side runs 70 million
// instructions in user space and the floor 73 million; the rest of the gap is the file's
// temporary name, rename and folder. Before the PDF file gathered cairo's output into 64 KB
// writes it made about 5,000 write calls of a few bytes per document (now 2): 35.7 ms (21.1 ms
// CPU).
//
//   MARVIX_RESOURCES=build-bench/resources build-bench/bench/print_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true (one command line)
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <wx/init.h>
#include <wx/log.h>

#include "Orbis/nulljob.h"
#include "Gprint/gprint.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Strmap/strmap.h"
#include "Wx/wxprint.h"

namespace {

constexpr std::uint32_t kPages = 100;
const char* const kBody[] = {"Population by region and year, in thousands.",
                             "Source: the regional statistics office, final figures.",
                             "Regions are listed in the order of their codes."};

std::string Folder() {
  static const std::string folder = [] {
    const auto d = std::filesystem::temp_directory_path() / ("print_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return folder;
}

using NoJob = GNullJobStatus;

class Report : public GPagePrinter {
 public:
  Status PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) override {
    GLOG_CHECK(PrintAreas(dc, page, fields, list));
    GWgdiRect body;
    GLOG_CHECK(GetBodyRect(&body));
    PtrPrintArea area;
    GLOG_CHECK(Template()->GetArea(GAREA_HEADER, area));
    PtrFont font;
    GLOG_CHECK(area.Pointee()->GetFont(font));
    GPrintRegion* r = nullptr;
    GLOG_CHECK(GPrnreg_CreateTextRegion(&r));
    PtrPrnregItem item;
    GLOG_CHECK(item.Assign(r));
    std::string text = std::string(kBody[0]) + "\n" + kBody[1] + "\n" + kBody[2];
    GLOG_CHECK(static_cast<GPrintTextRegion*>(r)->Set(body, text, 0, nullptr, nullptr, font, 0));
    GLOG_CHECK(list.Pointee()->Add(item));
    return STATUS_OK;
  }
  Status GetPageCount(std::uint32_t* out) override {
    *out = kPages;
    return STATUS_OK;
  }
  const GFieldSource* fields = nullptr;
};

class Job : public GPrintJobControl {
 public:
  Job(Report* report, std::string path) : report_(report), path_(std::move(path)) {}

 protected:
  Status PreparePrinting(GPrintInfo& info) override {
    info.device = std::make_unique<GWxPdfDevice>(path_);
    return STATUS_OK;
  }
  Status BeginPrinting(PtrWgdi& dc, GPrintInfo&) override { return report_->LayOutPage(dc, report_->fields, &job_); }
  Status EndPrinting(PtrWgdi&, GPrintInfo&) override { return report_->EndLayout(); }
  Status PreparePage(PtrWgdi&, GPrintInfo&) override { return STATUS_OK; }
  Status PrintPage(PtrWgdi& dc, GPrintInfo& info) override {
    GPrintRegionList* l = nullptr;
    GLOG_CHECK(GPrnreg_CreateRegionList(&l));
    PtrPrnreg list;
    GLOG_CHECK(list.Assign(l));
    GLOG_CHECK(report_->PrintPage(dc, info.currentPage, list));
    GLOG_CHECK(l->Draw(dc));
    return STATUS_OK;
  }

 private:
  Report* report_;
  std::string path_;
  NoJob job_;
};

Status PrintTemplatePages(const std::string& path) {
  PtrStrmap fields;
  GStringMap* m = nullptr;
  GLOG_CHECK(GStrmap_Create(&m));
  GLOG_CHECK(fields.Assign(m));
  GLOG_CHECK(m->Set("Title", "Regional population"));
  Report report;
  report.fields = m;
  GLOG_CHECK(report.Begin());
  GPageTemplate& t = *report.Template();
  GLOG_CHECK(t.Begin(0));
  for (std::uint32_t i = 0; i < 4; ++i) GLOG_CHECK(t.SetMargin(i, 50));
  GLOG_CHECK(t.SetAreaSwitches(true, true, true));
  PtrPrintArea area;
  GLOG_CHECK(t.GetArea(GAREA_HEADER, area));
  GLOG_CHECK(area.Pointee()->SetText("{Title}"));
  GLOG_CHECK(t.GetArea(GAREA_TITLE, area));
  GLOG_CHECK(area.Pointee()->SetText("Population by region"));
  GLOG_CHECK(t.GetArea(GAREA_FOOTER, area));
  GLOG_CHECK(area.Pointee()->SetText("{Title}, page {PageNum}"));
  Job job(&report, path);
  GPrintInfo info;
  GPrintOptions options;
  GLOG_CHECK(job.Print(report, info, options));
  GLOG_CHECK(report.End());
  return STATUS_OK;
}

// Makes a file written by name durable as the print makes its own: the file synced, then its folder.
void SyncFileAndFolder(const std::string& path) {
  for (const std::string& name : {path, std::filesystem::path(path).parent_path().string()}) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::fprintf(stderr, "print_bench: cannot sync %s\n", name.c_str());
    if (fd >= 0) ::close(fd);
  }
}

// The same texts at the same places, in the order the page printer's output draws them (the texts
// of one font together): points from the top left of an A4 page, as the template's layout puts
// them. The document gets the print's title, and the file is made durable as the print makes it.
void PrintPlainCairo(const std::string& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595.2756, 841.8898);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Marvix Tables");
  cairo_t* cr = cairo_create(surface);
  for (std::uint32_t page = 1; page <= kPages; ++page) {
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 8);
    cairo_move_to(cr, 473.584252, 57.216991);
    cairo_show_text(cr, "Regional population");
    const std::string footer = "Regional population, page " + std::to_string(page);
    cairo_move_to(cr, 444.670868, 790.228015);
    cairo_show_text(cr, footer.c_str());
    for (int i = 0; i < 3; ++i) {
      cairo_move_to(cr, 50.966932, 79.553999 + 8.929136 * i);
      cairo_show_text(cr, kBody[i]);
    }
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 237.968504, 69.767218);
    cairo_show_text(cr, "Population by region");
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  SyncFileAndFolder(path);
}

void TemplatePages(benchmark::State& state) {
  const std::string path = Folder() + "/template.pdf";
  for (auto _ : state) {
    if (PrintTemplatePages(path) != STATUS_OK) state.SkipWithError("printing failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void PlainCairo(benchmark::State& state) {
  const std::string path = Folder() + "/plain.pdf";
  for (auto _ : state) PrintPlainCairo(path);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

BENCHMARK(TemplatePages)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCairo)->Unit(benchmark::kMillisecond);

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
