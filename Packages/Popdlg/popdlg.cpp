/*
 * Builds a print request from stored print options, runs the printer dialog under a help context,
 * makes the chosen device through the installed factory and writes the choices back. The factory
 * is one process-wide function object that GPopdlg_SetDeviceFactory swaps, and the dialog's OK
 * check is routed to GPopdlg_CheckPageRange.
 */
#include "Popdlg/popdlg.h"

#include "Help/help.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "band.h"

namespace {
GPrintDeviceFactory g_factory;
}  // namespace

GPrintDeviceFactory GPopdlg_SetDeviceFactory(GPrintDeviceFactory factory) {
  // Hands back the previous factory so that a caller can reinstall it afterwards.
  GPrintDeviceFactory previous = std::move(g_factory);
  g_factory = std::move(factory);
  return previous;
}

Status GPopdlg_MakeDevice(const GPrintChoice& choice, bool defaultPrinter, std::unique_ptr<GPrintJobDevice>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!g_factory) return GLOG_TRACE(STATUS_POPDLG_NO_PRINTER);
  std::unique_ptr<GPrintJobDevice> made;
  GLOG_CHECK(g_factory(choice, defaultPrinter, &made));
  // A factory that succeeds without making a device counts as no printer; *out is written only on
  // success.
  if (!made) return GLOG_TRACE(STATUS_POPDLG_NO_PRINTER);
  *out = std::move(made);
  return STATUS_OK;
}

Status GPopdlg_CheckPageRange(std::uint32_t from, std::uint32_t to, std::uint32_t minPage, std::uint32_t maxPage,
                              bool* ok) {
  if (ok == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *ok = false;
  // Limits are checked before order: with pages 1 to 10, from 0 to 20 gets the limits message and
  // from 5 to 3 gets the order message.
  if (from < minPage || to > maxPage) {
    GLOG_CHECK(GLangm_MessageBox(2, GPOPDLG_TEXT_OUT_OF_LIMITS, static_cast<long>(minPage),
                                 static_cast<long>(maxPage)));
    (void)GLOG_TRACE(STATUS_FAILURE);
    // A bad range is shown to the user and only traced; the call still succeeds, with *ok false.
    return STATUS_OK;
  }
  if (from > to) {
    GLOG_CHECK(GLangm_MessageBox(2, GPOPDLG_TEXT_FROM_AFTER_TO));
    (void)GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  *ok = true;
  return STATUS_OK;
}

Status GPrintDialogRunner::Run(std::unique_ptr<GPrintJobDevice>* device, GPrintOptions* options,
                               bool defaultPrinter) {
  if (device == nullptr || options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The default printer skips the dialog and leaves the options untouched.
  if (defaultPrinter) {
    GLOG_CHECK(GPopdlg_MakeDevice(GPrintChoice{}, true, device));
    return STATUS_OK;
  }
  GPrintRequest request;
  bool selection = false;
  GLOG_CHECK(options->GetSelectionOnly(&selection));
  request.selectionAvailable = selection;
  bool range = false;
  GLOG_CHECK(options->GetPageRangeFlag(&range));
  request.minPage = 1;
  request.maxPage = 65535;
  request.fromPage = 1;
  request.toPage = 65535;
  // A stored range replaces 1 to 65535 only when it is ordered and inside those bounds: 3 to 7 is
  // kept, but 0 to 4 and 8 to 2 are not.
  if (range) {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    GLOG_CHECK(options->GetFromPage(&from));
    GLOG_CHECK(options->GetToPage(&to));
    if (from <= to && from >= 1 && to <= 65535) {
      request.fromPage = from;
      request.toPage = to;
    }
  }
  GLOG_CHECK(options->GetCopies(&request.copies));
  GLOG_CHECK(options->GetCollate(&request.collate));
  // Captures request by reference, so the check is valid only while this call runs.
  request.checkRange = [&request](std::uint32_t from, std::uint32_t to, bool* ok) {
    return GPopdlg_CheckPageRange(from, to, request.minPage, request.maxPage, ok);
  };

  GLOG_CHECK(GHelp_PushContext(HelpContextId{GPOPDLG_HELP_CONTEXT}));
  GPrintChoice choice;
  Status st = GLangm_ChoosePrinter(request, &choice);
  // Popped before either status is checked, so the context comes off even when the dialog fails; a
  // cancel returns before any option changes.
  const Status popped = GHelp_PopContext();
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  GLOG_CHECK(popped);

  std::unique_ptr<GPrintJobDevice> made;
  GLOG_CHECK(GPopdlg_MakeDevice(choice, false, &made));
  bool collate = choice.collate;
  std::int32_t copies = choice.copies;
  // MakeDevice succeeded, so made is not null. A device that reports it makes copies leaves the
  // options at one copy without collation.
  if (made->MakesCopies()) {
    collate = false;
    copies = 1;
  }
  // The device is the caller's only when every choice is stored; otherwise it is freed here.
  GLOG_CHECK(options->SetCollate(collate));
  GLOG_CHECK(options->SetCopies(copies));
  if (choice.range == GPrintChoice::Range::Pages) {
    BandRangeULong band;
    GLOG_CHECK(band.SetBounds(BAND_CLOSED, choice.fromPage, BAND_CLOSED, choice.toPage));
    GLOG_CHECK(options->SetPageRange(band));
  }
  GLOG_CHECK(options->SetSelectionOnly(choice.range == GPrintChoice::Range::Selection));
  GLOG_CHECK(options->SetPageRangeFlag(choice.range == GPrintChoice::Range::Pages));
  GLOG_CHECK(options->SetPrintToFile(choice.toFile));
  *device = std::move(made);
  return STATUS_OK;
}
