// The map library's coordinate transforms and the layout of the map rectangle.
#include <algorithm>
#include <cmath>

#include "Log/log.h"
#include "Qxmap/qxmap.h"

namespace {

// Converts points between the window's client rectangle (mapRect) and the map extent by linear
// interpolation with half-up rounding. It also lays out mapRect so that it keeps the extent's
// aspect ratio inside the client area. LayOutMapArea writes mapRect, which ClientToMap,
// MapToClient and SetMapping then read. ZoomToArea replaces the extent with an area's widened
// bounds, and HighlightArea changes per-area frame and outline flags.
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::floor(v + 0.5)); }

}  // namespace

// Fails when mapRect has zero width or height. E.g. with mapRect x 0..100 and extent x 1000..2000,
// client x 25 becomes 1000 + 25*1000/100 = 1250.
Status GQxmap_ClientToMap(const QxmapWindowData& data, QxmapPoint* point) {
  const QxmapRect& r = data.mapRect;
  const QxmapRect& e = data.extent;
  if (r.right == r.left || r.bottom == r.top) return GLOG_TRACE(QXMAP_BAD_COMMAND);
  const double x = e.left + (static_cast<double>(point->x) - r.left) * (static_cast<double>(e.right) - e.left) /
                                (static_cast<double>(r.right) - r.left);
  const double y = e.top + (static_cast<double>(point->y) - r.top) * (static_cast<double>(e.bottom) - e.top) /
                               (static_cast<double>(r.bottom) - r.top);
  *point = QxmapPoint{Round(x), Round(y)};
  return STATUS_OK;
}

// Inverse of ClientToMap; fails on a zero-width or zero-height extent. Because both directions
// round to integers, a round trip may not return the exact starting point.
Status GQxmap_MapToClient(const QxmapWindowData& data, QxmapPoint* point) {
  const QxmapRect& r = data.mapRect;
  const QxmapRect& e = data.extent;
  if (e.right == e.left || e.bottom == e.top) return GLOG_TRACE(QXMAP_BAD_COMMAND);
  const double x = r.left + (static_cast<double>(point->x) - e.left) * (static_cast<double>(r.right) - r.left) /
                                (static_cast<double>(e.right) - e.left);
  const double y = r.top + (static_cast<double>(point->y) - e.top) * (static_cast<double>(r.bottom) - r.top) /
                               (static_cast<double>(e.bottom) - e.top);
  *point = QxmapPoint{Round(x), Round(y)};
  return STATUS_OK;
}

// Sizes are right-left and bottom-top, so either can be negative when an edge order is reversed.
QxmapMapping GQxmap_SetMapping(const QxmapWindowData& data) {
  const QxmapRect& r = data.mapRect;
  const QxmapRect& e = data.extent;
  return QxmapMapping{{r.left, r.top}, {r.right - r.left, r.bottom - r.top}, {e.left, e.top},
                      {e.right - e.left, e.bottom - e.top}};
}

// Shrinks one side so that w:h equals a:b and leaves the other side alone; a non-positive or NaN
// ratio changes nothing. E.g. w 400, h 300, a 2, b 1: c = 400 is not above d = 600, so h becomes
// 400/2 = 200.
void GQxmap_FitAspect(std::int32_t* w, std::int32_t* h, double a, double b) {
  if (!(a > 0) || !(b > 0)) return;
  const double c = b * *w;
  const double d = a * *h;
  if (c > d)
    *w = Round(d / b);
  else
    *h = Round(c / a);
}

void GQxmap_LayOutMapArea(QxmapWindowData* data, const QxmapRect& client, std::int32_t titleHeight,
                          std::int32_t textHeight, std::int32_t aspectX, std::int32_t aspectY) {
  QxmapRect rect = client;
  rect.top += titleHeight;
  const std::int32_t t = textHeight > 0 ? textHeight : 20;
  const double a = static_cast<double>(aspectX) * (static_cast<double>(data->extent.right) - data->extent.left);
  // b uses top minus bottom, so only an extent whose top value exceeds its bottom gives a positive
  // ratio; otherwise FitAspect leaves the size unchanged.
  const double b = static_cast<double>(aspectY) * (static_cast<double>(data->extent.top) - data->extent.bottom);
  // The second pass, when there is one, only shrinks a rectangle whose bottom already leaves room.
  for (int pass = 0; pass < 2; ++pass) {
    std::int32_t w = rect.right - rect.left;
    std::int32_t h = rect.bottom - rect.top;
    GQxmap_FitAspect(&w, &h, a, b);
    const std::int32_t cx = rect.left + (rect.right - rect.left) / 2;
    const std::int32_t cy = rect.top + (rect.bottom - rect.top) / 2;
    // Centres the fitted size in the current rectangle and insets each edge by 6 pixels.
    rect = QxmapRect{cx - w / 2 + 6, cy - h / 2 + 6, cx - w / 2 + w - 6, cy - h / 2 + h - 6};
    // With a footnote, 1.5 text heights must remain below the map (30 pixels for t = 20);
    // otherwise the bottom is pulled up and the fit runs again.
    if (data->footnoteFlag == 0 || client.bottom - rect.bottom >= t + t / 2) break;
    rect.bottom = client.bottom - t / 2 - t;
  }
  data->mapRect = rect;
}

// Bits 6-7 and 4-5 of style shift the position by halves of the size: 0 keeps the anchor at the
// left or top, 1 centres it, 2 puts it at the right or bottom. E.g. w 80 with across 1 moves x 40
// to the left.
QxmapPoint GQxmap_PlaceAtAnchor(std::int32_t w, std::int32_t h, const QxmapPoint& anchor, std::int32_t style) {
  const std::int32_t across = (style >> 6) & 3;
  const std::int32_t down = (style >> 4) & 3;
  return QxmapPoint{anchor.x - w * across / 2, anchor.y - h * down / 2};
}

// Rejects an array whose header magic or element size doesn't match. The first area with the key
// sets the extent to its bounds grown by QXMAP_ZOOM_AREA_MARGIN, with top raised and bottom
// lowered; fails when no area has the key.
Status GQxmap_ZoomToArea(QxmapRect* extent, const QxmapAreaArray* areas, std::int32_t key) {
  if (areas == nullptr || areas->header.magic != QXMAP_ARRAY_MAGIC ||
      areas->header.elementSize != static_cast<std::int32_t>(sizeof(QxmapArea)))
    return GLOG_TRACE(STATUS_FAILURE);
  for (const QxmapArea& area : areas->areas) {
    if (area.key != key) continue;
    const QxmapRect zoomed{area.bounds.left - QXMAP_ZOOM_AREA_MARGIN, area.bounds.top + QXMAP_ZOOM_AREA_MARGIN,
                           area.bounds.right + QXMAP_ZOOM_AREA_MARGIN, area.bounds.bottom - QXMAP_ZOOM_AREA_MARGIN};
    if (!(zoomed == *extent)) *extent = zoomed;
    return STATUS_OK;
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// Frames the label of the first area with newKey, and on the first area with oldKey clears the
// frame and sets outline. Stops once both are found; an area matching both keys is treated as the
// new one.
void GQxmap_HighlightArea(std::vector<QxmapArea>* areas, std::int32_t newKey, std::int32_t oldKey) {
  bool newDone = false;
  bool oldDone = false;
  for (QxmapArea& area : *areas) {
    if (newDone && oldDone) break;
    if (!newDone && area.key == newKey) {
      area.labelFramed = 1;
      newDone = true;
    } else if (!oldDone && area.key == oldKey) {
      area.labelFramed = 0;
      area.outline = 1;
      oldDone = true;
    }
  }
}
