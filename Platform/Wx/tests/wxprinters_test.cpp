// Printing on the printers of the system through a fake print system: what a job hands over,
// what is left on disk afterwards, and what a refused job reports. The real print system is
// only asked with a server that cannot be reached.
#include "Wx/wxprinters.h"

#include <cups/cups.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <wx/init.h>
#include <wx/log.h>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Popdlg/popdlg.h"
#include "Wx/tests/wxsuite.h"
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
  Status PaperSize(const std::string&, double* widthPt, double* heightPt) override {
    if (paperWidth <= 0) return STATUS_FAILURE;
    *widthPt = paperWidth;
    *heightPt = paperHeight;
    return STATUS_OK;
  }
  Status Submit(const std::string& printer, const std::string& file, const std::string& title,
                const std::vector<GPrintJobOption>& options, std::string* reason) override {
    jobs.push_back({printer, title, options, testenv::CommandOutput("pdfinfo '" + file + "' 2>&1"),
                    testenv::CommandOutput("pdftotext '" + file + "' - 2>&1")});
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
  std::string refusal;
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
