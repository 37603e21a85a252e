// The root of the page-printing chain: an object that is begun, lays a document out on the pages
// of a device context, prints any of those pages into a region list on request, and is ended.
//
// Every level of the chain (the page printer, the table report layer, the table print engine)
// keeps its own begun and laid-out flags and calls the level below it by name when it begins,
// lays out, ends its layout and ends. This level records the job status given to the layout, so
// that the code driving a print job reaches the job's progress sink through the factory.
//
// Order of calls: Begin once; per job LayOut, then GetPageCount, HasPage and PrintPage as often as
// needed, then EndLayout; at the end End. Statuses: 5007 before Begin, 10060 before a layout,
// 5008 for a null job status or an empty device pointer.
#pragma once

#include <cstdint>

#include "Log/status.h"
#include "Orbis/orbisjob.h"
#include "Prnreg/prnreg.h"
#include "Wgdi/wgdi.h"

inline constexpr Status STATUS_PGFAC_NOT_LAID_OUT = 10060;
inline constexpr Status STATUS_PGFAC_BEGUN = 10061;
inline constexpr Status STATUS_PGFAC_LAID_OUT = 10062;

class GPageFactory {
 public:
  GPageFactory() = default;
  // Ends a begun factory first; a failure is only traced.
  virtual ~GPageFactory();
  GPageFactory(const GPageFactory&) = delete;
  GPageFactory& operator=(const GPageFactory&) = delete;

  // Adds the contents of page (1-based) to the list.
  [[nodiscard]] virtual Status PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) = 0;
  [[nodiscard]] virtual Status GetPageCount(std::uint32_t* out) = 0;
  [[nodiscard]] virtual Status HasPage(PtrWgdi& dc, std::uint32_t page, bool* out) = 0;
  // Starts over with a clean state (this level does not refuse a second call).
  [[nodiscard]] virtual Status Begin();
  // Records status: 5007, then 5008 for a null status, then 5008 for an empty dc.
  [[nodiscard]] virtual Status LayOut(PtrWgdi& dc, GJobStatusBase* status);
  [[nodiscard]] virtual Status EndLayout();

  [[nodiscard]] Status GetJobStatus(GJobStatusBase** out) const;
  // Ends the layout when one is in force (its failure is returned and nothing changes), then
  // resets.
  [[nodiscard]] Status End();

  bool IsBegun() const { return begun_; }
  bool IsLaidOut() const { return laidOut_; }

 private:
  bool begun_ = false;
  bool laidOut_ = false;
  GJobStatusBase* status_ = nullptr;
};
