/*
 * Backs three pages of a print dialog: spacing bands, area fonts and report texts. Each state
 * class copies values out of the options in Load, keeps edits in arrays indexed like the item
 * tables below, and writes them back in Apply. The spacing and font states track a current_ item;
 * Select moves it only after the boxes for the current item pass Check, which also stores them.
 * Apply for spacing and fonts also copies item 0's values onto the footer area.
 */
#include "Prndlg/prndlg.h"

#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Str/strclass.h"

// Each entry holds a height flag, an area and two text ids; entry i pairs with bands_[i]. Area 7
// appears twice, once for height and once for width.
const std::array<GPrintSpacingItem, GPRNDLG_SPACING_ITEMS> kGPrintSpacingItems = {{
    {true, 0, TextId{10130}, TextId{10138}},
    {true, 1, TextId{10131}, TextId{10139}},
    {true, 3, TextId{10132}, TextId{10140}},
    {true, 6, TextId{10133}, TextId{10141}},
    {true, 7, TextId{10134}, TextId{10142}},
    {false, 7, TextId{10135}, TextId{10143}},
    {false, 13, TextId{10136}, TextId{10144}},
    {true, 4, TextId{10137}, TextId{10145}},
}};

// Entry i gives the area whose font and alignment live in records_[i].
const std::array<GPrintFontItem, GPRNDLG_FONT_ITEMS> kGPrintFontItems = {{
    {0, TextId{10155}, TextId{10165}, true},
    {1, TextId{10156}, TextId{10166}, true},
    {3, TextId{10157}, TextId{10167}, true},
    {5, TextId{10158}, TextId{10168}, true},
    {12, TextId{10159}, TextId{10169}, false},
    {10, TextId{10160}, TextId{10170}, true},
    {11, TextId{10161}, TextId{10171}, false},
    {9, TextId{10162}, TextId{10172}, true},
    {13, TextId{10163}, TextId{10173}, true},
    {4, TextId{10164}, TextId{10174}, true},
}};

// Point sizes as ready-made strings, in ascending order.
const std::array<const char*, 14> kGPrintPointSizes = {"8",  "9",  "10", "11", "12", "14", "16",
                                                       "18", "20", "22", "24", "28", "36", "48"};

namespace {

constexpr std::uint32_t kHeaderArea = 0;
// Item 0 in both tables is area 0, so both Apply methods make the footer repeat that area's
// settings.
constexpr std::uint32_t kFooterArea = 2;

// A number of the page's boxes: unsigned decimal, blanks allowed around it.
bool ParseNumber(const std::string& text, std::uint32_t* out) {
  bool ok = false;
  std::uint32_t value = 0;
  (void)GStr_ParseUnsigned(text, &value, &ok, 10);
  if (ok) *out = value;
  return ok;
}

// Builds a failed check carrying the warning text and the box to focus.
GPrintCheck Refuse(TextId warning, std::int32_t focus) { return GPrintCheck{false, warning, focus}; }

}  // namespace

// ---- Spacing ----------------------------------------------------------------------------------

Status GPrintSpacingState::Load(const GPrintContentOptions& options) {
  for (std::size_t i = 0; i < kGPrintSpacingItems.size(); ++i) {
    const GPrintSpacingItem& item = kGPrintSpacingItems[i];
    // The height flag picks which range of the area fills bands_[i].
    GLOG_CHECK(item.height ? options.GetAreaHeightRange(item.area, &bands_[i])
                           : options.GetAreaWidthRange(item.area, &bands_[i]));
  }
  current_ = 0;
  return STATUS_OK;
}

Status GPrintSpacingState::Texts(std::string* minimum, std::string* maximum) const {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  // Shows the current band's lower and upper bounds as decimal strings.
  GLOG_CHECK(bands_[current_].GetLower(&low));
  GLOG_CHECK(bands_[current_].GetUpper(&high));
  *minimum = std::to_string(low);
  *maximum = std::to_string(high);
  return STATUS_OK;
}

Status GPrintSpacingState::Check(const std::string& minimum, const std::string& maximum, GPrintCheck* out) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  // Each bound must parse and be at most 100. For "40" and "30" both parse, but the order test
  // refuses with focus on the minimum box. The current band becomes closed [low, high] only when
  // every test passes.
  if (!ParseNumber(minimum, &low) || low > 100) {
    *out = Refuse(GPRNDLG_TEXT_BAD_NUMBER, GPRNDLG_SPACING_MIN);
    return STATUS_OK;
  }
  if (!ParseNumber(maximum, &high) || high > 100) {
    *out = Refuse(GPRNDLG_TEXT_BAD_NUMBER, GPRNDLG_SPACING_MAX);
    return STATUS_OK;
  }
  if (high < low) {
    *out = Refuse(GPRNDLG_TEXT_MAX_BELOW_MIN, GPRNDLG_SPACING_MIN);
    return STATUS_OK;
  }
  GLOG_CHECK(bands_[current_].SetBounds(BAND_CLOSED, low, BAND_CLOSED, high));
  *out = GPrintCheck{};
  return STATUS_OK;
}

Status GPrintSpacingState::Select(std::size_t item, const std::string& minimum, const std::string& maximum,
                                  GPrintCheck* out) {
  // A refusal leaves current_ unchanged and still returns OK. Check has already stored the bounds,
  // so a bad index fails after the current band has been updated.
  GLOG_CHECK(Check(minimum, maximum, out));
  if (!out->ok) return STATUS_OK;
  if (item >= bands_.size()) return GLOG_TRACE(STATUS_FAILURE);
  current_ = item;
  return STATUS_OK;
}

Status GPrintSpacingState::Leave(const std::string& minimum, const std::string& maximum, GPrintCheck* out) {
  GLOG_CHECK(Check(minimum, maximum, out));
  if (!out->ok) return STATUS_OK;
  // Sums lower bounds separately over height and width items. For example, heights of 30, 40 and
  // 40 total 110 and refuse, even though the current bounds were already stored by Check.
  std::uint64_t heights = 0;
  std::uint64_t widths = 0;
  for (std::size_t i = 0; i < bands_.size(); ++i) {
    std::uint32_t low = 0;
    GLOG_CHECK(bands_[i].GetLower(&low));
    (kGPrintSpacingItems[i].height ? heights : widths) += low;
  }
  if (heights > 100 || widths > 100) *out = Refuse(GPRNDLG_TEXT_OVER_100, GPRNDLG_SPACING_MIN);
  return STATUS_OK;
}

Status GPrintSpacingState::Apply(GPrintContentOptions& options) const {
  for (std::size_t i = 0; i < kGPrintSpacingItems.size(); ++i) {
    const GPrintSpacingItem& item = kGPrintSpacingItems[i];
    GLOG_CHECK(item.height ? options.SetAreaHeightRange(item.area, bands_[i])
                           : options.SetAreaWidthRange(item.area, bands_[i]));
  }
  // The footer's height range mirrors band 0.
  GLOG_CHECK(options.SetAreaHeightRange(kFooterArea, bands_[0]));
  return STATUS_OK;
}

// ---- Fonts ------------------------------------------------------------------------------------

Status GPrintFontState::LoadStyleNames(std::array<std::string, 4>* out) {
  for (std::size_t i = 0; i < out->size(); ++i) {
    // Reads four names from consecutive text ids starting at the regular one. Boxes and Store rely
    // on the order regular, bold, italic, bold italic.
    GLOG_CHECK(GLangm_FormatText(TextId{GPRNDLG_TEXT_REGULAR.value + static_cast<std::int32_t>(i)}, &(*out)[i]));
  }
  return STATUS_OK;
}

Status GPrintFontState::Load(const GPrintContentOptions& options) {
  for (std::size_t i = 0; i < kGPrintFontItems.size(); ++i) {
    GLOG_CHECK(options.GetAreaFont(kGPrintFontItems[i].area, &records_[i].font));
    GLOG_CHECK(options.GetAreaAlignment(kGPrintFontItems[i].area, &records_[i].justification));
  }
  current_ = 0;
  return STATUS_OK;
}

GPrintFontBoxes GPrintFontState::Boxes() const {
  const GPrintAreaFont& f = records_[current_].font;
  GPrintFontBoxes boxes;
  boxes.face = f.face;
  boxes.size = std::to_string(f.height);
  // A weight of 700 or more counts as bold; bold and italic together select index 3.
  const bool bold = f.weight >= 700;
  boxes.style = styles_[bold && f.italic ? 3 : bold ? 1 : f.italic ? 2 : 0];
  boxes.underline = f.underline;
  boxes.strikeout = f.strikeout;
  return boxes;
}

Status GPrintFontState::Store(const GPrintFontBoxes& boxes, bool strict) {
  std::uint32_t size = 0;
  // In strict mode an unparsable size fails; in lenient mode it falls back to 8. Zero and the
  // upper limit are checked only in Check.
  if (!ParseNumber(boxes.size, &size)) {
    if (strict) return GLOG_TRACE(STATUS_FAILURE);
    size = 8;
  }
  GPrintAreaFont& f = records_[current_].font;
  // Face names longer than GPREFS_FACE_SIZE are cut.
  f.face = boxes.face.substr(0, GPREFS_FACE_SIZE);
  // Clamps to the largest int32 so the cast cannot wrap.
  f.height = static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFF));
  // Starts from regular 400, not italic. A style string that matches no loaded name keeps that
  // regular setting.
  f.italic = false;
  f.weight = 400;
  if (boxes.style == styles_[3]) {
    f.italic = true;
    f.weight = 700;
  } else if (boxes.style == styles_[1]) {
    f.weight = 700;
  } else if (boxes.style == styles_[2]) {
    f.italic = true;
  }
  f.underline = boxes.underline;
  f.strikeout = boxes.strikeout;
  return STATUS_OK;
}

// The lenient path has no failing branch, so its status is dropped.
void GPrintFontState::StoreLenient(const GPrintFontBoxes& boxes) { (void)Store(boxes, false); }

Status GPrintFontState::Check(const GPrintFontBoxes& boxes, GPrintCheck* out) {
  std::uint32_t size = 0;
  // Size must parse and lie between 1 and GPRNDLG_MAX_POINTS, and the style must equal one of the
  // four loaded names.
  if (!ParseNumber(boxes.size, &size) || size == 0 || size > GPRNDLG_MAX_POINTS) {
    *out = Refuse(GPRNDLG_TEXT_BAD_SIZE, GPRNDLG_FONT_SIZE);
    return STATUS_OK;
  }
  bool known = false;
  for (const std::string& name : styles_) known = known || boxes.style == name;
  if (!known) {
    *out = Refuse(GPRNDLG_TEXT_BAD_STYLE, GPRNDLG_FONT_STYLE);
    return STATUS_OK;
  }
  GLOG_CHECK(Store(boxes, true));
  *out = GPrintCheck{};
  return STATUS_OK;
}

Status GPrintFontState::Select(std::size_t item, const GPrintFontBoxes& boxes, GPrintCheck* out) {
  GLOG_CHECK(Check(boxes, out));
  if (!out->ok) return STATUS_OK;
  if (item >= records_.size()) return GLOG_TRACE(STATUS_FAILURE);
  current_ = item;
  return STATUS_OK;
}

Status GPrintFontState::SetJustification(std::int32_t value) {
  // Only justification values 0, 1 and 2 are accepted.
  if (value < 0 || value > 2) return GLOG_TRACE(STATUS_FAILURE);
  records_[current_].justification = value;
  return STATUS_OK;
}

Status GPrintFontState::Apply(GPrintContentOptions& options) const {
  for (std::size_t i = 0; i < kGPrintFontItems.size(); ++i) {
    GLOG_CHECK(options.SetAreaFont(kGPrintFontItems[i].area, records_[i].font));
    GLOG_CHECK(options.SetAreaAlignment(kGPrintFontItems[i].area, records_[i].justification));
  }
  // The footer takes record 0's font and alignment.
  GLOG_CHECK(options.SetAreaFont(kFooterArea, records_[0].font));
  GLOG_CHECK(options.SetAreaAlignment(kFooterArea, records_[0].justification));
  return STATUS_OK;
}

// ---- Texts ------------------------------------------------------------------------------------

Status GPrintTextState::Load(const GTableReportOptions& options) {
  GPrintTextOption option;
  GLOG_CHECK(options.GetTitle(&option));
  titleOwn = option.useOwnText;
  GLOG_CHECK(options.GetAreaText(GAREA_TITLE, 1, &title));
  GLOG_CHECK(options.GetRowTitle(&rowTitle));
  GLOG_CHECK(options.GetSource(&option));
  sourceOwn = option.useOwnText;
  GLOG_CHECK(options.GetAreaText(GAREA_SOURCE, 1, &source));
  GLOG_CHECK(options.GetSecondTitle(&second));
  GLOG_CHECK(options.GetAreaSwitches(&switches));
  return STATUS_OK;
}

Status GPrintTextState::DefaultText(GTableReportOptions& options, std::uint32_t area, std::string* out) {
  if (area != GAREA_TITLE && area != GAREA_SOURCE) return GLOG_TRACE(STATUS_FAILURE);
  const bool title = area == GAREA_TITLE;
  GPrintTextOption kept;
  GLOG_CHECK(title ? options.GetTitle(&kept) : options.GetSource(&kept));
  // Temporarily clears useOwnText so the generated text can be read. The kept option is restored
  // before the read status is checked, so even a failed read leaves the options as they were.
  GPrintTextOption cleared = kept;
  cleared.useOwnText = false;
  GLOG_CHECK(title ? options.SetTitle(cleared) : options.SetSource(cleared));
  const Status text = options.GetAreaText(area, 1, out);
  GLOG_CHECK(title ? options.SetTitle(kept) : options.SetSource(kept));
  GLOG_CHECK(text);
  return STATUS_OK;
}

Status GPrintTextState::Apply(GTableReportOptions& options, bool ownTitle, bool ownSource) const {
  // The title and source are written as own text only when their flags are set. Otherwise a
  // default option is written, and the edited text is dropped.
  GLOG_CHECK(options.SetTitle(ownTitle ? GPrintTextOption{true, title} : GPrintTextOption{}));
  GLOG_CHECK(options.SetRowTitle(rowTitle));
  GLOG_CHECK(options.SetSource(ownSource ? GPrintTextOption{true, source} : GPrintTextOption{}));
  GLOG_CHECK(options.SetSecondTitle(second));
  GLOG_CHECK(options.SetAreaSwitches(switches));
  return STATUS_OK;
}
