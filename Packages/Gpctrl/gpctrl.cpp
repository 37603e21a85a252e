/*
 * Runs a print job in a fixed order. PreparePrinting must leave a device in info; then come the
 * device context, BeginPrinting, the page loop and EndPrinting. The page loop walks a precomputed
 * plan of page and copy entries, reports each entry through the overridable ReportPage and prints
 * it. How the loop stopped decides between EndDoc and AbortDoc. A cancel (2) is passed up
 * untraced, and other failures are traced.
 */
#include "Gpctrl/gpctrl.h"

#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"

namespace {
// The reporter used by the default ReportPage; while it is empty, page reports are skipped and
// succeed.
GPrintPageReporter g_reporter;
}  // namespace

GPrintPageReporter GGpctrl_SetPageReporter(GPrintPageReporter reporter) {
  GPrintPageReporter previous = std::move(g_reporter);
  g_reporter = std::move(reporter);
  return previous;
}

std::vector<GPrintPlanEntry> GGpctrl_PagePlan(std::uint32_t first, std::uint32_t last, std::uint32_t pageCount,
                                              std::int32_t copies, bool collate) {
  std::vector<GPrintPlanEntry> plan;
  last = std::min(last, pageCount);
  // Pages are 1-based, so first 0 yields nothing. So do a first past the clamped last and copies
  // of 0 or less. For example, first 1 with pageCount 0 clamps last to 0.
  if (copies <= 0 || first > last || first == 0) return plan;
  // Collated copies repeat the whole range in the outer loop; uncollated copies repeat each page
  // in the inner loop. With pages 2..3 and 3 copies, collated gives 2,3 three times, while
  // uncollated gives 2,2,2 then 3,3,3.
  const std::int32_t outer = collate ? copies : 1;
  const std::int32_t inner = collate ? 1 : copies;
  for (std::int32_t o = 1; o <= outer; ++o) {
    for (std::uint32_t page = first; page <= last; ++page) {
      for (std::int32_t i = 1; i <= inner; ++i) plan.push_back({page, collate ? o - 1 : i - 1});
    }
  }
  return plan;
}

Status GPrintJobControl::ReportPage(GJobStatusBase* status, std::int32_t kind, std::int32_t page,
                                    std::int32_t lastPage, bool collate, std::int32_t copy, std::int32_t copies) {
  if (!g_reporter) return STATUS_OK;
  return g_reporter(status, kind, page, lastPage, collate, copy, copies);
}

Status GPrintJobControl::Print(GPageFactory& source, GPrintInfo& info, const GPrintJobOptions& options) {
  Status st = PreparePrinting(info);
  // A cancelled dialog returns at once, before any device or document exists.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  if (!info.device) return GLOG_TRACE(STATUS_FAILURE);
  std::string docName;
  GLOG_CHECK(GLangm_FormatText(GGPCTRL_TEXT_DOCUMENT, &docName));
  PtrWgdi dc;
  GLOG_CHECK(info.device->GetDC(dc));
  if (dc.IsEmpty()) return GLOG_TRACE(STATUS_NO_MEMORY);

  st = BeginPrinting(dc, info);
  if (st == STATUS_OK) {
    // The main window is enabled again whatever the loop returned, and EndPrinting runs after any
    // loop result; a loop failure is kept over EndPrinting's.
    EnableMainWindow(false);
    st = PageLoop(source, dc, info, docName, options);
    EnableMainWindow(true);
    const Status ended = EndPrinting(dc, info);
    if (st == STATUS_OK) st = ended;
  }
  if (st == STATUS_CANCELLED) return st;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GPrintJobControl::PageLoop(GPageFactory& source, PtrWgdi& dc, GPrintInfo& info, const std::string& docName,
                                  const GPrintJobOptions& options) {
  GJobStatusBase* status = nullptr;
  GLOG_CHECK(source.GetJobStatus(&status));
  bool collate = false;
  std::int32_t copies = 0;
  bool range = false;
  GLOG_CHECK(options.GetCollate(&collate));
  GLOG_CHECK(options.GetCopies(&copies));
  GLOG_CHECK(options.GetPageRangeFlag(&range));
  std::uint32_t first = 1;
  std::uint32_t last = 65535;
  if (range) {
    GLOG_CHECK(options.GetFromPage(&first));
    GLOG_CHECK(options.GetToPage(&last));
  }
  std::uint32_t count = 0;
  GLOG_CHECK(source.GetPageCount(&count));
  // A range past the printout's last page prints nothing: said, rather than a document without pages.
  if (range && count > 0 && first > count)
    return GLangm_SetErrorText(GGPCTRL_TEXT_PAGES_OUTSIDE, STATUS_FAILURE, 1, static_cast<std::int32_t>(count));
  last = std::min(last, count);

  GPrintJobDevice& device = *info.device;
  if (device.StartDoc(docName) != STATUS_OK) return GLangm_SetErrorText(GGPCTRL_TEXT_START_FAILED, STATUS_FAILURE);
  const std::int32_t kind = range ? GGPCTRL_REPORT_RANGE : GGPCTRL_REPORT_ALL;
  Status st = STATUS_OK;
  bool aborted = false;
  for (const GPrintPlanEntry& entry : GGpctrl_PagePlan(first, last, count, copies, collate)) {
    // A cleared continuePrinting ends the loop with st still OK, so the document ends normally.
    if (!info.continuePrinting) break;
    info.currentPage = entry.page;
    // The report gets the page 0-based and the last page after clamping: page 4 of range 4..9 over
    // 5 pages is reported as 3/5.
    st = ReportPage(status, kind, static_cast<std::int32_t>(entry.page) - 1, static_cast<std::int32_t>(last), collate,
                    entry.copy, copies);
    if (st != STATUS_OK) break;
    st = PrintOnePage(dc, info);
    if (st != STATUS_OK) {
      aborted = true;
      break;
    }
  }
  // A failed page and a failed report both drop the document; EndDoc runs only when the plan ran
  // out or printing was stopped. A failed AbortDoc is traced, but the earlier failure stays the
  // result.
  if (aborted) {
    const Status undo = device.AbortDoc();
    if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
  } else if (st != STATUS_OK) {
    // A cancel between pages: the document is dropped, nothing of it is kept.
    const Status undo = device.AbortDoc();
    if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
  } else {
    st = device.EndDoc();
  }
  if (st == STATUS_CANCELLED) return st;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GPrintJobControl::PrintOnePage(PtrWgdi& dc, GPrintInfo& info) {
  // A PreparePage that clears continuePrinting skips the page entirely, and no StartPage is
  // issued.
  Status st = PreparePage(dc, info);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  if (!info.continuePrinting) return STATUS_OK;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  try {
    GLOG_CHECK(dc.Pointee()->GetSizeHundredthsMm(&width, &height));
  }
  GLOG_CATCH_ALL
  info.rectDraw = {0, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width), 0};
  GLOG_CHECK(info.device->StartPage());
  st = PrintPage(dc, info);
  // EndPage runs even after PrintPage failed, so every successful StartPage is paired; PrintPage's
  // failure wins over EndPage's.
  const Status ended = info.device->EndPage();
  if (st == STATUS_OK) st = ended;
  if (st == STATUS_CANCELLED) return st;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}
