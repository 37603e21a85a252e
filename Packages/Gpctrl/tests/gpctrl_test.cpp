// The print job on a recording device: the order of pages and copies, cancel, failures, and the
// print dialog runner over the recording dialog seam.
#include "Gpctrl/gpctrl.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Orbis/nulljob.h"
#include "Popdlg/popdlg.h"
#include "Prnopt/prnopt.h"
#include "Wgdi/wgdifake.h"
#include "support/testenv.h"

namespace {

using Plan = std::vector<GPrintPlanEntry>;

// Each case compares the whole plan in order. Copy numbers are 0-based, and the end of the range
// is clamped to the page count before anything is planned.
TEST(GpctrlPlan, CopiesAndCollation) {
  const struct {
    const char* name;
    std::uint32_t first, last, count;
    std::int32_t copies;
    bool collate;
    Plan plan;
  } cases[] = {
      {"collated", 2, 3, 10, 3, true, {{2, 0}, {3, 0}, {2, 1}, {3, 1}, {2, 2}, {3, 2}}},
      {"uncollated", 2, 3, 10, 3, false, {{2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}},
      {"range past the end", 2, 9, 3, 1, false, {{2, 0}, {3, 0}}},
      {"all pages", 1, 65535, 2, 1, true, {{1, 0}, {2, 0}}},
      {"no copies", 1, 3, 3, 0, false, {}},
      {"first after last", 3, 2, 5, 1, false, {}},
      {"no pages", 1, 65535, 0, 2, true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GGpctrl_PagePlan(c.first, c.last, c.count, c.copies, c.collate), c.plan) << c.name;
  }
}

// Records the document's calls; a page's EndPage can fail.
class RecordingDevice : public GPrintJobDevice {
 public:
  // Counts the devices alive across all tests, so a test can see that a device made and then
  // dropped was destroyed.
  static inline int live = 0;
  ~RecordingDevice() override { --live; }
  // Each device holds its own fake device context, attached at once; GetDC hands out that one
  // context.
  explicit RecordingDevice(std::vector<std::string>* log) : log_(log) {
    ++live;
    auto* fake = new GWgdiFakeDC();
    EXPECT_EQ(dc_.Assign(fake), STATUS_OK);
    EXPECT_EQ(fake->AttachTo(), STATUS_OK);
  }
  Status GetDC(PtrWgdi& out) override { return out.Assign(dc_); }
  Status StartDoc(const std::string& name) override {
    log_->push_back("start " + name);
    // StartDoc logs the document name before answering, so a failed start still shows in the log.
    return startFails ? STATUS_FAILURE : STATUS_OK;
  }
  // pages_ counts StartPage calls, so failEndPageAt 2 makes the EndPage of the second page started
  // answer endPageStatus.
  Status StartPage() override {
    ++pages_;
    return STATUS_OK;
  }
  Status EndPage() override { return pages_ == failEndPageAt ? endPageStatus : STATUS_OK; }
  Status EndDoc() override {
    log_->push_back("end");
    return STATUS_OK;
  }
  Status AbortDoc() override {
    log_->push_back("abort");
    return STATUS_OK;
  }
  std::string Describe() const override { return "recording"; }
  // systemCopies lets PopdlgTest pose as a printer whose print system makes the copies.
  bool MakesCopies() const override { return systemCopies; }

  bool systemCopies = false;
  bool startFails = false;
  int failEndPageAt = 0;
  Status endPageStatus = STATUS_NO_MEMORY;

 private:
  std::vector<std::string>* log_;
  PtrWgdi dc_;
  int pages_ = 0;
};

// A page source of always five pages, each present and each printing without fault.
class FivePages : public GPageFactory {
 public:
  Status PrintPage(PtrWgdi&, std::uint32_t, PtrPrnreg&) override { return STATUS_OK; }
  Status GetPageCount(std::uint32_t* out) override {
    *out = 5;
    return STATUS_OK;
  }
  Status HasPage(PtrWgdi&, std::uint32_t, bool* out) override {
    *out = true;
    return STATUS_OK;
  }
};

// Logs each step it is asked for, so tests can compare the order of steps. stopAt, cancelAt,
// failPrepare and failEndPageAt steer where the job stops.
class Job : public GPrintJobControl {
 public:
  Job(FivePages* pages, GJobStatusBase* status) : pages_(pages), status_(status) {}
  std::vector<std::string> log;
  std::uint32_t stopAt = 0;    // PreparePage clears continuePrinting on this page
  std::uint32_t cancelAt = 0;  // the page report answers 2 on this page
  bool failPrepare = false;

 protected:
  Status PreparePrinting(GPrintInfo& info) override {
    log.push_back("prepare");
    // Returns cancel before making any device, as a cancelled print dialog would.
    if (failPrepare) return STATUS_CANCELLED;
    auto device = std::make_unique<RecordingDevice>(&log);
    // The knob is copied into the device here because the device is made only once Print starts,
    // after the test has set it.
    device->failEndPageAt = failEndPageAt;
    info.device = std::move(device);
    return STATUS_OK;
  }
  Status BeginPrinting(PtrWgdi& dc, GPrintInfo&) override {
    log.push_back("begin");
    // Lays out the five pages. EndPrinting ends the layout, so IsLaidOut being false after Print
    // shows that EndPrinting ran.
    return pages_->LayOut(dc, status_);
  }
  Status EndPrinting(PtrWgdi&, GPrintInfo&) override {
    log.push_back("finish");
    return pages_->EndLayout();
  }
  Status PreparePage(PtrWgdi&, GPrintInfo& info) override {
    // Clearing continuePrinting makes PrintOnePage skip the page and the loop end, with the
    // document still ended normally.
    if (info.currentPage == stopAt) info.continuePrinting = false;
    return STATUS_OK;
  }
  Status PrintPage(PtrWgdi&, GPrintInfo& info) override {
    log.push_back("page " + std::to_string(info.currentPage));
    return STATUS_OK;
  }
  Status ReportPage(GJobStatusBase*, std::int32_t kind, std::int32_t page, std::int32_t last, bool,
                    std::int32_t copy, std::int32_t copies) override {
    log.push_back("report " + std::to_string(kind) + " " + std::to_string(page) + "/" + std::to_string(last) +
                  " copy " + std::to_string(copy) + "/" + std::to_string(copies));
    // page arrives 0-based, so cancelAt 2 cancels the report sent before page 2 prints.
    return static_cast<std::uint32_t>(page + 1) == cancelAt ? STATUS_CANCELLED : STATUS_OK;
  }

 public:
  int failEndPageAt = 0;

 private:
  FivePages* pages_;
  GJobStatusBase* status_;
};

using NoJob = GNullJobStatus;

class GpctrlJobTest : public ::testing::Test {
 protected:
  // The texts are loaded before each test and unloaded after it, so the document name and messages
  // read as the expected logs show. pages_.Begin must succeed before any job runs.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(pages_.Begin(), STATUS_OK);
  }
  void TearDown() override { (void)GLangm_Unload(); }
  testenv::LogScope log_;
  FivePages pages_;
  NoJob status_;
  GPrintOptions options_;
};

// Range 4..9 over five pages is clamped to 4..5, and two collated copies give 4, 5, 4, 5. Each
// report carries kind 41, the page less one, and the clamped last page 5.
TEST_F(GpctrlJobTest, RangeCopiesAndReports) {
  BandRangeULong band;
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 4, BAND_CLOSED, 9), STATUS_OK);
  ASSERT_EQ(options_.SetPageRange(band), STATUS_OK);
  ASSERT_EQ(options_.SetCopies(2), STATUS_OK);
  ASSERT_EQ(options_.SetCollate(true), STATUS_OK);
  Job job(&pages_, &status_);
  GPrintInfo info;
  ASSERT_EQ(job.Print(pages_, info, options_), STATUS_OK);
  const std::vector<std::string> expected = {
      "prepare", "begin", "start Marvix Tables",
      "report 41 3/5 copy 0/2", "page 4", "report 41 4/5 copy 0/2", "page 5",
      "report 41 3/5 copy 1/2", "page 4", "report 41 4/5 copy 1/2", "page 5",
      "end", "finish"};
  EXPECT_EQ(job.log, expected);
  EXPECT_FALSE(pages_.IsLaidOut());
}

// A range that starts past the last of the five pages starts no document and says which pages
// there are; one that only ends past it prints up to the last page (above).
TEST_F(GpctrlJobTest, ARangePastTheLastPageIsRefusedWithThePages) {
  // First page 6 lies beyond the five pages, so the loop refuses before StartDoc and there is no
  // 'start' line. EndPrinting still logs 'finish' because BeginPrinting succeeded, and the message
  // gives the limits 1 and 5.
  BandRangeULong band;
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 6, BAND_CLOSED, 9), STATUS_OK);
  ASSERT_EQ(options_.SetPageRange(band), STATUS_OK);
  Job job(&pages_, &status_);
  GPrintInfo info;
  EXPECT_EQ(job.Print(pages_, info, options_), STATUS_FAILURE);
  EXPECT_EQ(job.log, (std::vector<std::string>{"prepare", "begin", "finish"}));
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_EQ(message, "The pages must lie between 1 and 5.");
  EXPECT_FALSE(pages_.IsLaidOut());
}

TEST_F(GpctrlJobTest, StopCancelAndFailures) {
  {
    // PreparePage stops before page 3: pages 1 and 2, a normal end.
    Job job(&pages_, &status_);
    // continuePrinting is cleared inside PrintOnePage for page 3, after its report was logged. The
    // loop then leaves with st OK, so EndDoc logs 'end' before EndPrinting's 'finish'.
    job.stopAt = 3;
    GPrintInfo info;
    ASSERT_EQ(job.Print(pages_, info, options_), STATUS_OK);
    EXPECT_EQ(job.log.back(), "finish");
    EXPECT_EQ(job.log[job.log.size() - 2], "end");
    EXPECT_EQ(std::count(job.log.begin(), job.log.end(), "page 2"), 1);
    EXPECT_EQ(std::count(job.log.begin(), job.log.end(), "page 3"), 0);
  }
  {
    // The user cancels at page 2: 2, the document is dropped, the end step still runs.
    Job job(&pages_, &status_);
    // The cancel comes from the report before PrintOnePage, so the loop leaves without setting
    // aborted and takes the second AbortDoc branch.
    job.cancelAt = 2;
    GPrintInfo info;
    EXPECT_EQ(job.Print(pages_, info, options_), STATUS_CANCELLED);
    EXPECT_EQ(job.log[job.log.size() - 2], "abort");
    EXPECT_EQ(job.log.back(), "finish");
  }
  {
    // The device runs out of space at the end of page 2.
    Job job(&pages_, &status_);
    // The failed EndPage makes PrintOnePage fail, which marks the loop aborted. STATUS_NO_MEMORY
    // comes back as the job's result, and EndPrinting still ends the layout.
    job.failEndPageAt = 2;
    GPrintInfo info;
    EXPECT_EQ(job.Print(pages_, info, options_), STATUS_NO_MEMORY);
    EXPECT_EQ(job.log[job.log.size() - 2], "abort");
    EXPECT_FALSE(pages_.IsLaidOut());
  }
  {
    // A cancelled dialog ends the job before anything starts.
    Job job(&pages_, &status_);
    job.failPrepare = true;
    GPrintInfo info;
    EXPECT_EQ(job.Print(pages_, info, options_), STATUS_CANCELLED);
    // PreparePrinting's cancel returns before BeginPrinting, so the log holds only 'prepare'.
    EXPECT_EQ(job.log, std::vector<std::string>{"prepare"});
  }
}

// The print dialog runner over a recording seam and a recording device factory.
class PopdlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    // The factory records which device was asked for: the chosen path, or 'default' for the
    // default printer. It fails with STATUS_POPDLG_NO_PRINTER when noPrinter_ is set, and the old
    // factory is kept so TearDown can restore it.
    previous_ = GPopdlg_SetDeviceFactory(
        [this](const GPrintChoice& choice, bool defaultPrinter, std::unique_ptr<GPrintJobDevice>* out) -> Status {
          made_.push_back(defaultPrinter ? "default" : choice.path);
          if (noPrinter_) return STATUS_POPDLG_NO_PRINTER;
          auto device = std::make_unique<RecordingDevice>(&devlog_);
          device->systemCopies = systemCopies_;
          *out = std::move(device);
          return STATUS_OK;
        });
  }
  void TearDown() override {
    GPopdlg_SetDeviceFactory(previous_);
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  GRecordingDialogs dialogs_;
  // Members are destroyed in reverse order, so each scope ends before the recorder it installed.
  GFileDialogsScope scope_{&dialogs_};
  GRecordingBoxes boxes_;
  GMessageBoxesScope boxScope_{&boxes_};
  GPrintDeviceFactory previous_;
  std::vector<std::string> made_;
  std::vector<std::string> devlog_;
  bool noPrinter_ = false;
  bool systemCopies_ = false;
  GPrintOptions options_;
};

TEST_F(PopdlgTest, ThePrintSystemMakesTheCopies) {
  // A printer whose system makes copies and collates: the job prints each page once.
  systemCopies_ = true;
  GPrintChoice choice;
  choice.toFile = false;
  choice.printer = "office";
  choice.copies = 4;
  choice.collate = true;
  dialogs_.QueuePrint(choice);
  std::unique_ptr<GPrintJobDevice> device;
  // The dialog answers four collated copies, but a device that makes its own copies leaves the
  // stored options at one uncollated copy.
  ASSERT_EQ(options_.RunPrintDialog(&device, false), STATUS_OK);
  bool collate = true;
  std::int32_t copies = 0;
  ASSERT_EQ(options_.GetCollate(&collate), STATUS_OK);
  ASSERT_EQ(options_.GetCopies(&copies), STATUS_OK);
  EXPECT_FALSE(collate);
  EXPECT_EQ(copies, 1);
}

TEST_F(PopdlgTest, FreshOptionsAndChoicesStoredBack) {
  bool b = true;
  std::int32_t copies = 0;
  std::uint32_t page = 0;
  ASSERT_EQ(options_.GetCollate(&b), STATUS_OK);
  EXPECT_FALSE(b);
  ASSERT_EQ(options_.GetCopies(&copies), STATUS_OK);
  EXPECT_EQ(copies, 1);
  ASSERT_EQ(options_.GetFromPage(&page), STATUS_OK);
  EXPECT_EQ(page, 1u);
  ASSERT_EQ(options_.GetToPage(&page), STATUS_OK);
  EXPECT_EQ(page, 65535u);

  BandRangeULong open;
  // A band with no upper bound answers BAND_UNBOUNDED. SetPageRange refuses it with the same code
  // and leaves the range flag clear.
  ASSERT_EQ(open.SetBounds(BAND_CLOSED, 3, BAND_NONE, 0), BAND_UNBOUNDED);
  EXPECT_EQ(options_.SetPageRange(open), BAND_UNBOUNDED);
  ASSERT_EQ(options_.GetPageRangeFlag(&b), STATUS_OK);
  EXPECT_FALSE(b);

  // Range 9..4 opens with all pages; the user types 5 to 2 (refused, message 10070), then 0 to 2
  // (refused, 10071 with the limits), then 2 to 3 with three collated copies.
  BandRangeULong band;
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 4, BAND_CLOSED, 9), STATUS_OK);
  ASSERT_EQ(options_.SetPageRange(band), STATUS_OK);
  // Changing band after SetPageRange leaves the stored range at 4..9, as the dialog's starting
  // pages below show.
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 9, BAND_CLOSED, 9), STATUS_OK);
  GPrintChoice bad;
  bad.range = GPrintChoice::Range::Pages;
  bad.fromPage = 5;
  bad.toPage = 2;
  dialogs_.QueuePrint(bad);
  bad.fromPage = 0;
  dialogs_.QueuePrint(bad);
  GPrintChoice good = bad;
  good.fromPage = 2;
  good.toPage = 3;
  good.copies = 3;
  good.collate = true;
  good.path = "/tmp/out.pdf";
  dialogs_.QueuePrint(good);
  std::unique_ptr<GPrintJobDevice> device;
  ASSERT_EQ(options_.RunPrintDialog(&device, false), STATUS_OK);
  ASSERT_TRUE(device);
  ASSERT_EQ(dialogs_.printsShown().size(), 1u);
  EXPECT_EQ(dialogs_.printsShown()[0].fromPage, 4u);
  EXPECT_EQ(dialogs_.printsShown()[0].toPage, 9u);
  // Two refusals give two message boxes: first one about the order of from and to, then one giving
  // the limits 1 and 65535.
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_NE(boxes_.boxes()[0].text.find("comes after"), std::string::npos);
  EXPECT_NE(boxes_.boxes()[1].text.find("between 1 and 65535"), std::string::npos);
  ASSERT_EQ(options_.GetFromPage(&page), STATUS_OK);
  EXPECT_EQ(page, 2u);
  ASSERT_EQ(options_.GetCopies(&copies), STATUS_OK);
  EXPECT_EQ(copies, 3);
  ASSERT_EQ(options_.GetCollate(&b), STATUS_OK);
  EXPECT_TRUE(b);
  // Only the accepted answer reached the device factory; the refused ones made no device.
  EXPECT_EQ(made_, std::vector<std::string>{"/tmp/out.pdf"});

  // All pages: the stored pages stay, the flag is cleared.
  GPrintChoice all;
  all.path = "/tmp/all.pdf";
  dialogs_.QueuePrint(all);
  ASSERT_EQ(options_.RunPrintDialog(&device, false), STATUS_OK);
  ASSERT_EQ(options_.GetPageRangeFlag(&b), STATUS_OK);
  EXPECT_FALSE(b);
  ASSERT_EQ(options_.GetToPage(&page), STATUS_OK);
  EXPECT_EQ(page, 3u);
}

TEST_F(PopdlgTest, CancelDefaultPrinterAndNoPrinter) {
  // A cancelled dialog leaves device empty and never calls the factory.
  dialogs_.QueuePrintCancel();
  std::unique_ptr<GPrintJobDevice> device;
  EXPECT_EQ(options_.RunPrintDialog(&device, false), STATUS_CANCELLED);
  EXPECT_FALSE(device);
  EXPECT_TRUE(made_.empty());

  ASSERT_EQ(options_.RunPrintDialog(&device, true), STATUS_OK);
  // printsShown still holds only the one cancelled dialog; the default-printer run added none.
  EXPECT_TRUE(dialogs_.printsShown().size() == 1u);  // nothing shown for the default printer
  std::int32_t copies = 0;
  ASSERT_EQ(options_.GetCopies(&copies), STATUS_OK);
  EXPECT_EQ(copies, 1);

  noPrinter_ = true;
  device.reset();
  GPrintChoice choice;
  choice.path = "/tmp/x.pdf";
  dialogs_.QueuePrint(choice);
  // The factory's failure comes back as the result, and device stays empty.
  EXPECT_EQ(options_.RunPrintDialog(&device, false), STATUS_POPDLG_NO_PRINTER);
  EXPECT_FALSE(device);
}

// A seam that hands back whatever it is told, without the range check.
class UncheckedDialogs : public GFileDialogs {
 public:
  Status ChooseFile(const GFileRequest&, std::string*, int*) override { return STATUS_CANCELLED; }
  Status ChooseFolder(const GFolderRequest&, std::string*) override { return STATUS_CANCELLED; }
  // Hands back answer unchanged on every call, so a bad range reaches the options.
  Status ChoosePrinter(const GPrintRequest&, GPrintChoice* choice) override {
    *choice = answer;
    return STATUS_OK;
  }
  GPrintChoice answer;
};

TEST_F(PopdlgTest, ADeviceMadeBeforeAFailureIsFreed) {
  UncheckedDialogs unchecked;
  // Installed over the fixture's recorder while this test runs.
  GFileDialogsScope scope(&unchecked);
  unchecked.answer.range = GPrintChoice::Range::Pages;
  unchecked.answer.fromPage = 5;
  unchecked.answer.toPage = 2;
  unchecked.answer.path = "/tmp/x.pdf";
  std::unique_ptr<GPrintJobDevice> device;
  // The range 5..2 passes the seam, and the factory makes a device, so made_ has one entry. The
  // range then fails with BAND_BAD_SHAPE, device stays empty, and live back at 0 shows the made
  // device was destroyed.
  EXPECT_EQ(options_.RunPrintDialog(&device, false), BAND_BAD_SHAPE);
  EXPECT_FALSE(device);
  EXPECT_EQ(made_.size(), 1u);
  EXPECT_EQ(RecordingDevice::live, 0);
}

TEST(DialogScript, PrintAnswers) {
  GPrintChoice c;
  // An answer is 'print', then optionally selection or pages=a-b, copies=n and collate, then 'to
  // file' with everything after it as the path, spaces included.
  ASSERT_TRUE(GLangm_ParsePrintAnswer("print to file /tmp/a b.pdf", &c));
  EXPECT_EQ(c.path, "/tmp/a b.pdf");
  EXPECT_EQ(c.range, GPrintChoice::Range::All);
  ASSERT_TRUE(GLangm_ParsePrintAnswer("print selection copies=2 collate to file /x.pdf", &c));
  EXPECT_EQ(c.range, GPrintChoice::Range::Selection);
  EXPECT_EQ(c.copies, 2);
  EXPECT_TRUE(c.collate);
  ASSERT_TRUE(GLangm_ParsePrintAnswer("print pages=2-3 to file /x.pdf", &c));
  EXPECT_EQ(c.fromPage, 2u);
  EXPECT_EQ(c.toPage, 3u);
  // An unknown word, a missing 'print' or an empty path is refused.
  EXPECT_FALSE(GLangm_ParsePrintAnswer("print twice to file /x.pdf", &c));
  EXPECT_FALSE(GLangm_ParsePrintAnswer("/tmp/x.pdf", &c));
  EXPECT_FALSE(GLangm_ParsePrintAnswer("print to file ", &c));
  // A printer of the system by its name.
  ASSERT_TRUE(GLangm_ParsePrintAnswer("print copies=3 collate to printer office-laser", &c));
  // 'to printer' names a system printer and clears toFile.
  EXPECT_FALSE(c.toFile);
  EXPECT_EQ(c.printer, "office-laser");
  EXPECT_EQ(c.copies, 3);
  EXPECT_TRUE(c.collate);
  // An empty printer name is refused, like an empty path.
  EXPECT_FALSE(GLangm_ParsePrintAnswer("print to printer ", &c));
}

}  // namespace
