#include "Chart/chartopt.h"

#include <cmath>

#include "Log/log.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Shellutil/paintcalc.h"
#include "Shellutil/zoomutil.h"

namespace {

constexpr const char* kSection = "Chart Options";
constexpr TextId kBadNumber{64};

std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

template <class T>
bool InRange(const std::vector<T>& v, std::int32_t i) {
  return i >= 0 && At(i) < v.size();
}

}  // namespace

bool GMarvix_ChartTypeOffered(std::int32_t row, std::int32_t seriesCount) {
  if (row < 0 || row >= GCHART_TYPES) return false;
  const std::int32_t mask = GMarvix_ChartTypes()[At(row)].mask;
  return seriesCount < 2 ? (mask & GCHART_MASK_ONE) != 0 : (mask & GCHART_MASK_MANY) != 0;
}

Status GMarvix_InitChartOptions(const ChartRecord& chart, GChartOptionsRecord* out) {
  out->autoScale = chart.autoScale;
  out->footnote = chart.footnote;
  out->seriesCount = chart.seriesCount;
  out->typeIndex = GMarvix_FindChartType(chart.kind, chart.style);
  if (out->typeIndex < 0) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

void GMarvix_ApplyChartOptions(ChartRecord* chart, const GChartOptionsRecord& options, bool* changed) {
  *changed = false;
  if ((options.autoScale != 0) != (chart->autoScale != 0)) {
    chart->autoScale = options.autoScale;
    *changed = true;
  }
  if ((options.footnote != 0) != (chart->footnote != 0)) {
    chart->footnote = options.footnote;
    *changed = true;
  }
  if (options.typeIndex < 0 || options.typeIndex >= GCHART_TYPES) return;
  const GChartType& type = GMarvix_ChartTypes()[At(options.typeIndex)];
  if (type.kind != chart->kind || type.style != chart->style) {
    GMarvix_FreeChartData(chart, false, true);
    chart->kind = type.kind;
    chart->style = type.style;
    (void)GMarvix_MakeSeriesAttributes(chart);
    *changed = true;
  }
}

int GMarvix_SaveChartDefaults(const GChartOptionsRecord& options) {
  if (options.typeIndex < 0 || options.typeIndex >= GCHART_TYPES) return 1;
  const char* key = options.seriesCount >= 2 ? "GroupChartType" : "ChartType";
  const char* values[][2] = {{key, GMarvix_ChartTypes()[At(options.typeIndex)].name},
                             {"AutoScale", options.autoScale != 0 ? "True" : "False"},
                             {"Footnote", options.footnote != 0 ? "True" : "False"}};
  for (const auto& kv : values) {
    if (GPosix_WritePrivateProfileString(kSection, kv[0], kv[1], GPREFS_FILE) != STATUS_OK) {
      GLOG_TRACE(STATUS_FAILURE);
      return 1;
    }
  }
  return 0;
}

GChartScaleFields GMarvix_FormatScaleFields(const ChartAxis& axis) {
  GChartScaleFields f;
  (void)GMarvix_FormatNumber(&f.minimum, axis.minimum, 2, false, false);
  (void)GMarvix_FormatNumber(&f.maximum, axis.maximum, 2, false, false);
  (void)GMarvix_FormatNumber(&f.step, axis.step, 2, false, false);
  f.option = std::to_string(axis.axisOption);
  return f;
}

bool GMarvix_ReadScaleFields(const GChartScaleFields& fields, ChartAxis* axis, int* badControl, TextId* text) {
  struct Field {
    const std::string* text;
    int control;
    bool has = false;
    double value = 0.0;
  };
  Field f[] = {{&fields.minimum, GCHART_SCALE_MIN},
               {&fields.maximum, GCHART_SCALE_MAX},
               {&fields.step, GCHART_SCALE_STEP},
               {&fields.option, GCHART_SCALE_OPTION}};
  for (Field& field : f) {
    std::string t = field.text->substr(0, 39);
    if (GMarvix_ParseOptionalNumber(&t, &field.has, &field.value) || !std::isfinite(field.value)) {
      *badControl = field.control;
      *text = kBadNumber;
      return false;
    }
    if (!field.has) field.value = 0.0;
  }
  const double min = f[0].value;
  double max = f[1].value;
  if (max < min) {
    *badControl = GCHART_SCALE_MAX;
    *text = GCHART_TEXT_MAX_BELOW_MIN;
    return false;
  }
  if (max == min) max = min + 1.0;
  double step = f[2].value;
  if (f[2].has && step <= 0.0) {
    *badControl = GCHART_SCALE_STEP;
    *text = GCHART_TEXT_STEP_NOT_POSITIVE;
    return false;
  }
  if (!f[2].has || step > max - min) step = max - min;
  axis->minimum = min;
  axis->maximum = max;
  axis->step = step;
  axis->axisOption = static_cast<std::int32_t>(std::trunc(std::fmax(std::fmin(f[3].value, 2e9), -2e9)));
  return true;
}

GChartElementDialog GMarvix_ElementDialogOfKind(std::int32_t kind) {
  switch (kind) {
    case GCHART_LINE:
    case GCHART_STACKED_LINE: return GChartElementDialog::Line;
    case GCHART_BAR:
    case GCHART_GROUP_BARS: return GChartElementDialog::Bar;
    case GCHART_SCATTER: return GChartElementDialog::Scatter;
    case GCHART_LINE_MARKER: return GChartElementDialog::LineMarker;
    case GCHART_PIE: return GChartElementDialog::Pie;
    default: return GChartElementDialog::None;
  }
}

Status GMarvix_GetChartElement(const ChartRecord& chart, std::int32_t index, GChartElement* out) {
  const ChartAttributes* a = chart.attributes.get();
  if (a == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  switch (chart.kind) {
    case GCHART_LINE:
      if (!InRange(a->line, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      out->line = a->line[At(index)];
      return STATUS_OK;
    case GCHART_BAR:
      out->bar = a->bar;
      return STATUS_OK;
    case GCHART_SCATTER:
      if (!InRange(a->scatter, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      out->scatter = a->scatter[At(index)];
      return STATUS_OK;
    case GCHART_LINE_MARKER:
      if (!InRange(a->lineMarker, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      out->lineMarker = a->lineMarker[At(index)];
      return STATUS_OK;
    case GCHART_GROUP_BARS:
      if (!InRange(a->fills, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      out->bar = {a->seconds[At(index)], a->fills[At(index)], a->hatches[At(index)], a->barWidth};
      return STATUS_OK;
    case GCHART_STACKED_LINE:
      if (!InRange(a->colours, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      // Flag A is shown off; the third array's entry travels in the weight's place.
      out->line = {0, a->flagB, a->thirds[At(index)], a->colours[At(index)], a->pens[At(index)]};
      return STATUS_OK;
    case GCHART_PIE:
      if (!InRange(a->fills, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      out->bar = {a->seconds[At(index)], a->fills[At(index)], a->hatches[At(index)], 0.0};
      out->explode = a->explodes[At(index)];
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

Status GMarvix_SetChartElement(ChartRecord* chart, std::int32_t index, const GChartElement& e) {
  ChartAttributes* a = chart->attributes.get();
  if (a == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  switch (chart->kind) {
    case GCHART_LINE:
      if (!InRange(a->line, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      a->line[At(index)] = e.line;
      return STATUS_OK;
    case GCHART_BAR:
      a->bar = e.bar;
      return STATUS_OK;
    case GCHART_SCATTER:
      if (!InRange(a->scatter, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      a->scatter[At(index)] = e.scatter;
      return STATUS_OK;
    case GCHART_LINE_MARKER:
      if (!InRange(a->lineMarker, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      a->lineMarker[At(index)] = e.lineMarker;
      return STATUS_OK;
    case GCHART_GROUP_BARS:
      if (!InRange(a->fills, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      a->seconds[At(index)] = e.bar.second;
      a->fills[At(index)] = e.bar.fill;
      a->hatches[At(index)] = e.bar.hatch;
      return STATUS_OK;
    case GCHART_STACKED_LINE:
      if (!InRange(a->colours, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      a->flagB = e.line.flagB;
      a->thirds[At(index)] = e.line.weight;
      a->colours[At(index)] = e.line.colour;
      a->pens[At(index)] = e.line.pen;
      return STATUS_OK;
    case GCHART_PIE:
      if (!InRange(a->fills, index)) return GLOG_TRACE(STATUS_INDEX_RANGE);
      a->seconds[At(index)] = e.bar.second;
      a->fills[At(index)] = e.bar.fill;
      a->hatches[At(index)] = e.bar.hatch;
      a->explodes[At(index)] = e.explode;
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

std::int32_t GMarvix_ExplodeEntry(double fraction) {
  const auto percent = static_cast<std::int32_t>(std::trunc(fraction * 100.0 + 1e-9));
  const std::int32_t entry = percent / 10;
  return entry < 0 ? 0 : (entry > 10 ? 10 : entry);
}

bool GMarvix_LinkEditable(const ChartRecord& chart, std::int32_t dimension) {
  return dimension != chart.categoryDim && !(chart.ManySeries() && dimension == chart.seriesDim);
}
