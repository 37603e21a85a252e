/*
 * Records each drawing call instead of drawing it, and can print the list of records as text. The
 * setters only change the current pen, brush, font and text colour. Every Draw and clip call goes
 * through Add, which appends a record stamped with a copy of that state and hands it back so the
 * call can fill in its geometry. Text is measured from fixed metrics built on PointsToUnits, so
 * results depend only on font size and resolution.
 */
#include "reccanvas.h"

#include <cmath>
#include <cstdio>

// Converts points to device units at 72 points to the inch, rounded to nearest: 10 pt at 96 ppi is
// 13.33, so 13. Any positive size gives at least 1 unit; 0.1 pt at 96 ppi rounds to 0 and is
// raised to 1.
std::int32_t GCanvas::PointsToUnits(double points) const {
  // The test is written negated so that NaN, zero and negative sizes all give 0.
  if (!(points > 0.0)) return 0;
  const auto units = static_cast<std::int32_t>(std::lround(points * PixelsPerInch() / 72.0));
  return units < 1 ? 1 : units;
}

GRecord& GRecordCanvas::Add(GRecordKind kind) {
  // emplace_back may move the records, so a reference from an earlier Add is no longer valid after
  // this; each caller fills its record before the next call.
  GRecord& r = records_.emplace_back();
  r.kind = kind;
  r.pen = pen_;
  r.brush = brush_;
  r.font = font_;
  r.textColour = textColour_;
  return r;
}

void GRecordCanvas::SetClip(const GCanvasRect& rect) { Add(GRecordKind::Clip).rect = rect; }
void GRecordCanvas::ResetClip() { Add(GRecordKind::ResetClip); }

void GRecordCanvas::DrawLine(GCanvasPoint from, GCanvasPoint to) { Add(GRecordKind::Line).points = {from, to}; }

void GRecordCanvas::DrawPolyline(const GCanvasPoint* points, std::size_t count) {
  Add(GRecordKind::Polyline).points.assign(points, points + count);
}

void GRecordCanvas::DrawRectangle(const GCanvasRect& rect) { Add(GRecordKind::Rectangle).rect = rect; }

void GRecordCanvas::DrawPolygon(const GCanvasPoint* points, std::size_t count) {
  Add(GRecordKind::Polygon).points.assign(points, points + count);
}

void GRecordCanvas::DrawPolyPolygon(const GCanvasPoint* points, const std::size_t* counts, std::size_t rings) {
  GRecord& r = Add(GRecordKind::PolyPolygon);
  // Ring sizes are kept as given, and the points are copied as one flat run whose length is their
  // sum: counts {3, 3} copy six points. Dump splits them again by counts.
  r.counts.assign(counts, counts + rings);
  std::size_t total = 0;
  for (std::size_t i = 0; i < rings; ++i) total += counts[i];
  r.points.assign(points, points + total);
}

void GRecordCanvas::DrawEllipse(const GCanvasRect& bounds) { Add(GRecordKind::Ellipse).rect = bounds; }

void GRecordCanvas::DrawPie(const GCanvasRect& bounds, double startDegrees, double endDegrees) {
  GRecord& r = Add(GRecordKind::Pie);
  r.rect = bounds;
  r.start = startDegrees;
  r.end = endDegrees;
}

void GRecordCanvas::DrawText(std::string_view text, GCanvasPoint topLeft, double angleDegrees) {
  GRecord& r = Add(GRecordKind::Text);
  r.text = std::string(text);
  // A text record keeps only its anchor in points and reuses start for the angle.
  r.points = {topLeft};
  r.start = angleDegrees;
}

std::int32_t GRecordCanvas::Em() const { return PointsToUnits(font_.points); }

GCanvasSize GRecordCanvas::GetTextExtent(std::string_view text) {
  const std::int32_t em = Em();
  // Each byte of text counts as one character of round(0.6 em) units: at em 13 a character is 8
  // wide, so "Region" is 48 wide and 15 high.
  const auto charWidth = static_cast<std::int32_t>(std::lround(em * 0.6));
  return {static_cast<std::int32_t>(text.size()) * charWidth, em + em / 5};
}

GCanvasFontMetrics GRecordCanvas::GetFontMetrics() {
  const std::int32_t em = Em();
  // The values are cell height em + em / 5, ascent em, descent em / 5 and the same character width
  // as GetTextExtent. Integer division makes the descent 0 for any em below 5.
  return {em + em / 5, em, em / 5, static_cast<std::int32_t>(std::lround(em * 0.6))};
}

namespace {

std::string Colour(std::uint32_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GCanvas_Red(c), GCanvas_Green(c), GCanvas_Blue(c));
  return buf;
}

const char* StyleName(GCanvasLineStyle s) {
  switch (s) {
    case GCanvasLineStyle::Solid: return "solid";
    case GCanvasLineStyle::Dash: return "dash";
    case GCanvasLineStyle::Dot: return "dot";
    case GCanvasLineStyle::DashDot: return "dashdot";
    case GCanvasLineStyle::DashDotDot: return "dashdotdot";
    case GCanvasLineStyle::Null: return "null";
  }
  return "?";
}

const char* FillName(GCanvasFill f) {
  switch (f) {
    case GCanvasFill::Solid: return "solid";
    case GCanvasFill::Null: return "null";
    case GCanvasFill::Horizontal: return "horizontal";
    case GCanvasFill::Vertical: return "vertical";
    case GCanvasFill::ForwardDiagonal: return "fdiagonal";
    case GCanvasFill::BackwardDiagonal: return "bdiagonal";
    case GCanvasFill::Cross: return "cross";
    case GCanvasFill::DiagonalCross: return "diagcross";
  }
  return "?";
}

std::string Pen(const GCanvasPen& p) {
  if (p.style == GCanvasLineStyle::Null) return " pen null";
  return " pen " + Colour(p.colour) + "/" + std::to_string(p.width) + "/" + StyleName(p.style);
}

std::string Brush(const GCanvasBrush& b) {
  if (b.fill == GCanvasFill::Null) return " brush null";
  std::string s = " brush " + Colour(b.colour) + "/" + FillName(b.fill);
  // The background colour is written only for a hatched fill drawn opaque, since a solid fill
  // leaves no gaps to show it.
  if (b.fill != GCanvasFill::Solid && b.opaque) s += "/on" + Colour(b.background);
  return s;
}

std::string Point(GCanvasPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string Points(const std::vector<GCanvasPoint>& pts, std::size_t from, std::size_t count) {
  std::string s;
  for (std::size_t i = from; i < from + count; ++i) s += " " + Point(pts[i]);
  return s;
}

std::string Rect(const GCanvasRect& r) { return " " + Point({r.left, r.top}) + " " + Point({r.right, r.bottom}); }

std::string Number(double v) {
  char buf[32];
  // %g writes whole numbers without a fraction, so 90 prints as 90 and 180.5 as 180.5.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::string GRecordCanvas::Dump() const {
  std::string out;
  for (const GRecord& r : records_) {
    switch (r.kind) {
      case GRecordKind::Line: out += "line" + Points(r.points, 0, r.points.size()) + Pen(r.pen); break;
      case GRecordKind::Polyline: out += "polyline" + Points(r.points, 0, r.points.size()) + Pen(r.pen); break;
      case GRecordKind::Rectangle: out += "rect" + Rect(r.rect) + Pen(r.pen) + Brush(r.brush); break;
      case GRecordKind::Polygon: out += "polygon" + Points(r.points, 0, r.points.size()) + Pen(r.pen) + Brush(r.brush); break;
      case GRecordKind::PolyPolygon: {
        out += "polypolygon";
        std::size_t at = 0;
        for (std::size_t i = 0; i < r.counts.size(); ++i) {
          // substr(1) drops the space that Points puts before the first point, so each ring reads
          // (0,0 10,0 10,10), and later rings follow a " | " separator.
          out += (i == 0 ? " (" : " | (") + Points(r.points, at, r.counts[i]).substr(1) + ")";
          at += r.counts[i];
        }
        out += Pen(r.pen) + Brush(r.brush);
        break;
      }
      case GRecordKind::Ellipse: out += "ellipse" + Rect(r.rect) + Pen(r.pen) + Brush(r.brush); break;
      case GRecordKind::Pie:
        out += "pie" + Rect(r.rect) + " " + Number(r.start) + ".." + Number(r.end) + Pen(r.pen) + Brush(r.brush);
        break;
      case GRecordKind::Text: {
        out += "text " + Point(r.points[0]) + " \"" + r.text + "\"";
        // The angle appears only when it is not zero, and the style letters b, i, u appear only
        // when at least one is set.
        if (r.start != 0.0) out += " angle " + Number(r.start);
        std::string style;
        if (r.font.bold) style += "b";
        if (r.font.italic) style += "i";
        if (r.font.underline) style += "u";
        out += " font " + r.font.face + "/" + Number(r.font.points) + (style.empty() ? "" : "/" + style);
        out += " colour " + Colour(r.textColour);
        break;
      }
      case GRecordKind::Clip: out += "clip" + Rect(r.rect); break;
      case GRecordKind::ResetClip: out += "noclip"; break;
    }
    out += "\n";
  }
  return out;
}
