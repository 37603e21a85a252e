// Printing the table view: the print command runs a print job through the application's table
// print engine, which lays out what the view shows and prints each page as a list of print
// regions drawn on the job's device.
#pragma once

#include <string>

#include "Gpctrl/gpctrl.h"
#include "Log/status.h"
#include "Prnopt/prnopt.h"
#include "Tprint/tprint.h"

class GViewModel;
class GJobStatus;

inline constexpr int GCMD_TABLE_PRINT = 31109;
inline constexpr int GCMD_TABLE_PRINT_SETUP = 30222;

// The job of one print of a view: the print dialog (selection only offered when some dimension
// has selected items), the layout, the pages, the end of the layout. A layout is always dropped
// again, also when a step after it fails, so the next print starts clean.
class GTablePrintJob : public GPrintJobControl {
 public:
  GTablePrintJob(GViewModel* view, GTablePrint& engine, GPrintOptions& options, GJobStatus* jobStatus)
      : view_(view), engine_(engine), options_(options), jobStatus_(jobStatus) {}

  // The status of the last step that failed (0 when none did).
  Status LastStatus() const { return last_; }

 protected:
  [[nodiscard]] Status PreparePrinting(GPrintInfo& info) override;
  [[nodiscard]] Status BeginPrinting(PtrWgdi& dc, GPrintInfo& info) override;
  [[nodiscard]] Status PreparePage(PtrWgdi& dc, GPrintInfo& info) override;
  [[nodiscard]] Status PrintPage(PtrWgdi& dc, GPrintInfo& info) override;
  [[nodiscard]] Status EndPrinting(PtrWgdi& dc, GPrintInfo& info) override;
  void EnableMainWindow(bool enable) override;

 private:
  Status Keep(Status st) {
    if (st != STATUS_OK) last_ = st;
    return st;
  }
  GViewModel* view_;
  GTablePrint& engine_;
  GPrintOptions& options_;
  GJobStatus* jobStatus_;
  bool jobBegun_ = false;
  Status last_ = STATUS_OK;
};

// Whether the view can be printed: at least one dimension, every dimension with items and one on
// the columns (without a row dimension the view prints as its one row).
[[nodiscard]] Status GMarvix_CanPrintTable(GViewModel* view, bool* out);
// The table view's print setup: the print setup sheet over the engine's options and the
// application's print options (0 after OK or the save button, 2 after Cancel).
[[nodiscard]] Status GMarvix_PrintSetup(GViewModel* view);
// The table view's print command over the application's engine and print options.
[[nodiscard]] Status GMarvix_PrintTable(GViewModel* view);
// The state of the application's table print engine for the test channel: begun, laid out, the
// pages of the last layout with its strips and blocks, and the status of the last print.
std::string GMarvix_DumpTablePrint();
