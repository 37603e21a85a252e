// The drawing surface of charts and maps.
//
// A chart or a map is drawn as a list of plain shapes and texts through GCanvas, so that one
// drawing routine serves the screen, paper, the clipboard's pictures and the tests: the wx
// implementation (Platform/Wx/wxcanvas.h) draws on any wxDC (a window, a bitmap, an SVG file, a
// print page), and GRecordCanvas (reccanvas.h) keeps what was drawn as readable records with
// fixed text metrics.
//
// Coordinates are the device's logical units, x to the right and y downward, in whole units as
// the device draws them. Colours are 0x00BBGGRR, the layout of the table files' colour values.
// Texts are the program's own bytes (code page 1252). Fonts are sized in points; the canvas turns
// points into its units through its resolution (PixelsPerInch), so a 10-point text is 10 points
// on the screen and on paper alike.
//
// The current pen outlines and the current brush fills every closed shape; a null pen or a null
// brush leaves that part out. Drawing never fails: a canvas with nothing behind it draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// 0x00BBGGRR.
constexpr std::uint32_t GCanvas_Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
         (static_cast<std::uint32_t>(b) << 16);
}
constexpr std::uint8_t GCanvas_Red(std::uint32_t c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GCanvas_Green(std::uint32_t c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t GCanvas_Blue(std::uint32_t c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

struct GCanvasPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const GCanvasPoint&) const = default;
};

// left and top are inside; right and bottom are one past the last unit, so width = right - left.
struct GCanvasRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool Contains(GCanvasPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const GCanvasRect&) const = default;
};

struct GCanvasSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const GCanvasSize&) const = default;
};

enum class GCanvasLineStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Null };

// width 0 is the thinnest line the device draws (one pixel on the screen).
struct GCanvasPen {
  std::uint32_t colour = 0;
  std::int32_t width = 0;
  GCanvasLineStyle style = GCanvasLineStyle::Solid;
  bool operator==(const GCanvasPen&) const = default;
};

enum class GCanvasFill : std::uint8_t {
  Solid,
  Null,
  Horizontal,  // hatches: lines in the brush colour over the background below
  Vertical,
  ForwardDiagonal,   // lines rising to the right
  BackwardDiagonal,  // lines falling to the right
  Cross,
  DiagonalCross,
};

// A hatch is drawn over `background` when `opaque`, else over what is already there.
struct GCanvasBrush {
  std::uint32_t colour = GCanvas_Rgb(255, 255, 255);
  GCanvasFill fill = GCanvasFill::Solid;
  bool opaque = false;
  std::uint32_t background = GCanvas_Rgb(255, 255, 255);
  bool operator==(const GCanvasBrush&) const = default;
};

struct GCanvasFont {
  std::string face = "Arial";
  double points = 10.0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const GCanvasFont&) const = default;
};

// Of the current font, in logical units: height = ascent + descent.
struct GCanvasFontMetrics {
  std::int32_t height = 0;
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  std::int32_t averageCharWidth = 0;
  bool operator==(const GCanvasFontMetrics&) const = default;
};

class GCanvas {
 public:
  virtual ~GCanvas() = default;

  // Logical units per inch (vertical; the devices here are square).
  virtual double PixelsPerInch() const = 0;
  // points (1/72 inch) in logical units, rounded; at least 1 for a positive size.
  std::int32_t PointsToUnits(double points) const;

  virtual void SetPen(const GCanvasPen& pen) = 0;
  virtual void SetBrush(const GCanvasBrush& brush) = 0;
  virtual void SetFont(const GCanvasFont& font) = 0;
  virtual void SetTextColour(std::uint32_t colour) = 0;

  // Smoothed (anti-aliased) edges of the shapes drawn next, where the device smooths at all (on
  // by default). Dense drawings with a shape in every unit turn it off: smoothing shows nothing
  // there and costs the device most of its time.
  virtual void SetAntialias(bool smooth) { (void)smooth; }

  // Clipping to a rectangle until ResetClip; clips do not nest.
  virtual void SetClip(const GCanvasRect& rect) = 0;
  virtual void ResetClip() = 0;

  virtual void DrawLine(GCanvasPoint from, GCanvasPoint to) = 0;
  virtual void DrawPolyline(const GCanvasPoint* points, std::size_t count) = 0;
  virtual void DrawRectangle(const GCanvasRect& rect) = 0;
  virtual void DrawPolygon(const GCanvasPoint* points, std::size_t count) = 0;
  // Several closed rings filled together by the odd-even rule (areas with holes, islands).
  // counts[i] points of ring i follow each other in points.
  virtual void DrawPolyPolygon(const GCanvasPoint* points, const std::size_t* counts, std::size_t rings) = 0;
  virtual void DrawEllipse(const GCanvasRect& bounds) = 0;
  // A pie slice of the ellipse in bounds, from startDegrees to endDegrees counter-clockwise,
  // 0 at three o'clock.
  virtual void DrawPie(const GCanvasRect& bounds, double startDegrees, double endDegrees) = 0;

  // Text in the current font and text colour with its cell's top left at (x, y), turned by
  // angleDegrees counter-clockwise about that point. No background is painted.
  virtual void DrawText(std::string_view text, GCanvasPoint topLeft, double angleDegrees = 0.0) = 0;
  // The unturned extent of text in the current font; the height of an empty text is the font's.
  virtual GCanvasSize GetTextExtent(std::string_view text) = 0;
  virtual GCanvasFontMetrics GetFontMetrics() = 0;
};
