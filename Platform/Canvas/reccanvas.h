// A canvas that keeps what is drawn: the layout and drawing tests of charts and maps read its
// records or its text dump instead of pixels.
//
// Text metrics are fixed so that the tests do not depend on the fonts of the machine: with
// em = the font's size in units (points x PixelsPerInch / 72, rounded), every character is
// 0.6 em wide (rounded), a text cell is em + em / 5 high with ascent em and descent em / 5.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

enum class GRecordKind : std::uint8_t { Line, Polyline, Rectangle, Polygon, PolyPolygon, Ellipse, Pie, Text, Clip, ResetClip };

// One drawing call with the state it was drawn in. points hold the corners (a line's two ends,
// a rectangle's top left and bottom right); counts the rings of a poly-polygon.
struct GRecord {
  GRecordKind kind = GRecordKind::Line;
  std::vector<GCanvasPoint> points;
  std::vector<std::size_t> counts;
  GCanvasRect rect;
  double start = 0.0;
  double end = 0.0;
  std::string text;
  GCanvasPen pen;
  GCanvasBrush brush;
  GCanvasFont font;
  std::uint32_t textColour = 0;
};

class GRecordCanvas : public GCanvas {
 public:
  explicit GRecordCanvas(double pixelsPerInch = 96.0) : ppi_(pixelsPerInch) {}

  double PixelsPerInch() const override { return ppi_; }
  void SetPen(const GCanvasPen& pen) override { pen_ = pen; }
  void SetBrush(const GCanvasBrush& brush) override { brush_ = brush; }
  void SetFont(const GCanvasFont& font) override { font_ = font; }
  void SetTextColour(std::uint32_t colour) override { textColour_ = colour; }
  void SetClip(const GCanvasRect& rect) override;
  void ResetClip() override;

  void DrawLine(GCanvasPoint from, GCanvasPoint to) override;
  void DrawPolyline(const GCanvasPoint* points, std::size_t count) override;
  void DrawRectangle(const GCanvasRect& rect) override;
  void DrawPolygon(const GCanvasPoint* points, std::size_t count) override;
  void DrawPolyPolygon(const GCanvasPoint* points, const std::size_t* counts, std::size_t rings) override;
  void DrawEllipse(const GCanvasRect& bounds) override;
  void DrawPie(const GCanvasRect& bounds, double startDegrees, double endDegrees) override;
  void DrawText(std::string_view text, GCanvasPoint topLeft, double angleDegrees = 0.0) override;
  GCanvasSize GetTextExtent(std::string_view text) override;
  GCanvasFontMetrics GetFontMetrics() override;

  const std::vector<GRecord>& Records() const { return records_; }
  void Clear() { records_.clear(); }
  // One line per record: the kind, its geometry and the parts of the state that it uses, e.g.
  //   rect 10,20 110,80 pen #000000/0/solid brush #FF0000/solid
  //   text 12,4 "Population" font Arial/10/b colour #000000
  // Colours are written #RRGGBB.
  std::string Dump() const;

 private:
  GRecord& Add(GRecordKind kind);
  std::int32_t Em() const;
  double ppi_;
  GCanvasPen pen_;
  GCanvasBrush brush_;
  GCanvasFont font_;
  std::uint32_t textColour_ = 0;
  std::vector<GRecord> records_;
};
