// Thematic classing and the drawing of a map window: class breaks, colours and brushes, the areas'
// shapes in client pixels, the labels, the title, the footnote and the legend, in a fixed order.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Map/mapfmt.h"
#include "Nodex/nodex.h"
#include "Qxmap/qxmap.h"
#include "Qxmap/qxmap_p.h"
#include "Str/strclass.h"

namespace {

constexpr QxmapColour kWhite = 0xFFFFFF;
constexpr QxmapColour kLightGrey = 0xC0C0C0;

// Interpolates one channel from from (t = 0) to to (t = 1), rounding halves up and clamping to
// 0..255 when t lies outside 0..1. Example: t = 0.25, to = 200, from = 40 gives floor(50 + 30 +
// 0.5) = 80.
std::uint8_t Mix(double t, std::uint8_t to, std::uint8_t from) {
  const double v = std::floor(t * to + (1.0 - t) * from + 0.5);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

QxmapColour MixColour(double t, QxmapColour to, QxmapColour from) {
  return GCanvas_Rgb(Mix(t, GCanvas_Red(to), GCanvas_Red(from)), Mix(t, GCanvas_Green(to), GCanvas_Green(from)),
                     Mix(t, GCanvas_Blue(to), GCanvas_Blue(from)));
}

// Of the paint modes 0..5 that GQxmap_PaintMode allows, only 4 and 5 have bit 0x0004 set.
bool Continuous(std::int32_t mode) { return (mode & 0x0004) != 0; }

// Works in map coordinates where top is above bottom. Comparisons are strict, so rectangles that
// only share an edge do not overlap.
bool GQxmap_RectsOverlap(const QxmapRect& e, const QxmapRect& b) {
  return e.left < b.right && b.left < e.right && e.bottom < b.top && b.bottom < e.top;
}

// Half-open: the left and bottom edges count as inside, the right and top edges do not.
bool AnchorInExtent(const QxmapRect& e, const QxmapPoint& p) {
  return p.x >= e.left && p.y < e.top && p.x < e.right && p.y >= e.bottom;
}

// A hatched area is drawn as a white diagonal cross over its colour; any other area is drawn
// solid.
GCanvasBrush ToCanvas(const QxmapBrush& b) {
  if (b.hatch != 0) return GCanvasBrush{b.colour, GCanvasFill::DiagonalCross, true, kWhite};
  return GCanvasBrush{b.colour, GCanvasFill::Solid};
}

// The transform of the mapping mode, with the rounding of GQxmap_MapToClient.
struct Transform {
  double ox, oy, sx, sy;
  std::int32_t ex, ey;
  explicit Transform(const QxmapWindowData& d) {
    const QxmapRect& r = d.mapRect;
    const QxmapRect& e = d.extent;
    ox = r.left;
    oy = r.top;
    ex = e.left;
    ey = e.top;
    sx = (static_cast<double>(r.right) - r.left) / (static_cast<double>(e.right) - e.left);
    sy = (static_cast<double>(r.bottom) - r.top) / (static_cast<double>(e.bottom) - e.top);
  }
  std::int32_t X(std::int32_t x) const { return static_cast<std::int32_t>(std::floor(ox + (x - ex) * sx + 0.5)); }
  std::int32_t Y(std::int32_t y) const { return static_cast<std::int32_t>(std::floor(oy + (y - ey) * sy + 0.5)); }
};

Status ReadOutline(const QxmapWindowData& data, QxmapArea* area) {
  // Set before any check, so an outline that fails to read is not read again by later calls of
  // GQxmap_BuildShape.
  area->outlineRead = true;
  area->outlinePoints.clear();
  if (area->geometry == 0) return GLOG_TRACE(STATUS_FAILURE);
  NodexHandle file = NODEX_NO_FILE;
  GLOG_CHECK(GOrbis_GetComponentFile(data.mapTable, &file));
  NodexComponent c;
  GLOG_CHECK(GNodex_ReadComponent(file, MAP_SUBFILE, area->geometry, &c));
  // Needs a rank-1 array of 16-bit elements, widened here to int32: point count, part count, x/y
  // pairs, then one size per part when there are several parts.
  if (c.elementSize != 2 || c.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t n = c.dimension1;
  std::vector<std::int32_t> v(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    std::int16_t e = 0;
    std::memcpy(&e, c.elements + 2 * i, 2);
    v[static_cast<std::size_t>(i)] = e;
  }
  // An empty component, or one whose point count is 0, is an empty outline; a single nonzero count
  // is malformed.
  if (n < 2) {
    if (n == 0 || v[0] == 0) return STATUS_OK;  // the empty outline draws nothing
    return GLOG_TRACE(STATUS_FAILURE);
  }
  const std::int32_t points = v[0];
  const std::int32_t parts = v[1];
  if (points < 0 || parts < 0) return GLOG_TRACE(STATUS_FAILURE);
  // Computed in 64 bits so a large point count cannot overflow. Example: 4 points in 2 parts need
  // 2 + 8 + 2 = 12 elements, and the two sizes must add up to 4.
  const std::int64_t need = 2 + 2 * std::int64_t{points} + (parts > 1 ? parts : 0);
  if (need > n) return GLOG_TRACE(STATUS_FAILURE);
  if (parts > 1) {
    std::int64_t sum = 0;
    for (std::int32_t k = 0; k < parts; ++k) {
      const std::int32_t size = v[static_cast<std::size_t>(2 + 2 * points + k)];
      if (size < 0) return GLOG_TRACE(STATUS_FAILURE);
      sum += size;
    }
    if (sum != points) return GLOG_TRACE(STATUS_FAILURE);
  }
  // Elements beyond the described outline are dropped.
  v.resize(static_cast<std::size_t>(need));
  area->outlinePoints = std::move(v);
  return STATUS_OK;
}

// Continuous modes use grey; otherwise a label takes its class colour, or white for a missing
// value.
void LabelBackground(const QxmapWindowData& data, QxmapArea* a, std::int32_t mode) {
  if (Continuous(mode)) {
    a->label.background = kLightGrey;
  } else if (a->missing != 0) {
    a->label.background = kWhite;  // a missing value is in no class
  } else {
    const std::int32_t k = GQxmap_ClassOf(data, a->value);
    a->label.background = data.classBrushes[static_cast<std::size_t>(k)].colour;
  }
}

// The label step of one area: whether its label is shown, and its text and place.
Status GQxmap_UpdateLabel(QxmapWindow* window, std::int32_t index, bool* shown) {
  QxmapWindowData& data = *window->data;
  QxmapArea& a = window->areas->areas[static_cast<std::size_t>(index)];
  const std::uint16_t o = data.options;
  *shown = false;
  if ((o & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) == 0 || a.hasValue == 0 || a.inExtent == 0) return STATUS_OK;
  if (!AnchorInExtent(data.extent, a.labelAnchor)) {
    a.labelHidden = 1;
    a.revisit = 1;
    return STATUS_OK;
  }
  // A missing value is classed as 0.
  const double v = a.missing != 0 ? 0.0 : a.value;
  if (a.revisit == 0) {
    *shown = a.labelHidden == 0;
  } else {
    // With library labels, any name or value option gives text; otherwise only a non-empty stored
    // text does.
    bool has = (o & QXMAP_OPT_LIBRARY_LABELS) != 0 ? (o & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) != 0
                                                   : a.labelText[0] != '\0';
    std::uint16_t m = o & QXMAP_OPT_LABEL_CLASSES;
    // Option bit 0x0800 restricts labels to non-missing, nonzero values and takes the class mask
    // from 0x0700 instead.
    if ((o & 0x0800) != 0) {
      has = a.missing == 0 && a.value != 0;
      m = o & 0x0700;
    }
    if (has) {
      // Mask bits 8, 9 and 10 stand for classes 0, 1 and 2. 0x0700 shows every class without
      // classing, and 0x0200 shows only class 1.
      if (m == 0)
        *shown = false;
      else if (m == 0x0700)
        *shown = true;
      else
        *shown = (m & (1u << (8 + GQxmap_ClassOf(data, v)))) != 0;
    }
    a.labelHidden = *shown ? 0 : 1;
    a.revisit = 0;
  }
  if (*shown) {
    // Moves only when every bit of QXMAP_OPT_LABEL_ANCHORS is set; if the mapping fails, the old
    // anchor stays.
    if (a.reposition != 0 && (o & QXMAP_OPT_LABEL_ANCHORS) == QXMAP_OPT_LABEL_ANCHORS) {
      QxmapPoint p = a.labelAnchor;
      if (GQxmap_MapToClient(data, &p) == STATUS_OK) a.label.anchor = p;
    }
    if (a.retext != 0) {
      std::string text;
      if ((o & QXMAP_OPT_LIBRARY_LABELS) != 0) {
        if ((o & QXMAP_OPT_LABEL_NAME) != 0) text = std::string(a.name, strnlen(a.name, sizeof a.name));
        // The value line is added only when the name is shorter than 255 characters; '\r'
        // separates it from the name.
        if ((o & QXMAP_OPT_LABEL_VALUE) != 0 && text.size() < 255) {
          if (!text.empty()) text += '\r';
          if (a.missing != 0) {
            text += "-";
          } else {
            std::string number;
            const std::int32_t decimals = a.hasOwnDecimals != 0 ? a.ownDecimals : data.decimals;
            GLOG_CHECK(GStr_FormatNumber(&number, a.value, static_cast<std::uint32_t>(std::max(decimals, 0)),
                                         GQxmap_GetGrouping(), true));
            text += number;
          }
        }
        // Zero-filled and truncated to one byte less than the buffer, so the stored text is always
        // terminated.
        std::memset(a.labelText, 0, sizeof a.labelText);
        std::memcpy(a.labelText, text.data(), std::min(text.size(), sizeof a.labelText - 1));
      } else {
        text = std::string(a.labelText, strnlen(a.labelText, sizeof a.labelText));
      }
      GQxmap_SetLabelLines(&a.label, text.c_str());
      // Framing is only set here, when the text of the selected area is rebuilt.
      if (a.key == data.selectedKey) a.labelFramed = 1;
    }
  }
  // Also cleared for a hidden label, so its text and place are rebuilt only after the next flag
  // change.
  a.retext = 0;
  a.reposition = 0;
  a.reframe = 0;
  a.revisit = 0;
  return STATUS_OK;
}

}  // namespace

std::int32_t GQxmap_PaintMode(const QxmapWindowData& data) {
  // Mode values above 5 are treated as 5.
  const std::int32_t mode = data.options & QXMAP_OPT_PAINT_MODE;
  return mode > 5 ? 5 : mode;
}

// With distinct breaks, class 2 starts at highBreak and class 1 lies strictly between the breaks.
// For breaks 10 and 20: 10 gives 0, 15 gives 1, 20 gives 2. With equal breaks, the mean and any
// value equal to the break are class 1.
std::int32_t GQxmap_ClassOf(const QxmapWindowData& data, double v) {
  if (data.lowBreak != data.highBreak) {
    if (v >= data.highBreak) return 2;
    if (v > data.lowBreak) return 1;
    return 0;
  }
  if (v == data.mean) return 1;
  if (v > data.highBreak) return 2;
  if (v >= data.lowBreak) return 1;
  return 0;
}

QxmapColour GQxmap_LinearColour(const QxmapWindowData& data, double v) {
  // Equal breaks paint every value in the middle colour. Otherwise colour 0 sits at lowBreak and
  // colour 2 at highBreak, and values outside the breaks are clamped per channel by Mix.
  if (data.lowBreak == data.highBreak) return data.classColours[1];
  const double t = (v - data.lowBreak) / (data.highBreak - data.lowBreak);
  return MixColour(t, data.classColours[2], data.classColours[0]);
}

QxmapColour GQxmap_BilinearColour(const QxmapWindowData& data, double v) {
  // Below the mean the value runs from colour 0 to colour 1 over [lowBreak, mean]; from the mean
  // on it runs from colour 1 to colour 2. Example: low 0, mean 10, high 30, v = 20 gives t = 0.5
  // between colours 1 and 2.
  const std::size_t c = v >= data.mean ? 1 : 0;
  const double start = c == 0 ? data.lowBreak : data.mean;
  const double end = c == 0 ? data.mean : data.highBreak;
  if (end == start) return data.classColours[c];
  const double t = (v - start) / (end - start);
  return MixColour(t, data.classColours[c + 1], data.classColours[c]);
}

void GQxmap_ComputeBreaks(QxmapWindowData* data, const std::vector<QxmapArea>& areas) {
  const std::int32_t mode = GQxmap_PaintMode(*data);
  // Mode 0, or no area with a value, leaves the mean and breaks as they were.
  if (mode == 0) return;
  double minimum = DBL_MAX;
  double maximum = -DBL_MAX;
  double n = 0, s1 = 0, s2 = 0;
  // A missing value is no 0: it takes no part in the breaks (and is painted white).
  for (const QxmapArea& a : areas) {
    if (a.hasValue == 0 || a.missing != 0) continue;
    n += 1;
    const double v = a.value;
    minimum = std::min(minimum, v);
    maximum = std::max(maximum, v);
    s1 += v;
    if (mode == 2) s2 += v * v;
  }
  if (n <= 0) return;
  data->mean = s1 / n;
  switch (mode) {
    case 1:
    case 4:
    case 5:
      data->lowBreak = minimum;
      data->highBreak = maximum;
      break;
    case 2: {
      // One area, or a variance that rounding took below 0, has no spread.
      const double variance = n > 1 ? (s2 - s1 * s1 / n) / (n - 1) : 0.0;
      const double s = variance > 0 && std::isfinite(variance) ? std::sqrt(variance) : 0.0;
      data->lowBreak = data->mean - s;
      data->highBreak = data->mean + s;
      break;
    }
    case 3:
      data->lowBreak = data->mean;
      data->highBreak = data->mean;
      break;
    default:
      break;
  }
}

// Indices are 1-based. A repeated index is moved to the end, and the last entry is drawn on top by
// GQxmap_LabelZOrder.
Status GQxmap_RaiseLabel(QxmapWindowData* data, std::int32_t index) {
  auto& order = data->labelOrder;
  order.erase(std::remove(order.begin(), order.end(), index), order.end());
  order.push_back(index);
  return STATUS_OK;
}

// Stores the chosen brush on the area and returns it. An area without a value is plain white. Mode
// 0 is plain white but keeps the area's colour. A hidden item (itemVisible 0) is hatched in its
// colour.
QxmapBrush GQxmap_ChooseBrush(const QxmapWindowData& data, QxmapArea* a) {
  const std::int32_t mode = GQxmap_PaintMode(data);
  if (a->hasValue == 0) {
    a->colour = kWhite;
    a->brush = QxmapBrush{kWhite, 0};
    return a->brush;
  }
  const double v = a->value;
  if (mode == 0) {
    a->brush = QxmapBrush{kWhite, 0};
    return a->brush;
  }
  if (a->missing != 0) {
    // No colour of the scale: white, hatched like any hidden item.
    a->colour = kWhite;
    if (a->recolour != 0) a->label.background = Continuous(mode) ? kLightGrey : kWhite;
    a->brush = QxmapBrush{kWhite, a->itemVisible == 0 ? 1 : 0};
    return a->brush;
  }
  if (Continuous(mode)) {
    a->label.background = kLightGrey;
    // The colour is recomputed only when recolour is set; otherwise the previous colour is reused.
    if (a->recolour != 0) a->colour = mode == 4 ? GQxmap_LinearColour(data, v) : GQxmap_BilinearColour(data, v);
    a->brush = QxmapBrush{a->colour, a->itemVisible == 0 ? 1 : 0};
    return a->brush;
  }
  const std::int32_t k = GQxmap_ClassOf(data, v);
  a->brush = data.classBrushes[static_cast<std::size_t>(k)];
  a->colour = a->brush.colour;
  if (a->recolour != 0) a->label.background = a->colour;
  if (a->itemVisible == 0) a->brush = QxmapBrush{a->colour, 1};
  return a->brush;
}

// Shape layout: magic, byte size, point count, part count, x/y pairs in client pixels, then part
// sizes when there are several parts. Areas of kind 1 get an empty shape.
Status GQxmap_BuildShape(QxmapWindow* window, const QxmapWindowData& data, QxmapArea* area,
                         std::vector<std::int32_t>* shape) {
  shape->clear();
  if (area->kind == 1) return STATUS_OK;
  const QxmapRect& e = data.extent;
  if (e.right == e.left || e.top == e.bottom) return GLOG_TRACE(QXMAP_BAD_COMMAND);
  const Transform t(data);
  if (area->kind == 2) {
    // The radius grows with the square root of geometry, scaled by the ratio of map width to
    // extent width and by cityScale. The 8-int symbol record (32 bytes) holds the centre and
    // radius.
    const double radius = std::sqrt(static_cast<double>(std::max(area->geometry, 0))) *
                          (static_cast<double>(data.mapRect.right) - data.mapRect.left) * data.cityScale /
                          (static_cast<double>(e.right) - e.left) * 0.005;
    // A symbol too small to see or to click is drawn at the smallest size that is.
    *shape = {QXMAP_SHAPE_MAGIC, 32, 1, 1, t.X(area->bounds.left), t.Y(area->bounds.top),
              std::max(QXMAP_CITY_MIN_RADIUS, static_cast<std::int32_t>(std::trunc(radius))), 0};
    return STATUS_OK;
  }
  // The outline is read once per area, and an empty outline leaves the shape empty.
  if (!area->outlineRead) GLOG_CHECK(ReadOutline(*window->data, area));
  if (area->outlinePoints.size() < 2) return STATUS_OK;
  const std::int32_t points = area->outlinePoints[0];
  const std::int32_t parts = area->outlinePoints[1];
  const std::int32_t extra = parts > 1 ? parts : 0;
  shape->resize(static_cast<std::size_t>(4 + 2 * points + extra));
  std::int32_t* s = shape->data();
  s[0] = QXMAP_SHAPE_MAGIC;
  // Byte size of all ints. Example: 4 points in 2 parts make 4 + 8 + 2 = 14 ints, and 16 + 4 × 10
  // = 56 = 14 × 4.
  s[1] = 16 + 4 * (2 * points + extra);
  s[2] = points;
  s[3] = parts;
  const std::int32_t* in = area->outlinePoints.data() + 2;
  for (std::int32_t i = 0; i < points; ++i) {
    s[4 + 2 * i] = t.X(in[2 * i]);
    s[5 + 2 * i] = t.Y(in[2 * i + 1]);
  }
  // Part sizes are copied as counts, without transformation.
  for (std::int32_t k = 0; k < extra; ++k) s[4 + 2 * points + k] = in[2 * points + k];
  return STATUS_OK;
}

// Draws a 1-point, 1-part shape as a circle in its bounding square, skips polygons of fewer than 3
// points, and reads the contiguous x/y pairs directly as canvas points.
void GQxmap_DrawShape(const std::vector<std::int32_t>& shape, GCanvas& canvas) {
  if (shape.size() < 4 || shape[0] != QXMAP_SHAPE_MAGIC) return;
  const std::int32_t points = shape[2];
  const std::int32_t parts = shape[3];
  if (points == 1 && parts == 1) {
    const std::int32_t x = shape[4], y = shape[5], r = shape[6];
    canvas.DrawEllipse(GCanvasRect{x - r, y - r, x + r, y + r});
    return;
  }
  if (points < 3) return;
  static_assert(sizeof(GCanvasPoint) == 2 * sizeof(std::int32_t));
  const auto* p = reinterpret_cast<const GCanvasPoint*>(shape.data() + 4);
  if (parts < 2) {
    canvas.DrawPolygon(p, static_cast<std::size_t>(points));
    return;
  }
  std::vector<std::size_t> counts(static_cast<std::size_t>(parts));
  for (std::int32_t k = 0; k < parts; ++k) counts[static_cast<std::size_t>(k)] =
      static_cast<std::size_t>(shape[static_cast<std::size_t>(4 + 2 * points + k)]);
  canvas.DrawPolyPolygon(p, counts.data(), counts.size());
}

// A symbol contains the point only strictly inside its radius. Polygons use the odd-even crossing
// rule over consecutive rings, with one ring when there are fewer than two parts. An edge the
// horizontal through the point does not cross is skipped before the division, so horizontal edges
// never divide by zero.
bool GQxmap_PointInShape(const std::vector<std::int32_t>& shape, QxmapPoint c) {
  if (shape.size() < 4 || shape[0] != QXMAP_SHAPE_MAGIC) return false;
  const std::int32_t points = shape[2];
  const std::int32_t parts = shape[3];
  if (points == 1 && parts == 1) {
    const double dx = c.x - shape[4], dy = c.y - shape[5], r = shape[6];
    return dx * dx + dy * dy < r * r;
  }
  // Odd-even over every ring.
  bool inside = false;
  std::int32_t start = 0;
  const std::int32_t rings = parts > 1 ? parts : 1;
  for (std::int32_t k = 0; k < rings; ++k) {
    const std::int32_t n = parts > 1 ? shape[static_cast<std::size_t>(4 + 2 * points + k)] : points;
    for (std::int32_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = shape[static_cast<std::size_t>(4 + 2 * (start + i))];
      const double yi = shape[static_cast<std::size_t>(5 + 2 * (start + i))];
      const double xj = shape[static_cast<std::size_t>(4 + 2 * (start + j))];
      const double yj = shape[static_cast<std::size_t>(5 + 2 * (start + j))];
      if ((yi > c.y) != (yj > c.y) && c.x < (xj - xi) * (c.y - yi) / (yj - yi) + xi) inside = !inside;
    }
    start += n;
  }
  return inside;
}

Status GQxmap_UpdateAreaStates(QxmapWindow* window, GCanvas& canvas) {
  QxmapWindowData& data = *window->data;
  auto& areas = window->areas->areas;
  const std::uint16_t f = data.flags;
  const std::uint16_t o = data.options;
  // Every flag above the low three bits is consumed here, and a pending relayout is taken over.
  data.flags = f & 0x0007;
  bool relayout = data.relayout;
  data.relayout = false;
  canvas.SetFont(GQxmap_LabelFont(data));
  if ((f & QXMAP_FLAG_FONT) != 0) {
    window->title.measure = true;
    relayout = true;
  }
  if (window->title.measure) GQxmap_MeasureLines(&window->title, canvas);
  const std::int32_t mode = GQxmap_PaintMode(data);
  // Breaks and colours are recomputed only for new values or a new paint mode, and never in mode
  // 0.
  const bool recompute = (f & (QXMAP_FLAG_VALUES | QXMAP_FLAG_PAINT_MODE)) != 0 && mode != 0;
  if (relayout) {
    // The client rectangle is rebased to 0,0; the title is centred at the top and the map area is
    // laid out below it.
    const QxmapRect client{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
    window->title.anchor = QxmapPoint{client.right / 2, 0};
    GQxmap_LayOutMapArea(&data, client, window->title.height, canvas.GetFontMetrics().height, 1, 1);
  }
  for (QxmapArea& a : areas) {
    if ((f & QXMAP_FLAG_FONT) != 0) {
      a.reframe = 1;
      a.label.measure = true;
    }
    if (relayout || (f & QXMAP_FLAG_LABEL_POSITIONS) != 0) a.reposition = 1;
    if ((f & QXMAP_FLAG_LABEL_TEXTS) != 0 ||
        ((f & QXMAP_FLAG_VALUES) != 0 && (o & QXMAP_OPT_LIBRARY_LABELS) != 0 && (o & QXMAP_OPT_LABEL_VALUE) != 0))
      a.retext = 1;
    if (recompute || (f & QXMAP_FLAG_COLOURS) != 0) a.recolour = 1;
    if (recompute || relayout || (f & QXMAP_FLAG_LABEL_VISIBILITY) != 0) a.revisit = 1;
    if (relayout) a.reshape = 1;
    // Symbols (kind 2) check the extent every time, depending on the cities option; other areas
    // check it only on relayout.
    if (a.kind == 2)
      a.inExtent = (o & QXMAP_OPT_CITIES) != 0 && GQxmap_RectsOverlap(data.extent, a.bounds) ? 1 : 0;
    else if (relayout)
      a.inExtent = GQxmap_RectsOverlap(data.extent, a.bounds) ? 1 : 0;
  }
  // Breaks come before the label loop because label visibility and backgrounds use GQxmap_ClassOf.
  if (recompute) GQxmap_ComputeBreaks(&data, areas);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    bool shown = false;
    GLOG_CHECK(GQxmap_UpdateLabel(window, static_cast<std::int32_t>(i), &shown));
    (void)shown;
    QxmapArea& a = areas[i];
    // recolour stays set here; GQxmap_DrawAreas clears it after painting.
    if (a.recolour != 0 && a.hasValue != 0) LabelBackground(data, &a, mode);
    if (a.label.measure) GQxmap_MeasureLines(&a.label, canvas);
  }
  return STATUS_OK;
}

bool GQxmap_LabelShown(const QxmapWindowData& data, const QxmapArea& a) {
  return (data.options & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) != 0 && a.hasValue != 0 && a.inExtent != 0 &&
         a.labelHidden == 0;
}

// Resets every label's offset and covered flag, then hands only shown labels that have lines and
// width to the placer. spots, placed and atAnchor share one index. The legend is kept clear only
// when it is non-empty. A label's offset is its placed box minus its box at the anchor, and
// covered means the placer did not show it.
void GQxmap_PlaceAreaLabels(const QxmapWindowData& data, const std::vector<QxmapArea>& areas,
                            const std::vector<QxmapLabel*>& labels,
                            const std::vector<const std::vector<std::int32_t>*>& shapes, const QxmapRect& legend) {
  std::vector<QxmapLabelSpot> spots;
  std::vector<QxmapLabel*> placed;
  std::vector<QxmapRect> atAnchor;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    QxmapLabel* label = labels[i];
    if (label == nullptr) continue;
    label->offset = QxmapPoint{};
    label->covered = false;
    if (!GQxmap_LabelShown(data, areas[i]) || label->lines.empty() || label->width <= 0) continue;
    atAnchor.push_back(GQxmap_LabelRect(*label));
    spots.push_back(QxmapLabelSpot{atAnchor.back(), shapes[i], areas[i].labelMoved != 0});
    placed.push_back(label);
  }
  std::vector<QxmapRect> keepOff;
  if (legend.right > legend.left && legend.bottom > legend.top) keepOff.push_back(legend);
  GQxmap_PlaceLabels(&spots, data.mapRect, keepOff);
  for (std::size_t k = 0; k < spots.size(); ++k) {
    placed[k]->offset = QxmapPoint{spots[k].box.left - atAnchor[k].left, spots[k].box.top - atAnchor[k].top};
    placed[k]->covered = !spots[k].shown;
  }
}

// With shapes null, each area's cached shape is rebuilt only when reshape is set, and a failed
// rebuild leaves it empty. Otherwise every shape is built into the caller's vector, which needs
// one entry per area, and a failure is only traced. The first cityCount areas are symbols, the
// rest regions, each drawn from the highest index down. A tick failure resets the clip and ends
// drawing with that status.
Status GQxmap_DrawAreas(QxmapWindow* window, const QxmapWindowData& data, GCanvas& canvas,
                        std::vector<std::vector<std::int32_t>>* shapes, const QxmapTick* tick) {
  auto ticked = [&canvas, tick](std::int32_t every) {
    if (tick == nullptr || !*tick) return STATUS_OK;
    const Status st = (*tick)(every);
    if (st != STATUS_OK) canvas.ResetClip();
    return st;
  };
  const bool reshapeForScreen = shapes == nullptr;
  auto& areas = window->areas->areas;
  const std::int32_t cities = data.cityCount;
  const auto count = static_cast<std::int32_t>(areas.size());
  // Shapes: the areas' own (screen) or built for this drawing.
  auto shapeOf = [&](std::int32_t i) -> const std::vector<std::int32_t>& {
    return shapes != nullptr ? (*shapes)[static_cast<std::size_t>(i)] : areas[static_cast<std::size_t>(i)].shape;
  };
  for (std::int32_t i = 0; i < count; ++i) {
    QxmapArea& a = areas[static_cast<std::size_t>(i)];
    if (shapes != nullptr) {
      if (a.inExtent != 0 || a.kind == 2) {
        const Status st = GQxmap_BuildShape(window, data, &a, &(*shapes)[static_cast<std::size_t>(i)]);
        if (st != STATUS_OK) GLOG_TRACE(st);
      }
    } else if (reshapeForScreen && a.reshape != 0 && (a.inExtent != 0 || a.kind == 2)) {
      const Status st = GQxmap_BuildShape(window, data, &a, &a.shape);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        a.shape.clear();
      }
      a.reshape = 0;
    }
  }
  const GCanvasRect clip{data.mapRect.left, data.mapRect.top, data.mapRect.right, data.mapRect.bottom};
  canvas.SetClip(clip);
  canvas.SetPen(GCanvasPen{data.pens[0], 0});
  for (std::int32_t i = count - 1; i >= cities; --i) {
    QxmapArea& a = areas[static_cast<std::size_t>(i)];
    if (a.inExtent == 0) continue;
    canvas.SetBrush(ToCanvas(GQxmap_ChooseBrush(data, &a)));
    GQxmap_DrawShape(shapeOf(i), canvas);
    a.damaged = a.recolour = a.outline = 0;
  }
  // Second pass: only the selected region's outline is drawn, with pen 1 and no fill.
  canvas.SetPen(GCanvasPen{data.pens[1], 0});
  canvas.SetBrush(GCanvasBrush{0, GCanvasFill::Null});
  for (std::int32_t i = count - 1; i >= cities; --i) {
    const QxmapArea& a = areas[static_cast<std::size_t>(i)];
    if (a.inExtent != 0 && a.key == data.selectedKey && a.key != QXMAP_NO_KEY) GQxmap_DrawShape(shapeOf(i), canvas);
    if (const Status st = ticked(1); st != STATUS_OK) return st;
  }
  if ((data.options & QXMAP_OPT_CITIES) != 0) {
    for (std::int32_t i = std::min(cities, count) - 1; i >= 0; --i) {
      QxmapArea& a = areas[static_cast<std::size_t>(i)];
      if (a.inExtent == 0) continue;
      const bool selected = a.key == data.selectedKey && a.key != QXMAP_NO_KEY;
      canvas.SetPen(GCanvasPen{data.pens[selected ? 1 : 0], 0});
      canvas.SetBrush(ToCanvas(GQxmap_ChooseBrush(data, &a)));
      GQxmap_DrawShape(shapeOf(i), canvas);
      a.damaged = a.recolour = a.outline = 0;
      if (const Status st = ticked(10); st != STATUS_OK) return st;
    }
  }
  canvas.ResetClip();
  // The frame uses pen 1 when the selected key is the current map's key.
  canvas.SetPen(GCanvasPen{data.pens[data.selectedKey == data.currentMapKey ? 1 : 0], 0});
  canvas.SetBrush(GCanvasBrush{0, GCanvasFill::Null});
  canvas.DrawRectangle(clip);
  return STATUS_OK;
}

namespace {

// The footnote is centred in the band below the map and indented by half its height. Example:
// client height 400, map bottom 360, text height 20 gives a baseline of 390 and a top of 370.
void DrawFootnote(const QxmapWindow* window, const QxmapWindowData& data, GCanvas& canvas) {
  if (data.footnoteFlag == 0 || data.footnote.empty()) return;
  const std::int32_t h = canvas.GetTextExtent(data.footnote).height;
  const std::int32_t bottom = window->client.bottom - window->client.top;
  const std::int32_t baseline = bottom - (bottom - data.mapRect.bottom) / 2 + h / 2;
  canvas.SetTextColour(0);
  canvas.DrawText(data.footnote, GCanvasPoint{h / 2, baseline - h});
}

}  // namespace

// Converts labelOrder's 1-based entries to 0-based indices and ignores any out of range. Labels
// that were never raised come first, in index order. Example: 4 labels with labelOrder {3, 1} give
// 1, 3, 2, 0.
std::vector<std::int32_t> GQxmap_LabelZOrder(const QxmapWindowData& data, std::int32_t count) {
  std::vector<std::uint8_t> raised(static_cast<std::size_t>(count), 0);
  std::vector<std::int32_t> order;
  for (const std::int32_t i : data.labelOrder)
    if (i >= 1 && i <= count) raised[static_cast<std::size_t>(i - 1)] = 1;
  for (std::int32_t i = 0; i < count; ++i)
    if (raised[static_cast<std::size_t>(i)] == 0) order.push_back(i);
  for (const std::int32_t i : data.labelOrder)
    if (i >= 1 && i <= count) order.push_back(i - 1);
  return order;
}

Status GQxmap_PaintMap(QxmapWindow* window, GCanvas& canvas) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  QxmapWindowData& data = *window->data;
  const std::int32_t width = window->client.right - window->client.left;
  const std::int32_t height = window->client.bottom - window->client.top;
  canvas.ResetClip();
  canvas.SetPen(GCanvasPen{0, 0, GCanvasLineStyle::Null});
  canvas.SetBrush(GCanvasBrush{kWhite, GCanvasFill::Solid});
  canvas.DrawRectangle(GCanvasRect{0, 0, width, height});
  canvas.SetFont(GQxmap_LabelFont(data));
  // Without areas, a centred message replaces the map and the legend is hidden.
  if (window->areas == nullptr) {
    window->legendShown = false;
    std::string text;
    if (GLangm_FormatText(QXMAP_TEXT_EMPTY_MAP, &text) != STATUS_OK) text = "No map";
    if (width > 16 && height > 16) {
      const GCanvasSize size = canvas.GetTextExtent(text);
      canvas.SetTextColour(0);
      canvas.DrawText(text, GCanvasPoint{(width - 16) / 2 - size.width / 2, (height - 16) / 2 - size.height});
    }
    return STATUS_OK;
  }
  if (window->areas->header.magic != QXMAP_ARRAY_MAGIC) return GLOG_TRACE(STATUS_FAILURE);
  // Order matters: states (breaks, label texts) first, then the footnote and areas, raising the
  // selected label, the legend, the labels, and the title last.
  GLOG_CHECK(GQxmap_UpdateAreaStates(window, canvas));
  canvas.SetFont(GQxmap_LabelFont(data));
  DrawFootnote(window, data, canvas);
  GLOG_CHECK(GQxmap_DrawAreas(window, data, canvas, nullptr));
  // The selected area's label comes to the top.
  auto& areas = window->areas->areas;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const QxmapArea& a = areas[i];
    // The label is skipped when it is already last, so labelOrder does not churn on each paint.
    if (a.inExtent != 0 && a.key == data.selectedKey && a.key != QXMAP_NO_KEY && GQxmap_LabelShown(data, a) &&
        (data.labelOrder.empty() || data.labelOrder.back() != static_cast<std::int32_t>(i) + 1))
      (void)GQxmap_RaiseLabel(&data, static_cast<std::int32_t>(i) + 1);
  }
  // The legend lies below the labels; the title is a window of its own on top.
  GCanvasSize legend;
  GLOG_CHECK(GQxmap_MeasureLegend(window, canvas, &legend));
  window->legendShown = legend.width > 0;
  if (window->legendShown) {
    QxmapRect& r = window->legend;
    // An unmoved legend that was never sized starts at 0,0. It is then shifted left and up by as
    // much as it overflows the window, but never past 0. Example: width 300, left 250, legend
    // width 100 gives dx = 50 and left = 200.
    if (r.right == r.left && !window->legendMoved) r.left = r.top = 0;
    r.right = r.left + legend.width;
    r.bottom = r.top + legend.height + 1;
    // Kept inside the window.
    const std::int32_t dx = std::max(0, r.right - width), dy = std::max(0, r.bottom - height);
    r = QxmapRect{std::max(0, r.left - dx), std::max(0, r.top - dy), 0, 0};
    r.right = r.left + legend.width;
    r.bottom = r.top + legend.height + 1;
    GLOG_CHECK(GQxmap_DrawLegend(window, canvas, QxmapPoint{r.left, r.top}));
  }
  // The label font is selected again before the labels so they do not use whatever font the legend
  // left.
  canvas.SetFont(GQxmap_LabelFont(data));
  if ((data.options & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) != 0) {
    std::vector<QxmapLabel*> labels(areas.size(), nullptr);
    std::vector<const std::vector<std::int32_t>*> shapes(areas.size(), nullptr);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      labels[i] = &areas[i].label;
      shapes[i] = &areas[i].shape;
    }
    GQxmap_PlaceAreaLabels(data, areas, labels, shapes, window->legendShown ? window->legend : QxmapRect{});
    for (const std::int32_t i : GQxmap_LabelZOrder(data, static_cast<std::int32_t>(areas.size()))) {
      const QxmapArea& a = areas[static_cast<std::size_t>(i)];
      if (GQxmap_LabelShown(data, a) && !a.label.covered) GQxmap_DrawLines(a.label, a.labelFramed != 0, canvas);
    }
  }
  // Drawn last and unframed.
  GQxmap_DrawLines(window->title, false, canvas);
  return STATUS_OK;
}
