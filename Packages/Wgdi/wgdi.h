// The device context of printing, in hundredths of a millimetre with y growing upward.
//
// GWgdiDC is the one drawing surface of the printing layers: the page printer and the print
// regions measure and write text through it, and the print job hands one to every page. It owns no
// device: an implementation borrows one (a wx device context of a print job or a PDF page, or the
// fake device of the layout tests) between AttachTo and DetachFrom, and gives it back unharmed.
//
// Coordinates are logical units. When printing they are hundredths of a millimetre: x runs from 0
// at the left edge of the printable area to its width, y from 0 at the bottom edge to its height,
// so a rectangle's top is its larger y. TextOut places the top left corner of the text cell at
// (x, y); the text runs right and down from there. The implementation does the transform to its
// device itself (the wx device flips y; GTK's mirrored axis would mirror the glyphs as well).
//
// Fonts, pens and brushes are descriptions that each device turns into its own objects: a
// GWgdiFont is "created" for a device (sized in points for it) by GWgdiDC::CreatePointFont and
// released again; a pen or brush is created and deleted by its owner, who keeps it alive while a
// region that points at it is drawn.
//
// Every operation answers a status: 5000 when the wrapper is not attached (nothing is drawn or
// measured then), when an object to select was never created, or when the device reports a
// failure; 5012 for copies. Used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"
#include "ptr.h"

// A rectangle in logical units: with y growing upward, top >= bottom for a normal rectangle.
struct GWgdiRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const GWgdiRect&) const = default;
};

// The description of a font: face, size in points (positive), width 0 for the face's own, weight
// (400 normal, 600 semi-bold, 700 bold), italic, pitch-and-family (0 any, 0x10 roman, 0x20 swiss),
// underline and strikeout (lines the device draws through the text it writes).
struct GWgdiFontDesc {
  std::string face;
  std::int32_t height = 10;
  std::int32_t width = 0;
  std::int32_t weight = 400;
  bool italic = false;
  std::int32_t family = 0;
  bool underline = false;
  bool strikeout = false;
  bool operator==(const GWgdiFontDesc&) const = default;
};

// The metrics of the selected font, in logical units.
struct GWgdiTextMetrics {
  std::int32_t height = 0;           // ascent + descent: the height of a text cell
  std::int32_t ascent = 0;
  std::int32_t averageCharWidth = 0;
  std::int32_t maxCharWidth = 0;
  std::int32_t externalLeading = 0;
};

// A font for one device. Made empty by GWgdi_CreateFont; GWgdiDC::CreatePointFont gives it its
// description and size (in tenths of a point); Delete makes it empty again.
class GWgdiFont : public RefObject {
 public:
  GWgdiFont() = default;
  ~GWgdiFont() override = default;
  GWgdiFont(const GWgdiFont&) = delete;
  GWgdiFont& operator=(const GWgdiFont&) = delete;
  // Not supported: 5012.
  [[nodiscard]] Status Clone(GWgdiFont** out) const;

  bool IsCreated() const { return created_; }
  const GWgdiFontDesc& Desc() const { return desc_; }
  // The size in tenths of a point the font was created with.
  std::int32_t PointTenths() const { return pointTenths_; }
  // 5000 when the font was never created.
  [[nodiscard]] Status Delete();

 private:
  friend class GWgdiDC;
  bool created_ = false;
  GWgdiFontDesc desc_;
  std::int32_t pointTenths_ = 0;
};

// A pen: solid, width in logical units, colour as 0x00BBGGRR. Created by Create, deleted by
// Delete; selecting a pen that is not created fails with 5000.
class GWgdiPen {
 public:
  [[nodiscard]] Status Create(std::int32_t width, std::uint32_t colour);
  [[nodiscard]] Status Delete();
  bool IsCreated() const { return created_; }
  std::int32_t Width() const { return width_; }
  std::uint32_t Colour() const { return colour_; }

 private:
  bool created_ = false;
  std::int32_t width_ = 0;
  std::uint32_t colour_ = 0;
};

// A solid brush.
class GWgdiBrush {
 public:
  [[nodiscard]] Status Create(std::uint32_t colour);
  [[nodiscard]] Status Delete();
  bool IsCreated() const { return created_; }
  std::uint32_t Colour() const { return colour_; }

 private:
  bool created_ = false;
  std::uint32_t colour_ = 0;
};

class GWgdiDC : public RefObject {
 public:
  GWgdiDC() = default;
  ~GWgdiDC() override = default;
  GWgdiDC(const GWgdiDC&) = delete;
  GWgdiDC& operator=(const GWgdiDC&) = delete;

  // Not supported: 5012.
  [[nodiscard]] Status Clone(GWgdiDC** out) const;

  bool IsAttached() const { return attached_; }

  // The printable area: width and height in hundredths of a millimetre.
  [[nodiscard]] Status GetSizeHundredthsMm(std::uint32_t* width, std::uint32_t* height);
  // The extent of the whole text in the selected font.
  [[nodiscard]] Status GetTextSize(const std::string& text, std::uint32_t* width, std::uint32_t* height);
  [[nodiscard]] Status GetTextMetrics(GWgdiTextMetrics* out);
  // Gives font its description for this device, sized to pointTenths tenths of a point.
  [[nodiscard]] Status CreatePointFont(const GWgdiFontDesc& desc, std::int32_t pointTenths, GWgdiFont* font);

  // Selection. The null font, pen and brush stand for the device's stock objects ("none"); the
  // Swap forms hand back what was selected before so that the caller can put it back.
  [[nodiscard]] Status SelectFont(GWgdiFont* font);
  [[nodiscard]] Status SwapFont(GWgdiFont* font, GWgdiFont** previous);
  [[nodiscard]] Status SelectPen(const GWgdiPen* pen);
  [[nodiscard]] Status SwapPen(const GWgdiPen* pen, const GWgdiPen** previous);
  [[nodiscard]] Status SelectBrush(const GWgdiBrush* brush);
  [[nodiscard]] Status SwapBrush(const GWgdiBrush* brush, const GWgdiBrush** previous);
  GWgdiFont* SelectedFont() const { return font_; }
  const GWgdiPen* SelectedPen() const { return pen_; }

  // Drawing with the selected objects. A line drawn with no pen draws nothing.
  [[nodiscard]] Status MovePenTo(std::int32_t x, std::int32_t y);
  [[nodiscard]] Status DrawLineTo(std::int32_t x, std::int32_t y);
  [[nodiscard]] Status TextOut(std::int32_t x, std::int32_t y, const std::string& text);
  [[nodiscard]] Status FillRectCurrentBrush(const GWgdiRect& rect);

 protected:
  // For the implementations: AttachTo and DetachFrom of a device call these.
  [[nodiscard]] Status MarkAttached();
  [[nodiscard]] Status MarkDetached();

  // What the device does; called only while attached, with a created font when one is needed.
  virtual Status DoGetSize(std::uint32_t* width, std::uint32_t* height) = 0;
  virtual Status DoGetTextSize(const GWgdiFont* font, const std::string& text, std::uint32_t* width,
                               std::uint32_t* height) = 0;
  virtual Status DoGetTextMetrics(const GWgdiFont* font, GWgdiTextMetrics* out) = 0;
  virtual Status DoLine(const GWgdiPen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) = 0;
  virtual Status DoTextOut(const GWgdiFont* font, std::int32_t x, std::int32_t y, const std::string& text) = 0;
  virtual Status DoFillRect(const GWgdiBrush& brush, const GWgdiRect& rect) = 0;

 private:
  [[nodiscard]] Status Check() const;
  bool attached_ = false;
  GWgdiFont* font_ = nullptr;
  const GWgdiPen* pen_ = nullptr;
  const GWgdiBrush* brush_ = nullptr;
  std::int32_t penX_ = 0;
  std::int32_t penY_ = 0;
};

using PtrWgdi = Ptr<GWgdiDC>;
using PtrFont = Ptr<GWgdiFont>;

// A new, empty font (5001 when there is no memory).
[[nodiscard]] Status GWgdi_CreateFont(GWgdiFont** out);

// Hundredths of a millimetre from points (points x 2540 / 72, truncated) and back (rounded).
std::uint32_t GWgdi_PointsToHmm(std::uint32_t points);
