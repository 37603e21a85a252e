// Labels and the title line: counted lines in a fixed record, boxes placed at anchor points.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qxmap/qxmap.h"

// Rebuilds the label's lines from text split at '\r', and sets measure so GQxmap_MeasureLines
// sizes the label again before it is placed or drawn; a null text leaves the label with no lines.
void GQxmap_SetLabelLines(QxmapLabel* label, const char* text) {
  label->lines.clear();
  label->measure = true;
  if (text == nullptr) return;
  // The record: a length byte and the characters of each line, then a closing zero.
  std::int32_t used = 1;
  const char* p = text;
  while (*p != '\0') {
    const char* end = std::strchr(p, '\r');
    const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    // A leading '\r' also ends the text here. A trailing '\r' leaves p on the closing zero, so the
    // loop stops without adding an empty line.
    if (n == 0) break;  // an empty line ends the text
    const std::size_t kept = std::min<std::size_t>(n, QXMAP_LABEL_LINE_MAX);
    // Lines are cut to QXMAP_LABEL_LINE_MAX characters, and the first line that no longer fits
    // ends the text, so the kept lines stay in order. With a 256-byte record, four 59-character
    // lines use 1 + 4 × 60 = 241 bytes, and a fifth would need 301.
    if (used + 1 + static_cast<std::int32_t>(kept) > QXMAP_LABEL_RECORD) break;
    label->lines.emplace_back(p, kept);
    used += 1 + static_cast<std::int32_t>(kept);
    if (end == nullptr) break;
    p = end + 1;
  }
}

QxmapPoint GQxmap_LabelAnchor(const QxmapRect& rect, std::uint8_t style) {
  const std::int32_t across = (style >> 6) & 3;
  const std::int32_t down = (style >> 4) & 3;
  return QxmapPoint{rect.left + (rect.right - rect.left) / 2 * across, rect.top + (rect.bottom - rect.top) / 2 * down};
}

// The offset is what the placement code set, added to where the style puts a box of this size at
// the anchor.
QxmapRect GQxmap_LabelRect(const QxmapLabel& label) {
  const QxmapPoint at = GQxmap_PlaceAtAnchor(label.width, label.height, label.anchor, label.style);
  const std::int32_t x = at.x + label.offset.x, y = at.y + label.offset.y;
  return QxmapRect{x, y, x + label.width, y + label.height};
}

namespace {

// Strict tests: boxes that only share an edge (a.right == b.left) do not overlap, so placed labels
// may touch.
bool Overlap(const QxmapRect& a, const QxmapRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const QxmapRect& inner, const QxmapRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

QxmapRect Moved(const QxmapRect& r, std::int32_t dx, std::int32_t dy) {
  return QxmapRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

QxmapPoint Centre(const QxmapRect& r) { return QxmapPoint{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2}; }

// An outline of at least one ring (not a city's circle).
bool IsPolygon(const std::vector<std::int32_t>* shape) {
  // Layout: [0] the magic value, [2] the point count and [3] the ring count, with x, y pairs from
  // [4]. A city has a single point, so it fails the three-point test.
  return shape != nullptr && shape->size() >= 4 && (*shape)[0] == QXMAP_SHAPE_MAGIC && (*shape)[2] >= 3;
}

bool Free(const QxmapRect& box, const std::vector<QxmapRect>& kept) {
  return std::none_of(kept.begin(), kept.end(), [&box](const QxmapRect& k) { return Overlap(box, k); });
}

// How much of the box lies in the area: of a grid of 5 by 3 points over it, those inside.
std::int32_t Coverage(const QxmapRect& b, const std::vector<std::int32_t>& shape) {
  std::int32_t inside = 0;
  for (std::int32_t i = 0; i < 5; ++i)
    for (std::int32_t k = 0; k < 3; ++k) {
      // Points run from the left edge to right − 1. For a box 60 wide, x is left plus 0, 14, 29,
      // 44 and 59, and the result lies between 0 and 15.
      const QxmapPoint p{b.left + (b.right - 1 - b.left) * i / 4, b.top + (b.bottom - 1 - b.top) * k / 2};
      inside += GQxmap_PointInShape(shape, p) ? 1 : 0;
    }
  return inside;
}

// The free place in the area for the box: its centre in the area, as much of it in the area as
// can be, and nearest the box's own place; false when there is none.
bool FindPlaceInArea(const QxmapRect& box, const std::vector<std::int32_t>& shape, const QxmapRect& mapRect,
                     const std::vector<QxmapRect>& kept, QxmapRect* out) {
  // The bounds cover the points of every ring, cut to the map rectangle. If nothing is left, there
  // is nowhere to search.
  const std::int32_t points = shape[2];
  QxmapRect bounds{shape[4], shape[5], shape[4], shape[5]};
  for (std::int32_t i = 1; i < points; ++i) {
    const std::int32_t x = shape[static_cast<std::size_t>(4 + 2 * i)], y = shape[static_cast<std::size_t>(5 + 2 * i)];
    bounds = QxmapRect{std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x),
                       std::max(bounds.bottom, y)};
  }
  bounds = QxmapRect{std::max(bounds.left, mapRect.left), std::max(bounds.top, mapRect.top),
                     std::min(bounds.right, mapRect.right), std::min(bounds.bottom, mapRect.bottom)};
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return false;
  const std::int32_t w = box.right - box.left, h = box.bottom - box.top;
  // Centres a quarter of the box apart, at most about 50 a side.
  const std::int32_t sx = std::max({2, w / 4, (bounds.right - bounds.left) / 50});
  const std::int32_t sy = std::max({2, h / 4, (bounds.bottom - bounds.top) / 50});
  const QxmapPoint from = Centre(box);
  std::int32_t bestCover = 0;
  double bestDistance = 0;
  for (std::int32_t cy = bounds.top + sy / 2; cy < bounds.bottom; cy += sy) {
    for (std::int32_t cx = bounds.left + sx / 2; cx < bounds.right; cx += sx) {
      const QxmapRect b = Moved(box, cx - from.x, cy - from.y);
      // A candidate must lie wholly in the map, overlap no kept box, and have its centre inside
      // the area.
      if (!Inside(b, mapRect) || !Free(b, kept) || !GQxmap_PointInShape(shape, QxmapPoint{cx, cy})) continue;
      const std::int32_t cover = Coverage(b, shape);
      const double d = std::hypot(static_cast<double>(cx - from.x), static_cast<double>(cy - from.y));
      // Higher coverage wins; at equal coverage the nearer centre wins, and on an equal distance
      // the first one found, scanning rows top to bottom, stays. Since bestCover starts at 0, a
      // candidate with no grid point inside is never taken.
      if (cover < bestCover || (cover == bestCover && d >= bestDistance)) continue;
      bestCover = cover;
      bestDistance = d;
      *out = b;
    }
  }
  return bestCover > 0;
}

// Beside a point (a city): below right as the label style puts it, then the other sides.
bool FindPlaceBeside(const QxmapRect& box, const std::vector<std::int32_t>* shape, const QxmapRect& mapRect,
                     const std::vector<QxmapRect>& kept, QxmapRect* out) {
  QxmapPoint p = Centre(box);
  // A city's shape gives its point at [4], [5]. Otherwise the box's own centre is used.
  if (shape != nullptr && shape->size() >= 7 && (*shape)[0] == QXMAP_SHAPE_MAGIC) p = QxmapPoint{(*shape)[4], (*shape)[5]};
  const std::int32_t w = box.right - box.left, h = box.bottom - box.top;
  // Each entry is a top-left corner. For a city at 390,100 with a 50 × 15 box in a map 400 wide,
  // the first try (390..440) leaves the map and the second gives 340..390.
  const QxmapPoint corners[] = {{p.x, p.y},         {p.x - w, p.y},     {p.x, p.y - h},     {p.x - w, p.y - h},
                                {p.x - w / 2, p.y}, {p.x - w / 2, p.y - h}, {p.x, p.y - h / 2}, {p.x - w, p.y - h / 2}};
  for (const QxmapPoint& c : corners) {
    const QxmapRect b{c.x, c.y, c.x + w, c.y + h};
    if (Inside(b, mapRect) && Free(b, kept)) {
      *out = b;
      return true;
    }
  }
  return false;
}

}  // namespace

// Fixed spots are kept first, even over other boxes or keepOff. Then come the unfixed spots whose
// centre lies in their own area (or that are not polygons), then the rest. A spot that collides is
// searched for later, in the order it waited, against every box kept by then.
void GQxmap_PlaceLabels(std::vector<QxmapLabelSpot>* spots, const QxmapRect& mapRect,
                        const std::vector<QxmapRect>& keepOff) {
  std::vector<QxmapRect> kept = keepOff;
  std::vector<QxmapLabelSpot*> waiting;
  auto keepOrWait = [&](QxmapLabelSpot& s) {
    // Every spot starts out shown; only a waiting spot with no free place is hidden.
    s.shown = true;
    if (s.fixed || Free(s.box, kept))
      kept.push_back(s.box);
    else
      waiting.push_back(&s);
  };
  // This is worked out before any box moves, so one spot's move does not change another's pass.
  std::vector<bool> inArea(spots->size());
  for (std::size_t k = 0; k < spots->size(); ++k) {
    const QxmapLabelSpot& s = (*spots)[k];
    inArea[k] = !IsPolygon(s.shape) || GQxmap_PointInShape(*s.shape, Centre(s.box));
  }
  for (QxmapLabelSpot& s : *spots)
    if (s.fixed) keepOrWait(s);
  for (std::size_t k = 0; k < spots->size(); ++k)
    if (!(*spots)[k].fixed && inArea[k]) keepOrWait((*spots)[k]);
  for (std::size_t k = 0; k < spots->size(); ++k)
    if (!(*spots)[k].fixed && !inArea[k]) keepOrWait((*spots)[k]);
  for (QxmapLabelSpot* s : waiting) {
    QxmapRect b;
    const bool found = IsPolygon(s->shape) ? FindPlaceInArea(s->box, *s->shape, mapRect, kept, &b)
                                           : FindPlaceBeside(s->box, s->shape, mapRect, kept, &b);
    s->shown = found;
    if (!found) continue;
    s->box = b;
    kept.push_back(b);
  }
}

void GQxmap_MeasureLines(QxmapLabel* label, GCanvas& canvas) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  for (const std::string& line : label->lines) {
    const GCanvasSize size = canvas.GetTextExtent(line);
    width = std::max(width, size.width);
    height += size.height;
  }
  // An empty label measures 0 × 0, which GQxmap_DrawLines treats as nothing to draw.
  label->width = label->lines.empty() ? 0 : width + 7;
  label->height = label->lines.empty() ? 0 : height + 7;
  label->measure = false;
}

GCanvasFont GQxmap_LabelFont(const QxmapWindowData& data) {
  GCanvasFont font;
  font.face = "Arial";
  // A point size of 0 or below falls back to 10.
  font.points = data.labelPointSize > 0 ? data.labelPointSize : 10;
  return font;
}

void GQxmap_DrawLines(const QxmapLabel& label, bool selected, GCanvas& canvas) {
  if (label.lines.empty() || label.width <= 0) return;
  const QxmapRect r = GQxmap_LabelRect(label);
  GCanvasRect box{r.left, r.top, r.right, r.bottom};
  // Style bit 1 clear means a grey frame with left-aligned text. When set, there is no outline and
  // each line is centred.
  const bool framed = (label.style & 0x02) == 0;
  canvas.SetBrush(GCanvasBrush{label.background, GCanvasFill::Solid});
  if (framed) {
    canvas.SetPen(GCanvasPen{0x808080, 0});
    canvas.DrawRectangle(box);
    box = GCanvasRect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    if (selected) {
      canvas.SetPen(GCanvasPen{0, 0});
      // A null brush keeps the selection frame from painting over the fill.
      canvas.SetBrush(GCanvasBrush{0, GCanvasFill::Null});
      canvas.DrawRectangle(box);
    }
    box = GCanvasRect{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  } else {
    canvas.SetPen(GCanvasPen{0, 0, GCanvasLineStyle::Null});
    canvas.DrawRectangle(box);
    box = GCanvasRect{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
  }
  canvas.SetTextColour(0);
  const GCanvasFontMetrics m = canvas.GetFontMetrics();
  std::int32_t y = box.top;
  // Clipping to the label box keeps text from spilling past it.
  canvas.SetClip(GCanvasRect{r.left, r.top, r.right, r.bottom});
  for (const std::string& line : label.lines) {
    std::int32_t x = box.left;
    if (!framed) x = box.left + (box.Width() - canvas.GetTextExtent(line).width) / 2;
    canvas.DrawText(line, GCanvasPoint{x, y});
    // Lines step by the font height, while measuring summed each line's own extent height.
    y += m.height;
  }
  // The clip is reset so later drawing on the canvas is not cut to this label.
  canvas.ResetClip();
}
