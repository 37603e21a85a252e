// Labels and the title line: counted lines in a fixed record, boxes placed at anchor points.
#include <algorithm>
#include <cstring>

#include "Qxmap/qxmap.h"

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
    if (n == 0) break;  // an empty line ends the text
    const std::size_t kept = std::min<std::size_t>(n, QXMAP_LABEL_LINE_MAX);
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

QxmapRect GQxmap_LabelRect(const QxmapLabel& label) {
  const QxmapPoint at = GQxmap_PlaceAtAnchor(label.width, label.height, label.anchor, label.style);
  return QxmapRect{at.x, at.y, at.x + label.width, at.y + label.height};
}

void GQxmap_MeasureLines(QxmapLabel* label, GCanvas& canvas) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  for (const std::string& line : label->lines) {
    const GCanvasSize size = canvas.GetTextExtent(line);
    width = std::max(width, size.width);
    height += size.height;
  }
  label->width = label->lines.empty() ? 0 : width + 7;
  label->height = label->lines.empty() ? 0 : height + 7;
  label->measure = false;
}

GCanvasFont GQxmap_LabelFont(const QxmapWindowData& data) {
  GCanvasFont font;
  font.face = "Arial";
  font.points = data.labelPointSize > 0 ? data.labelPointSize : 10;
  return font;
}

void GQxmap_DrawLines(const QxmapLabel& label, bool selected, GCanvas& canvas) {
  if (label.lines.empty() || label.width <= 0) return;
  const QxmapRect r = GQxmap_LabelRect(label);
  GCanvasRect box{r.left, r.top, r.right, r.bottom};
  const bool framed = (label.style & 0x02) == 0;
  canvas.SetBrush(GCanvasBrush{label.background, GCanvasFill::Solid});
  if (framed) {
    canvas.SetPen(GCanvasPen{0x808080, 0});
    canvas.DrawRectangle(box);
    box = GCanvasRect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    if (selected) {
      canvas.SetPen(GCanvasPen{0, 0});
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
  canvas.SetClip(GCanvasRect{r.left, r.top, r.right, r.bottom});
  for (const std::string& line : label.lines) {
    std::int32_t x = box.left;
    if (!framed) x = box.left + (box.Width() - canvas.GetTextExtent(line).width) / 2;
    canvas.DrawText(line, GCanvasPoint{x, y});
    y += m.height;
  }
  canvas.ResetClip();
}
