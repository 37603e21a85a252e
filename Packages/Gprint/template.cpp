/*
 * Builds a page template: a list of print areas addressed by area number, seeded with title,
 * header and footer from kDefaultAreas, plus margins and three area switches. Begin gives header
 * and footer the language's page word and a {PageNum} field, and opens a text phase.
 * FormatAreaText and SubstituteFields work only inside that phase, which End closes. CreateFonts
 * and ReleaseFonts make and free every area's device font together, and the destructor frees any
 * still held. Public methods first check Valid, which fails for good once construction failed.
 */
#include <cstdio>

#include "Gprint/gprint.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Str/str.h"

namespace {

// Title, header, footer, in the order they are applied.
constexpr PrintAreaRecord kDefaultAreas[] = {
    {GAREA_TITLE, 0, 12, 1, GAREA_ALIGN_CENTRE, GAREA_PLACE_TOP, 100},
    {GAREA_HEADER, 0, 8, 0, GAREA_ALIGN_RIGHT, GAREA_PLACE_TOP, 100},
    {GAREA_FOOTER, 0, 8, 0, GAREA_ALIGN_RIGHT, GAREA_PLACE_BOTTOM, 100},
};

// Compares ASCII letters without case, and only strings of equal length: "pagenum" matches
// "PageNum" but "PageNums" does not.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

GPageTemplate::GPageTemplate() {
  try {
    // The defaults are: header off, footer on, master on.
    flag_ = true;
    header_ = false;
    footer_ = true;
    // The settings set all three switches only when they hold the page-number line; until then
    // the footer's page number prints.
    master_ = true;
    // Must be true before AddAreas, which checks Valid itself.
    valid_ = true;
    // Makes three areas, so the record numbers must name areas 0 to 2.
    const Status st = AddAreas(3, kDefaultAreas, 3);
    if (st != STATUS_OK) {
      (void)GLOG_TRACE(st);
      valid_ = false;
    }
  } catch (...) {
    (void)GLog_CaughtToStatus(__FILE__, __LINE__);
    valid_ = false;
  }
}

GPageTemplate::~GPageTemplate() {
  for (PtrPrintArea& area : areas_) {
    PrintArea* a = area.RawPointee();
    std::uint32_t mask = 0;
    // Only areas holding a font are released, because ReleaseFont refuses an area without one.
    if (a != nullptr && a->GetSetMask(&mask) == STATUS_OK && (mask & GAREA_FONT) != 0) {
      const Status st = a->ReleaseFont();
      if (st != STATUS_OK) (void)GLOG_TRACE(st);
    }
  }
}

Status GPageTemplate::Valid() const {
  if (!valid_) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GPageTemplate::Clone(GPageTemplate** out) const {
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GPageTemplate::Begin(LanguageNumber language) {
  GLOG_CHECK(Valid());
  // Cleared first and set only after both texts are stored, so a failed Begin leaves the text
  // phase closed.
  textsReady_ = false;
  try {
    std::string page;
    GLOG_CHECK(GLangm_FormatTextIn(GGPRINT_TEXT_PAGE, language, &page));
    // With the page word "Page", the footer of page 7 later formats to "Page 7".
    const std::string text = page + " {PageNum}";
    PtrPrintArea area;
    GLOG_CHECK(GetArea(GAREA_HEADER, area));
    GLOG_CHECK(area.Pointee()->SetText(text));
    GLOG_CHECK(GetArea(GAREA_FOOTER, area));
    GLOG_CHECK(area.Pointee()->SetText(text));
  }
  GLOG_CATCH_ALL
  textsReady_ = true;
  return STATUS_OK;
}

Status GPageTemplate::End() {
  GLOG_CHECK(Valid());
  if (!textsReady_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // Closing the phase means a second End fails until Begin runs again.
  textsReady_ = false;
  return STATUS_OK;
}

Status GPageTemplate::InitArea(PrintArea& area, const PrintAreaRecord& record) {
  // 0x1cbf allows alignment, placement, all four frame sides, the font description, both ranges
  // and the text. Gaps (0x100) and reserved (0x200) are allowed only through extraAllowed.
  GLOG_CHECK(area.SetAllowedMask(static_cast<std::uint32_t>(record.extraAllowed) | 0x1cbfu));
  GWgdiFontDesc font;
  font.face = GGPRINT_FACE;
  font.height = record.size;
  font.width = 0;
  // A nonzero bold field gives weight 700; otherwise the weight is 400.
  font.weight = record.bold != 0 ? 700 : 400;
  font.family = 0x20;
  GLOG_CHECK(area.SetLogFont(font));
  BandRangeULong range;
  GLOG_CHECK(range.SetBounds(BAND_CLOSED, 0, BAND_CLOSED, 100));
  GLOG_CHECK(area.SetHeightRange(range));
  // An empty text makes GetText succeed on a fresh area, so the untouched title formats to "".
  GLOG_CHECK(area.SetText(""));
  GLOG_CHECK(range.SetBounds(BAND_CLOSED, 0, BAND_CLOSED, static_cast<std::uint32_t>(record.widthPercent)));
  GLOG_CHECK(area.SetWidthRange(range));
  GLOG_CHECK(area.SetFrameSides({0, 0, 0, 0}));
  GLOG_CHECK(area.SetAlignment(record.alignment));
  GLOG_CHECK(area.SetPlacement(record.placement));
  // These defaults are stored only when the bit is allowed, since the setters would refuse them
  // otherwise.
  if ((record.extraAllowed & 0x100) != 0) GLOG_CHECK(area.SetGaps(12, 12));
  if ((record.extraAllowed & 0x200) != 0) GLOG_CHECK(area.SetReserved(24));
  return STATUS_OK;
}

Status GPageTemplate::AddAreas(std::uint32_t count, const PrintAreaRecord* records, std::uint32_t recordCount) {
  GLOG_CHECK(Valid());
  // For example, AddAreas(2, &one, 1) fails here and adds no area.
  if (count != recordCount || (count != 0 && records == nullptr)) return GLOG_TRACE(STATUS_FAILURE);
  try {
    // All new areas are appended before any record is applied. A record's number indexes the whole
    // list, so it may name an area made by this call or an earlier one.
    for (std::uint32_t i = 0; i < count; ++i) {
      PrintArea* area = nullptr;
      GLOG_CHECK(GGprint_CreateArea(&area));
      areas_.emplace_back();
      const Status st = areas_.back().Assign(area);
      if (st != STATUS_OK) {
        // The area is not yet owned by the list, so it is deleted here.
        delete area;
        return GLOG_TRACE(st);
      }
    }
    for (std::uint32_t i = 0; i < recordCount; ++i) {
      PtrPrintArea area;
      GLOG_CHECK(GetArea(static_cast<std::uint32_t>(records[i].number), area));
      GLOG_CHECK(InitArea(*area.Pointee(), records[i]));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPageTemplate::GetArea(std::uint32_t number, PtrPrintArea& out) const {
  GLOG_CHECK(Valid());
  // Numbers index areas_ directly, so they run from 0 to AreaCount minus 1.
  if (number >= areas_.size()) return GLOG_TRACE(STATUS_INDEX_RANGE);
  GLOG_CHECK(out.Assign(areas_[number]));
  return STATUS_OK;
}

Status GPageTemplate::FormatAreaText(std::uint32_t number, std::int32_t page, const GFieldSource* fields,
                                     std::string* out) const {
  GLOG_CHECK(Valid());
  if (!textsReady_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    PtrPrintArea area;
    GLOG_CHECK(GetArea(number, area));
    std::string text;
    GLOG_CHECK(area.Pointee()->GetText(&text));
    GLOG_CHECK(SubstituteFields(text, page, fields, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPageTemplate::SubstituteFields(const std::string& text, std::int32_t page, const GFieldSource* fields,
                                       std::string* out) const {
  GLOG_CHECK(Valid());
  if (!textsReady_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // The output starts as a copy of text, and fields are replaced inside it in place.
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = text;
    std::size_t from = 0;
    for (;;) {
      const std::size_t open = out->find('{', from);
      if (open == std::string::npos) break;
      // close is the first '}' after open. In "{a{Author}" the name is "a{Author", which is
      // unknown, so that text stays unchanged.
      const std::size_t close = out->find('}', open + 1);
      if (close == std::string::npos) break;
      const std::string name = out->substr(open + 1, close - open - 1);
      std::string value;
      bool found = false;
      // Only PageNum ignores case. Other names go to fields exactly as typed, and with no field
      // source they stay as they are.
      if (EqualNoCase(name, "PageNum")) {
        char number[16];
        // Sixteen bytes hold any 32-bit value, for example "-2147483648" plus its terminator.
        std::snprintf(number, sizeof number, "%d", page);
        value = number;
        found = true;
      } else if (fields != nullptr) {
        GLOG_CHECK(fields->Get(name, &value, &found));
      }
      if (!found) {
        // An unknown name and its braces are kept. The scan resumes at the closing brace, so in
        // "{} {Title}" the empty name stays and {Title} is still replaced.
        from = close;
        continue;
      }
      out->replace(open, close - open + 1, value);
      // Scanning resumes after the inserted value, so braces inside a value stay literal: a Title
      // of "Region {PageNum}" is not expanded again.
      from = open + value.size();
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPageTemplate::GetMargin(std::uint32_t index, std::int32_t* points) const {
  GLOG_CHECK(Valid());
  if (points == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Only indexes 0 to 3 are accepted.
  if (index > 3) return GLOG_TRACE(STATUS_INDEX_RANGE);
  *points = margins_[index];
  return STATUS_OK;
}

Status GPageTemplate::SetMargin(std::uint32_t index, std::int32_t points) {
  GLOG_CHECK(Valid());
  if (index > 3) return GLOG_TRACE(STATUS_INDEX_RANGE);
  margins_[index] = points;
  return STATUS_OK;
}

Status GPageTemplate::GetAreaSwitches(bool* header, bool* footer, bool* master) const {
  GLOG_CHECK(Valid());
  if (header == nullptr || footer == nullptr || master == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *header = header_;
  *footer = footer_;
  *master = master_;
  return STATUS_OK;
}

Status GPageTemplate::SetAreaSwitches(bool header, bool footer, bool master) {
  GLOG_CHECK(Valid());
  header_ = header;
  footer_ = footer;
  master_ = master;
  return STATUS_OK;
}

Status GPageTemplate::SetFlag(bool flag) {
  GLOG_CHECK(Valid());
  flag_ = flag;
  return STATUS_OK;
}

Status GPageTemplate::CreateFonts(PtrWgdi& dc) {
  GLOG_CHECK(Valid());
  Status st = STATUS_OK;
  // Every area is checked before any font is made, so a missing description or an existing font
  // stops the call before any creation.
  for (const PtrPrintArea& area : areas_) {
    std::uint32_t mask = 0;
    st = area.RawPointee()->GetSetMask(&mask);
    if (st != STATUS_OK) break;
    if ((mask & GAREA_FONT_DESC) == 0) {
      st = STATUS_TEMPLATE_NO_FONT_DESC;
      break;
    }
    if ((mask & GAREA_FONT) != 0) {
      st = STATUS_TEMPLATE_FONT_EXISTS;
      break;
    }
  }
  if (st == STATUS_OK) {
    for (PtrPrintArea& area : areas_) {
      // Fonts are made in list order, and the loop stops at the first failure.
      st = area.RawPointee()->CreateFont(dc);
      if (st != STATUS_OK) break;
    }
  }
  if (st != STATUS_OK) {
    // Every failure ends here, including the first pass finding fonts from an earlier call. A
    // second CreateFonts therefore releases the fonts of the first.
    const Status released = ReleaseFonts();
    if (released != STATUS_OK) (void)GLOG_TRACE(released);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GPageTemplate::ReleaseFonts() {
  GLOG_CHECK(Valid());
  // Stops at the first area whose release fails, for example one that has no font.
  for (PtrPrintArea& area : areas_) GLOG_CHECK(area.RawPointee()->ReleaseFont());
  return STATUS_OK;
}

Status GGprint_CreatePageTemplate(GPageTemplate** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GPageTemplate();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
