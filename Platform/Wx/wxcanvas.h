// The canvas of charts and maps on wx: draws on any wxDC (a window's paint DC through wxGCDC, a
// bitmap, an SVG file, a print page), and makes the pictures that Copy puts on the clipboard.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/image.h>

#include "Canvas/canvas.h"

class GWxCanvas : public GCanvas {
 public:
  // dc must outlive the canvas. The resolution (logical units per inch) is the device's through
  // the dc's scale, or pixelsPerInch when it is given (a picture drawn for the screen's 96).
  explicit GWxCanvas(wxDC& dc, double pixelsPerInch = 0.0);

  double PixelsPerInch() const override { return ppi_; }
  void SetPen(const GCanvasPen& pen) override;
  void SetBrush(const GCanvasBrush& brush) override;
  void SetFont(const GCanvasFont& font) override;
  void SetTextColour(std::uint32_t colour) override;
  void SetAntialias(bool smooth) override;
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

  wxDC& Dc() { return dc_; }

 private:
  // Fills with the brush's background first when an opaque hatch asks for it, then draws.
  template <class Draw>
  void Shape(Draw draw);
  const wxPoint* Convert(const GCanvasPoint* points, std::size_t count);
  wxDC& dc_;
  double ppi_ = 96.0;
  // wx sizes a font of p points as p * device PPI / 72 logical units whatever the scale.
  double fontScale_ = 1.0;
  GCanvasPen pen_{0, 0, GCanvasLineStyle::Null};
  GCanvasBrush brush_{0, GCanvasFill::Null, false, 0};
  GCanvasFont font_;
  bool fontSet_ = false;
  wxBrush wxBrush_;
  wxBrush background_;
  std::vector<wxPoint> buffer_;
};

using GCanvasDraw = std::function<void(GCanvas&)>;

// Draws into a white picture of size at the screen's 96 units per inch, anti-aliased as on the
// screen (a cairo image behind wxGCDC: no display needed).
wxImage GWxCanvas_RenderImage(const wxSize& size, const GCanvasDraw& draw);
// The SVG document of the drawing; empty when it could not be made.
std::string GWxCanvas_RenderSvg(const wxSize& size, const GCanvasDraw& draw);
// Writes a one-page PDF document of pageWidthPt x pageHeightPt points (A4 unless given) with
// the drawing of size units centred inside 36-point margins, scaled to fit with its proportions
// kept. The file is written under a temporary name beside path and renamed over it only when
// complete; false (and no file) when it could not be written.
bool GWxCanvas_RenderPdf(const std::string& path, const wxSize& size, const GCanvasDraw& draw,
                         double pageWidthPt = 595.2756, double pageHeightPt = 841.8898);
// Puts the drawing on the clipboard as a PNG picture and an SVG document ("image/svg+xml").
// False when the clipboard cannot be opened.
bool GWxCanvas_CopyToClipboard(const wxSize& size, const GCanvasDraw& draw);
