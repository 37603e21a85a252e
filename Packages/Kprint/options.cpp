/*
 * Implements the table-report page template: two extra areas are added at construction, the
 * report's field values are held while a report is open, and the user's content options are kept.
 * BeginReport takes the view, sets the default area texts in the interface language and builds the
 * field map. GetAreaText then either returns an own text or substitutes those fields into the
 * area's text, and EndReport drops the view and the fields. valid_ is set only when the
 * constructor finishes, and each member that checks ValidOptions fails otherwise. The area
 * attribute accessors all go through UseArea, which fetches an area by number and runs one call on
 * it.
 */
#include "Kprint/options.h"

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"

namespace {

// The second title and the source line: 8 points, taken from the top and from the bottom of the
// body.
constexpr PrintAreaRecord kReportAreas[] = {
    {3, 0, 8, 0, GAREA_ALIGN_CENTRE, GAREA_PLACE_TOP, 100},
    {4, 0x200, 8, 0, GAREA_ALIGN_LEFT, GAREA_PLACE_BOTTOM, 100},
};

}  // namespace

GTableReportOptions::GTableReportOptions() {
  // A base template that could not initialise leaves valid_ false, so every call that checks
  // ValidOptions fails.
  if (!IsValid()) return;
  Status st = AddAreas(2, kReportAreas, 2);
  if (st == STATUS_OK) {
    try {
      PtrPrintArea area;
      st = GetArea(GAREA_SECOND_TITLE, area);
      // Gives the second title a frame on its bottom side, which the report printer draws with its
      // frame pen.
      if (st == STATUS_OK) st = area.Pointee()->SetFrameSide(GAREA_SIDE_BOTTOM, 15, 0);
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
  }
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    return;
  }
  // The page-dimension line of the second title is switched on by default.
  secondTitle_.otherLine = true;
  valid_ = true;
}

GTableReportOptions::~GTableReportOptions() = default;

Status GTableReportOptions::ValidOptions() const {
  if (!valid_) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GTableReportOptions::Clone(GTableReportOptions** out) const {
  // *out is nulled before the validity check, so a caller never sees a stale pointer after a
  // failure.
  if (out != nullptr) *out = nullptr;
  GLOG_CHECK(ValidOptions());
  return CloneOptions(out);
}

Status GTableReportOptions::CloneOptions(GTableReportOptions** out) const {
  if (out != nullptr) *out = nullptr;
  GLOG_CHECK(ValidOptions());
  // Once the options are valid, copying always fails with STATUS_NOT_SUPPORTED.
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GTableReportOptions::BeginReport(GViewModel* view) {
  GLOG_CHECK(ValidOptions());
  // Cleared first, so any failure below, even a null view, leaves the options outside a report.
  begun_ = false;
  if (view == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // view_ must be set before SetFieldValues runs, because SetFieldValues reads it.
  view_ = view;
  LanguageNumber language = 0;
  GLOG_CHECK(GLangm_GetLanguage(&language));
  GLOG_CHECK(GPageTemplate::Begin(language));
  Status st = STATUS_OK;
  try {
    PtrStrmap fresh;
    st = fresh.CreateNew();
    // A new map for each report, so values from an earlier report never carry over; SetFieldValues
    // writes into this map.
    if (st == STATUS_OK) st = fields_.Assign(fresh);
    if (st == STATUS_OK) st = SetDefaultTexts();
    if (st == STATUS_OK) st = SetFieldValues();
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // Undoes the template's Begin and forgets the view, so the next BeginReport starts clean.
  if (st != STATUS_OK) {
    const Status ended = GPageTemplate::End();
    if (ended != STATUS_OK) (void)GLOG_TRACE(ended);
    view_ = nullptr;
    return GLOG_TRACE(st);
  }
  begun_ = true;
  return STATUS_OK;
}

Status GTableReportOptions::EndReport() {
  GLOG_CHECK(ValidOptions());
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // Report state is dropped before the template's End, so a failing End still leaves the options
  // outside a report.
  begun_ = false;
  view_ = nullptr;
  GLOG_CHECK(fields_.Assign(static_cast<GStringMap*>(nullptr)));
  GLOG_CHECK(GPageTemplate::End());
  return STATUS_OK;
}

Status GTableReportOptions::GetFieldValues(PtrStrmap& out) const {
  GLOG_CHECK(ValidOptions());
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (fields_.IsEmpty()) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(out.Assign(fields_));
  return STATUS_OK;
}

Status GTableReportOptions::SetDefaultTexts() {
  LanguageNumber language = 0;
  GLOG_CHECK(GLangm_GetLanguage(&language));
  std::string rows;
  std::string columns;
  std::string source;
  GLOG_CHECK(GLangm_FormatTextIn(GKPRINT_TEXT_ROWS, language, &rows));
  GLOG_CHECK(GLangm_FormatTextIn(GKPRINT_TEXT_COLUMNS, language, &columns));
  GLOG_CHECK(GLangm_FormatTextIn(GKPRINT_TEXT_SOURCE, language, &source));
  // Three lines, in the order GKprint_ChooseSecondTitleLines splits them: page dimensions, rows,
  // columns. If the two labels were "Rows" and "Columns", the text would be "{OtherDims}\nRows
  // {RowDims}\nColumns {ColDims}", with each brace naming a field set by SetFieldValues.
  const std::string second = "{OtherDims}\n" + rows + " {RowDims}\n" + columns + " {ColDims}";
  const std::pair<std::uint32_t, std::string> texts[] = {
      {GAREA_TITLE, "{Title}"}, {GAREA_SECOND_TITLE, second}, {GAREA_SOURCE, source + " {Author}"}};
  try {
    for (const auto& [number, text] : texts) {
      PtrPrintArea area;
      GLOG_CHECK(GetArea(number, area));
      GLOG_CHECK(area.Pointee()->SetText(text));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKprint_DimensionList(GViewModel* view, std::int32_t axis, std::string* out) {
  if (view == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  LanguageNumber language = 0;
  // Dimension names and item labels are taken in the view's current language, not the interface
  // language.
  GLOG_CHECK(view->GetCurrentLanguage(&language));
  std::int32_t count = 0;
  if (axis == 0) {
    GLOG_CHECK(view->GetRowDimensionCount(&count));
  } else if (axis == 1) {
    GLOG_CHECK(view->GetColumnDimensionCount(&count));
  } else if (axis == 2) {
    GLOG_CHECK(view->GetOtherDimensionCount(&count));
  } else {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  std::string text;
  for (std::int32_t position = 0; position < count; ++position) {
    std::int32_t dimension = 0;
    GLOG_CHECK(view->GetAxisDimension(axis, position, &dimension));
    std::string name;
    GLOG_CHECK(view->GetDimensionNameIn(dimension, language, &name));
    // Rows and columns give names joined by "," with no spaces, for example "Age,Sex".
    if (axis != 2) {
      if (position > 0) text += ",";
      text += name;
      continue;
    }
    std::int32_t field = 0;
    std::int32_t item = 0;
    std::string label;
    // A page dimension shows its current item through its label field, giving lines such as
    // "Region: North" joined by line feeds.
    GLOG_CHECK(view->GetLabelFieldChecked(dimension, &field));
    GLOG_CHECK(view->GetCurrentItemChecked(dimension, &item));
    GLOG_CHECK(view->GetListedFieldText(dimension, field, item, &label));
    if (position > 0) text += "\n";
    text += name + ": " + label;
  }
  *out = std::move(text);
  return STATUS_OK;
}

Status GTableReportOptions::SetFieldValues() {
  GStringMap* map = fields_.Pointee();
  std::string text;
  GLOG_CHECK(view_->GetTableTitle(&text));
  GLOG_CHECK(map->Set("Title", text));
  GLOG_CHECK(view_->GetTableAuthor(&text));
  GLOG_CHECK(map->Set("Author", text));
  const char* names[] = {"RowDims", "ColDims", "OtherDims"};
  // The axis number indexes names, so 0 fills RowDims, 1 ColDims and 2 OtherDims.
  for (std::int32_t axis = 0; axis < 3; ++axis) {
    GLOG_CHECK(GKprint_DimensionList(view_, axis, &text));
    GLOG_CHECK(map->Set(names[axis], text));
  }
  return STATUS_OK;
}

// With "O\nR r\nC c", the parts are "O", "R r" and "C c", and choosing all three gives the text
// back unchanged.
std::string GKprint_ChooseSecondTitleLines(const std::string& text, bool other, bool rows, bool columns) {
  std::string parts[3];
  std::size_t from = 0;
  // Only the first two line feeds split the text, so any further line feeds stay inside the
  // columns part.
  for (int k = 0; k < 2; ++k) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string::npos) continue;
    parts[k] = text.substr(from, lf - from);
    from = lf + 1;
  }
  parts[2] = text.substr(from);
  std::string out;
  // A line feed is added only after non-empty output, so an empty chosen part adds neither text
  // nor a separator. With "a\nb", other false and rows and columns true, the parts are "a", "" and
  // "b", and the result is "b".
  if (other) out += parts[0];
  if (rows) {
    if (!out.empty()) out += "\n";
    out += parts[1];
  }
  if (columns) {
    if (!out.empty()) out += "\n";
    out += parts[2];
  }
  return out;
}

Status GTableReportOptions::GetAreaText(std::uint32_t number, std::int32_t page, std::string* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // Own texts are returned exactly as set, so braces in them are not substituted.
  if (number == GAREA_TITLE && title_.useOwnText) {
    *out = title_.text;
    return STATUS_OK;
  }
  if (number == GAREA_SECOND_TITLE && secondTitle_.useOwnText) {
    *out = secondTitle_.text;
    return STATUS_OK;
  }
  if (number == GAREA_SOURCE && source_.useOwnText) {
    *out = source_.text;
    return STATUS_OK;
  }
  try {
    const GFieldSource* fields = fields_.RawPointee();
    // Areas without a content option are formatted by the template itself.
    if (number != GAREA_TITLE && number != GAREA_SECOND_TITLE && number != GAREA_SOURCE) {
      GLOG_CHECK(FormatAreaText(number, page, fields, out));
      return STATUS_OK;
    }
    PtrPrintArea area;
    GLOG_CHECK(GetArea(number, area));
    std::string text;
    GLOG_CHECK(area.Pointee()->GetText(&text));
    // Lines are chosen before substitution, so the fields of a dropped line are never looked up.
    if (number == GAREA_SECOND_TITLE)
      text = GKprint_ChooseSecondTitleLines(text, secondTitle_.otherLine, secondTitle_.rowsLine,
                                            secondTitle_.columnsLine);
    GLOG_CHECK(SubstituteFields(text, page, fields, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GTableReportOptions::GetTitle(GPrintTextOption* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = title_;
  return STATUS_OK;
}

Status GTableReportOptions::SetTitle(const GPrintTextOption& value) {
  GLOG_CHECK(ValidOptions());
  // Stored as given, even outside a report; ReportPage and GetAreaText read the value on their
  // next call.
  title_ = value;
  return STATUS_OK;
}

Status GTableReportOptions::GetSecondTitle(GPrintSecondTitle* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = secondTitle_;
  return STATUS_OK;
}

Status GTableReportOptions::SetSecondTitle(const GPrintSecondTitle& value) {
  GLOG_CHECK(ValidOptions());
  secondTitle_ = value;
  return STATUS_OK;
}

Status GTableReportOptions::GetSource(GPrintTextOption* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = source_;
  return STATUS_OK;
}

Status GTableReportOptions::SetSource(const GPrintTextOption& value) {
  GLOG_CHECK(ValidOptions());
  source_ = value;
  return STATUS_OK;
}

Status GTableReportOptions::GetRowTitle(std::string* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    PtrPrintArea area;
    GLOG_CHECK(GetArea(5, area));
    GLOG_CHECK(area.Pointee()->GetText(out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GTableReportOptions::SetRowTitle(const std::string& value) {
  GLOG_CHECK(ValidOptions());
  try {
    PtrPrintArea area;
    GLOG_CHECK(GetArea(5, area));
    GLOG_CHECK(area.Pointee()->SetText(value));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GTableReportOptions::GetAreaSwitches(GPrintAreaSwitches* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The header, footer and master switches map one to one onto the template's own three.
  GLOG_CHECK(GPageTemplate::GetAreaSwitches(&out->header, &out->footer, &out->master));
  return STATUS_OK;
}

Status GTableReportOptions::SetAreaSwitches(const GPrintAreaSwitches& value) {
  GLOG_CHECK(ValidOptions());
  GLOG_CHECK(GPageTemplate::SetAreaSwitches(value.header, value.footer, value.master));
  return STATUS_OK;
}

GWgdiFontDesc GKprint_FontDescOf(const GPrintAreaFont& font) {
  GWgdiFontDesc desc;
  desc.face = font.face;
  desc.height = font.height;
  desc.width = 0;
  desc.weight = font.weight;
  desc.italic = font.italic;
  desc.underline = font.underline;
  desc.strikeout = font.strikeout;
  desc.family = 0;
  return desc;
}

GPrintAreaFont GKprint_AreaFontOf(const GWgdiFontDesc& desc) {
  GPrintAreaFont font;
  // A face longer than GPREFS_FACE_SIZE characters is cut to that length.
  font.face = desc.face.substr(0, GPREFS_FACE_SIZE);
  font.height = desc.height;
  font.weight = desc.weight;
  font.italic = desc.italic;
  font.underline = desc.underline;
  font.strikeout = desc.strikeout;
  return font;
}

namespace {
// Runs use on the template's area number (its failure returned, traced here).
template <class Use>
Status UseArea(const GPageTemplate& options, std::uint32_t number, Use use) {
  try {
    PtrPrintArea area;
    GLOG_CHECK(options.GetArea(number, area));
    GLOG_CHECK(use(*area.Pointee()));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
}  // namespace

Status GTableReportOptions::GetAreaFont(std::uint32_t area, GPrintAreaFont* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // out is written only after GetLogFont succeeds.
  return UseArea(*this, area, [out](PrintArea& a) {
    GWgdiFontDesc desc;
    GLOG_CHECK(a.GetLogFont(&desc));
    *out = GKprint_AreaFontOf(desc);
    return STATUS_OK;
  });
}

Status GTableReportOptions::SetAreaFont(std::uint32_t area, const GPrintAreaFont& value) {
  GLOG_CHECK(ValidOptions());
  return UseArea(*this, area, [&value](PrintArea& a) { return a.SetLogFont(GKprint_FontDescOf(value)); });
}

Status GTableReportOptions::GetAreaAlignment(std::uint32_t area, std::int32_t* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return UseArea(*this, area, [out](PrintArea& a) { return a.GetAlignment(out); });
}

Status GTableReportOptions::SetAreaAlignment(std::uint32_t area, std::int32_t value) {
  GLOG_CHECK(ValidOptions());
  return UseArea(*this, area, [value](PrintArea& a) { return a.SetAlignment(value); });
}

Status GTableReportOptions::GetAreaHeightRange(std::uint32_t area, BandRangeULong* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return UseArea(*this, area, [out](PrintArea& a) { return a.GetHeightRange(out); });
}

Status GTableReportOptions::SetAreaHeightRange(std::uint32_t area, const BandRangeULong& value) {
  GLOG_CHECK(ValidOptions());
  return UseArea(*this, area, [&value](PrintArea& a) { return a.SetHeightRange(value); });
}

Status GTableReportOptions::GetAreaWidthRange(std::uint32_t area, BandRangeULong* out) const {
  GLOG_CHECK(ValidOptions());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return UseArea(*this, area, [out](PrintArea& a) { return a.GetWidthRange(out); });
}

Status GTableReportOptions::SetAreaWidthRange(std::uint32_t area, const BandRangeULong& value) {
  GLOG_CHECK(ValidOptions());
  return UseArea(*this, area, [&value](PrintArea& a) { return a.SetWidthRange(value); });
}

// Only a throwing new or constructor becomes STATUS_NO_MEMORY. An object whose setup failed is
// still returned with STATUS_OK, and its later calls fail in ValidOptions.
Status GKprint_CreateReportOptions(GTableReportOptions** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GTableReportOptions();
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}
