/*
 * Draws the program's canvas calls on a wxDC and renders drawings into a bitmap, SVG text, a PDF
 * page or the clipboard through cairo. GWxCanvas caches the current pen, brush and font and skips
 * repeated sets. Shapes go through Shape, which lays an opaque hatched brush over its background
 * colour. Each render function builds a cairo surface, wraps it in a wxGCDC, runs the draw
 * callback on a GWxCanvas at 96 units per inch and then reads or finishes the surface.
 */
#include "wxcanvas.h"
#include "wxpdffile.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <unistd.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <iterator>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include "Posix/folders.h"
#include "wxtext.h"

namespace {

// Only the red, green and blue parts reach wx, so the colour is always opaque.
wxColour Wx(std::uint32_t c) { return wxColour(GCanvas_Red(c), GCanvas_Green(c), GCanvas_Blue(c)); }

// Dash patterns in pen widths, for the style wx lacks.
const wxDash kDashDotDot[] = {6, 2, 1, 2, 1, 2};

wxBrushStyle Style(GCanvasFill f) {
  switch (f) {
    case GCanvasFill::Solid: return wxBRUSHSTYLE_SOLID;
    case GCanvasFill::Null: return wxBRUSHSTYLE_TRANSPARENT;
    case GCanvasFill::Horizontal: return wxBRUSHSTYLE_HORIZONTAL_HATCH;
    case GCanvasFill::Vertical: return wxBRUSHSTYLE_VERTICAL_HATCH;
    case GCanvasFill::ForwardDiagonal: return wxBRUSHSTYLE_FDIAGONAL_HATCH;
    case GCanvasFill::BackwardDiagonal: return wxBRUSHSTYLE_BDIAGONAL_HATCH;
    case GCanvasFill::Cross: return wxBRUSHSTYLE_CROSS_HATCH;
    case GCanvasFill::DiagonalCross: return wxBRUSHSTYLE_CROSSDIAG_HATCH;
  }
  // Reached only for a value outside the listed enumerators.
  return wxBRUSHSTYLE_SOLID;
}

}  // namespace

// A positive pixelsPerInch is used as given. Otherwise the device PPI is divided by the combined
// user and logical scale: at 96 PPI with a scale of 2, ppi_ is 48 and fontScale_ is 0.5.
GWxCanvas::GWxCanvas(wxDC& dc, double pixelsPerInch) : dc_(dc) {
  double sx = 1.0, sy = 1.0, lx = 1.0, ly = 1.0;
  dc_.GetUserScale(&sx, &sy);
  dc_.GetLogicalScale(&lx, &ly);
  const double devicePpi = dc_.GetPPI().y > 0 ? dc_.GetPPI().y : 96;
  const double scale = sy * ly;
  ppi_ = pixelsPerInch > 0.0 ? pixelsPerInch : (scale > 0.0 ? devicePpi / scale : devicePpi);
  fontScale_ = ppi_ / devicePpi;
  // SetPen and SetBrush return early for a value equal to the one they hold, so a first call with
  // the members' initial values leaves these transparent settings in place.
  dc_.SetPen(*wxTRANSPARENT_PEN);
  dc_.SetBrush(*wxTRANSPARENT_BRUSH);
  dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void GWxCanvas::SetPen(const GCanvasPen& pen) {
  if (pen == pen_) return;
  pen_ = pen;
  if (pen.style == GCanvasLineStyle::Null) {
    dc_.SetPen(*wxTRANSPARENT_PEN);
    return;
  }
  // A width of 0 is drawn as 1. Styles without a case here keep the solid style of the wxPen
  // constructor.
  wxPen p(Wx(pen.colour), pen.width < 1 ? 1 : pen.width);
  switch (pen.style) {
    case GCanvasLineStyle::Dash: p.SetStyle(wxPENSTYLE_SHORT_DASH); break;
    case GCanvasLineStyle::Dot: p.SetStyle(wxPENSTYLE_DOT); break;
    case GCanvasLineStyle::DashDot: p.SetStyle(wxPENSTYLE_DOT_DASH); break;
    case GCanvasLineStyle::DashDotDot:
      p.SetStyle(wxPENSTYLE_USER_DASH);
      p.SetDashes(static_cast<int>(std::size(kDashDotDot)), kDashDotDot);
      break;
    default: break;
  }
  dc_.SetPen(p);
}

void GWxCanvas::SetBrush(const GCanvasBrush& brush) {
  if (brush == brush_) return;
  brush_ = brush;
  // background_ is kept for Shape's underlay and is set even when the brush does not use it.
  wxBrush_ = brush.fill == GCanvasFill::Null ? *wxTRANSPARENT_BRUSH : wxBrush(Wx(brush.colour), Style(brush.fill));
  background_ = wxBrush(Wx(brush.background));
  dc_.SetBrush(wxBrush_);
}

void GWxCanvas::SetFont(const GCanvasFont& font) {
  // fontSet_ makes the first call always reach the DC, even when font equals the initial font_.
  if (fontSet_ && font == font_) return;
  font_ = font;
  fontSet_ = true;
  // A size of 0 or less becomes 1 point. The size is then scaled: 12 points at fontScale_ 0.5 asks
  // wx for 6.
  wxFontInfo info((font.points > 0.0 ? font.points : 1.0) * fontScale_);
  info.FaceName(GWx_ToWx(font.face)).Bold(font.bold).Italic(font.italic).Underlined(font.underline);
  dc_.SetFont(wxFont(info));
}

// Not cached, so every call reaches the DC.
void GWxCanvas::SetTextColour(std::uint32_t colour) { dc_.SetTextForeground(Wx(colour)); }

void GWxCanvas::SetAntialias(bool smooth) {
  // Has no effect on a DC that is not a wxGCDC with a graphics context.
  if (auto* gcdc = dynamic_cast<wxGCDC*>(&dc_); gcdc != nullptr && gcdc->GetGraphicsContext() != nullptr) {
    gcdc->GetGraphicsContext()->SetAntialiasMode(smooth ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
  }
}

namespace {

// A wxGCDC made over a context of its own (a cairo picture or PDF page) does not know its size,
// and its DestroyClippingRegion clips to that empty size: such a context is clipped directly.
wxGraphicsContext* SizelessContext(wxDC& dc) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  if (gc == nullptr) return nullptr;
  const wxSize size = dc.GetSize();
  return size.x <= 0 || size.y <= 0 ? gc : nullptr;
}

}  // namespace

void GWxCanvas::SetClip(const GCanvasRect& rect) {
  if (wxGraphicsContext* gc = SizelessContext(dc_)) {
    gc->ResetClip();
    gc->Clip(rect.left, rect.top, rect.Width(), rect.Height());
    return;
  }
  // wx intersects a new clipping region with the current one, so the old region is dropped first
  // and the rectangle replaces it.
  dc_.DestroyClippingRegion();
  dc_.SetClippingRegion(rect.left, rect.top, rect.Width(), rect.Height());
}

void GWxCanvas::ResetClip() {
  if (wxGraphicsContext* gc = SizelessContext(dc_)) {
    gc->ResetClip();
    return;
  }
  dc_.DestroyClippingRegion();
}

template <class Draw>
void GWxCanvas::Shape(Draw draw) {
  // The underlay is drawn only for an opaque hatched brush. The first pass fills the shape with
  // background_ and no pen, and the second lays the hatch and outline over it.
  const bool underlay = brush_.opaque && brush_.fill != GCanvasFill::Solid && brush_.fill != GCanvasFill::Null;
  if (underlay) {
    const wxPen pen = dc_.GetPen();
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(background_);
    draw();
    dc_.SetBrush(wxBrush_);
    dc_.SetPen(pen);
  }
  draw();
}

// buffer_ is reused, so the pointer holds only until the next Convert. The callers convert before
// Shape, so both passes draw the same points.
const wxPoint* GWxCanvas::Convert(const GCanvasPoint* points, std::size_t count) {
  buffer_.resize(count);
  for (std::size_t i = 0; i < count; ++i) buffer_[i] = wxPoint(points[i].x, points[i].y);
  return buffer_.data();
}

void GWxCanvas::DrawLine(GCanvasPoint from, GCanvasPoint to) { dc_.DrawLine(from.x, from.y, to.x, to.y); }

void GWxCanvas::DrawPolyline(const GCanvasPoint* points, std::size_t count) {
  // One point or none draws nothing.
  if (count < 2) return;
  dc_.DrawLines(static_cast<int>(count), Convert(points, count));
}

void GWxCanvas::DrawRectangle(const GCanvasRect& rect) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  Shape([&] { dc_.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height()); });
}

void GWxCanvas::DrawPolygon(const GCanvasPoint* points, std::size_t count) {
  if (count < 2) return;
  const wxPoint* pts = Convert(points, count);
  Shape([&] { dc_.DrawPolygon(static_cast<int>(count), pts, 0, 0, wxODDEVEN_RULE); });
}

void GWxCanvas::DrawPolyPolygon(const GCanvasPoint* points, const std::size_t* counts, std::size_t rings) {
  if (rings == 0) return;
  // counts must hold rings entries and points their sum. For counts {4,3}, 7 points are converted,
  // and each ring closes on its own.
  std::vector<int> n(rings);
  std::size_t total = 0;
  for (std::size_t i = 0; i < rings; ++i) {
    n[i] = static_cast<int>(counts[i]);
    total += counts[i];
  }
  const wxPoint* pts = Convert(points, total);
  Shape([&] { dc_.DrawPolyPolygon(static_cast<int>(rings), n.data(), pts, 0, 0, wxODDEVEN_RULE); });
}

void GWxCanvas::DrawEllipse(const GCanvasRect& bounds) {
  // Unlike the rectangle and pie, an empty bounds is passed on to wx unchecked.
  Shape([&] { dc_.DrawEllipse(bounds.left, bounds.top, bounds.Width(), bounds.Height()); });
}

void GWxCanvas::DrawPie(const GCanvasRect& bounds, double startDegrees, double endDegrees) {
  if (bounds.Width() <= 0 || bounds.Height() <= 0) return;
  // wx's graphics device draws the slice as one path: the arc and both radii.
  Shape([&] { dc_.DrawEllipticArc(bounds.left, bounds.top, bounds.Width(), bounds.Height(), startDegrees, endDegrees); });
}

void GWxCanvas::DrawText(std::string_view text, GCanvasPoint topLeft, double angleDegrees) {
  if (text.empty()) return;
  // Only an angle of exactly 0 takes the plain text call.
  if (angleDegrees == 0.0)
    dc_.DrawText(GWx_ToWx(text), topLeft.x, topLeft.y);
  else
    dc_.DrawRotatedText(GWx_ToWx(text), topLeft.x, topLeft.y, angleDegrees);
}

GCanvasSize GWxCanvas::GetTextExtent(std::string_view text) {
  // Empty text still has the font's line height, so an empty line takes up vertical space.
  if (text.empty()) return {0, GetFontMetrics().height};
  wxCoord w = 0, h = 0;
  dc_.GetTextExtent(GWx_ToWx(text), &w, &h);
  return {w, h};
}

GCanvasFontMetrics GWxCanvas::GetFontMetrics() {
  const wxFontMetrics m = dc_.GetFontMetrics();
  return {m.height, m.ascent, m.descent, m.averageWidth};
}

wxImage GWxCanvas_RenderImage(const wxSize& size, const GCanvasDraw& draw) {
  // A zero or negative size becomes 1 pixel, and the picture starts white. Without a cairo
  // renderer or context, the image stays white.
  const int w = size.x > 0 ? size.x : 1;
  const int h = size.y > 0 ? size.y : 1;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
  if (wxGraphicsContext* context = renderer != nullptr ? renderer->CreateContextFromNativeContext(cr) : nullptr) {
    wxGCDC gc(context);
    GWxCanvas canvas(gc, 96.0);
    draw(canvas);
  }
  // The wxGCDC has already gone out of scope here, so its context is released before cr.
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The image data starts uninitialised, and the loop below writes all w*h*3 bytes.
  wxImage image(w, h, false);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* out = image.GetData();
  for (int y = 0; y < h; ++y) {
    // Rows are addressed by cairo's stride, which may be larger than w*4.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t px = row[x];  // 0x00RRGGBB in native order
      *out++ = static_cast<unsigned char>((px >> 16) & 0xFF);
      *out++ = static_cast<unsigned char>((px >> 8) & 0xFF);
      *out++ = static_cast<unsigned char>(px & 0xFF);
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

std::string GWxCanvas_RenderSvg(const wxSize& size, const GCanvasDraw& draw) {
  // A cairo SVG surface written to memory: the same drawing path as the picture, in points, so
  // the document is 96 units per inch drawn at 0.75 point a unit.
  std::string out;
  // The callback never fails, so only the surface itself can make the result empty.
  const auto append = [](void* closure, const unsigned char* data, unsigned int length) -> cairo_status_t {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  // The canvas size is converted to points: 400 by 300 units gives a 300 by 225 point document.
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append, &out, size.x * 0.75, size.y * 0.75);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return {};
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
  if (wxGraphicsContext* context = renderer != nullptr ? renderer->CreateContextFromNativeContext(cr) : nullptr) {
    wxGCDC gc(context);
    // Scales the 96-unit inch onto 72 points.
    gc.SetUserScale(0.75, 0.75);
    GWxCanvas canvas(gc, 96.0);
    draw(canvas);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  // An error while finishing the surface gives an empty string instead of partial SVG.
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? out : std::string();
}

bool GWxCanvas_RenderPdf(const std::string& path, const wxSize& size, const GCanvasDraw& draw, double pageWidthPt,
                         double pageHeightPt) {
  // A margin of 36 points on each side, so the page must be wider and taller than 72 points. A NaN
  // page size also fails these tests.
  constexpr double kMargin = 36.0;
  if (path.empty() || size.x < 1 || size.y < 1 || !(pageWidthPt > 2 * kMargin) || !(pageHeightPt > 2 * kMargin)) {
    return false;
  }
  GWxPdfFile file;
  if (file.Open(path) != STATUS_OK) return false;
  cairo_surface_t* surface = file.CreateSurface(pageWidthPt, pageHeightPt);
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_t* cr = cairo_create(surface);
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
    wxGraphicsContext* context = renderer != nullptr ? renderer->CreateContextFromNativeContext(cr) : nullptr;
    ok = context != nullptr;
    if (ok) {
      // The drawing in its own units (96 an inch), scaled onto the page in points.
      const double scale = std::min((pageWidthPt - 2 * kMargin) / size.x, (pageHeightPt - 2 * kMargin) / size.y);
      wxGCDC gc(context);
      gc.SetDeviceOrigin(static_cast<wxCoord>((pageWidthPt - size.x * scale) / 2.0),
                         static_cast<wxCoord>((pageHeightPt - size.y * scale) / 2.0));
      gc.SetUserScale(scale, scale);
      GWxCanvas canvas(gc, 96.0);
      draw(canvas);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  }
  // The surface is released on every path. Commit is tried only when the drawing and the surface
  // both succeeded.
  cairo_surface_destroy(surface);
  return ok && file.Commit() == STATUS_OK;
}

bool GWxCanvas_CopyToClipboard(const wxSize& size, const GCanvasDraw& draw) {
  // The draw callback runs twice, once for each format, and must draw the same picture both times.
  const wxBitmap bitmap(GWxCanvas_RenderImage(size, draw));
  const std::string svg = GWxCanvas_RenderSvg(size, draw);
  // Nothing is allocated until the clipboard opens. The composite is handed to the clipboard
  // through SetData.
  if (!wxTheClipboard->Open()) return false;
  auto* both = new wxDataObjectComposite;
  // The bitmap is marked as the preferred format. The SVG is offered under image/svg+xml only when
  // it was rendered.
  both->Add(new wxBitmapDataObject(bitmap), true);
  if (!svg.empty()) {
    auto* svgData = new wxCustomDataObject(wxDataFormat("image/svg+xml"));
    svgData->SetData(svg.size(), svg.data());
    both->Add(svgData);
  }
  const bool ok = wxTheClipboard->SetData(both);
  wxTheClipboard->Close();
  return ok;
}
