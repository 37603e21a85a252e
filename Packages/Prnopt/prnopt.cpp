/*
 * Keeps the print-dialog choices and hands them to the print dialog runner. A macro generates the
 * getters: each one rejects a null out pointer and otherwise copies one field. The plain setters
 * store their value without a check. SetPageRange copies a band's two bounds before raising the
 * range flag. RunPrintDialog lends this object to a GPrintDialogRunner and moves the device it
 * makes into the caller's pointer.
 */
#include "Prnopt/prnopt.h"

#include "Gpctrl/gpctrl.h"
#include "Log/log.h"
#include "Popdlg/popdlg.h"

// Each generated getter returns STATUS_NULL_POINTER for a null out and writes nothing; otherwise
// it copies the field and returns STATUS_OK.
#define PRNOPT_GET(Name, Type, field)                               \
  Status GPrintOptions::Name(Type* out) const {                     \
    if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);     \
    *out = field;                                                   \
    return STATUS_OK;                                               \
  }
PRNOPT_GET(GetCollate, bool, collate_)
PRNOPT_GET(GetCopies, std::int32_t, copies_)
PRNOPT_GET(GetToPage, std::uint32_t, toPage_)
PRNOPT_GET(GetFromPage, std::uint32_t, fromPage_)
PRNOPT_GET(GetPageRangeFlag, bool, pageRange_)
PRNOPT_GET(GetSelectionOnly, bool, selectionOnly_)
PRNOPT_GET(GetPrintToFile, bool, printToFile_)
#undef PRNOPT_GET

Status GPrintOptions::SetCollate(bool value) {
  collate_ = value;
  return STATUS_OK;
}
Status GPrintOptions::SetCopies(std::int32_t value) {
  copies_ = value;
  return STATUS_OK;
}
Status GPrintOptions::SetPageRangeFlag(bool value) {
  pageRange_ = value;
  return STATUS_OK;
}
Status GPrintOptions::SetPrintToFile(bool value) {
  printToFile_ = value;
  return STATUS_OK;
}
Status GPrintOptions::SetSelectionOnly(bool value) {
  selectionOnly_ = value;
  return STATUS_OK;
}

Status GPrintOptions::SetPageRange(const BandRangeULong& range) {
  // The flag is raised only after both bounds are read, so a failing bound returns early and the
  // flag keeps its old value.
  GLOG_CHECK(range.GetLower(&fromPage_));
  GLOG_CHECK(range.GetUpper(&toPage_));
  pageRange_ = true;
  return STATUS_OK;
}

Status GPrintOptions::RunPrintDialog(std::unique_ptr<GPrintJobDevice>* device, bool defaultPrinter) {
  if (device == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GPrintDialogRunner runner;
  // The device goes into a local first, so *device is untouched on every path but success.
  std::unique_ptr<GPrintJobDevice> made;
  const Status st = runner.Run(&made, this, defaultPrinter);
  // A cancel is an ordinary outcome, so it is passed back untraced.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  // A run that reports success but yields no device still fails, so STATUS_OK always comes with a
  // non-null *device.
  if (!made) return GLOG_TRACE(STATUS_PRNOPT_NO_DEVICE);
  *device = std::move(made);
  return STATUS_OK;
}
