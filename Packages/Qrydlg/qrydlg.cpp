/*
 * Backs the query dialogs for one column of a query view document. For a coded column it lists
 * each item of the column's data table as a line of code, a tab and a label, with its selected
 * flag, and writes the lines' flags back. For a numeric column it turns a band into dialog fields
 * and the accepted fields back into a band, reading and formatting numbers as text. The edit
 * functions show the dialogs through the runner that GQrydlg_SetRunner installs; while none is set
 * they fail.
 */
#include "Qrydlg/qrydlg.h"

#include <cstdio>
#include <cstdlib>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisview.h"
#include "Qvwdoc/qvwdoc.h"
#include "Tscalc/tscalc.h"

namespace {

// Set and read without locking; it is only ever used through the pointer, never created or deleted
// here.
GQueryDialogRunner* g_runner = nullptr;

constexpr std::int32_t kTimeSeries = 2;

// State handed through the void pointer of GOrbis_ForEachItem to AddLine; FillLines sets
// timeSeries and labelField before the walk starts.
struct LineFill {
  const GQueryViewDoc* doc;
  std::int32_t column;
  TableHandle table;
  LanguageNumber language;
  bool timeSeries;
  std::int32_t labelField;
  std::vector<GQueryCodedLine>* lines;
  GTsCalc plain;  // the dimension as stored
};

// Called once per item of dimension 0. The label is the code itself for a time-series dimension or
// when there is no label field (-1); otherwise it is read from that field. Any failed read stops
// the walk through GLOG_CHECK, and an exception thrown while building the text or growing the
// vector is handled by GLOG_CATCH_ALL.
Status AddLine(std::int32_t item, void* user, bool*) {
  auto* fill = static_cast<LineFill*>(user);
  GQueryCodedLine line;
  std::string code, label;
  GLOG_CHECK(GOrbis_GetItemCodeText(fill->table, 0, fill->language, item, &code, 16));
  if (fill->timeSeries || fill->labelField < 0) {
    label = code;
  } else {
    GLOG_CHECK(GOrbis_GetItemFieldText(fill->table, &fill->plain, fill->language, 0, fill->labelField, item, &label, 254));
  }
  GLOG_CHECK(fill->doc->IsItemSelected(fill->column, item, &line.selected));
  line.item = item;
  try {
    line.text = code + "\t" + label;
    fill->lines->push_back(std::move(line));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status FillLines(LineFill* fill) {
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(fill->table, 0, &type));
  fill->timeSeries = type == kTimeSeries;
  fill->labelField = -1;
  // labelField stays -1 for time series, which makes AddLine use the code as the label.
  if (!fill->timeSeries) GLOG_CHECK(GOrbis_GetLabelFieldCompat(fill->table, 0, fill->language, &fill->labelField));
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachItem(fill->table, 0, AddLine, fill, &stop));
  return STATUS_OK;
}

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Status GQrydlg_CodedLines(const GQueryViewDoc& doc, std::int32_t column, LanguageNumber language,
                          std::vector<GQueryCodedLine>* lines, std::int32_t* top) {
  if (lines == nullptr || top == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  lines->clear();
  *top = 0;
  std::string path;
  GLOG_CHECK(doc.GetDataFilePath(column, &path));
  LineFill fill{&doc, column, ORBIS_NO_TABLE, language, false, -1, lines, {}};
  GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &fill.table));
  Status st = FillLines(&fill);
  const Status closed = GOrbis_CloseTable(&fill.table);
  if (st == STATUS_OK) st = closed;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  for (std::size_t i = 0; i < lines->size(); ++i) {
    if ((*lines)[i].selected) {
      *top = static_cast<std::int32_t>(i);
      break;
    }
  }
  return STATUS_OK;
}

// Only lines whose flag differs from the document are sent, so unchanged items cause no call; a
// failure stops with the earlier lines already applied.
Status GQrydlg_ApplyCodedLines(GQueryViewDoc& doc, std::int32_t column, const std::vector<GQueryCodedLine>& lines) {
  for (const GQueryCodedLine& line : lines) {
    bool before = false;
    GLOG_CHECK(doc.IsItemSelected(column, line.item, &before));
    if (before && !line.selected) GLOG_CHECK(doc.DeselectItem(column, line.item));
    if (!before && line.selected) GLOG_CHECK(doc.SelectItem(column, line.item));
  }
  return STATUS_OK;
}

// A missing band fails. Upper only: open gives BELOW and closed gives AT_MOST, with the upper
// value. Lower only gives AT_LEAST or ABOVE with the lower value. Closed equal ends give a single
// value with the default condition, and anything else gives a range. A band with neither end
// leaves every field at its default.
Status GQrydlg_FieldsFromBand(const BandRangeDouble& band, GQueryNumericFields* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (band.IsMissing()) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t lk = band.GetLowerKind(), uk = band.GetUpperKind();
  if (lk < BAND_CLOSED || lk > BAND_NONE || uk < BAND_CLOSED || uk > BAND_NONE) return GLOG_TRACE(STATUS_FAILURE);
  GQueryNumericFields f;
  if (band.HasLower()) GLOG_CHECK(band.GetLower(&f.lower));
  if (band.HasUpper()) GLOG_CHECK(band.GetUpper(&f.upper));
  const double v = f.lower, w = f.upper;
  if (lk == BAND_NONE) {
    if (uk == BAND_OPEN) {
      f.condition = GQRYDLG_BELOW;
      f.value = w;
    } else if (uk == BAND_CLOSED) {
      f.condition = GQRYDLG_AT_MOST;
      f.value = w;
    }
  } else if (uk == BAND_NONE) {
    f.condition = lk == BAND_CLOSED ? GQRYDLG_AT_LEAST : GQRYDLG_ABOVE;
    f.value = v;
  } else if (lk == BAND_CLOSED && uk == BAND_CLOSED && v == w) {
    f.value = v;
  } else {
    f.single = false;
    f.lowerIncluded = lk == BAND_CLOSED;
    f.upperIncluded = uk == BAND_CLOSED;
  }
  *out = f;
  return STATUS_OK;
}

// The first snprintf only measures; the buffer has room for the terminator, which the resize then
// drops. Zeros are trimmed only when there is a point, and then a bare point too: 12.500000 gives
// "12.5" and 100.000000 gives "100".
std::string GQrydlg_FormatValue(double value) {
  const int n = std::snprintf(nullptr, 0, "%f", value);
  if (n <= 0) return "0";
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%f", value);
  text.resize(static_cast<std::size_t>(n));
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

// A blank text is valid and reads as 0. Otherwise the text is valid only when strtod uses all of
// it and at least one character: "1.5" is valid, while "1.5x" is not, though value still keeps
// 1.5.
void GQrydlg_ReadValue(std::string_view text, double* value, bool* valid) {
  const std::string trimmed(Trim(text));
  *valid = true;
  *value = 0.0;
  if (trimmed.empty()) return;
  char* end = nullptr;
  *value = std::strtod(trimmed.c_str(), &end);
  *valid = end != nullptr && *end == '\0' && end != trimmed.c_str();
}

// On a bad text the fields are still updated and warning and emptied are set; band is left as it
// was and the call returns OK, so callers must check warning. A range reads its upper text only
// after a valid lower. For example, lower 10 included and upper 20 excluded gives [10, 20).
Status GQrydlg_AcceptNumeric(const GQueryNumericInput& in, GQueryNumericFields* fields, BandRangeDouble* band,
                             TextId* warning, int* emptied) {
  if (fields == nullptr || band == nullptr || warning == nullptr || emptied == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  *warning = TextId(0);
  *emptied = 0;
  GQueryNumericFields f = *fields;
  f.single = in.single;
  bool valid = true;
  if (in.single) {
    f.condition = in.condition;
    GQrydlg_ReadValue(in.value, &f.value, &valid);
    if (!valid) *emptied = GQRYDLG_VALUE;
  } else {
    f.lowerIncluded = in.lowerIncluded;
    GQrydlg_ReadValue(in.lower, &f.lower, &valid);
    if (!valid) {
      *emptied = GQRYDLG_LOWER;
    } else {
      f.upperIncluded = in.upperIncluded;
      GQrydlg_ReadValue(in.upper, &f.upper, &valid);
      if (!valid) *emptied = GQRYDLG_UPPER;
    }
  }
  *fields = f;
  if (!valid) {
    *warning = in.single ? GQRYDLG_TEXT_BAD_VALUE : GQRYDLG_TEXT_BAD_RANGE;
    return STATUS_OK;
  }
  BandRangeDouble made;
  if (f.single) {
    switch (f.condition) {
      case GQRYDLG_EQUAL: GLOG_CHECK(made.SetBounds(BAND_CLOSED, f.value, BAND_CLOSED, f.value)); break;
      case GQRYDLG_BELOW: GLOG_CHECK(made.SetUpper(BAND_OPEN, f.value)); break;
      case GQRYDLG_AT_MOST: GLOG_CHECK(made.SetUpper(BAND_CLOSED, f.value)); break;
      case GQRYDLG_ABOVE: GLOG_CHECK(made.SetLower(BAND_OPEN, f.value)); break;
      case GQRYDLG_AT_LEAST: GLOG_CHECK(made.SetLower(BAND_CLOSED, f.value)); break;
      default: return GLOG_TRACE(STATUS_FAILURE);
    }
  } else {
    GLOG_CHECK(made.SetLower(f.lowerIncluded ? BAND_CLOSED : BAND_OPEN, f.lower));
    GLOG_CHECK(made.SetUpper(f.upperIncluded ? BAND_CLOSED : BAND_OPEN, f.upper));
  }
  *band = made;
  return STATUS_OK;
}

// Values are compared only where a's kinds say an end exists; b has the same kinds, as the first
// test has passed.
bool GQrydlg_BandsDiffer(const BandRangeDouble& a, const BandRangeDouble& b) {
  if (a.GetLowerKind() != b.GetLowerKind() || a.GetUpperKind() != b.GetUpperKind()) return true;
  double x = 0, y = 0;
  if (a.HasLower() && (a.GetLower(&x) != STATUS_OK || b.GetLower(&y) != STATUS_OK || x != y)) return true;
  if (a.HasUpper() && (a.GetUpper(&x) != STATUS_OK || b.GetUpper(&y) != STATUS_OK || x != y)) return true;
  return false;
}

void GQrydlg_SetRunner(GQueryDialogRunner* runner) { g_runner = runner; }
GQueryDialogRunner* GQrydlg_GetRunner() { return g_runner; }

// On cancel the status comes back untraced and changed is not touched; on success changed is set
// even when the runner altered nothing.
Status GQrydlg_EditCodedColumn(GQueryViewDoc* doc, std::int32_t column, LanguageNumber language, bool* changed) {
  if (doc == nullptr || changed == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (g_runner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const Status st = g_runner->RunCoded(*doc, column, language);
  if (st == STATUS_CANCELLED) return st;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *changed = true;
  return STATUS_OK;
}

// A row in [0, count) edits that band and reports a change only when the result differs from it.
// Any other row, for example -1 or count, adds a new band started from default fields.
Status GQrydlg_EditNumericValue(GQueryViewDoc* doc, std::int32_t column, std::int32_t row, bool* changed) {
  if (doc == nullptr || changed == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (g_runner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0;
  GLOG_CHECK(doc->GetValueCount(column, &count));
  BandRangeDouble old;
  const bool existing = row >= 0 && row < count;
  if (existing) GLOG_CHECK(doc->GetBand(column, row, &old));
  GQueryNumericFields fields;
  GLOG_CHECK(GQrydlg_FieldsFromBand(old, &fields));
  BandRangeDouble made;
  const Status st = g_runner->RunNumeric(fields, &made);
  if (st == STATUS_CANCELLED) return st;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (existing) {
    *changed = GQrydlg_BandsDiffer(made, old);
    if (*changed) GLOG_CHECK(doc->ReplaceBand(column, row, made));
  } else {
    *changed = true;
    GLOG_CHECK(doc->AddBand(column, made));
  }
  return STATUS_OK;
}
