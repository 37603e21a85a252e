// A print job of the table view over a fake print device: the pages the layout computed go to the
// device, and a print that fails or is cancelled leaves no layout behind, so the next one works.
#include "Tview/tvprint.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kview/kview.h"
#include "Kview/kvimpl_p.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Popdlg/popdlg.h"
#include "Samples/samplegen.h"
#include "Status/jobstat.h"
#include "support/testenv.h"
#include "Wgdi/wgdifake.h"

namespace {

// Record shared by the fake window and the fake device: the device calls in order, the pages
// started, and whether to cancel.
struct Events {
  std::vector<std::string> device;
  bool cancelPages = false;
  int pages = 0;
};

class Window : public GStatusWindow {
 public:
  explicit Window(Events* e) : e_(e) {}
  void SetMessage(const std::string&) override {}
  void SetTicker(const std::string&) override {}
  Status SetGauge(int) override { return STATUS_OK; }
  void ShowGauge(bool) override {}
  void EnableCancel(bool) override {}
  // Reports cancelled only once cancelPages is set and one page has started, so a cancelled job
  // prints exactly one page.
  bool IsCancelled() const override { return e_->cancelPages && e_->pages >= 1; }
  void Pump() override {}

 private:
  Events* e_;
};

// Fake print device over a 20000 x 28000 fake DC. It records StartDoc, StartPage, EndDoc and
// AbortDoc by name.
class Device : public GPrintJobDevice {
 public:
  explicit Device(Events* e) : e_(e) {
    auto* fake = new GWgdiFakeDC(20000, 28000);
    EXPECT_EQ(dc_.Assign(fake), STATUS_OK);
    EXPECT_EQ(fake->AttachTo(), STATUS_OK);
  }
  Status GetDC(PtrWgdi& out) override { return out.Assign(dc_); }
  Status StartDoc(const std::string&) override { return Event("start"); }
  Status StartPage() override {
    // Counts the pages started, which the window uses to decide when to cancel.
    ++e_->pages;
    return Event("page");
  }
  // Not recorded, so a finished job reads start, one "page" per page, then end.
  Status EndPage() override { return STATUS_OK; }
  Status EndDoc() override { return Event("end"); }
  Status AbortDoc() override { return Event("abort"); }
  std::string Describe() const override { return "fake"; }

 private:
  Status Event(const char* name) {
    e_->device.push_back(name);
    return STATUS_OK;
  }
  Events* e_;
  PtrWgdi dc_;
};

class TablePrintJobTest : public ::testing::Test {
 protected:
  // Loads the language module, starts the engine and opens a generated population table. It then
  // lays out the view directly in its state. The window, device and page-reporter factories are
  // replaced, and each previous one is kept so that TearDown can restore it.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    const std::string path = testenv::NewDir("tvprint") + "/population.qxt";
    ASSERT_EQ(GSamples_MakePopulation(path), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &table_), STATUS_OK);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ViewState& vs = *vm_.Impl()->state;
    vs.rowCount = 1;
    vs.rows[0] = 2;  // Age
    vs.columnCount = 1;
    vs.columns[0] = 3;  // Year
    // Every page slot is cleared to -1 first, so only slots 0 and 1 hold dimensions.
    vs.pages = {};
    vs.pages.fill(-1);
    vs.pages[0] = 0;
    vs.pages[1] = 1;
    previousWindow_ = GJobStatus_SetWindowFactory([this](Status*) { return std::make_unique<Window>(&events_); });
    previousDevice_ = GPopdlg_SetDeviceFactory(
        [this](const GPrintChoice&, bool, std::unique_ptr<GPrintJobDevice>* out) -> Status {
          *out = std::make_unique<Device>(&events_);
          return STATUS_OK;
        });
    // The pages report to the job status, which answers "cancelled" once asked to.
    previousReporter_ = GGpctrl_SetPageReporter([](GJobStatusBase* status, std::int32_t kind, std::int32_t page,
                                                   std::int32_t last, bool collate, std::int32_t copy,
                                                   std::int32_t copies) -> Status {
      auto* job = dynamic_cast<GJobStatus*>(status);
      if (job == nullptr || !job->IsRunning()) return STATUS_OK;
      return job->ReportPageCopy(kind, page, last, collate, copy, copies);
    });
    ASSERT_EQ(engine_.Begin(), STATUS_OK);
  }
  // Restores the factories and closes the table before the engine stops.
  void TearDown() override {
    EXPECT_EQ(engine_.End(), STATUS_OK);
    GPopdlg_SetDeviceFactory(previousDevice_);
    GGpctrl_SetPageReporter(previousReporter_);
    GJobStatus_SetWindowFactory(previousWindow_);
    EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Each print starts with empty events and queues one print choice for the recording dialogs to
  // answer. It then runs a new job on the shared engine.
  Status Print() {
    events_ = {};
    GPrintChoice choice;
    choice.path = "unused.pdf";
    dialogs_.QueuePrint(choice);
    GTablePrintJob job(&vm_, engine_, options_, &jobStatus_);
    GPrintInfo info;
    return job.Print(engine_, info, options_);
  }

  // Sets the row block's width to the closed range lower..upper. At 100..100 no column fits and
  // the layout fails.
  void SetRowTitleBand(std::uint32_t lower, std::uint32_t upper) {
    PtrTablePrintOptions options;
    ASSERT_EQ(engine_.GetPrintable(options), STATUS_OK);
    PtrPrintArea area;
    ASSERT_EQ(options.Pointee()->GetArea(GAREA_ROW_BLOCK, area), STATUS_OK);
    BandRangeULong range;
    ASSERT_EQ(range.SetBounds(BAND_CLOSED, lower, BAND_CLOSED, upper), STATUS_OK);
    ASSERT_EQ(area.Pointee()->SetWidthRange(range), STATUS_OK);
  }

  testenv::LogScope log_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  GTablePrint engine_;
  GPrintOptions options_;
  GJobStatus jobStatus_;
  Events events_;
  GRecordingDialogs dialogs_;
  GFileDialogsScope scope_{&dialogs_};
  GStatusWindowFactory previousWindow_;
  GPrintDeviceFactory previousDevice_;
  GPrintPageReporter previousReporter_;
};

TEST_F(TablePrintJobTest, PagesGoToTheDeviceAndEveryEndDropsTheLayout) {
  bool can = false;
  ASSERT_EQ(GMarvix_CanPrintTable(&vm_, &can), STATUS_OK);
  EXPECT_TRUE(can);
  ASSERT_EQ(Print(), STATUS_OK);
  // The page count comes from the metrics, which stay readable after the layout is dropped. It is
  // the number of column pages times the number of row pages.
  std::uint32_t pages = 0;
  EXPECT_FALSE(engine_.IsTableLaidOut());
  pages = static_cast<std::uint32_t>(engine_.Metrics()->columnPages.size() * engine_.Metrics()->rowPages.size());
  ASSERT_GT(pages, 1u);
  std::vector<std::string> expected{"start"};
  for (std::uint32_t p = 0; p < pages; ++p) expected.push_back("page");
  expected.push_back("end");
  EXPECT_EQ(events_.device, expected);

  // A layout that cannot fit fails the print with its own status and leaves no layout ...
  SetRowTitleBand(100, 100);
  // The layout fails before StartDoc, so the device records nothing.
  EXPECT_EQ(Print(), STATUS_TPRINT_NO_COLUMN);
  EXPECT_FALSE(engine_.IsTableLaidOut());
  EXPECT_TRUE(events_.device.empty());
  // ... so the next print lays out again (no 10062).
  SetRowTitleBand(0, 25);
  ASSERT_EQ(Print(), STATUS_OK);

  // Cancelled after its first page: the document is dropped, the layout too.
  events_ = {};
  // From here the window answers cancelled after the first page, so the device records start, one
  // page, and then abort in place of end.
  events_.cancelPages = true;
  dialogs_.QueuePrint(GPrintChoice{});
  GTablePrintJob job(&vm_, engine_, options_, &jobStatus_);
  GPrintInfo info;
  EXPECT_EQ(job.Print(engine_, info, options_), STATUS_CANCELLED);
  EXPECT_FALSE(engine_.IsTableLaidOut());
  EXPECT_EQ(events_.device, (std::vector<std::string>{"start", "page", "abort"}));
  events_.cancelPages = false;
  ASSERT_EQ(Print(), STATUS_OK);

  // A layout left behind by a job that never ended does not stop the next print (no 10062).
  auto* fake = new GWgdiFakeDC(20000, 28000);
  PtrWgdi dc;
  ASSERT_EQ(dc.Assign(fake), STATUS_OK);
  ASSERT_EQ(fake->AttachTo(), STATUS_OK);
  // Lays out the table inside a job status that then ends without printing, so a layout remains.
  // The next Print must still succeed and drop it.
  ASSERT_EQ(jobStatus_.Begin(false), STATUS_OK);
  ASSERT_EQ(engine_.LayOutTable(dc, &jobStatus_, &vm_, false), STATUS_OK);
  ASSERT_EQ(jobStatus_.End(), STATUS_OK);
  ASSERT_EQ(Print(), STATUS_OK);
  EXPECT_FALSE(engine_.IsTableLaidOut());
}

// A view without a row dimension shows one row of cells: it prints as that one row.
TEST_F(TablePrintJobTest, AViewWithoutRowDimensionPrintsItsOneRow) {
  ViewState& vs = *vm_.Impl()->state;
  vs.rowCount = 0;
  // Age, taken off the rows, goes to the third page slot. The device then sees start, one page per
  // column page, and end, which is the column pages plus 2.
  vs.pages[2] = 2;  // Age on the page line
  bool can = false;
  ASSERT_EQ(GMarvix_CanPrintTable(&vm_, &can), STATUS_OK);
  EXPECT_TRUE(can);
  ASSERT_EQ(Print(), STATUS_OK);
  const GTablePrintMetrics* m = engine_.Metrics();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->totalRows, 1u);
  EXPECT_EQ(m->rowPages.size(), 1u);
  EXPECT_EQ(events_.device.size(), m->columnPages.size() + 2);
}

TEST_F(TablePrintJobTest, PrintNeedsColumnsAndItems) {
  ViewState& vs = *vm_.Impl()->state;
  bool can = true;
  // With no column dimension (Year moved to the pages) the table cannot print. A null view also
  // answers false, with STATUS_OK.
  vs.columnCount = 0;
  vs.pages[2] = 3;
  ASSERT_EQ(GMarvix_CanPrintTable(&vm_, &can), STATUS_OK);
  EXPECT_FALSE(can);
  ASSERT_EQ(GMarvix_CanPrintTable(nullptr, &can), STATUS_OK);
  EXPECT_FALSE(can);
}

}  // namespace
