// Text, lines and fills straight on a cairo context, for the PDF device.
//
// Drawing text through wxGCDC lays out every string with pango and HarfBuzz, about 50
// microseconds a call; a printed table draws millions of short texts. Our texts are code page
// 1252: Latin script only, one byte is one character, and nothing needs shaping. So each font is
// resolved once through fontconfig (the face pango picks for the same family, weight and slant) as
// a cairo FreeType font, and each byte's glyph and advance are looked up once per font. A text's
// width is the sum of its advances: kerning and ligatures are given up, which moves a text by a
// fraction of a character at most. A text holding a byte the font has no glyph for (a control
// character, one of the five undefined bytes, a character missing from the face) is measured and
// drawn through the wx device instead, where pango finds a fallback font.
//
// Texts and lines of one colour are gathered and handed to cairo as one glyph run per font and one
// stroked path per pen width: a PDF surface records every drawing call of a page and replays it
// at the page's end, and a switch between text and lines costs a text object and a graphics state
// in the file, so fewer, larger calls are what makes a page of thousands of bordered cells cheap.
// Opaque shapes of one colour look the same in any painting order; anything of another colour,
// a fill, or a text drawn through wx first draws what is gathered, so the page looks as if every
// call had been drawn at once. Whatever is gathered is also drawn by Settle: before the wx device
// is handed out (Device()), at the end of a page and on detach.
//
// Every call that draws saves and restores the cairo state, so the wx device sharing the context
// (pictures of charts and maps on a page) sees the context as it left it.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Wx/wxprint.h"

// One font at one size, in the units of the context (hundredths of a millimetre).
class GWxCairoFont {
 public:
  // Takes over the reference to font.
  explicit GWxCairoFont(cairo_scaled_font_t* font);
  ~GWxCairoFont();
  GWxCairoFont(const GWxCairoFont&) = delete;
  GWxCairoFont& operator=(const GWxCairoFont&) = delete;

  cairo_scaled_font_t* Scaled() const { return font_; }
  double Ascent() const { return ascent_; }
  double Descent() const { return descent_; }
  // The underline and the strikeout line: the offset of the line's middle below the baseline
  // (negative above it) and the line's thickness, from the face's own tables where it has them.
  double UnderlineOffset() const { return underlineOffset_; }
  double UnderlineThickness() const { return underlineThickness_; }
  double StrikeoutOffset() const { return strikeoutOffset_; }
  double StrikeoutThickness() const { return strikeoutThickness_; }
  // False when some byte of text has no glyph of its own in this face.
  bool CanShow(std::string_view text);
  // The sum of the advances; only for a text CanShow accepted.
  double Width(std::string_view text);
  // Appends the glyphs of text with their baseline starting at (x, y); only for a text CanShow
  // accepted.
  void AppendGlyphs(std::string_view text, double x, double y, std::vector<cairo_glyph_t>* out);

 private:
  struct Glyph {
    unsigned long index = 0;
    double advance = 0;
    bool known = false;
    bool shown = false;
  };
  const Glyph& Lookup(unsigned char byte);
  cairo_scaled_font_t* font_;
  double ascent_ = 0;
  double descent_ = 0;
  double underlineOffset_ = 0;
  double underlineThickness_ = 0;
  double strikeoutOffset_ = 0;
  double strikeoutThickness_ = 0;
  std::array<Glyph, 256> glyphs_{};
};

// The fonts of one device: a face per (face name, family, weight, italic), found once through
// fontconfig; a scaled font per face and size.
class GWxCairoFonts {
 public:
  GWxCairoFonts() = default;
  ~GWxCairoFonts();
  GWxCairoFonts(const GWxCairoFonts&) = delete;
  GWxCairoFonts& operator=(const GWxCairoFonts&) = delete;

  // The font of desc at pointTenths tenths of a point; null when fontconfig or cairo cannot make
  // it. The fonts live as long as this object.
  GWxCairoFont* Get(const GWgdiFontDesc& desc, std::int32_t pointTenths);

 private:
  using FaceKey = std::tuple<std::string, std::int32_t, std::int32_t, bool>;
  cairo_font_face_t* Face(const GWgdiFontDesc& desc);
  std::map<FaceKey, cairo_font_face_t*> faces_;
  std::map<std::pair<cairo_font_face_t*, std::int32_t>, std::unique_ptr<GWxCairoFont>> fonts_;
};

// The font families fontconfig offers as scalable outlines, each once, sorted (code page 1252
// names; a family whose name has no code page 1252 spelling is left out). These are the faces the
// PDF device can print as chosen.
std::vector<std::string> GWx_ScalableFontFamilies();

// The PDF device's context: text, lines and rectangles drawn on the cairo context directly; the
// wx device over the same context stays available for pictures (Device()) and for texts the fast
// path cannot show.
class GWxCairoWgdiDC : public GWxWgdiDC {
 public:
  // cr and dc draw on the same surface; dc's logical units are hundredths of a millimetre. Both
  // must outlive the attachment.
  [[nodiscard]] Status AttachTo(cairo_t* cr, wxDC* dc, std::uint32_t width, std::uint32_t height);
  // Draws what is gathered, then detaches.
  [[nodiscard]] Status DetachFrom();
  ~GWxCairoWgdiDC() override;

  // Draws what is gathered; its failure is the context's status.
  [[nodiscard]] Status Settle();

 protected:
  void BeforeWxDrawing() override { (void)Settle(); }
  Status DoGetTextSize(const GWgdiFont* font, const std::string& text, std::uint32_t* width,
                       std::uint32_t* height) override;
  Status DoGetTextMetrics(const GWgdiFont* font, GWgdiTextMetrics* out) override;
  Status DoLine(const GWgdiPen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
  Status DoTextOut(const GWgdiFont* font, std::int32_t x, std::int32_t y, const std::string& text) override;
  Status DoFillRect(const GWgdiBrush& brush, const GWgdiRect& rect) override;

 private:
  GWxCairoFont* FontOf(const GWgdiFont& font);
  void Enter();
  Status Leave();
  cairo_t* cr_ = nullptr;
  double height_ = 0;
  std::unique_ptr<GWxCairoFonts> fonts_;
  // The last font asked for: regions come in long runs of one font.
  const GWgdiFont* lastKey_ = nullptr;
  GWgdiFontDesc lastDesc_;
  std::int32_t lastTenths_ = 0;
  GWxCairoFont* last_ = nullptr;
  // What is gathered, all in one colour: glyph runs by font, lines (x0, y0, x1, y1) by pen width.
  // Few fonts and widths appear on a page, so the lists are searched in order.
  [[nodiscard]] Status Gather(std::uint32_t colour);
  // Adds a line of the gathered colour, in the context's coordinates.
  [[nodiscard]] Status GatherLine(std::int32_t width, double x0, double y0, double x1, double y1);
  bool gathering_ = false;
  std::uint32_t colour_ = 0;
  std::vector<std::pair<GWxCairoFont*, std::vector<cairo_glyph_t>>> runs_;
  std::vector<std::pair<std::int32_t, std::vector<std::array<double, 4>>>> lines_;
};
