// The print setup: what its three pages hold and check, without their windows.
//
// The sheet's pages edit the print options of the table print engine (Tprint/tprint.h) in place.
// Each page keeps a working copy of what it edits, filled from the options when the page is made:
//
//   GPrintSpacingState  eight spacing items, each the height or width range of a print area, in
//                       percent of the page; an item is checked before the user leaves it, and
//                       the page is not left while the minimum heights or widths add up to more
//                       than 100.
//   GPrintFontState     ten font items, each the font and justification of a print area; the
//                       size and the style are checked before the user leaves an item.
//   GPrintTextState     the title, second title, source, row title and page-number lines.
//
// Apply writes a page's copy into the options; the header's values also go to the footer, whose
// keys the print settings share with it. A check that fails answers ok false with the warning to
// show and the control to focus; the copy keeps the item as it was. Statuses: 5000 for an item
// outside the page's list, the options' own statuses otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "Kprint/options.h"
#include "Log/status.h"
#include "Prefs/prefs.h"
#include "band.h"

// Template, caption and help ids of the sheet and its pages.
inline constexpr std::int32_t GPRNDLG_SPACING_TEMPLATE = 10129;
inline constexpr std::int32_t GPRNDLG_TEXT_TEMPLATE = 10149;
inline constexpr std::int32_t GPRNDLG_FONT_TEMPLATE = 10150;
inline constexpr std::int32_t GPRNDLG_HELP = 10179;
inline constexpr TextId GPRNDLG_TEXT_CAPTION{10126};
inline constexpr TextId GPRNDLG_TEXT_SAVE{10127};
inline constexpr TextId GPRNDLG_TEXT_HELP{10128};
inline constexpr TextId GPRNDLG_TEXT_CANCEL{10181};
inline constexpr std::int32_t GPRNDLG_SAVE_BUTTON = 10180;

// Warnings of the checks.
inline constexpr TextId GPRNDLG_TEXT_BAD_NUMBER{10146};
inline constexpr TextId GPRNDLG_TEXT_MAX_BELOW_MIN{10147};
inline constexpr TextId GPRNDLG_TEXT_OVER_100{10148};
inline constexpr TextId GPRNDLG_TEXT_BAD_SIZE{10175};
inline constexpr TextId GPRNDLG_TEXT_BAD_STYLE{10177};

// Controls of the spacing page.
inline constexpr std::int32_t GPRNDLG_SPACING_LIST = 10081;
inline constexpr std::int32_t GPRNDLG_SPACING_MAX = 10093;
inline constexpr std::int32_t GPRNDLG_SPACING_DESCRIPTION = 10095;
inline constexpr std::int32_t GPRNDLG_SPACING_MIN = 10096;

// Controls of the font page.
inline constexpr std::int32_t GPRNDLG_FONT_FACE = 10108;
inline constexpr std::int32_t GPRNDLG_FONT_STYLE = 10110;
inline constexpr std::int32_t GPRNDLG_FONT_SIZE = 10112;
inline constexpr std::int32_t GPRNDLG_FONT_STRIKEOUT = 10114;
inline constexpr std::int32_t GPRNDLG_FONT_UNDERLINE = 10115;
inline constexpr std::int32_t GPRNDLG_FONT_SAMPLE = 10117;
inline constexpr std::int32_t GPRNDLG_FONT_LIST = 10118;
inline constexpr std::int32_t GPRNDLG_FONT_LEFT = 10120;
inline constexpr std::int32_t GPRNDLG_FONT_CENTRE = 10121;
inline constexpr std::int32_t GPRNDLG_FONT_RIGHT = 10122;
inline constexpr std::int32_t GPRNDLG_FONT_DESCRIPTION = 10123;
inline constexpr std::int32_t GPRNDLG_FONT_KIND = 10185;
inline constexpr TextId GPRNDLG_TEXT_REGULAR{10151};
inline constexpr TextId GPRNDLG_TEXT_SCALABLE{10182};

// Controls of the text page.
inline constexpr std::int32_t GPRNDLG_TEXT_AUTO_SECOND = 10082;
inline constexpr std::int32_t GPRNDLG_TEXT_OWN_SECOND = 10083;
inline constexpr std::int32_t GPRNDLG_TEXT_SECOND_EDIT = 10084;
inline constexpr std::int32_t GPRNDLG_TEXT_OTHER_LINE = 10085;
inline constexpr std::int32_t GPRNDLG_TEXT_ROWS_LINE = 10086;
inline constexpr std::int32_t GPRNDLG_TEXT_COLUMNS_LINE = 10087;
inline constexpr std::int32_t GPRNDLG_TEXT_PAGE_NUMBERS = 10088;
inline constexpr std::int32_t GPRNDLG_TEXT_IN_HEADER = 10089;
inline constexpr std::int32_t GPRNDLG_TEXT_IN_FOOTER = 10090;
inline constexpr std::int32_t GPRNDLG_TEXT_TITLE_EDIT = 10098;
inline constexpr std::int32_t GPRNDLG_TEXT_TITLE_DEFAULT = 10099;
inline constexpr std::int32_t GPRNDLG_TEXT_ROW_TITLE_EDIT = 10101;
inline constexpr std::int32_t GPRNDLG_TEXT_SOURCE_DEFAULT = 10103;
inline constexpr std::int32_t GPRNDLG_TEXT_SOURCE_EDIT = 10105;
// The longest texts the edits take.
inline constexpr std::size_t GPRNDLG_TITLE_LIMIT = 256;
inline constexpr std::size_t GPRNDLG_SOURCE_LIMIT = 256;
inline constexpr std::size_t GPRNDLG_ROW_TITLE_LIMIT = 100;
inline constexpr std::size_t GPRNDLG_SECOND_LIMIT = 1000;

// The answer of a check: ok, or the warning to show and the control to give the focus.
struct GPrintCheck {
  bool ok = true;
  TextId warning{0};
  std::int32_t focus = 0;
};

// ---- Spacing ----------------------------------------------------------------------------------

struct GPrintSpacingItem {
  bool height;           // the height range of the area, else its width range
  std::uint32_t area;
  TextId listText;
  TextId description;
};
inline constexpr std::size_t GPRNDLG_SPACING_ITEMS = 8;
extern const std::array<GPrintSpacingItem, GPRNDLG_SPACING_ITEMS> kGPrintSpacingItems;
// Text that follows the description of the column-heading block.
inline constexpr TextId GPRNDLG_TEXT_HEADING_NOTE{10186};

class GPrintSpacingState {
 public:
  // Copies the eight ranges; the current item becomes 0.
  [[nodiscard]] Status Load(const GPrintContentOptions& options);
  std::size_t Current() const { return current_; }
  const BandRangeULong& Band(std::size_t item) const { return bands_[item]; }
  // The minimum and maximum texts of the current item (6811 for an unbounded end).
  [[nodiscard]] Status Texts(std::string* minimum, std::string* maximum) const;
  // Checks the texts typed for the current item: each an unsigned number of at most 100 (10146),
  // the maximum not below the minimum (10147). When ok the item takes them.
  [[nodiscard]] Status Check(const std::string& minimum, const std::string& maximum, GPrintCheck* out);
  // Moves to item after checking the current one; a failed check keeps the current item.
  [[nodiscard]] Status Select(std::size_t item, const std::string& minimum, const std::string& maximum,
                              GPrintCheck* out);
  // Leaving the page: the check, then the minimum heights and the minimum widths each add up to
  // at most 100 (10148, focus on the minimum).
  [[nodiscard]] Status Leave(const std::string& minimum, const std::string& maximum, GPrintCheck* out);
  // Every item's range into its area; the header's range also into the footer.
  [[nodiscard]] Status Apply(GPrintContentOptions& options) const;

 private:
  std::array<BandRangeULong, GPRNDLG_SPACING_ITEMS> bands_{};
  std::size_t current_ = 0;
};

// ---- Fonts ------------------------------------------------------------------------------------

struct GPrintFontItem {
  std::uint32_t area;
  TextId listText;
  TextId description;
  bool justification;    // the justification radios are enabled
};
inline constexpr std::size_t GPRNDLG_FONT_ITEMS = 10;
extern const std::array<GPrintFontItem, GPRNDLG_FONT_ITEMS> kGPrintFontItems;
// The point sizes the size box offers, in order.
extern const std::array<const char*, 14> kGPrintPointSizes;
// The largest size the page takes.
inline constexpr std::uint32_t GPRNDLG_MAX_POINTS = 127;

// What the face, size and style boxes and the two check boxes show.
struct GPrintFontBoxes {
  std::string face;
  std::string size;
  std::string style;
  bool underline = false;
  bool strikeout = false;
};

class GPrintFontState {
 public:
  // The four style names in order: regular, bold, italic, bold italic.
  explicit GPrintFontState(std::array<std::string, 4> styleNames) : styles_(std::move(styleNames)) {}
  // The names from texts 10151 to 10154.
  [[nodiscard]] static Status LoadStyleNames(std::array<std::string, 4>* out);

  // Copies the ten fonts and justifications; the current item becomes 0.
  [[nodiscard]] Status Load(const GPrintContentOptions& options);
  std::size_t Current() const { return current_; }
  const GPrintAreaFont& Font(std::size_t item) const { return records_[item].font; }
  std::int32_t Justification(std::size_t item) const { return records_[item].justification; }
  const std::array<std::string, 4>& StyleNames() const { return styles_; }

  // What the boxes show for the current item.
  GPrintFontBoxes Boxes() const;
  // The boxes into the current item without a check: a size that is no number counts as 8, a
  // style that is none of the four as regular.
  void StoreLenient(const GPrintFontBoxes& boxes);
  // The size a number from 1 to 127 (10175, size box), the style exactly one of the four names
  // (10177, style box); when ok the item takes the boxes.
  [[nodiscard]] Status Check(const GPrintFontBoxes& boxes, GPrintCheck* out);
  // Moves to item after checking the current one; a failed check keeps the current item.
  [[nodiscard]] Status Select(std::size_t item, const GPrintFontBoxes& boxes, GPrintCheck* out);
  // 0 left, 1 centre, 2 right for the current item (5000 for another value).
  [[nodiscard]] Status SetJustification(std::int32_t value);
  // Every item's font and justification into its area; the header's also into the footer.
  [[nodiscard]] Status Apply(GPrintContentOptions& options) const;

 private:
  struct Record {
    GPrintAreaFont font;
    std::int32_t justification = 0;
  };
  [[nodiscard]] Status Store(const GPrintFontBoxes& boxes, bool strict);
  std::array<std::string, 4> styles_;
  std::array<Record, GPRNDLG_FONT_ITEMS> records_{};
  std::size_t current_ = 0;
};

// ---- Texts ------------------------------------------------------------------------------------

class GPrintTextState {
 public:
  // From options inside a report (GTablePrintOptions::BeginLayout): the title and source as the
  // report prints them, whether each is the user's own, the row title, the second title and the
  // page-number switches.
  [[nodiscard]] Status Load(const GTableReportOptions& options);
  // The default text of the title (area 1) or the source (area 4); the options stay as they were.
  [[nodiscard]] static Status DefaultText(GTableReportOptions& options, std::uint32_t area, std::string* out);
  // The values into options: the title and the source count as the user's own exactly when
  // their edits were changed (ownTitle, ownSource), else the default template stays in force.
  [[nodiscard]] Status Apply(GTableReportOptions& options, bool ownTitle, bool ownSource) const;

  std::string title;
  bool titleOwn = false;
  std::string source;
  bool sourceOwn = false;
  std::string rowTitle;
  GPrintSecondTitle second;
  GPrintAreaSwitches switches;
};
