// The page framework: page templates, area text wrapping, field substitution and the page
// printer.
//
// A GPageTemplate describes a printed page: four margins in points (0 bottom, 1 left, 2 right,
// 3 top), an ordered list of print areas (an area's number is its position: 0 header, 1 title,
// 2 footer in a new template; derived templates append more) and three switches (header, footer
// and the master switch under which both are printed). A new template has the footer and the
// master switch on and the header off, so the footer's page number prints until the print
// settings say otherwise. Area texts may hold fields in braces ("{Title}", "{PageNum}"); they
// are formatted only between Begin and End (5007 otherwise).
//
// GPagePrinter (a GPageFactory) turns a template into pages: at layout it measures the header,
// title and footer once and keeps what is left of the page as the body rectangle; for every page
// it places the same areas again, the page's number substituted, as text regions of the page's
// region list. Coordinates are hundredths of a millimetre with y growing upward.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Gprint/printarea.h"
#include "Langm/fmt.h"
#include "Lang/lang.h"
#include "Log/status.h"
#include "Pgfac/pgfac.h"
#include "Prnreg/prnreg.h"
#include "Wgdi/wgdi.h"
#include "kvmap.h"

using GFieldSource = KVMap<std::string, std::string>;

// Area numbers of the page areas.
inline constexpr std::uint32_t GAREA_HEADER = 0;
inline constexpr std::uint32_t GAREA_TITLE = 1;
inline constexpr std::uint32_t GAREA_FOOTER = 2;

// Placement and alignment values of an area.
inline constexpr std::int32_t GAREA_PLACE_TOP = 0;
inline constexpr std::int32_t GAREA_PLACE_BOTTOM = 2;
inline constexpr std::int32_t GAREA_ALIGN_LEFT = 0;
inline constexpr std::int32_t GAREA_ALIGN_CENTRE = 1;
inline constexpr std::int32_t GAREA_ALIGN_RIGHT = 2;

// Texts and statuses of areas that do not fit (the status is the text's id plus one).
inline constexpr TextId GGPRINT_TEXT_PAGE{10041};
inline constexpr TextId GGPRINT_TEXT_HEADER_TOO_BIG{10042};
inline constexpr TextId GGPRINT_TEXT_TITLE_TOO_BIG{10043};
inline constexpr TextId GGPRINT_TEXT_FOOTER_TOO_BIG{10044};
inline constexpr Status STATUS_GPRINT_HEADER_TOO_BIG = 10043;
inline constexpr Status STATUS_GPRINT_TITLE_TOO_BIG = 10044;
inline constexpr Status STATUS_GPRINT_FOOTER_TOO_BIG = 10045;
// CreateFonts: an area without a font description, or with a font already.
inline constexpr Status STATUS_TEMPLATE_NO_FONT_DESC = 10041;
inline constexpr Status STATUS_TEMPLATE_FONT_EXISTS = 10042;

// The description an area is initialised from.
struct PrintAreaRecord {
  std::int32_t number = 0;
  std::int32_t extraAllowed = 0;  // 0x100 gaps, 0x200 reserved value
  std::int32_t size = 10;         // points
  std::int32_t bold = 0;
  std::int32_t alignment = 0;
  std::int32_t placement = 0;
  std::int32_t widthPercent = 100;
};

// The face of the areas' fonts.
inline constexpr const char* GGPRINT_FACE = "Liberation Sans";

class GPageTemplate : public RefObject {
 public:
  // Initialised: three areas, margins 0, switches header off, footer on, master on.
  GPageTemplate();
  ~GPageTemplate() override;
  GPageTemplate(const GPageTemplate&) = delete;
  GPageTemplate& operator=(const GPageTemplate&) = delete;

  // Not supported: 5012.
  [[nodiscard]] Status Clone(GPageTemplate** out) const;
  // A template whose initialisation failed answers 5000 to everything.
  bool IsValid() const { return valid_; }

  // Header and footer texts become text 10041 in language (0 English) followed by " {PageNum}";
  // texts are ready until End.
  [[nodiscard]] Status Begin(LanguageNumber language);
  // 5007 when the texts are not ready.
  [[nodiscard]] virtual Status End();

  // Appends count areas and initialises each record's area; 5000 when the counts differ.
  [[nodiscard]] Status AddAreas(std::uint32_t count, const PrintAreaRecord* records, std::uint32_t recordCount);
  // 5029 for a number past the list.
  [[nodiscard]] Status GetArea(std::uint32_t number, PtrPrintArea& out) const;
  std::uint32_t AreaCount() const { return static_cast<std::uint32_t>(areas_.size()); }
  // The area's text (10041 when it has none) with its fields substituted for page.
  [[nodiscard]] Status FormatAreaText(std::uint32_t number, std::int32_t page, const GFieldSource* fields,
                                      std::string* out) const;
  // Replaces "{PageNum}" (any case) by page and every other field the source knows by its value.
  [[nodiscard]] Status SubstituteFields(const std::string& text, std::int32_t page, const GFieldSource* fields,
                                        std::string* out) const;

  // 5029 for an index above 3.
  [[nodiscard]] Status GetMargin(std::uint32_t index, std::int32_t* points) const;
  [[nodiscard]] Status SetMargin(std::uint32_t index, std::int32_t points);
  [[nodiscard]] Status GetAreaSwitches(bool* header, bool* footer, bool* master) const;
  [[nodiscard]] Status SetAreaSwitches(bool header, bool footer, bool master);
  [[nodiscard]] Status SetFlag(bool flag);

  // Every area gets its font for dc; any failure releases what was made.
  [[nodiscard]] Status CreateFonts(PtrWgdi& dc);
  [[nodiscard]] Status ReleaseFonts();

 private:
  [[nodiscard]] Status Valid() const;
  [[nodiscard]] Status InitArea(PrintArea& area, const PrintAreaRecord& record);

  bool valid_ = false;
  bool flag_ = false;
  bool textsReady_ = false;
  std::int32_t margins_[4] = {0, 0, 0, 0};
  bool header_ = false;
  bool footer_ = true;
  bool master_ = true;
  std::vector<PtrPrintArea> areas_;
};

using PtrPageTemplate = Ptr<GPageTemplate>;

[[nodiscard]] Status GGprint_CreatePageTemplate(GPageTemplate** out);

// The result of wrapping a text.
struct GWrapResult {
  bool fits = false;
  std::string wrapped;        // lines separated by line feeds
  std::uint32_t lines = 0;
  std::uint32_t width = 0;    // the widest line, continuation lines with their indent
  std::uint32_t height = 0;   // the sum of the line heights
};

// Breaks text into lines that fit width in the font selected into dc; lines after the first are
// indented by indent. A word too long for a line is split between characters; fits is false when
// not even one character fits. WrapText wraps each paragraph (between line feeds) on its own.
[[nodiscard]] Status GGprint_WrapLine(GWgdiDC& dc, const std::string& text, std::uint32_t indent,
                                      std::uint32_t width, GWrapResult* out);
[[nodiscard]] Status GGprint_WrapText(GWgdiDC& dc, const std::string& text, std::uint32_t indent,
                                      std::uint32_t width, GWrapResult* out);

class GPagePrinter : public GPageFactory {
 public:
  GPagePrinter() = default;
  ~GPagePrinter() override;

  // Every page number exists once laid out (the derived classes decide).
  [[nodiscard]] Status HasPage(PtrWgdi& dc, std::uint32_t page, bool* out) override;
  // 10061 when begun; a new page template is made.
  [[nodiscard]] Status Begin() override;
  [[nodiscard]] Status EndLayout() override;
  // Places the page areas of one page into the list.
  [[nodiscard]] virtual Status PrintAreas(PtrWgdi& dc, std::uint32_t page, const GFieldSource* fields,
                                          PtrPrnreg& list);
  // Page size, margins, fonts and one measuring pass over the page areas; 10062 when laid out,
  // 5000 when the margins leave no page, 10043 to 10045 when an area does not fit.
  [[nodiscard]] virtual Status LayOutPage(PtrWgdi& dc, const GFieldSource* fields, GJobStatusBase* status);
  // Ends the layout when one is in force, then the level below.
  [[nodiscard]] Status End();

  [[nodiscard]] Status GetBodyRect(GWgdiRect* out) const;
  [[nodiscard]] Status SetPageTemplate(GPageTemplate* pageTemplate);
  GPageTemplate* Template() const { return template_.RawPointee(); }

 protected:
  [[nodiscard]] Status PlacePageAreas(PtrWgdi& dc, std::uint32_t page, const GFieldSource* fields, PtrPrnreg& list,
                                      bool draw);
  [[nodiscard]] Status PlaceTemplateArea(std::uint32_t number, PtrPrnreg& list, PtrWgdi& dc,
                                         const GFieldSource* fields, std::uint32_t page, bool draw, bool* notFitted);
  [[nodiscard]] Status PlaceArea(PtrWgdi& dc, PtrPrnreg& list, PtrPrintArea& area, GWgdiRect* space,
                                 const std::string& text, const GWgdiPen* pen, bool draw, bool* notFitted);

 private:
  bool begun_ = false;
  bool laidOut_ = false;
  GWgdiRect space_;
  GWgdiPen pen_;
  PtrPageTemplate template_;
  GWgdiRect page_;
};
