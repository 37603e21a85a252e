// The map legend: class swatches with their value ranges, or a colour bar with a rounded scale.
#include <algorithm>
#include <cmath>

#include "Log/log.h"
#include "Qxmap/qxmap.h"
#include "Str/strclass.h"

namespace {

// Builds a map window's legend from the values of its keyed areas. LegendRange finds the lowest
// and highest value. Lay turns that range into row texts: three class rows, or QXMAP_LEGEND_STEPS
// evenly spaced numbers once NiceScale has rounded the range, when paint-mode bit 0x0004 is set.
// Measure, Draw and LegendRows each call Lay, so all three see the same rows. Draw measures the
// box first, fills it white, paints three class swatches or a colour bar one pixel row at a time,
// writes the texts beside them and frames the box.
bool IsNoKey(std::int32_t key) { return key == QXMAP_KEY_NONE || key == QXMAP_KEY_ASSIGNED || key == QXMAP_NO_KEY; }

bool Continuous(const QxmapWindowData& data) { return (GQxmap_PaintMode(data) & 0x0004) != 0; }

// Negative decimal counts are clamped to zero; the digit grouping comes from the library setting.
Status Number(std::string* out, double v, std::int32_t decimals) {
  GLOG_CHECK(GStr_FormatNumber(out, v, static_cast<std::uint32_t>(std::max(decimals, 0)), GQxmap_GetGrouping(), true));
  return STATUS_OK;
}

// Picks the inequality placed between a row's two bounds. Which ends are closed depends on the row
// and on whether the low and high breaks differ, e.g. row 1 with differing breaks gives "a < x <
// b".
const char* Separator(std::int32_t row, bool differ) {
  switch (row) {
    case 0:
      return differ ? " <= x <= " : " <= x < ";
    case 1:
      return differ ? " < x < " : " <= x <= ";
    default:
      return differ ? " <= x <= " : " < x <= ";
  }
}

// lo and hi start at opposite infinities so that an unfilled range can be detected; rows defaults
// to the three class rows.
struct LegendLayout {
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  std::int32_t rows = 3;
  std::int32_t decimals = 0;
  std::vector<std::string> texts;
};

// shown stays false, and texts stays empty, when the window has no areas or no usable range;
// callers then draw nothing.
Status Lay(QxmapWindow* window, LegendLayout* out, bool* shown) {
  *shown = false;
  if (window->areas == nullptr) return STATUS_OK;
  const QxmapWindowData& data = *window->data;
  if (!GQxmap_LegendRange(data, window->areas->areas, &out->lo, &out->hi)) return STATUS_OK;
  *shown = true;
  const bool continuous = Continuous(data);
  out->rows = continuous ? QXMAP_LEGEND_STEPS : 3;
  // Only the continuous legend is rounded. The step count is one fewer than rows because the rows
  // include both end values.
  if (continuous) (void)GQxmap_NiceScale(&out->lo, &out->hi, QXMAP_LEGEND_STEPS - 1, &out->decimals);
  for (std::int32_t row = 0; row < out->rows; ++row) {
    std::string text;
    GLOG_CHECK(GQxmap_FormatLegendText(data, &text, out->lo, out->hi, out->decimals, row, out->rows));
    out->texts.push_back(std::move(text));
  }
  return STATUS_OK;
}

}  // namespace

// Rounds min down and max up to multiples of a step whose mantissa comes from a fixed list,
// working the step out again after min moves. E.g. min 3, max 97, steps 4: 94/4 = 23.5 picks
// mantissa 2.5, so step 25 and min 0; then 97/4 = 24.25 again gives 25, so max 100, decimals 0,
// and it returns 25. Degenerate input returns 0 and leaves min and max unchanged.
double GQxmap_NiceScale(double* min, double* max, std::int32_t steps, std::int32_t* decimals) {
  *decimals = 0;
  if (*min == *max || *min == HUGE_VAL || *max == -HUGE_VAL || steps <= 0) return 0;
  static constexpr double kMantissas[12] = {1, 2, 2.5, 3, 4, 5, 6, 7, 7.5, 8, 9, 10};
  auto pick = [](double x) {
    const double f = x - std::floor(x);
    for (std::size_t i = 0; i < 12; ++i)
      if (f <= std::log10(kMantissas[i]) + 1e-12) return kMantissas[i];
    return 10.0;
  };
  const double x = std::log10((*max - *min) / steps);
  const double step1 = pick(x) * std::pow(10.0, std::floor(x));
  *min = std::floor(*min / step1) * step1;
  const double x2 = std::log10((*max - *min) / steps);
  const double m2 = pick(x2);
  const double step2 = m2 * std::pow(10.0, std::floor(x2));
  *max = std::ceil(*max / step2) * step2;
  // One decimal for each power of ten below one, plus one more for quarter mantissas: a step of
  // 0.25 has floor(x2) of -1, so d is 1 and then 2.
  std::int32_t d = static_cast<std::int32_t>(-std::floor(x2));
  if (m2 == 2.5 || m2 == 7.5) ++d;
  *decimals = d > 0 ? d : 0;
  return step2;
}

// Continuous rows are evenly spaced values, e.g. lo 0, hi 100 and 5 rows give 50 for row 2.
// Otherwise row 0 runs from lo to lowBreak, row 1 from lowBreak to highBreak, and later rows from
// highBreak to hi.
Status GQxmap_FormatLegendText(const QxmapWindowData& data, std::string* out, double lo, double hi,
                               std::int32_t decimals, std::int32_t row, std::int32_t rows) {
  out->clear();
  if (Continuous(data)) {
    double v = 0;
    if (lo != HUGE_VAL && hi != -HUGE_VAL && rows > 1) v = lo + (hi - lo) * row / (rows - 1);
    GLOG_CHECK(Number(out, v, decimals));
    return STATUS_OK;
  }
  const double from = row == 0 ? lo : row == 1 ? data.lowBreak : data.highBreak;
  const double to = row == 0 ? data.lowBreak : row == 1 ? data.highBreak : hi;
  // An empty or reversed span, or an unset end, prints a single "x = " value; paint mode 3 raises
  // the decimals there to at least five.
  if (to <= from || from == HUGE_VAL || to == -HUGE_VAL) {
    std::string number;
    const std::int32_t d = GQxmap_PaintMode(data) == 3 ? std::max(decimals, 5) : decimals;
    GLOG_CHECK(Number(&number, to <= from ? to : from, d));
    *out = "x = " + number;
    return STATUS_OK;
  }
  std::string a, b;
  GLOG_CHECK(Number(&a, from, decimals));
  GLOG_CHECK(Number(&b, to, decimals));
  *out = a + Separator(row, data.lowBreak != data.highBreak) + b;
  return STATUS_OK;
}

// Skips areas with a no-key marker or a non-zero missing flag. Returns false for paint mode 0,
// when no area counts, or for a continuous legend whose range is exactly zero to zero.
bool GQxmap_LegendRange(const QxmapWindowData& data, const std::vector<QxmapArea>& areas, double* lo, double* hi) {
  *lo = HUGE_VAL;
  *hi = -HUGE_VAL;
  if (GQxmap_PaintMode(data) == 0) return false;
  for (const QxmapArea& a : areas) {
    if (IsNoKey(a.key) || a.missing != 0) continue;
    const double v = a.value;
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  }
  if (*lo == HUGE_VAL || *hi == -HUGE_VAL) return false;
  if (Continuous(data) && *lo == 0 && *hi == 0) return false;
  return true;
}

// Width is one average character for the swatch, plus the widest text, plus 9 pixels. Height is
// fixed at five text lines plus 27, whatever the row count. The size stays zero when no legend is
// shown.
Status GQxmap_MeasureLegend(QxmapWindow* window, GCanvas& canvas, GCanvasSize* size) {
  *size = GCanvasSize{};
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  LegendLayout lay;
  bool shown = false;
  GLOG_CHECK(Lay(window, &lay, &shown));
  if (!shown) return STATUS_OK;
  const GCanvasFontMetrics m = canvas.GetFontMetrics();
  std::int32_t widest = 0;
  for (const std::string& t : lay.texts) widest = std::max(widest, canvas.GetTextExtent(t).width);
  *size = GCanvasSize{m.averageCharWidth + widest + 9, 5 * m.height + 27};
  return STATUS_OK;
}

Status GQxmap_DrawLegend(QxmapWindow* window, GCanvas& canvas, QxmapPoint origin) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const QxmapWindowData& data = *window->data;
  LegendLayout lay;
  bool shown = false;
  GLOG_CHECK(Lay(window, &lay, &shown));
  if (!shown) return STATUS_OK;
  GCanvasSize size;
  GLOG_CHECK(GQxmap_MeasureLegend(window, canvas, &size));
  const GCanvasFontMetrics m = canvas.GetFontMetrics();
  const std::int32_t h = m.height;
  const std::int32_t w = m.averageCharWidth;
  const std::int32_t x0 = origin.x, y0 = origin.y;
  // The box is one pixel taller than measured; the frame below draws along right-1 and bottom-1.
  const GCanvasRect box{x0, y0, x0 + size.width, y0 + size.height + 1};
  canvas.SetPen(GCanvasPen{0, 0, GCanvasLineStyle::Null});
  canvas.SetBrush(GCanvasBrush{0xFFFFFF, GCanvasFill::Solid});
  canvas.DrawRectangle(box);
  if (Continuous(data)) {
    double lo = 0, hi = 0;
    (void)GQxmap_LegendRange(data, window->areas->areas, &lo, &hi);
    // The bar is 5h+15 pixel rows tall, one colour per row, with values stepping from lo toward
    // hi. Paint mode 4 uses the linear colour and every other continuous mode uses the bilinear
    // one.
    const std::int32_t bar = 5 * h + 15;
    for (std::int32_t i = 0; i < bar; ++i) {
      const double v = lo + i * (hi - lo) / bar;
      const QxmapColour c =
          GQxmap_PaintMode(data) == 4 ? GQxmap_LinearColour(data, v) : GQxmap_BilinearColour(data, v);
      canvas.SetBrush(GCanvasBrush{c, GCanvasFill::Solid});
      canvas.DrawRectangle(GCanvasRect{x0 + 3, y0 + 3 + i, x0 + 3 + w, y0 + 4 + i});
    }
  } else {
    for (std::int32_t k = 0; k < 3; ++k) {
      const QxmapBrush& b = data.classBrushes[static_cast<std::size_t>(k)];
      canvas.SetBrush(b.hatch != 0 ? GCanvasBrush{b.colour, GCanvasFill::DiagonalCross, true}
                                   : GCanvasBrush{b.colour, GCanvasFill::Solid});
      // Swatches sit two slots of h+3 apart, the same spacing the non-continuous texts use below,
      // so each text lines up with its swatch.
      const std::int32_t top = y0 + 3 + k * 2 * (h + 3);
      canvas.DrawRectangle(GCanvasRect{x0 + 3, top, x0 + 3 + w, top + h + 3});
    }
  }
  canvas.SetTextColour(0);
  for (std::int32_t row = 0; row < lay.rows; ++row) {
    // Continuous texts are spread over 4(h+3) pixels from the first row to the last, dividing by
    // rows-1.
    const std::int32_t y = Continuous(data) ? y0 + 3 + row * (4 * (h + 3) / (lay.rows - 1) + 1)
                                            : y0 + 3 + row * 2 * (h + 3);
    canvas.DrawText(lay.texts[static_cast<std::size_t>(row)], GCanvasPoint{x0 + w + 6, y});
  }
  canvas.SetPen(GCanvasPen{0, 0});
  const std::int32_t r = box.right - 1, b = box.bottom - 1;
  canvas.DrawLine(GCanvasPoint{r, y0}, GCanvasPoint{x0, y0});
  canvas.DrawLine(GCanvasPoint{x0, y0}, GCanvasPoint{x0, b});
  canvas.DrawLine(GCanvasPoint{x0, b}, GCanvasPoint{r, b});
  canvas.DrawLine(GCanvasPoint{r, b}, GCanvasPoint{r, y0});
  return STATUS_OK;
}

// Leaves rows empty when no legend is shown; fails only when the window or its data is missing.
Status GQxmap_LegendRows(QxmapWindow* window, std::vector<std::string>* rows) {
  rows->clear();
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  LegendLayout lay;
  bool shown = false;
  GLOG_CHECK(Lay(window, &lay, &shown));
  if (shown) *rows = lay.texts;
  return STATUS_OK;
}
