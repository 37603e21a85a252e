// Printing on the printers of the system through a fake print system: what a job hands over,
// what is left on disk afterwards, and what a refused job reports. The real print system is
// only asked with a server that cannot be reached.
#include "Wx/wxprinters.h"

#include <cups/cups.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <wx/init.h>
#include <wx/log.h>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Popdlg/popdlg.h"
#include "Wx/tests/wxsuite.h"
#include "Wx/wxcanvas.h"
#include "support/cmdout.h"
#include "support/testenv.h"

namespace {

// The job folders left in the temporary folder.
std::vector<std::string> LeftOver() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(testenv::TempDir().c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind("marvix-print-", 0) == 0) names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

class FakePrintSystem : public GPrintSystem {
 public:
  struct Job {
    std::string printer;
    std::string title;
    std::vector<GPrintJobOption> options;
    std::string pdfinfo;  // of the file while the job was handed over
    std::string text;
  };

  Status ListPrinters(std::vector<GPrinterInfo>* out, std::string* defaultName) override {
    *out = printers;
    *defaultName = byDefault;
    return STATUS_OK;
  }
  Status PaperSize(const std::string&, GWxPaper* paper) override {
    if (paperWidth <= 0) return STATUS_FAILURE;
    *paper = margins;
    paper->widthPt = paperWidth;
    paper->heightPt = paperHeight;
    return STATUS_OK;
  }
  Status Submit(const std::string& printer, const std::string& file, const std::string& title,
                const std::vector<GPrintJobOption>& options, std::string* reason) override {
    jobs.push_back({printer, title, options, testenv::CommandOutput("pdfinfo '" + file + "' 2>&1"),
                    testenv::CommandOutput("pdftotext '" + file + "' - 2>&1")});
    if (!keepAs.empty()) testenv::CommandOutput("cp '" + file + "' '" + keepAs + "'");
    if (!refusal.empty()) {
      *reason = refusal;
      return STATUS_FAILURE;
    }
    return STATUS_OK;
  }

  std::vector<GPrinterInfo> printers{{"office", "Office laser"}, {"lab", ""}};
  std::string byDefault = "lab";
  double paperWidth = 612;  // US letter
  double paperHeight = 792;
  GWxPaper margins{0, 0, 0, 0, 0, 0};  // the hardware margins (its size is paperWidth, paperHeight)
  std::string refusal;
  std::string keepAs;  // where a copy of the next job's file goes, when set
  std::vector<Job> jobs;
};

class WxPrintersTest : public WxSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    previous_ = GWx_SetPrintSystem(&system_);
    GWx_InstallPrinting();
    GWx_RememberPrinter(std::nullopt);
  }
  void TearDown() override {
    GWx_RemovePrinting();
    GWx_SetPrintSystem(previous_ == GWx_CupsPrintSystem() ? nullptr : previous_);
    GWx_RememberPrinter(std::nullopt);
    (void)GLangm_Unload();
  }

  std::unique_ptr<GPrintJobDevice> Make(const std::string& printer, std::int32_t copies, bool collate) {
    GPrintChoice choice;
    choice.toFile = false;
    choice.printer = printer;
    choice.copies = copies;
    choice.collate = collate;
    std::unique_ptr<GPrintJobDevice> device;
    EXPECT_EQ(GPopdlg_MakeDevice(choice, false, &device), STATUS_OK);
    return device;
  }

  // Starts a document and prints one page with a line of text on it.
  static void PrintPage(GPrintJobDevice& device) {
    PtrWgdi dc;
    ASSERT_EQ(device.GetDC(dc), STATUS_OK);
    ASSERT_EQ(device.StartDoc("R\xE9gion items"), STATUS_OK);
    ASSERT_EQ(device.StartPage(), STATUS_OK);
    GWgdiFontDesc desc;
    desc.face = "Liberation Sans";
    GWgdiFont font;
    ASSERT_EQ(dc.Pointee()->CreatePointFont(desc, 120, &font), STATUS_OK);
    ASSERT_EQ(dc.Pointee()->SelectFont(&font), STATUS_OK);
    ASSERT_EQ(dc.Pointee()->TextOut(1000, 20000, "Region"), STATUS_OK);
    ASSERT_EQ(dc.Pointee()->SelectFont(nullptr), STATUS_OK);
    ASSERT_EQ(device.EndPage(), STATUS_OK);
  }

  testenv::LogScope log_;
  FakePrintSystem system_;
  GPrintSystem* previous_ = nullptr;
};


TEST(PrinterJobOptions, CopiesAndCollation) {
  struct Case {
    std::int32_t copies;
    bool collate;
    const char* copiesOption;
    const char* handling;
  };
  const Case cases[] = {
      {1, false, "1", "separate-documents-uncollated-copies"},
      {3, true, "3", "separate-documents-collated-copies"},
      {2, false, "2", "separate-documents-uncollated-copies"},
      {0, true, "1", "separate-documents-collated-copies"},
  };
  for (const Case& c : cases) {
    const std::vector<GPrintJobOption> options = GWx_PrinterJobOptions(c.copies, c.collate);
    const std::vector<GPrintJobOption> expected{{"copies", c.copiesOption}, {"multiple-document-handling", c.handling}};
    EXPECT_EQ(options, expected) << c.copies << " " << c.collate;
  }
}

TEST(PrinterEntries, PdfFileFirstThenThePrinters) {
  const std::vector<GPrinterInfo> printers{{"office", ""}, {"lab", ""}};
  struct Case {
    std::string byDefault;
    std::optional<std::string> last;
    int selected;
  };
  const Case cases[] = {
      {"lab", std::nullopt, 2},     // the system's default
      {"", std::nullopt, 0},        // no default: the PDF file
      {"lab", "office", 1},         // the printer chosen last
      {"lab", "", 0},               // the PDF file chosen last
      {"lab", "gone", 2},           // a printer no longer listed: the default
      {"missing", std::nullopt, 0}, // a default that is not listed
  };
  for (const Case& c : cases) {
    const GPrinterEntries entries = GWx_PrinterEntries(printers, c.byDefault, c.last);
    EXPECT_EQ(entries.names, (std::vector<std::string>{"office", "lab"}));
    EXPECT_EQ(entries.selected, c.selected) << c.byDefault << " " << c.last.value_or("(none)");
  }
  EXPECT_EQ(GWx_PrinterEntries({}, "", std::nullopt).selected, 0);
}

TEST_F(WxPrintersTest, FinishedDocumentGoesToThePrinterAndLeavesNoFile) {
  // The printer's paper, or A4 when the print system does not name one.
  struct Case {
    double width;
    double height;
    const char* size;
  };
  for (const Case& c : {Case{612, 792, "612 x 792 pts"}, Case{0, 0, "595.276 x 841.89 pts (A4)"}}) {
    system_.paperWidth = c.width;
    system_.paperHeight = c.height;
    system_.jobs.clear();
    std::unique_ptr<GPrintJobDevice> device = Make("office", 3, true);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->MakesCopies());
    EXPECT_EQ(device->Describe(), "printer office");
    PrintPage(*device);
    ASSERT_EQ(device->EndDoc(), STATUS_OK);
    ASSERT_EQ(system_.jobs.size(), 1u);
    const FakePrintSystem::Job& job = system_.jobs[0];
    EXPECT_EQ(job.printer, "office");
    EXPECT_EQ(job.title, "R\xC3\xA9gion items");
    EXPECT_EQ(job.options, GWx_PrinterJobOptions(3, true));
    EXPECT_NE(job.pdfinfo.find("Pages:           1"), std::string::npos) << job.pdfinfo;
    EXPECT_NE(job.pdfinfo.find(c.size), std::string::npos) << job.pdfinfo;
    EXPECT_NE(job.text.find("Region"), std::string::npos) << job.text;
    EXPECT_TRUE(LeftOver().empty());
  }
  EXPECT_EQ(GWx_RememberedPrinter(), std::optional<std::string>("office"));
}

TEST_F(WxPrintersTest, RefusedJobIsAFailureWithTheReason) {
  system_.refusal = "The printer is not accepting jobs.";
  std::unique_ptr<GPrintJobDevice> device = Make("office", 1, false);
  ASSERT_NE(device, nullptr);
  PrintPage(*device);
  EXPECT_EQ(device->EndDoc(), STATUS_FAILURE);
  EXPECT_EQ(system_.jobs.size(), 1u);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_EQ(message, "The printer office did not take the document: The printer is not accepting jobs.");
  EXPECT_TRUE(LeftOver().empty());
}

TEST_F(WxPrintersTest, DroppedDocumentSubmitsNothing) {
  // Aborted after a page, freed without an end, freed before it started.
  for (int way = 0; way < 3; ++way) {
    std::unique_ptr<GPrintJobDevice> device = Make("lab", 2, false);
    ASSERT_NE(device, nullptr);
    if (way < 2) PrintPage(*device);
    if (way == 0) {
      EXPECT_EQ(device->AbortDoc(), STATUS_OK);
    }
    device.reset();
    EXPECT_TRUE(system_.jobs.empty()) << way;
    EXPECT_TRUE(LeftOver().empty()) << way;
  }
}

TEST_F(WxPrintersTest, FactoryFindsThePrinter) {
  std::unique_ptr<GPrintJobDevice> device;
  // No printer named.
  GPrintChoice none;
  none.toFile = false;
  EXPECT_EQ(GPopdlg_MakeDevice(none, false, &device), STATUS_POPDLG_NO_PRINTER);
  // The application's printer: the system's default, then the one chosen last.
  ASSERT_EQ(GPopdlg_MakeDevice(GPrintChoice{}, true, &device), STATUS_OK);
  EXPECT_EQ(device->Describe(), "printer lab");
  device = Make("office", 1, false);
  ASSERT_EQ(GPopdlg_MakeDevice(GPrintChoice{}, true, &device), STATUS_OK);
  EXPECT_EQ(device->Describe(), "printer office");
  device.reset();
  // No default and nothing chosen: no printer.
  GWx_RememberPrinter(std::nullopt);
  system_.byDefault.clear();
  EXPECT_EQ(GPopdlg_MakeDevice(GPrintChoice{}, true, &device), STATUS_POPDLG_NO_PRINTER);
  EXPECT_TRUE(system_.jobs.empty());
  EXPECT_TRUE(LeftOver().empty());
}

// The words of a PDF file with their boxes in points (pdftotext -bbox), by text.
std::map<std::string, std::array<double, 4>> WordBoxes(const std::string& pdf) {
  const std::string html = testenv::CommandOutput("pdftotext -bbox '" + pdf + "' - 2>&1");
  std::map<std::string, std::array<double, 4>> boxes;
  std::size_t at = 0;
  while ((at = html.find("<word ", at)) != std::string::npos) {
    std::array<double, 4> box{};
    const char* keys[] = {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""};
    for (int k = 0; k < 4; ++k) {
      const std::size_t v = html.find(keys[k], at);
      box[static_cast<std::size_t>(k)] = std::atof(html.c_str() + v + std::strlen(keys[k]));
    }
    const std::size_t open = html.find('>', at) + 1;
    boxes[html.substr(open, html.find('<', open) - open)] = box;
    at = open;
  }
  return boxes;
}

// A print system that keeps the printer list back: ListPrinters waits until released.
class SilentPrintSystem : public FakePrintSystem {
 public:
  Status ListPrinters(std::vector<GPrinterInfo>* out, std::string* defaultName) override {
    std::unique_lock<std::mutex> lock(mutex);
    ++asked;
    released.wait(lock, [this]() { return open; });
    return FakePrintSystem::ListPrinters(out, defaultName);
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    released.notify_all();
  }
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  int asked = 0;
};

TEST_F(WxPrintersTest, HardwareMarginsShrinkThePrintableArea) {
  struct Case {
    GWxPaper margins;
    double paperWidth, paperHeight;  // what the device prints on
    double left, top;                // where its origin lies on the sheet
  };
  const Case cases[] = {
      {{0, 0, 18, 36, 18, 36}, 612, 792, 18, 36},       // Letter with margins
      {{0, 0, 0, 0, 0, 0}, 612, 792, 0, 0},             // Letter without
      {{0, 0, 306, 0, 306, 0}, 595.2756, 841.8898, 0, 0},  // margins leaving nothing: A4
      {{0, 0, -5, 0, 0, 0}, 595.2756, 841.8898, 0, 0},     // a negative margin: A4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margins.leftPt);
    system_.margins = c.margins;
    system_.jobs.clear();
    std::unique_ptr<GPrintJobDevice> device = Make("office", 1, false);
    ASSERT_NE(device, nullptr);
    PtrWgdi dc;
    ASSERT_EQ(device->GetDC(dc), STATUS_OK);
    std::uint32_t width = 0, height = 0;
    ASSERT_EQ(dc.Pointee()->GetSizeHundredthsMm(&width, &height), STATUS_OK);
    const double right = c.left == 0 ? 0 : c.margins.rightPt, bottom = c.top == 0 ? 0 : c.margins.bottomPt;
    EXPECT_NEAR(width, (c.paperWidth - c.left - right) * 2540 / 72, 1);
    EXPECT_NEAR(height, (c.paperHeight - c.top - bottom) * 2540 / 72, 1);
    // A word at the printable area's top left corner lands inside the margins.
    ASSERT_EQ(device->StartDoc("Margins"), STATUS_OK);
    ASSERT_EQ(device->StartPage(), STATUS_OK);
    GWgdiFontDesc desc;
    desc.face = "Liberation Sans";
    GWgdiFont font;
    ASSERT_EQ(dc.Pointee()->CreatePointFont(desc, 120, &font), STATUS_OK);
    ASSERT_EQ(dc.Pointee()->SelectFont(&font), STATUS_OK);
    ASSERT_EQ(dc.Pointee()->TextOut(0, static_cast<std::int32_t>(height), "Corner"), STATUS_OK);
    ASSERT_EQ(dc.Pointee()->SelectFont(nullptr), STATUS_OK);
    ASSERT_EQ(device->EndPage(), STATUS_OK);
    auto* printer = dynamic_cast<GWxPrinterDevice*>(device.get());
    ASSERT_NE(printer, nullptr);
    const std::string kept = testenv::TempDir() + "/margins.pdf";
    // The job's file goes when the job is handed over: keep a copy of it then.
    system_.keepAs = kept;
    ASSERT_EQ(device->EndDoc(), STATUS_OK);
    system_.keepAs.clear();
    const auto boxes = WordBoxes(kept);
    ASSERT_EQ(boxes.count("Corner"), 1u) << testenv::CommandOutput("pdftotext -bbox '" + kept + "' -");
    EXPECT_NEAR(boxes.at("Corner")[0], c.left, 1.5);
    EXPECT_NEAR(boxes.at("Corner")[1], c.top, 3);
    EXPECT_NE(system_.jobs[0].pdfinfo.find(c.paperWidth == 612 ? "612 x 792 pts" : "(A4)"), std::string::npos)
        << system_.jobs[0].pdfinfo;
  }
}

TEST_F(WxPrintersTest, AChartFillsThePaperOfItsPrinter) {
  // A picture twice as wide as high, with a word at its left and one at its right edge: on Letter
  // and on A4 it spans the sheet less 15 mm on each side (or the hardware margin where wider).
  struct Case {
    double width, height;
    GWxPaper margins;
    double expectLeft, expectRight;
  };
  const double margin = 1500 * 72.0 / 2540.0;
  const Case cases[] = {
      {612, 792, {0, 0, 0, 0, 0, 0}, margin, 612 - margin},
      {595.2756, 841.8898, {0, 0, 0, 0, 0, 0}, margin, 595.2756 - margin},
      {612, 792, {0, 0, 72, 0, 12, 0}, 72, 612 - margin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    system_.paperWidth = c.width;
    system_.paperHeight = c.height;
    system_.margins = c.margins;
    system_.jobs.clear();
    std::unique_ptr<GPrintJobDevice> device = Make("office", 1, false);
    auto* pdf = dynamic_cast<GWxPdfDevice*>(device.get());
    ASSERT_NE(pdf, nullptr);
    const std::string kept = testenv::TempDir() + "/chart.pdf";
    system_.keepAs = kept;
    const int w = 800, h = 400;
    ASSERT_EQ(GWx_PrintPicture(pdf, "Chart", w, h,
                               [&](GCanvas& canvas) {
                                 GCanvasFont font;
                                 font.face = "Liberation Sans";
                                 font.points = 20;
                                 canvas.SetFont(font);
                                 canvas.DrawText("West", {0, 0});
                                 const GCanvasSize east = canvas.GetTextExtent("East");
                                 canvas.DrawText("East", {w - east.width, h - east.height});
                               },
                               1500),
              STATUS_OK);
    system_.keepAs.clear();
    ASSERT_EQ(system_.jobs.size(), 1u);
    const auto boxes = WordBoxes(kept);
    ASSERT_EQ(boxes.count("West"), 1u);
    ASSERT_EQ(boxes.count("East"), 1u);
    EXPECT_NEAR(boxes.at("West")[0], c.expectLeft, 3);
    EXPECT_NEAR(boxes.at("East")[2], c.expectRight, 3);
  }
}

TEST_F(WxPrintersTest, APrintSystemThatNeverAnswersListsNoPrinterInBoundedTime) {
  SilentPrintSystem silent;
  GWx_SetPrintSystem(&silent);
  std::vector<GPrinterInfo> printers{{"stale", ""}};
  std::string byDefault = "stale";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GWx_ListPrintersWithin(&silent, std::chrono::milliseconds(200), &printers, &byDefault), STATUS_OK);
  EXPECT_TRUE(printers.empty());
  EXPECT_TRUE(byDefault.empty());
  // A second call waits for the same question rather than asking again.
  EXPECT_EQ(GWx_ListPrintersWithin(&silent, std::chrono::milliseconds(200), &printers, &byDefault), STATUS_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The application's printer cannot be had, but nothing hangs.
  std::unique_ptr<GPrintJobDevice> device;
  EXPECT_EQ(GPopdlg_MakeDevice(GPrintChoice{}, true, &device), STATUS_POPDLG_NO_PRINTER);
  {
    std::lock_guard<std::mutex> lock(silent.mutex);
    EXPECT_EQ(silent.asked, 1);
  }
  // Once the system answers, the printers are there.
  silent.Release();
  for (int i = 0; i < 50 && printers.empty(); ++i) {
    EXPECT_EQ(GWx_ListPrintersWithin(&silent, std::chrono::milliseconds(200), &printers, &byDefault), STATUS_OK);
  }
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(byDefault, "lab");
  // (The answer is given after ListPrinters returned: the silent system is no longer used.)
  GWx_SetPrintSystem(&system_);
}

TEST(CupsPrintSystem, UnreachableServerListsNoPrinters) {
  testenv::LogScope log;
  cupsSetServer("/nonexistent/marvix-test/cups.sock");
  std::vector<GPrinterInfo> printers{{"stale", ""}};
  std::string byDefault = "stale";
  EXPECT_EQ(GWx_CupsPrintSystem()->ListPrinters(&printers, &byDefault), STATUS_OK);
  EXPECT_TRUE(printers.empty());
  EXPECT_TRUE(byDefault.empty());
  cupsSetServer(nullptr);
}

}  // namespace
