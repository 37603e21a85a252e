// The table report layer: the page printer turned into a printer of table reports.
//
// GTableReportPrinter installs a GTableReportOptions as the page template, so that the header,
// title and footer of every page carry the report's title and the field values of the printed
// view. On every page it places those page areas (the user's own title when one is set), then
// carves the second title (area 3) and the source line (area 4) off the body and keeps what is
// left as the table rectangle, in which the table print engine lays the table out. The frame of
// the second title is drawn with a 0.35 mm pen that lives from a layout to its end.
//
// Order of calls: Begin; per job LayOut, any number of PrintPage, EndLayout; End. Statuses as the
// page printer's: 5007 before Begin, 10060 before a layout, 10061 to a second Begin, 10062 to a
// second layout; 9880 (text 9883) when the second title does not fit, 9881 (text 9884) when the
// source does not.
#pragma once

#include <cstdint>

#include "Gprint/gprint.h"
#include "Kprint/options.h"
#include "Log/status.h"
#include "Prnreg/prnreg.h"
#include "Wgdi/wgdi.h"

class GTableReportPrinter : public GPagePrinter {
 public:
  GTableReportPrinter() = default;
  ~GTableReportPrinter() override;

  [[nodiscard]] Status PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) override;
  // Every page exists once laid out (the table print engine checks the range).
  [[nodiscard]] Status HasPage(PtrWgdi& dc, std::uint32_t page, bool* out) override;
  [[nodiscard]] Status Begin() override;
  [[nodiscard]] Status LayOut(PtrWgdi& dc, GJobStatusBase* status) override;
  [[nodiscard]] Status EndLayout() override;
  [[nodiscard]] Status End();

  // Replaces the installed report options (a shared reference is taken).
  [[nodiscard]] Status SetReportOptions(GTableReportOptions* options);
  // The body less the second title and the source, after a layout or a page.
  [[nodiscard]] Status GetTableRect(GWgdiRect* out) const;

  bool IsReportBegun() const { return begun_; }
  bool IsReportLaidOut() const { return laidOut_; }

 private:
  [[nodiscard]] Status ReportPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list, bool draw);
  [[nodiscard]] Status ReportArea(std::uint32_t number, PtrPrnreg& list, PtrWgdi& dc, bool draw, bool* notFitted);

  bool begun_ = false;
  bool laidOut_ = false;
  GWgdiRect table_;
  GWgdiPen framePen_;
  PtrReportOptions options_;
};
