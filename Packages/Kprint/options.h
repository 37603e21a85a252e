// The page template of table reports: a page template that knows the table being printed.
//
// GTableReportOptions adds two areas of its own to the page template, the second title (area 3,
// by default the page dimensions with their current items) and the source line (area 4, by
// default the table's author), which the report layer prints inside the body of every page. Between
// BeginReport and EndReport it holds the printed view and the field values of that report
// ("Title", "Author", "RowDims", "ColDims", "OtherDims") that the brace fields of the area texts
// are filled from. Three content options, kept across reports, let the user replace the title,
// the second title (or choose its lines) and the source by texts of their own.
//
// Statuses: 5000 when the object could not be initialised, 5007 for report operations outside a
// report, 5008 for a null view, 5012 for copies.
#pragma once

#include <cstdint>
#include <string>

#include "Gprint/gprint.h"
#include "Langm/fmt.h"
#include "Log/status.h"
#include "Prefs/prefs.h"
#include "Strmap/strmap.h"

class GViewModel;

// Area numbers of the report.
inline constexpr std::uint32_t GAREA_SECOND_TITLE = 3;
inline constexpr std::uint32_t GAREA_SOURCE = 4;

// The labels of the second title's lines and of the source line, and the messages of areas that
// do not fit.
inline constexpr TextId GKPRINT_TEXT_ROWS{9880};
inline constexpr TextId GKPRINT_TEXT_COLUMNS{9881};
inline constexpr TextId GKPRINT_TEXT_SOURCE{9882};
inline constexpr TextId GKPRINT_TEXT_SECOND_TITLE_TOO_BIG{9883};
inline constexpr TextId GKPRINT_TEXT_SOURCE_TOO_BIG{9884};
inline constexpr Status STATUS_KPRINT_SECOND_TITLE_TOO_BIG = 9880;
inline constexpr Status STATUS_KPRINT_SOURCE_TOO_BIG = 9881;

class GTableReportOptions : public GPageTemplate, public GPrintContentOptions {
 public:
  GTableReportOptions();
  ~GTableReportOptions() override;

  // Copies are not supported: 5012 with *out null.
  [[nodiscard]] Status Clone(GTableReportOptions** out) const;
  [[nodiscard]] virtual Status CloneOptions(GTableReportOptions** out) const;

  // Starts a report on view: the template's texts in the interface language, the default texts of
  // areas 1, 3 and 4 and the field values of the view. A failure leaves the options outside a
  // report.
  [[nodiscard]] Status BeginReport(GViewModel* view);
  [[nodiscard]] Status EndReport();
  bool InReport() const { return begun_; }

  // A shared reference to the field values of the report.
  [[nodiscard]] Status GetFieldValues(PtrStrmap& out) const;
  // The final text of an area for a page: an own text as it is, otherwise the area's text (for the
  // second title its chosen lines) with the fields substituted.
  [[nodiscard]] Status GetAreaText(std::uint32_t area, std::int32_t page, std::string* out) const;

  // The content options (at any time).
  [[nodiscard]] Status GetTitle(GPrintTextOption* out) const override;
  [[nodiscard]] Status SetTitle(const GPrintTextOption& value) override;
  [[nodiscard]] Status GetSecondTitle(GPrintSecondTitle* out) const override;
  [[nodiscard]] Status SetSecondTitle(const GPrintSecondTitle& value) override;
  [[nodiscard]] Status GetSource(GPrintTextOption* out) const override;
  [[nodiscard]] Status SetSource(const GPrintTextOption& value) override;
  // The row title is the text of area 5 of the table's template (5029 in a report template, which
  // has no such area); the switches are the template's.
  [[nodiscard]] Status GetRowTitle(std::string* out) const override;
  [[nodiscard]] Status SetRowTitle(const std::string& value) override;
  [[nodiscard]] Status GetAreaSwitches(GPrintAreaSwitches* out) const override;
  [[nodiscard]] Status SetAreaSwitches(const GPrintAreaSwitches& value) override;
  // The attributes of the template's areas, as the print settings keep them (5029 for an area
  // past the list, the area's 10040 and 10041).
  [[nodiscard]] Status GetAreaFont(std::uint32_t area, GPrintAreaFont* out) const override;
  [[nodiscard]] Status SetAreaFont(std::uint32_t area, const GPrintAreaFont& value) override;
  [[nodiscard]] Status GetAreaAlignment(std::uint32_t area, std::int32_t* out) const override;
  [[nodiscard]] Status SetAreaAlignment(std::uint32_t area, std::int32_t value) override;
  [[nodiscard]] Status GetAreaHeightRange(std::uint32_t area, BandRangeULong* out) const override;
  [[nodiscard]] Status SetAreaHeightRange(std::uint32_t area, const BandRangeULong& value) override;
  [[nodiscard]] Status GetAreaWidthRange(std::uint32_t area, BandRangeULong* out) const override;
  [[nodiscard]] Status SetAreaWidthRange(std::uint32_t area, const BandRangeULong& value) override;

  GViewModel* View() const { return view_; }

 protected:
  [[nodiscard]] Status ValidOptions() const;

 private:
  [[nodiscard]] Status SetDefaultTexts();
  [[nodiscard]] Status SetFieldValues();

  bool valid_ = false;
  bool begun_ = false;
  PtrStrmap fields_;
  GPrintSecondTitle secondTitle_;
  GPrintTextOption source_;
  GPrintTextOption title_;
  GViewModel* view_ = nullptr;
};

using PtrReportOptions = Ptr<GTableReportOptions>;

// The font of the settings as a device font description and back: the settings keep face, height,
// weight and the three flags; the description's width and family are 0 (the face's own, any).
GWgdiFontDesc GKprint_FontDescOf(const GPrintAreaFont& font);
GPrintAreaFont GKprint_AreaFontOf(const GWgdiFontDesc& desc);

// A new report template (5001 when there is no memory).
[[nodiscard]] Status GKprint_CreateReportOptions(GTableReportOptions** out);

// The lines of a second-title text the options choose: the text splits at its first two line
// feeds into the page-dimension line, the rows line and the columns line (a missing line feed
// leaves the part it would end empty); the chosen parts are joined by line feeds.
std::string GKprint_ChooseSecondTitleLines(const std::string& text, bool other, bool rows, bool columns);
// The dimension list of an axis of the view (0 rows, 1 columns, 2 pages; 5000 for another):
// names joined by "," for rows and columns, "name: label of the current item" lines for pages.
[[nodiscard]] Status GKprint_DimensionList(GViewModel* view, std::int32_t axis, std::string* out);
