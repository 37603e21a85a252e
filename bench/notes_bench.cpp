// The dimension notes page with its item table: a dimension of 10^4 items, each with a code, a
// label and two lines of notes, rendered through the element model and the page writer, beside a
// baseline that escapes and writes the same codes, labels and notes straight into a string.
// The goal: the page within twice the baseline's time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Khtml/khtml.h"
#include "Kview/kview.h"
#include "Kvfilt/kvfilt.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Str/strclass.h"
#include "Trans/trans.h"

namespace {

constexpr int kItems = 10000;

std::string Code(int i) { return "I" + std::to_string(i); }
std::string Label(int i) { return "Item <" + std::to_string(i) + "> & more"; }
std::string Note(int i) { return "First line of item " + std::to_string(i) + "\r\nsecond line < third & last"; }

struct Table {
  std::string dir;
  TableHandle handle = ORBIS_NO_TABLE;
  GViewModel view;
  Table() {
    ::setenv("MARVIX_RESOURCES", MARVIX_BENCH_BUNDLES, 0);  // the build's bundles unless told otherwise
    if (GLangm_Load(GLANGM_PREFIX) != STATUS_OK || GOrbis_StartEngineNoStatus() != STATUS_OK) std::abort();
    dir = std::filesystem::temp_directory_path() / ("notes_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (GOrbis_CreateTable(dir + "/notes.qxt", &handle, ORBIS_FORMAT_LONG) != STATUS_OK) std::abort();
    if (GOrbis_InsertDimension(handle, "Item", 0) != STATUS_OK) std::abort();
    std::int32_t field = 0;
    if (GOrbis_AddField(handle, 0, "Label", ORBIS_FIELD_TEXT, &field) != STATUS_OK) std::abort();
    for (int i = 0; i < kItems; ++i) {
      std::int32_t item = 0;
      if (GOrbis_AddItem(handle, 0, Code(i), &item) != STATUS_OK) std::abort();
      if (GOrbis_SetItemFieldText(handle, 0, field, item, Label(i)) != STATUS_OK) std::abort();
    }
    if (view.AttachTable(handle) != STATUS_OK) std::abort();
    LanguageNumber language{};
    if (view.GetCurrentLanguage(&language) != STATUS_OK) std::abort();
    if (view.SetLabelFieldByName(0, language, "Label") != STATUS_OK) std::abort();
    for (int i = 0; i < kItems; ++i) {
      if (view.SetItemNotes(0, i, Note(i)) != STATUS_OK) std::abort();
    }
  }
  ~Table() {
    (void)view.Close();
    (void)GOrbis_CloseTable(&handle);
    (void)GOrbis_StopEngine();
    std::filesystem::remove_all(dir);
  }
};

Table& Shared() {
  static Table table;
  return table;
}

void BM_NotesPage(benchmark::State& state) {
  Table& t = Shared();
  for (auto _ : state) {
    GViewFilter filter;
    (void)filter.SetOption(1);
    (void)filter.SetSupportedParts(2);
    (void)filter.SelectParts(2);
    GTableFileFilter tableFile;
    (void)filter.GetTableFileFilter(&tableFile);
    GDimensionFilter dimensions;
    (void)tableFile.GetDimensionFilter(&dimensions);
    (void)dimensions.SelectAttributes(0x19);
    (void)dimensions.SelectParts(2);
    GItemFilter items;
    (void)dimensions.GetItemFilter(&items);
    (void)items.SelectAttributes(0xB);  // code, label, notes
    (void)dimensions.SetItemFilter(items);
    (void)dimensions.SetDimensionName("Item");
    (void)tableFile.SelectParts(2);
    (void)tableFile.SetDimensionFilter(dimensions);
    (void)filter.SetTableFileFilter(tableFile);
    GHtmlOptions options;
    (void)options.SetNumberFormat(GNumberFormat());
    std::ostringstream out;
    GHtmlRenderOptions renderer;
    if (renderer.GKhtml_Render(t.view, filter, options, out) != STATUS_OK) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_NotesPage)->Unit(benchmark::kMillisecond);

// The same texts read from the view and escaped into rows by hand.
void Escape(const std::string& text, std::string* out) {
  for (const char c : text) {
    if (c == '<' || c == '>' || c == '&' || c == '"' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 127) {
      *out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
    } else {
      *out += c;
    }
  }
}

void BM_Baseline(benchmark::State& state) {
  Table& t = Shared();
  for (auto _ : state) {
    std::string page = "<HTML><BODY><TABLE border>";
    std::string text;
    std::int32_t labelField = 0;
    (void)t.view.GetLabelField(0, &labelField);
    for (int i = 0; i < kItems; ++i) {
      page += "<TR><TD>";
      (void)t.view.GetListedFieldText(0, 0, i, &text);
      Escape(text, &page);
      page += "</TD><TD>";
      (void)t.view.GetListedFieldText(0, labelField, i, &text);
      Escape(text, &page);
      page += "</TD><TD>";
      (void)t.view.GetItemNotes(0, i, &text);
      Escape(text, &page);
      page += "<BR></TD></TR>";
    }
    page += "</TABLE></BODY></HTML>";
    benchmark::DoNotOptimize(page.size());
  }
}
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
