/*
 * Implements the band dialog's logic: formatting and parsing of numbers, the overlap test between
 * two bands, and GBandEditor, which edits a band table owned by the caller. SetUpForField fills
 * the table with one closed band over the field's range and clears modified_. MakeEqualBands and
 * AddBand validate the text typed into the edits, answering with a beep, a message or a change,
 * and set modified_ once the table changes. AddBand uses modified_ to decide whether a typed band
 * replaces the set-up band or must avoid overlapping the bands already there. Rebuild renumbers
 * labels and produces the list lines with each band's key.
 */
#include "Bandlg/bandlg.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Log/log.h"

namespace {

// Control ids of the dialog's edits, returned as the focus of a Beep or Message answer.
constexpr std::int32_t kStartEdit = 6605;
constexpr std::int32_t kWidthEdit = 6606;
constexpr std::int32_t kLabelEdit = 6607;
constexpr std::int32_t kLowerEdit = 6608;
constexpr std::int32_t kUpperEdit = 6609;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A label that the automatic numbering replaces: empty, or a whole decimal number.
bool IsNumberLabel(const std::string& label) {
  if (label.empty()) return true;
  errno = 0;
  char* end = nullptr;
  (void)std::strtol(label.c_str(), &end, 10);
  // The label counts as a number only when strtol consumed at least one character and stopped at
  // the end; "12" qualifies, while "12a" and "Low" do not.
  return end != label.c_str() && *end == '\0';
}

Status AddLabelled(BandTable<Band>* table, const Band& band, std::uint32_t* key) {
  GLOG_CHECK(table->AddBand(band, key));
  return STATUS_OK;
}

// The larger of two lower bounds (or the smaller of two upper ones, with upper): the value and
// whether it is included; absent bounds have no say.
struct Bound {
  bool present = false;
  double value = 0.0;
  bool closed = false;
};

// Bands without a bound on that side, or whose bound cannot be read, are skipped. At equal values
// the result is closed only if both are closed: for [0,10] and [0,10) the upper result is 10,
// open.
Bound Tighter(const Band& a, const Band& b, bool upper) {
  Bound out;
  for (const Band* band : {&a, &b}) {
    const bool has = upper ? band->HasUpper() : band->HasLower();
    if (!has) continue;
    double v = 0;
    if ((upper ? band->GetUpper(&v) : band->GetLower(&v)) != STATUS_OK) continue;
    const bool closed = (upper ? band->GetUpperKind() : band->GetLowerKind()) == BAND_CLOSED;
    if (!out.present || (upper ? v < out.value : v > out.value)) {
      out = {true, v, closed};
    } else if (v == out.value) {
      out.closed = out.closed && closed;
    }
  }
  return out;
}

}  // namespace

bool GBandlg_BandsOverlap(const Band& a, const Band& b) {
  const Bound low = Tighter(a, b, false);
  const Bound high = Tighter(a, b, true);
  // A missing side means neither band is bounded there, so they share every value beyond the
  // tighter bound on the other side.
  if (!low.present || !high.present) return true;
  if (low.value < high.value) return true;
  // Touching bands share their meeting value only when both include it. For [0,10) and [10,20],
  // low is 10 closed and high is 10 open, so they do not overlap.
  return low.value == high.value && low.closed && high.closed;
}

std::string GBandlg_FormatNumber(double value) {
  if (value == 0.0) return "0";
  // The digits before the point plus the decimals come to about ten. For 1234.5, log10 is 3.09,
  // which truncates to 3, giving 6 decimals. For 1e12, the result is 9 - 12 = -3, which becomes 0.
  int decimals = 9 - static_cast<int>(std::trunc(std::log10(std::fabs(value))));
  if (decimals < 0) decimals = 0;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // Zeros are stripped only when a point was printed. With 0 decimals, "100" would otherwise lose
  // its own zeros. With 7 decimals, "100.0000000" strips down to "100.", and then the lone point
  // goes.
  if (decimals > 0) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

std::string GBandlg_FormatBand(const Band& band) {
  std::string text = band.GetLowerKind() == BAND_CLOSED ? "[" : "(";
  double bound = 0;
  if (band.HasLower() && band.GetLower(&bound) == STATUS_OK) text += GBandlg_FormatNumber(bound);
  text += ",";
  if (band.HasUpper() && band.GetUpper(&bound) == STATUS_OK) text += GBandlg_FormatNumber(bound);
  text += band.GetUpperKind() == BAND_CLOSED ? "]" : ")";
  return text;
}

std::string GBandlg_FormatLine(const Band& band) {
  std::string label;
  (void)band.GetLabel(&label);
  // Labels of 16 characters or more are not padded and are not cut.
  if (label.size() < 16) label.append(16 - label.size(), ' ');
  return label + "\t" + GBandlg_FormatBand(band);
}

bool GBandlg_ParseNumber(std::string_view text, double* value) {
  const std::string trimmed(Trim(text));
  if (trimmed.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(trimmed.c_str(), &end);
  // The whole trimmed text must be the number, so "1 2" and "12a" are refused.
  if (end == trimmed.c_str() || *end != '\0') return false;
  *value = v;
  return true;
}

Status GBandEditor::SetUpForField(double minimum, double maximum) {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  modified_ = false;
  minimum_ = minimum;
  maximum_ = maximum;
  GLOG_CHECK(table_->RemoveAll());
  Band band;
  GLOG_CHECK(band.SetLower(BAND_CLOSED, minimum));
  GLOG_CHECK(band.SetUpper(BAND_CLOSED, maximum));
  // The set-up band is labelled "1"; it is the band that AddBand later replaces while nothing is
  // modified.
  GLOG_CHECK(band.SetLabel("1"));
  std::uint32_t key = 0;
  GLOG_CHECK(AddLabelled(table_, band, &key));
  return STATUS_OK;
}

Status GBandEditor::MakeEqualBands(std::string_view startText, std::string_view widthText, GBandlgAnswer* answer) {
  if (table_ == nullptr || answer == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *answer = {};
  double start = 0, width = 0;
  if (!GBandlg_ParseNumber(startText, &start)) {
    *answer = {GBandlgOutcome::Beep, kStartEdit};
    return STATUS_OK;
  }
  // A start above the minimum would leave the field's lowest values in no band.
  if (start > minimum_) {
    *answer = {GBandlgOutcome::Message, kStartEdit, GBANDLG_TEXT_START_ABOVE_MIN};
    return STATUS_OK;
  }
  // Written as !(width > 0) so that a NaN width is refused along with zero and negative widths.
  if (!GBandlg_ParseNumber(widthText, &width) || !(width > 0)) {
    *answer = {GBandlgOutcome::Beep, kWidthEdit};
    return STATUS_OK;
  }
  const double c = (maximum_ - start) / width;
  // c is the number of widths from the start to the maximum. It is not positive when the start is
  // at or above the maximum.
  if (!(c > 0)) {
    *answer = {GBandlgOutcome::Beep, kWidthEdit};
    return STATUS_OK;
  }
  if (c > GBANDLG_MAX_EQUAL_BANDS) {
    *answer = {GBandlgOutcome::Message, kWidthEdit, GBANDLG_TEXT_TOO_MANY, GBANDLG_MAX_EQUAL_BANDS};
    return STATUS_OK;
  }
  modified_ = true;
  // For 0 to 100 with width 30, c is 3.33, so n is 4. The last band, [90,120], reaches past the
  // maximum, so the maximum is always covered.
  const auto n = static_cast<std::uint32_t>(std::ceil(c));
  GLOG_CHECK(table_->RemoveAll());
  try {
    for (std::uint32_t g = 0; g < n; ++g) {
      Band band;
      GLOG_CHECK(band.SetLower(BAND_CLOSED, start + g * width));
      // Inner bands are open above so that neighbours share no value; only the last includes its
      // upper bound.
      GLOG_CHECK(band.SetUpper(g + 1 == n ? BAND_CLOSED : BAND_OPEN, start + (g + 1) * width));
      GLOG_CHECK(band.SetLabel(std::to_string(g + 1)));
      std::uint32_t key = 0;
      GLOG_CHECK(AddLabelled(table_, band, &key));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBandEditor::AddBand(std::string_view label, std::string_view lowerText, std::string_view upperText,
                            bool lowerClosed, bool upperClosed, bool numbering, GBandlgAnswer* answer,
                            std::uint32_t* key) {
  if (table_ == nullptr || answer == nullptr || key == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *answer = {};
  // With numbering on, an empty label is accepted because Rebuild fills it in later.
  if (!numbering && label.empty()) {
    *answer = {GBandlgOutcome::Beep, kLabelEdit};
    return STATUS_OK;
  }
  double lower = 0, upper = 0;
  if (!GBandlg_ParseNumber(lowerText, &lower)) {
    *answer = {GBandlgOutcome::Beep, kLowerEdit};
    return STATUS_OK;
  }
  if (!GBandlg_ParseNumber(upperText, &upper)) {
    *answer = {GBandlgOutcome::Beep, kUpperEdit};
    return STATUS_OK;
  }
  // Reversed bounds are silently ignored (NotAdded), unlike unreadable bounds, which beep.
  if (upper < lower) {
    *answer = {GBandlgOutcome::NotAdded};
    return STATUS_OK;
  }
  // Equal bounds describe a single value and can hold anything only when both ends are closed;
  // [3,3) would be empty.
  if (upper == lower && !(lowerClosed && upperClosed)) {
    *answer = {GBandlgOutcome::Beep, kUpperEdit};
    return STATUS_OK;
  }
  Band band;
  GLOG_CHECK(band.SetLower(lowerClosed ? BAND_CLOSED : BAND_OPEN, lower));
  GLOG_CHECK(band.SetUpper(upperClosed ? BAND_CLOSED : BAND_OPEN, upper));
  GLOG_CHECK(band.SetLabel(numbering ? std::string_view() : label));
  // While unmodified, the typed band replaces whatever the table holds, typically the set-up band,
  // so it is never tested against that band.
  if (!modified_) {
    GLOG_CHECK(table_->RemoveAll());
  } else {
    bool found = false;
    Band other;
    std::uint32_t otherKey = 0;
    GLOG_CHECK(table_->GetFirstBand(&found, &other, &otherKey));
    while (found && !GBandlg_BandsOverlap(band, other)) GLOG_CHECK(table_->GetNextBand(&found, &other, &otherKey));
    if (found) {
      std::string otherLabel;
      GLOG_CHECK(other.GetLabel(&otherLabel));
      try {
        *answer = {GBandlgOutcome::Message, kLowerEdit, GBANDLG_TEXT_OVERLAP, -1,
                   (otherLabel.empty() ? std::string() : otherLabel + " ") + GBandlg_FormatBand(other)};
      }
      GLOG_CATCH_ALL
      return STATUS_OK;
    }
  }
  GLOG_CHECK(AddLabelled(table_, band, key));
  // Set only after the add, so refused input leaves modified_ as it was.
  modified_ = true;
  return STATUS_OK;
}

Status GBandEditor::RemoveBand(std::uint32_t key) {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(table_->RemoveBand(key));
  return STATUS_OK;
}

Status GBandEditor::Rebuild(bool numbering, std::vector<GBandlgLine>* lines) {
  if (table_ == nullptr || lines == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    lines->clear();
    // The bands are copied out first so that SetBand writes to the table only after its walk has
    // ended.
    std::vector<std::pair<std::uint32_t, Band>> bands;
    bool found = false;
    Band band;
    std::uint32_t key = 0;
    GLOG_CHECK(table_->GetFirstBand(&found, &band, &key));
    while (found) {
      bands.emplace_back(key, band);
      GLOG_CHECK(table_->GetNextBand(&found, &band, &key));
    }
    unsigned long counter = 1;
    for (auto& [k, b] : bands) {
      if (numbering) {
        std::string label;
        GLOG_CHECK(b.GetLabel(&label));
        // Only empty or numeric labels are renumbered, and only they advance the counter. With
        // "Low", "", "7" in order, the result is Low, 1, 2.
        if (IsNumberLabel(label)) {
          GLOG_CHECK(b.SetLabel(std::to_string(counter++)));
          GLOG_CHECK(table_->SetBand(k, b));
        }
      }
      lines->push_back({GBandlg_FormatLine(b), k});
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBandEditor::Clear() {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(table_->RemoveAll());
  return STATUS_OK;
}
