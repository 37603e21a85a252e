// The formats' limits, the item list, the TSD layout and the import of items.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Export/import.h"
#include "Jdate/jdate.h"
#include "Orbis/orbisjob.h"
#include "export_fixture.h"

namespace exporttest {
namespace {

using Writer = Status (*)(GViewModel*, const std::string&);

// A separate table of two dimensions (rows: dimension 0, columns: dimension 1) of the given sizes.
class ExportBig : public ExportTest {
 protected:
  // Builds big.qxt with dimension D0 of `rows` items and D1 of `columns` items, each named I0, I1,
  // and so on. It fills only row item 0, puts D0 on the rows and D1 on the columns, and uses no
  // pages. Each ExportBig test calls it once before exporting bigView_.
  void MakeView(std::int32_t rows, std::int32_t columns, double value) {
    ASSERT_EQ(GOrbis_CreateTable(Path("big.qxt"), &big_, ORBIS_FORMAT_LONG), STATUS_OK);
    const std::int32_t sizes[] = {rows, columns};
    for (std::int32_t d = 0; d < 2; ++d) {
      ASSERT_EQ(GOrbis_InsertDimension(big_, "D" + std::to_string(d), d), STATUS_OK);
      for (std::int32_t i = 0; i < sizes[d]; ++i) {
        std::int32_t item = 0;
        ASSERT_EQ(GOrbis_AddItem(big_, d, "I" + std::to_string(i), &item), STATUS_OK);
      }
    }
    // r is sized by `columns` and is all zeros, so every written cell lies in row item 0. c holds
    // 0..columns-1; for example MakeView(2, 3, v) writes cells (0,0), (0,1) and (0,2), all with
    // value v.
    std::vector<std::int32_t> r(static_cast<std::size_t>(columns), 0), c(static_cast<std::size_t>(columns));
    std::vector<double> v(static_cast<std::size_t>(columns), value);
    for (std::int32_t i = 0; i < columns; ++i) c[static_cast<std::size_t>(i)] = i;
    const std::int32_t* lists[] = {r.data(), c.data()};
    // One cell per column, with no flag list passed.
    ASSERT_EQ(GOrbis_WriteCellsAt(big_, columns, lists, v.data(), nullptr), STATUS_OK);
    ASSERT_EQ(bigView_.AttachTable(big_), STATUS_OK);
    ViewState* vs = nullptr;
    ASSERT_EQ(bigView_.GetViewState(&vs), STATUS_OK);
    vs->rowCount = 1;
    vs->rows[0] = 0;
    vs->columnCount = 1;
    vs->columns[0] = 1;
    // Clearing every page slot leaves the two-dimension view with no page dimension.
    vs->pages.fill(-1);
  }
  // The view is closed before big_, and big_ before the base TearDown stops the engine. big_ stays
  // ORBIS_NO_TABLE if MakeView failed at or before GOrbis_CreateTable, so closing is skipped then.
  void TearDown() override {
    (void)bigView_.Close();
    if (big_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&big_), STATUS_OK);
    }
    ExportTest::TearDown();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  TableHandle big_ = ORBIS_NO_TABLE;
  GViewModel bigView_;
};

// The worksheet limit depends on the extension: .wks is refused with one message box naming WKS
// and no file, while the same view as .wk1 is written.
TEST_F(ExportBig, WorksheetPastTheLastRowIsRefusedBeforeAnyFile) {
  // 2047 rows under the headings (row names and the column dimension) end past row 2047.
  MakeView(2047, 1, 1.0);
  EXPECT_EQ(GExport_WriteWorksheet(&bigView_, Path("big.wks")), STATUS_CANCELLED);
  EXPECT_FALSE(Exists("big.wks"));
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("WKS"), std::string::npos);
  EXPECT_EQ(GExport_WriteWorksheet(&bigView_, Path("big.wk1")), STATUS_OK);
  EXPECT_TRUE(Exists("big.wk1"));
}

TEST_F(ExportBig, DbfOfMoreThan2046FieldsIsRefused) {
  // With the row-label field, 2046 columns make 2047 fields, one past the 2046 the test name
  // allows.
  MakeView(1, 2046, 1.0);  // 1 + 2046 fields
  EXPECT_EQ(GExport_WriteDbfAs(&bigView_, Path("big.dbf"), GExportCharset::Oem), STATUS_CANCELLED);
  EXPECT_FALSE(Exists("big.dbf"));
}

TEST_F(ExportBig, LinesAndRecordsOf32768BytesAreRefused) {
  // 4000 columns of 9-character values: lines of more than 36000 bytes.
  MakeView(1, 4000, 123456789.0);
  EXPECT_EQ(GExport_WriteFixedWidthTextAs(&bigView_, Path("big.txt"), '.', GExportCharset::Oem), STATUS_CANCELLED);
  EXPECT_FALSE(Exists("big.txt"));
  // dBASE refuses the field count first; the delimited text has no line limit and takes them.
  EXPECT_EQ(GExport_WriteDelimitedTextAs(&bigView_, Path("big.csv"), ',', '.', GExportCharset::Oem), STATUS_OK);
}

TEST_F(ExportBig, DbfRecordOf32768BytesIsRefused) {
  // 2040 values of 16 bytes and a row label of 254 bytes.
  MakeView(1, 2040, 1234567890123456.0);
  std::int32_t field = 0;
  // Adds a text field to D0 and gives item 0 a 254-character value. ReloadView lets the view see
  // the new field before it becomes the label field.
  ASSERT_EQ(GOrbis_AddField(big_, 0, "Long", ORBIS_FIELD_TEXT, &field), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(big_, 0, field, 0, std::string(254, 'x')), STATUS_OK);
  ASSERT_EQ(bigView_.ReloadView(), STATUS_OK);
  LanguageNumber language{};
  ASSERT_EQ(bigView_.GetCurrentLanguage(&language), STATUS_OK);
  ASSERT_EQ(bigView_.SetLabelFieldByName(0, language, "Long"), STATUS_OK);
  EXPECT_EQ(GExport_WriteDbfAs(&bigView_, Path("rec.dbf"), GExportCharset::Oem), STATUS_CANCELLED);
  EXPECT_FALSE(Exists("rec.dbf"));
}

TEST_F(ExportBig, DelimitedTakes4096ColumnsAndRefusesMore) {
  // 4097 columns are refused with no file. Selecting items 0..4095 leaves exactly 4096 columns,
  // which are written.
  MakeView(1, 4097, 1.0);
  EXPECT_EQ(GExport_WriteDelimitedTextAs(&bigView_, Path("w.csv"), ',', '.', GExportCharset::Oem), STATUS_CANCELLED);
  EXPECT_FALSE(Exists("w.csv"));
  ASSERT_EQ(bigView_.AddSelectionRange(1, 0, 4095), STATUS_OK);
  EXPECT_EQ(GExport_WriteDelimitedTextAs(&bigView_, Path("w.csv"), ',', '.', GExportCharset::Oem), STATUS_OK);
}

// --- The item list ---

TEST_F(ExportTest, ItemListHasFieldNamesAndOneLinePerItem) {
  // Selects only item 1 (C1) of Area, so only that item is listed.
  ASSERT_EQ(vm_.AddSelectionRange(0, 1, 1), STATUS_OK);
  ASSERT_EQ(GExport_WriteItemListAs(&vm_, 0, Path("items.csv"), ';', GExportCharset::Ansi), STATUS_OK);
  // The selected item only; its label holds a comma, so it is quoted even with ";" as separator.
  EXPECT_EQ(ReadFile(Path("items.csv")), "Code;Label\r\nC1;\"Sud, <Est> & [West]\"\r\n");
  // With Area's selection cleared, Year has no selection, and all three year items are expected.
  ASSERT_EQ(vm_.ClearSelection(0), STATUS_OK);
  ASSERT_EQ(GExport_WriteItemListAs(&vm_, 2, Path("years.csv"), ',', GExportCharset::Oem), STATUS_OK);
  // An Oem item list is expected to read back as cp437 with "," as the separator, with the header
  // line first.
  const std::string json = "{\"separator\":\",\",\"encoding\":\"cp437\",\"rows\":" +
                           JsonRows({{"Code", "Label"}, {"C0", labels_[2][0]}, {"C1", labels_[2][1]},
                                     {"C2", labels_[2][2]}}) + "}";
  EXPECT_EQ(ReadBack("csv", Path("years.csv"), json), "");
}

// --- TSD ---

TEST_F(ExportTest, TsdSeriesFollowTheLayoutOfTheFormat) {
  // Country has the items "1990 Q1" and "CAN". Month is a time-series dimension given 12, and
  // holds 15 month-start dates.
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(Path("ts.qxt"), &h, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Country", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Month", 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 1, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
  std::int32_t item = 0;
  ASSERT_EQ(GOrbis_AddItem(h, 0, "1990 Q1", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_AddItem(h, 0, "CAN", &item), STATUS_OK);
  for (std::int32_t m = 0; m < 15; ++m) {
    JulianDay day = 0;
    // m / 12 gives the year and m % 12 + 1 the month: m = 13 gives February 1991, so the items run
    // from January 1990 to March 1991.
    ASSERT_EQ(GJdate_ToDayNumber(&day, 1990 + m / 12, m % 12 + 1, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_AddDateItem(h, 1, day, &item), STATUS_OK);
  }
  std::vector<std::int32_t> rows, cols;
  std::vector<double> values;
  std::vector<std::uint8_t> flags;
  for (std::int32_t r = 0; r < 2; ++r)
    for (std::int32_t m = 0; m < 15; ++m) {
      rows.push_back(r);
      cols.push_back(m);
      // Row 0 holds -0.5*(m+1) and row 1 holds m+1. Cell (1, 3) is flagged 1 with value 0.0: this
      // is the missing cell.
      values.push_back(m == 3 && r == 1 ? 0.0 : (r == 0 ? -0.5 : 1.0) * (m + 1));
      flags.push_back(m == 3 && r == 1 ? 1 : 0);
    }
  const std::int32_t* lists[] = {rows.data(), cols.data()};
  // 2 rows times 15 months make 30 cells.
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 30, lists, values.data(), flags.data()), STATUS_OK);
  ASSERT_EQ(GOrbis_CommitTable(h), STATUS_OK);
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    ViewState* vs = nullptr;
    ASSERT_EQ(vm.GetViewState(&vs), STATUS_OK);
    vs->rowCount = 1;
    vs->rows[0] = 0;
    vs->columnCount = 1;
    vs->columns[0] = 1;
    vs->pages.fill(-1);
    // The first row shows 1990 only: the 1991 periods of its series are written as no value.
    ASSERT_EQ(vm.AddSelectionRange(1, 0, 11), STATUS_OK);
    const std::string file = Path("series.tsd");
    ASSERT_EQ(GExport_WriteTsd(&vm, file), STATUS_OK);
    // The file still spans all 15 periods, 19900101 to 19910301, although only 12 are selected.
    // The expected name for "1990 Q1" is V1990_Q1, while its description keeps the label.
    std::string json = "{\"file\":\"series.tsd\",\"first\":\"19900101\",\"last\":\"19910301\",\"freq\":\"M\",\"series\":[";
    for (std::int32_t r = 0; r < 2; ++r) {
      json += r ? ",{" : "{";
      json += std::string("\"name\":\"") + (r == 0 ? "V1990_Q1" : "CAN") + "\",\"description\":\"" +
              (r == 0 ? "1990 Q1" : "CAN") + "\",\"values\":[";
      for (std::int32_t m = 0; m < 15; ++m) {
        // The unselected 1991 periods (m >= 12) and the missing cell are both expected as 1.0e15.
        const double v = m >= 12 || (m == 3 && r == 1) ? 1.0e15 : (r == 0 ? -0.5 : 1.0) * (m + 1);
        json += (m ? "," : "") + std::to_string(v);
      }
      json += "]}";
    }
    json += "]}";
    EXPECT_EQ(ReadBack("tsd", file, json), "");
    std::string v;
    // The format keeps a sign column, a space for non-negatives, eight decimals and a signed
    // two-digit exponent. 1e100 is refused with STATUS_FAILURE.
    ASSERT_EQ(GExport_FormatTsdValue(-0.5, &v), STATUS_OK);
    EXPECT_EQ(v, "-5.00000000E-01");
    ASSERT_EQ(GExport_FormatTsdValue(0, &v), STATUS_OK);
    EXPECT_EQ(v, " 0.00000000E+00");
    EXPECT_EQ(GExport_FormatTsdValue(1e100, &v), STATUS_FAILURE);
    // The time dimension on the rows is refused before any file.
    vs->rows[0] = 1;
    vs->columns[0] = 0;
    EXPECT_EQ(GExport_WriteTsd(&vm, Path("rows.tsd")), STATUS_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists(Path("rows.tsd")));
    ASSERT_EQ(vm.Close(), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// --- Progress and Cancel ---

// A job whose user presses Cancel (and confirms) once `after` reports were made (never for 0);
// it keeps the reports as "kind done/total" (counts) or "kind percent" (steps).
class FakeJob : public GJobStatusBase {
 public:
  // With after_ = 0 this job never cancels; with after_ = n it records n reports and refuses the
  // next one.
  explicit FakeJob(std::size_t after = 0) : after_(after) {}
  Status PushRange(std::uint32_t, std::uint32_t) override {
    // depth counts PushRange calls minus PopRange calls. The tests expect 0 after each write, so
    // every range pushed has been popped, cancelled runs included.
    ++depth;
    return STATUS_OK;
  }
  Status PopRange() override {
    --depth;
    return STATUS_OK;
  }
  Status ReportStep(std::int32_t kind, std::int32_t percent) override {
    return Report(std::to_string(kind) + " " + std::to_string(percent));
  }
  Status ReportStepText(std::int32_t kind, const std::string& text, std::int32_t percent) override {
    return Report(std::to_string(kind) + " " + text + " " + std::to_string(percent));
  }
  // These two kinds are recorded as "?" and count toward after_ like any other report.
  Status ReportTwoTexts(std::int32_t, const std::array<std::string, 2>&, std::int32_t) override { return Report("?"); }
  Status ReportNamedCount(std::int32_t, const std::string&, std::int32_t, std::uint32_t) override { return Report("?"); }
  Status ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total) override {
    return Report(std::to_string(kind) + " " + std::to_string(done) + "/" + std::to_string(total));
  }
  Status Tick(std::int32_t) override { return Report("tick"); }
  Status ShowGauge(bool) override { return STATUS_OK; }
  // Once cancelling is disabled, Report never returns STATUS_CANCELLED, whatever after_ is.
  Status DisableCancel(bool disable) override {
    cancellable = !disable;
    return STATUS_OK;
  }

  std::vector<std::string> reports;
  int depth = 0;
  bool cancellable = true;

 private:
  // The check comes before the push, so the refused report is not recorded. With after_ = 2,
  // reports 1 and 2 are kept and report 3 returns STATUS_CANCELLED, so reports.size() ends equal
  // to after_.
  Status Report(const std::string& what) {
    if (cancellable && after_ > 0 && reports.size() >= after_) return STATUS_CANCELLED;
    reports.push_back(what);
    return STATUS_OK;
  }
  std::size_t after_;
};

std::size_t TemporaryFiles(const std::string& dir) {
  std::size_t n = 0;
  // Counts only top-level entries whose names begin with "~mx", adding each bool as 0 or 1.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.path().filename().string().rfind("~mx", 0) == 0;
  return n;
}

// Rows are written block by block, each block told to the job; a Cancel after the first blocks
// were written ends the write with 2 and leaves the old file, and no temporary one.
TEST_F(ExportBig, ACancelledWriteKeepsTheOldFile) {
  MakeView(5000, 30, 1.5);
  struct Case {
    const char* name;
    Status (*write)(GViewModel*, const std::string&, GJobStatusBase*);
    const char* first;  // the first report
    std::size_t reports;
  };
  // `reports` is the number of reports in a full run. The cancelling job gets reports - 1, so the
  // cancel falls on the last report: for v.csv, FakeJob(2) keeps two reports and refuses the
  // third.
  const Case cases[] = {
      {"v.csv", [](GViewModel* vm, const std::string& p, GJobStatusBase* j) { return GExport_WriteDelimitedText(vm, p, j); },
       "35 0/5000", 3},
      {"v.txt", [](GViewModel* vm, const std::string& p, GJobStatusBase* j) { return GExport_WriteFixedWidthText(vm, p, j); },
       "2 0/5000", 6},
      {"v.dbf", [](GViewModel* vm, const std::string& p, GJobStatusBase* j) { return GExport_WriteDbf(vm, p, j); },
       "2 0/5000", 6},
      {"v.wk1", [](GViewModel* vm, const std::string& p, GJobStatusBase* j) { return GExport_WriteWorksheet(vm, p, j); },
       "35 0/5000", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes "old" first so the test can prove the cancelled write did not touch the target.
    std::ofstream(Path(c.name)) << "old";
    FakeJob cancelled(c.reports - 1);
    EXPECT_EQ(c.write(&bigView_, Path(c.name), &cancelled), STATUS_CANCELLED);
    EXPECT_EQ(cancelled.depth, 0);
    ASSERT_FALSE(cancelled.reports.empty());
    EXPECT_EQ(cancelled.reports[0], c.first);
    // After the cancel, the target must still hold "old" and no "~mx" file may remain.
    EXPECT_EQ(ReadFile(Path(c.name)), "old");
    EXPECT_EQ(TemporaryFiles(dir_), 0u);
    FakeJob done;
    // A run with a job that never cancels must replace the content, giving the full report count.
    // Its last report is "35 4368/5000" for all four writers.
    EXPECT_EQ(c.write(&bigView_, Path(c.name), &done), STATUS_OK);
    EXPECT_EQ(done.reports.size(), c.reports);
    EXPECT_EQ(done.reports.back(), "35 4368/5000");
    EXPECT_EQ(done.depth, 0);
    EXPECT_NE(ReadFile(Path(c.name)), "old");
  }
  // A cancel is silent: none of the cases raised a message box.
  EXPECT_TRUE(boxes_.boxes().empty());
}

// While an export writes, its temporary file is held, so that no other run of a writer takes it
// for one left by a stopped writer; the finished file is in place and no temporary one is left.
TEST_F(ExportBig, TheTemporaryFileIsHeldWhileItIsWritten) {
  MakeView(5000, 30, 1.5);
  // At every count report, this job opens each "~mx" file in the folder again and asks with
  // F_OFD_GETLK whether a write lock could be set. The new open is its own open file description,
  // so a lock the writer holds shows as a conflict, even within this process.
  class Watching : public FakeJob {
   public:
    explicit Watching(std::string dir) : dir_(std::move(dir)) {}
    Status ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total) override {
      for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        if (entry.path().filename().string().rfind("~mx", 0) != 0) continue;
        ++seen;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // A file that fails to open counts as seen but not held, which makes the equality check
        // below fail.
        if (fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) ++held;
        if (fd >= 0) ::close(fd);
      }
      return FakeJob::ReportCount(kind, done, total);
    }
    int seen = 0;
    int held = 0;

   private:
    std::string dir_;
  };
  Watching job(dir_);
  ASSERT_EQ(GExport_WriteDelimitedText(&bigView_, Path("held.csv"), &job), STATUS_OK);
  EXPECT_GT(job.seen, 0);
  // Every temporary file seen at every report was locked.
  EXPECT_EQ(job.held, job.seen);
  EXPECT_EQ(TemporaryFiles(dir_), 0u);
  EXPECT_FALSE(ReadFile(Path("held.csv")).empty());
}

// --- Import of items ---

class ImportItems : public ExportTest {
 protected:
  // Reads the named field of an Area item in the current language, up to 255 characters. Lookup
  // failures are recorded as test failures but still return the text read.
  std::string Field(std::int32_t item, const std::string& name) {
    std::int32_t field = 0;
    EXPECT_EQ(GOrbis_FindFieldByName(table_, 0, name, &field), STATUS_OK);
    std::string text;
    EXPECT_EQ(GOrbis_GetFieldTextCurrentLanguage(table_, 0, field, item, &text, 255), STATUS_OK);
    return text;
  }
  std::int32_t ItemCount() {
    std::int32_t n = 0;
    EXPECT_EQ(vm_.GetItemCount(0, &n), STATUS_OK);
    return n;
  }
  // Writes `text` to in.csv and imports it into dimension 0. `add` allows creating items whose key
  // is not found, and `key` selects the key field (field 0 by default). The result details are
  // discarded.
  Status Import(const std::string& text, bool add = false, std::int32_t key = 0) {
    std::ofstream(Path("in.csv"), std::ios::binary) << text;
    GImportOptions o;
    o.dimension = 0;
    o.path = Path("in.csv");
    o.addNewItems = add;
    o.keyField = key;
    GImportResult r;
    return GMarvix_ImportDelimitedText(&vm_, o, &r);
  }
};

TEST_F(ImportItems, StoresMatchedLinesAndAddsNewItemsWhenAsked) {
  // Both CRLF and LF line ends are read, and the import succeeds with the extra column Other
  // present. C1's label is replaced, and C9 does not exist, so with adding off the item count
  // stays 2.
  EXPECT_EQ(Import("Code,Label,Other\r\nC1,\"Sud, encore\",x\nC9,Neuf,y\n"), STATUS_OK);
  EXPECT_EQ(Field(1, "Label"), "Sud, encore");
  EXPECT_EQ(ItemCount(), 2);
  // Columns may come in any order. With adding on, C9 becomes item 2 with the label Neuf.
  EXPECT_EQ(Import("Label,Code\nNeuf,C9\n", true), STATUS_OK);
  EXPECT_EQ(ItemCount(), 3);
  EXPECT_EQ(Field(2, "Label"), "Neuf");
}

TEST_F(ImportItems, ABadLineAnywhereLeavesTheDimensionAsItWas) {
  struct Case {
    const char* text;
    bool add;
  };
  // Each case has a valid "C0,Changed" line before its bad one where it can. The C0 label must
  // stay unchanged afterwards, so nothing is stored unless every line passes.
  const Case cases[] = {
      {"Code,Label\nC0,Changed\nC1,Two,fields\n", false},   // a field too many after a good line
      {"Code,Label\nC0,Changed\nC1\n", false},              // one too few
      {"Label\nChanged\n", false},                          // no key column
      {"Code,Label\nC0,Changed\nC 1 toolong code here,x\n", true},  // a code of more than 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    boxes_.Clear();
    EXPECT_EQ(Import(c.text, c.add), STATUS_CANCELLED);
    EXPECT_EQ(Field(0, "Label"), labels_[0][0]);
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_EQ(boxes_.boxes().size(), 1u);
  }
  std::string wide;
  // Builds the header "Code,C1,...,C32", which has 33 columns and is refused.
  for (int i = 0; i < 33; ++i) wide += (i ? ",C" : "Code") + std::string(i ? std::to_string(i) : "");
  EXPECT_EQ(Import(wide + "\n"), STATUS_CANCELLED);
}

// The lines checked are told to the caller; a Cancel while they are checked stores nothing, and
// once the storing began the job cannot be cancelled.
TEST_F(ImportItems, ACancelledImportLeavesTheDimensionAsItWas) {
  std::string text = "Code,Label\n";
  // 3000 lines alternate between C0 and C1, giving enough lines for several progress reports.
  for (int i = 0; i < 3000; ++i) text += (i % 2 ? "C1,Changed\n" : "C0,Changed\n");
  std::ofstream(Path("in.csv"), std::ios::binary) << text;
  GImportOptions o;
  o.dimension = 0;
  o.path = Path("in.csv");
  GImportResult r;
  // Cancels at the second or the fourth report. Both must leave the label of item 0 unchanged,
  // with no message box.
  for (const std::size_t after : {1, 3}) {
    SCOPED_TRACE(after);
    FakeJob cancelled(after);
    o.job = &cancelled;
    // Passes the line count and the percent to ReportCount as kind 42, so each report reads "42
    // lines/percent".
    o.reportLines = [&cancelled](std::int32_t lines, std::int32_t percent) {
      return cancelled.ReportCount(42, lines, static_cast<std::uint32_t>(percent));
    };
    EXPECT_EQ(GMarvix_ImportDelimitedText(&vm_, o, &r), STATUS_CANCELLED);
    EXPECT_EQ(Field(0, "Label"), labels_[0][0]);
  }
  EXPECT_TRUE(boxes_.boxes().empty());
  FakeJob done;
  o.job = &done;
  o.reportLines = [&done](std::int32_t lines, std::int32_t percent) {
    return done.ReportCount(42, lines, static_cast<std::uint32_t>(percent));
  };
  EXPECT_EQ(GMarvix_ImportDelimitedText(&vm_, o, &r), STATUS_OK);
  // Lines are reported every 1024: 1024 of 3000 is 34%, and 2048 is 68%. The final step, kind 16
  // at 100, comes after cancelling was disabled for the storing.
  EXPECT_EQ(done.reports, (std::vector<std::string>{"42 0/0", "42 1024/34", "42 2048/68", "16 100"}));
  EXPECT_FALSE(done.cancellable);
  EXPECT_EQ(Field(0, "Label"), "Changed");
}

TEST_F(ImportItems, NumbersAreCheckedByTheFieldType) {
  std::int32_t field = 0;
  // In a long field, "1.5" makes the whole import fail. "-7" is stored and read back as "-7".
  ASSERT_EQ(GOrbis_AddField(table_, 0, "Pop", ORBIS_FIELD_LONG, &field), STATUS_OK);
  EXPECT_EQ(Import("Code,Pop,Label\nC0,12,Changed\nC1,1.5,x\n"), STATUS_CANCELLED);
  EXPECT_EQ(Field(0, "Label"), labels_[0][0]);
  EXPECT_EQ(Import("Code,Pop\nC0,12\nC1,-7\n"), STATUS_OK);
  EXPECT_EQ(Field(1, "Pop"), "-7");
}

TEST_F(ImportItems, AnotherKeyFieldMatchesEveryItemWithTheValue) {
  std::int32_t field = 0;
  ASSERT_EQ(GOrbis_AddField(table_, 0, "Zone", ORBIS_FIELD_TEXT, &field), STATUS_OK);
  ASSERT_EQ(GOrbis_AddField(table_, 0, "Note", ORBIS_FIELD_TEXT, &field), STATUS_OK);
  // Reloads the view so it sees the fields Zone and Note before the import uses them.
  ASSERT_EQ(vm_.ReloadView(), STATUS_OK);
  // Gives C0 the Zone "north" and C1 the Zone "NORTH".
  EXPECT_EQ(Import("Code,Zone\nC0,north\nC1,NORTH\n"), STATUS_OK);
  std::ofstream(Path("in.csv"), std::ios::binary) << "Zone,Note,Code\nNorth,seen,ignored\n";
  GImportOptions o;
  o.path = Path("in.csv");
  // Without case sensitivity, the key "North" matches both items, so both get the Note "seen". The
  // Code column is not applied when Zone is the key, so item 0 keeps C0.
  o.caseSensitive = false;
  ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Zone", &o.keyField), STATUS_OK);
  GImportResult r;
  ASSERT_EQ(GMarvix_ImportDelimitedText(&vm_, o, &r), STATUS_OK);
  EXPECT_EQ(Field(0, "Note"), "seen");
  EXPECT_EQ(Field(1, "Note"), "seen");
  EXPECT_EQ(Field(0, "Code"), "C0");
}

}  // namespace
}  // namespace exporttest
