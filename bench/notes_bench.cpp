// The dimension notes page with its item table: a dimension of 10^4 items, each with a code, a
// label and two lines of notes, rendered through the element model and the page writer, beside a
// baseline that reads the same codes, labels and notes and writes the same page byte for byte
// straight into the same kind of stream (the fixed parts of the page as constant text). Before
// anything is timed the two pages are compared; the bench stops when they differ.
// The goal: the page within twice the baseline's time.
//
// Both sides write into a buffer kept from one run to the next. A fresh string stream grows its
// buffer by doubling to a few megabytes, and whether the heap gives that memory back to the system
// between runs, so that the next run takes a page fault for every page of it (tens of
// milliseconds on a virtual machine), depends on what else the process did before, not on the
// writer: it swung either side by a factor of two from one build to the next.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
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

// A stream buffer that keeps its memory when cleared.
class PageBuffer : public std::streambuf {
 public:
  void Clear() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  std::string_view Text() const { return {pbase(), static_cast<std::size_t>(pptr() - pbase())}; }

 protected:
  int_type overflow(int_type c) override {
    const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
    buffer_.resize(buffer_.size() < 4096 ? 4096 : 2 * buffer_.size());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    pbump(static_cast<int>(used));
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

 private:
  std::string buffer_;
};

bool RenderPage(Table& t, std::ostream& out) {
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
  GHtmlRenderOptions renderer;
  return renderer.GKhtml_Render(t.view, filter, options, out) == STATUS_OK;
}

void BM_NotesPage(benchmark::State& state) {
  Table& t = Shared();
  PageBuffer buffer;
  std::ostream out(&buffer);
  for (auto _ : state) {
    buffer.Clear();
    if (!RenderPage(t, out)) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(buffer.Text().size());
  }
}
BENCHMARK(BM_NotesPage)->Unit(benchmark::kMillisecond);

// The writer's escaping: tabs, line ends, quotes, markup characters and bytes from 127 as
// "&#NNN;"; an empty cell as a no-break space.
void Escape(const std::string& text, std::ostream& out) {
  if (text.empty()) {
    out << "&#160;";
    return;
  }
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!(c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '&' || c == '<' || c == '>' || c >= 127)) continue;
    out.write(text.data() + run, static_cast<std::streamsize>(i - run));
    const char entity[6] = {'&', '#', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                            static_cast<char>('0' + c % 10), ';'};
    out.write(entity, sizeof entity);
    run = i + 1;
  }
  out.write(text.data() + run, static_cast<std::streamsize>(text.size() - run));
}

// Notes as the page shows them: each line (a CR LF pair ends one line) escaped and followed by
// a line break. The bench's notes hold no links.
void WriteNotes(const std::string& notes, std::ostream& out) {
  std::size_t s = 0;
  for (;;) {
    const std::size_t p = notes.find_first_of("\r\n", s);
    const std::string line = notes.substr(s, p == std::string::npos ? std::string::npos : p - s);
    if (!line.empty()) Escape(line, out);
    out << "<BR>";
    if (p == std::string::npos) return;
    s = p + 1;
    if (s < notes.size() && (notes[s] == '\r' || notes[s] == '\n') && notes[s] != notes[p]) ++s;
  }
}

// The page's fixed parts before the first item row and after the last one.
constexpr const char* kPageHead =
    "<HTML><HEAD><META content=\"text/html; charset=windows-1252\" http-equiv=\"content-type\">"
    "<META content=\"windows-1252\" http-equiv=\"charset\"><META content=\"Quellon Ltd.\" name=\"AUTHOR\">"
    "<META content=\"Quellon Ltd.\" name=\"GENERATOR\"></HEAD><BODY bgcolor=\"#ffffff\">"
    "<TABLE cellpadding=1 cellspacing=0><TR><TH align=\"left\" valign=\"top\">Name</TH>"
    "<TD align=\"left\" valign=\"top\">Item</TD></TR><TR><TH align=\"left\" valign=\"top\">Description</TH>"
    "<TD align=\"left\" valign=\"top\">&#160;</TD></TR></TABLE><BR clear=\"all\"><HR width=\"100%\">"
    "<H4 align=\"left\">Notes</H4><BR><BR><BR><TABLE border cellpadding=2 cellspacing=2><TR>"
    "<TH align=\"left\" valign=\"top\">Code</TH><TH align=\"left\" valign=\"top\">Label</TH>"
    "<TH align=\"left\" valign=\"top\">Notes</TH></TR>";
constexpr const char* kPageTail = "</TABLE><BR clear=\"all\"></BODY></HTML>";

void BaselinePage(Table& t, std::ostream& out) {
  out << kPageHead;
  std::string text;
  std::int32_t labelField = 0;
  (void)t.view.GetLabelField(0, &labelField);
  for (int i = 0; i < kItems; ++i) {
    out << "<TR><TD align=\"left\" valign=\"top\">";
    (void)t.view.GetListedFieldText(0, 0, i, &text);
    Escape(text, out);
    out << "</TD><TD align=\"left\" valign=\"top\">";
    (void)t.view.GetListedFieldText(0, labelField, i, &text);
    Escape(text, out);
    out << "</TD><TD>";
    (void)t.view.GetItemNotes(0, i, &text);
    WriteNotes(text, out);
    out << "</TD></TR>";
  }
  out << kPageTail;
}

void BM_Baseline(benchmark::State& state) {
  Table& t = Shared();
  PageBuffer buffer;
  std::ostream out(&buffer);
  for (auto _ : state) {
    buffer.Clear();
    BaselinePage(t, out);
    benchmark::DoNotOptimize(buffer.Text().size());
  }
}
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PageBuffer pageBuffer;
  PageBuffer baselineBuffer;
  std::ostream pageOut(&pageBuffer);
  std::ostream baselineOut(&baselineBuffer);
  const bool rendered = RenderPage(Shared(), pageOut);
  BaselinePage(Shared(), baselineOut);
  const std::string_view page = pageBuffer.Text();
  const std::string_view baseline = baselineBuffer.Text();
  if (!rendered || page.empty() || page != baseline) {
    std::size_t at = 0;
    while (at < page.size() && at < baseline.size() && page[at] == baseline[at]) ++at;
    std::fprintf(stderr, "the baseline does not write the page (first difference at byte %zu of %zu and %zu)\n", at,
                 page.size(), baseline.size());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
