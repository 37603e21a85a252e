// One print job over any page source.
//
// GPrintJobControl::Print names the document, takes the job's device context from the print
// device, starts the document, prints the chosen pages in the order of copies and collation,
// reports each page to the job status and ends or aborts the document. It knows nothing of what
// it prints: the deriving class supplies five steps (prepare printing, which runs the print dialog
// and leaves a device in the print info; begin printing; prepare a page; print a page; end
// printing), a page source (a GPageFactory) the page count and the job status.
//
// The print device is where pages go: a PDF file (written under a temporary name and renamed
// only when the document ends well, so a cancelled or failed job leaves no file), a printer of
// the system, or a recording device in tests. On GTK the print system makes the copies of a
// printer job itself; for such a device the dialog runner stores one copy, uncollated, and the
// order below prints each page once.
//
// The order of pages and copies is a plain function (GGpctrl_PagePlan): collated copies print the
// whole range once per copy; uncollated copies print each page the number of copies times before
// the next page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Langm/fmt.h"
#include "Log/status.h"
#include "Orbis/orbisjob.h"
#include "Pgfac/pgfac.h"
#include "Prnopt/prnopt.h"
#include "Wgdi/wgdi.h"

inline constexpr TextId GGPCTRL_TEXT_START_FAILED{10020};
inline constexpr TextId GGPCTRL_TEXT_DOCUMENT{10021};
// The page range lies past the printout: its first and last page.
inline constexpr TextId GGPCTRL_TEXT_PAGES_OUTSIDE{10071};
// Message kinds of the page reports.
inline constexpr std::int32_t GGPCTRL_REPORT_ALL = 40;
inline constexpr std::int32_t GGPCTRL_REPORT_RANGE = 41;

// Where the pages of a job go. Every call answers a status: 2 when the user or the system
// cancelled, 5001 when the device ran out of space or memory, 5000 for other failures.
class GPrintJobDevice {
 public:
  virtual ~GPrintJobDevice() = default;
  // The device context of the job, attached to the device (the device keeps it alive).
  [[nodiscard]] virtual Status GetDC(PtrWgdi& out) = 0;
  [[nodiscard]] virtual Status StartDoc(const std::string& documentName) = 0;
  [[nodiscard]] virtual Status StartPage() = 0;
  [[nodiscard]] virtual Status EndPage() = 0;
  [[nodiscard]] virtual Status EndDoc() = 0;
  // Drops what was printed of the document.
  [[nodiscard]] virtual Status AbortDoc() = 0;
  // The system prints the copies itself (the dialog runner then stores one copy).
  virtual bool MakesCopies() const { return false; }
  // A short description for the test channel: "pdf <path>", "printer <name>".
  virtual std::string Describe() const = 0;
};

// The print info of one job.
struct GPrintInfo {
  std::unique_ptr<GPrintJobDevice> device;  // left by PreparePrinting
  bool continuePrinting = true;
  std::uint32_t currentPage = 0;
  GWgdiRect rectDraw;
  bool direct = true;  // no preview
};

// One printed page of a job: the page and the 0-based copy it belongs to.
struct GPrintPlanEntry {
  std::uint32_t page = 0;
  std::int32_t copy = 0;
  bool operator==(const GPrintPlanEntry&) const = default;
};

// The pages of a job in printing order: first..min(last, pageCount), copies times, collated or
// not. Nothing for no copies or an empty range.
std::vector<GPrintPlanEntry> GGpctrl_PagePlan(std::uint32_t first, std::uint32_t last, std::uint32_t pageCount,
                                              std::int32_t copies, bool collate);

class GPrintJobControl {
 public:
  GPrintJobControl() = default;
  virtual ~GPrintJobControl() = default;
  GPrintJobControl(const GPrintJobControl&) = delete;
  GPrintJobControl& operator=(const GPrintJobControl&) = delete;

  // Runs the whole job; the first failure wins (2 when the user cancelled). EndPrinting runs
  // whenever BeginPrinting succeeded.
  [[nodiscard]] Status Print(GPageFactory& source, GPrintInfo& info, const GPrintJobOptions& options);

 protected:
  [[nodiscard]] virtual Status BeginPrinting(PtrWgdi& dc, GPrintInfo& info) = 0;
  [[nodiscard]] virtual Status EndPrinting(PtrWgdi& dc, GPrintInfo& info) = 0;
  [[nodiscard]] virtual Status PreparePage(PtrWgdi& dc, GPrintInfo& info) = 0;
  [[nodiscard]] virtual Status PreparePrinting(GPrintInfo& info) = 0;
  [[nodiscard]] virtual Status PrintPage(PtrWgdi& dc, GPrintInfo& info) = 0;
  // The page report of the job status (GJobStatus::ReportPageCopy in the program): 2 when the
  // user cancelled. The default reports through the reporter installed with
  // GGpctrl_SetPageReporter, or does nothing.
  [[nodiscard]] virtual Status ReportPage(GJobStatusBase* status, std::int32_t kind, std::int32_t page,
                                          std::int32_t lastPage, bool collate, std::int32_t copy,
                                          std::int32_t copies);
  // The main window is disabled while pages are sent. The default does nothing.
  virtual void EnableMainWindow(bool /*enable*/) {}

 private:
  [[nodiscard]] Status PageLoop(GPageFactory& source, PtrWgdi& dc, GPrintInfo& info, const std::string& docName,
                                const GPrintJobOptions& options);
  [[nodiscard]] Status PrintOnePage(PtrWgdi& dc, GPrintInfo& info);
};

using GPrintPageReporter = std::function<Status(GJobStatusBase* status, std::int32_t kind, std::int32_t page,
                                                std::int32_t lastPage, bool collate, std::int32_t copy,
                                                std::int32_t copies)>;
// Installs the reporter of the default ReportPage; returns the previous one.
GPrintPageReporter GGpctrl_SetPageReporter(GPrintPageReporter reporter);
