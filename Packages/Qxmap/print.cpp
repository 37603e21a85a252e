// The map on one printed page: the same picture as the screen at the page's scale, drawn from a
// copy of the window data so that the screen's extent, selection and labels stay as they are.
#include <algorithm>

#include "Log/log.h"
#include "Qxmap/qxmap.h"
#include "Qxmap/qxmap_p.h"

Status GQxmap_PrintJob(QxmapWindow* window, GCanvas& canvas, GCanvasSize page, const QxmapTick& tick) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  if (window->areas == nullptr || window->areas->header.magic != QXMAP_ARRAY_MAGIC) return GLOG_TRACE(STATUS_FAILURE);
  const QxmapWindowData& screen = *window->data;
  QxmapWindowData data = screen;
  canvas.SetFont(GQxmap_LabelFont(data));
  const GCanvasFontMetrics metrics = canvas.GetFontMetrics();
  const std::int32_t mx = std::max(1, metrics.averageCharWidth);
  const std::int32_t my = std::max(1, metrics.height / 2);

  // The title at the top centre of the page; the map below it.
  QxmapLabel title = window->title;
  GQxmap_MeasureLines(&title, canvas);
  title.width += 2 * mx - 7;
  title.height += 2 * my - 7;
  title.anchor = QxmapPoint{page.width / 2, 0};
  title.style = QXMAP_STYLE_TITLE;
  const std::int32_t top = title.lines.empty() ? 0 : title.height;
  QxmapRect rect{mx, top + my, page.width - mx, page.height - my};
  const std::int32_t lineHeight = metrics.height;
  for (int pass = 0; pass < 2; ++pass) {
    std::int32_t w = rect.right - rect.left;
    std::int32_t h = rect.bottom - rect.top;
    GQxmap_FitAspect(&w, &h, static_cast<double>(data.extent.right) - data.extent.left,
                     static_cast<double>(data.extent.top) - data.extent.bottom);
    const std::int32_t cx = rect.left + (rect.right - rect.left) / 2;
    const std::int32_t cy = rect.top + (rect.bottom - rect.top) / 2;
    rect = QxmapRect{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    if (data.footnoteFlag == 0 || page.height - rect.bottom >= 2 * lineHeight) break;
    rect.bottom = page.height - 2 * lineHeight;
  }
  data.mapRect = rect;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return GLOG_TRACE(STATUS_FAILURE);

  canvas.ResetClip();
  std::vector<std::vector<std::int32_t>> shapes(window->areas->areas.size());
  if (const Status st = GQxmap_DrawAreas(window, data, canvas, &shapes, &tick); st != STATUS_OK)
    return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  canvas.SetFont(GQxmap_LabelFont(data));
  if (data.footnoteFlag != 0 && !data.footnote.empty()) {
    canvas.SetTextColour(0);
    canvas.DrawText(data.footnote, GCanvasPoint{rect.left, rect.bottom + lineHeight / 2});
  }

  // The legend where the user put it on the screen, kept inside the printed map.
  GCanvasSize legend;
  GLOG_CHECK(GQxmap_MeasureLegend(window, canvas, &legend));
  QxmapRect legendBox{};
  if (legend.width > 0) {
    QxmapPoint at{window->legend.left, window->legend.top};
    if (GQxmap_ClientToMap(screen, &at) != STATUS_OK || GQxmap_MapToClient(data, &at) != STATUS_OK)
      at = QxmapPoint{rect.left, rect.top};
    at.x = std::min(at.x, rect.right - legend.width);
    at.y = std::min(at.y, rect.bottom - legend.height - 1);
    at.x = std::max(at.x, rect.left);
    at.y = std::max(at.y, rect.top);
    GLOG_CHECK(GQxmap_DrawLegend(window, canvas, at));
    legendBox = QxmapRect{at.x, at.y, at.x + legend.width, at.y + legend.height + 1};
  }

  // Labels: the selected first is drawn last so that it lies on top.
  canvas.SetFont(GQxmap_LabelFont(data));
  if ((data.options & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) != 0) {
    // The labels at the page's scale, placed off each other on the page's own shapes.
    const auto& areas = window->areas->areas;
    std::vector<QxmapLabel> printed(areas.size());
    std::vector<QxmapLabel*> labels(areas.size(), nullptr);
    std::vector<const std::vector<std::int32_t>*> placedOn(areas.size(), nullptr);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      const QxmapArea& a = areas[i];
      if (!GQxmap_LabelShown(data, a)) continue;
      QxmapPoint anchor = a.label.anchor;
      if (GQxmap_ClientToMap(screen, &anchor) != STATUS_OK || GQxmap_MapToClient(data, &anchor) != STATUS_OK) continue;
      printed[i] = a.label;
      GQxmap_MeasureLines(&printed[i], canvas);
      printed[i].anchor = anchor;
      labels[i] = &printed[i];
      placedOn[i] = &shapes[i];
    }
    GQxmap_PlaceAreaLabels(data, areas, labels, placedOn, legendBox);
    for (const std::int32_t i : GQxmap_LabelZOrder(data, static_cast<std::int32_t>(areas.size()))) {
      const QxmapLabel& label = printed[static_cast<std::size_t>(i)];
      if (labels[static_cast<std::size_t>(i)] == nullptr || label.covered) continue;
      GQxmap_DrawLines(label, areas[static_cast<std::size_t>(i)].labelFramed != 0, canvas);
      if (tick) {
        if (const Status st = tick(10); st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
      }
    }
  }
  title.background = 0xFFFFFF;
  GQxmap_DrawLines(title, false, canvas);
  return STATUS_OK;
}
