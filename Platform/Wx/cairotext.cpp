/*
 * Draws the text and lines of a GDI-style device context onto a cairo context through FreeType
 * fonts found with fontconfig, and hands text to the wx device whenever no font is found or a byte
 * cannot be shown. GWxCairoFonts caches faces by description and scaled fonts by face and size,
 * and GWxCairoFont caches each code page 1252 byte's glyph, advance and whether it can be shown.
 * The DC gathers glyph runs per font and line segments per width in one colour, and Settle draws
 * the whole batch on a colour change, before a fill, before a wx fallback and on detach. AttachTo
 * must come before any drawing; logical y grows upward, so drawing uses height_ - y.
 */
#include "Wx/cairotext.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {

// The longest face name a font description keeps.
constexpr std::size_t GWX_FACE_SIZE = 31;

// Logical units are hundredths of a millimetre; the PDF surface's user space is points.
constexpr double kPointsPerUnit = 72.0 / 2540.0;

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
std::int32_t Rounded(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// A byte with no character of its own: controls and the five bytes code page 1252 leaves undefined.
bool IsUndefined(unsigned char b) {
  return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

void SetColour(cairo_t* cr, std::uint32_t c) {
  // The colour is laid out as 0x00BBGGRR: red in the low byte, so 0x000000FF is pure red and
  // 0x00FF0000 pure blue.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

}  // namespace

// ---- Fonts -------------------------------------------------------------------------------------

GWxCairoFont::GWxCairoFont(cairo_scaled_font_t* font) : font_(font) {
  cairo_font_extents_t e;
  cairo_scaled_font_extents(font_, &e);
  ascent_ = e.ascent;
  descent_ = e.descent;
  // Without tables of its own, the lines sit as most faces put them: the underline a third of
  // the descent below the baseline, the strikeout at half the height of a small letter.
  cairo_matrix_t matrix;
  cairo_scaled_font_get_font_matrix(font_, &matrix);
  // The font matrix was scaled to the size in logical units in GWxCairoFonts::Get, so yy is that
  // size: about 352.8 for 10 pt, which gives a fallback thickness of about 25.2 units.
  const double size = matrix.yy;
  underlineThickness_ = strikeoutThickness_ = size / 14;
  underlineOffset_ = descent_ / 3;
  // Offsets are added to the baseline's y, which grows downward in cairo's space, so a positive
  // offset lies below the baseline and a negative one above it.
  strikeoutOffset_ = -ascent_ / 4;
  FT_Face face = cairo_ft_scaled_font_lock_face(font_);
  // No lock is held when the face is null, so returning here leaves the fallback metrics without
  // needing an unlock.
  if (face == nullptr) return;
  if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
    const double scale = size / face->units_per_EM;
    if (face->underline_thickness > 0) {
      underlineThickness_ = face->underline_thickness * scale;
      // FreeType gives the position in font units with y upward, negative below the baseline,
      // hence the sign flip.
      underlineOffset_ = -face->underline_position * scale;
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      strikeoutThickness_ = os2->yStrikeoutSize * scale;
      // The position is the top of the stroke above the baseline.
      strikeoutOffset_ = -(os2->yStrikeoutPosition - os2->yStrikeoutSize / 2.0) * scale;
    }
  }
  cairo_ft_scaled_font_unlock_face(font_);
}

GWxCairoFont::~GWxCairoFont() { cairo_scaled_font_destroy(font_); }

const GWxCairoFont::Glyph& GWxCairoFont::Lookup(unsigned char byte) {
  Glyph& g = glyphs_[byte];
  if (g.known) return g;
  // Marked known before any test, so a byte that fails is looked up only once and stays at index
  // 0, advance 0 and not shown.
  g.known = true;
  if (IsUndefined(byte)) return g;
  const char c = static_cast<char>(byte);
  const std::string utf8 = GWx_Cp1252ToUtf8(std::string_view(&c, 1));
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(font_, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                       nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
      count == 1 && glyphs[0].index != 0) {
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font_, glyphs, 1, &e);
    g.index = glyphs[0].index;
    g.advance = e.x_advance;
    g.shown = cairo_scaled_font_status(font_) == CAIRO_STATUS_SUCCESS;
  }
  cairo_glyph_free(glyphs);
  return g;
}

bool GWxCairoFont::CanShow(std::string_view text) {
  // A single unshowable byte rejects the whole text, so that callers draw all of it with one
  // device.
  for (const char c : text) {
    if (!Lookup(static_cast<unsigned char>(c)).shown) return false;
  }
  return true;
}

double GWxCairoFont::Width(std::string_view text) {
  double w = 0;
  // Plain sum of advances with no kerning, matching how AppendGlyphs places the glyphs one after
  // another.
  for (const char c : text) w += Lookup(static_cast<unsigned char>(c)).advance;
  return w;
}

void GWxCairoFont::AppendGlyphs(std::string_view text, double x, double y, std::vector<cairo_glyph_t>* out) {
  for (const char c : text) {
    const Glyph& g = Lookup(static_cast<unsigned char>(c));
    // Spaces too: a reader of the file takes the words' breaks from them.
    out->push_back(cairo_glyph_t{g.index, x, y});
    x += g.advance;
  }
}

GWxCairoFonts::~GWxCairoFonts() {
  // The scaled fonts are destroyed before the faces they were created from.
  fonts_.clear();
  for (auto& [key, face] : faces_) cairo_font_face_destroy(face);
}

cairo_font_face_t* GWxCairoFonts::Face(const GWgdiFontDesc& desc) {
  // Faces are keyed without size; sizes are keyed separately in fonts_ as (face, point tenths).
  const auto key = std::make_tuple(desc.face, desc.family, desc.weight, desc.italic);
  if (auto it = faces_.find(key); it != faces_.end()) return it->second;
  // The same request the wx device makes of pango: the face by name (fontconfig's aliases map
  // the usual Windows names), else the generic family; weight on the OpenType scale; slant.
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  // Family value 0x10 picks serif and any other value sans-serif when no face name is given; a
  // weight of 0 or below is asked for as 400.
  std::string family = desc.face.empty() ? (desc.family == 0x10 ? "serif" : "sans-serif") : GWx_Cp1252ToUtf8(desc.face);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(desc.weight > 0 ? desc.weight : 400));
  FcPatternAddInteger(pattern, FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  // Failed lookups are not cached, so a description that finds no face is searched again on every
  // call.
  if (match == nullptr) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  faces_.emplace(key, face);
  return face;
}

GWxCairoFont* GWxCairoFonts::Get(const GWgdiFontDesc& desc, std::int32_t pointTenths) {
  cairo_font_face_t* face = Face(desc);
  if (face == nullptr) return nullptr;
  const auto key = std::make_pair(face, pointTenths);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  // A point is 2540 / 72 logical units.
  const double size = pointTenths / 10.0 / kPointsPerUnit;
  cairo_matrix_t fontMatrix;
  cairo_matrix_init_scale(&fontMatrix, size, size);
  cairo_matrix_t ctm;
  cairo_matrix_init_scale(&ctm, kPointsPerUnit, kPointsPerUnit);
  // As on a PDF surface: outlines unhinted, advances unrounded, so widths scale with the size.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &ctm, options);
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    return nullptr;
  }
  // The font is held by unique_ptr, so the returned pointer stays valid until fonts_ is cleared.
  return fonts_.emplace(key, std::make_unique<GWxCairoFont>(scaled)).first->second.get();
}

std::vector<std::string> GWx_ScalableFontFamilies() {
  std::vector<std::string> out;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return out;
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // The first name of a family is its own; the others are translations.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) continue;
      const std::string utf8(reinterpret_cast<const char*>(family));
      const std::string name = GWx_Utf8ToCp1252(utf8);
      // Only names that turn into 1 to 31 bytes of code page 1252 and convert back to the same
      // UTF-8 are listed.
      if (name.empty() || name.size() > GWX_FACE_SIZE || GWx_Cp1252ToUtf8(name) != utf8) continue;
      out.push_back(name);
    }
    FcFontSetDestroy(set);
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::sort(out.begin(), out.end());
  // Many faces share a family name, so duplicates are dropped after sorting.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---- The device context ----------------------------------------------------------------------

GWxCairoWgdiDC::~GWxCairoWgdiDC() = default;

Status GWxCairoWgdiDC::AttachTo(cairo_t* cr, wxDC* dc, std::uint32_t width, std::uint32_t height) {
  if (cr == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // On a failed base attach, cr_ and the font cache stay as they were.
  GLOG_CHECK(GWxWgdiDC::AttachTo(dc, width, height));
  cr_ = cr;
  height_ = height;
  fonts_ = std::make_unique<GWxCairoFonts>();
  return STATUS_OK;
}

Status GWxCairoWgdiDC::DetachFrom() {
  // Gathered drawing is flushed while the context is still attached; its status is reported only
  // after the state below is reset.
  const Status settled = IsAttached() ? Settle() : STATUS_OK;
  GLOG_CHECK(GWxWgdiDC::DetachFrom());
  cr_ = nullptr;
  last_ = nullptr;
  // The cached font pointer refers into fonts_, which is dropped here, so the cache has to be
  // cleared with it.
  lastKey_ = nullptr;
  runs_.clear();
  lines_.clear();
  gathering_ = false;
  fonts_.reset();
  if (settled != STATUS_OK) return GLOG_TRACE(settled);
  return STATUS_OK;
}

void GWxCairoWgdiDC::Enter() {
  cairo_save(cr_);
  cairo_matrix_t m;
  // Maps logical units to points: 2540 units, a hundred millimetres... one inch, become 72 points.
  cairo_matrix_init_scale(&m, kPointsPerUnit, kPointsPerUnit);
  cairo_set_matrix(cr_, &m);
}

Status GWxCairoWgdiDC::Leave() {
  cairo_restore(cr_);
  // cairo's error state is sticky, so the status after restore covers everything drawn since
  // Enter.
  const cairo_status_t st = cairo_status(cr_);
  if (st == CAIRO_STATUS_SUCCESS) return STATUS_OK;
  return GLOG_TRACE(st == CAIRO_STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_FAILURE);
}

Status GWxCairoWgdiDC::Gather(std::uint32_t colour) {
  // A batch has one colour: a new colour first draws what was gathered in the old one.
  if (gathering_ && colour_ != colour) GLOG_CHECK(Settle());
  gathering_ = true;
  colour_ = colour;
  return STATUS_OK;
}

Status GWxCairoWgdiDC::Settle() {
  if (cr_ == nullptr || !gathering_) return STATUS_OK;
  // Cleared before drawing, so a failed draw is not repeated by the next Settle.
  gathering_ = false;
  Enter();
  SetColour(cr_, colour_);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  // Lines are stroked before the glyph runs, so underlines and strikeouts of the batch lie beneath
  // the text; one stroke per width.
  for (auto& [width, lines] : lines_) {
    if (lines.empty()) continue;
    // A pen of width 0 or less is drawn one logical unit wide.
    cairo_set_line_width(cr_, std::max(width, 1));
    for (const auto& l : lines) {
      cairo_move_to(cr_, l[0], l[1]);
      cairo_line_to(cr_, l[2], l[3]);
    }
    cairo_stroke(cr_);
    // The vector is emptied but its entry kept for reuse, which is why empty entries are skipped
    // above.
    lines.clear();
  }
  for (auto& [font, glyphs] : runs_) {
    if (glyphs.empty()) continue;
    cairo_set_scaled_font(cr_, font->Scaled());
    cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
    glyphs.clear();
  }
  return Leave();
}

GWxCairoFont* GWxCairoWgdiDC::FontOf(const GWgdiFont& font) {
  // The same font object may have been changed since the last call, so its size and description
  // are compared too; a null result is cached as well.
  if (&font == lastKey_ && font.PointTenths() == lastTenths_ && font.Desc() == lastDesc_) return last_;
  GWxCairoFont* f = fonts_->Get(font.Desc(), font.PointTenths());
  lastKey_ = &font;
  lastDesc_ = font.Desc();
  lastTenths_ = font.PointTenths();
  last_ = f;
  return f;
}

Status GWxCairoWgdiDC::DoGetTextSize(const GWgdiFont* font, const std::string& text, std::uint32_t* width,
                                     std::uint32_t* height) {
  GWxCairoFont* f = FontOf(*font);
  // Measuring falls back to wx under the same test DoTextOut uses, so sizes match the device that
  // draws the text.
  if (f == nullptr || !f->CanShow(text)) return GWxWgdiDC::DoGetTextSize(font, text, width, height);
  *width = static_cast<std::uint32_t>(std::max(Rounded(f->Width(text)), 0));
  *height = static_cast<std::uint32_t>(std::max(Rounded(f->Ascent() + f->Descent()), 0));
  return STATUS_OK;
}

Status GWxCairoWgdiDC::DoGetTextMetrics(const GWgdiFont* font, GWgdiTextMetrics* out) {
  GWxCairoFont* f = FontOf(*font);
  if (f == nullptr || !f->CanShow("xW")) return GWxWgdiDC::DoGetTextMetrics(font, out);
  // As the wx device reports them: the cell is ascent plus descent, the average width that of
  // an "x", the widest that of a "W", and no leading.
  out->height = Rounded(f->Ascent() + f->Descent());
  // Ascent is taken as height minus rounded descent so the two sum to height: ascent 300.6 and
  // descent 80.6 give height 381 and ascent 300, where rounding each would give 301 + 81.
  out->ascent = out->height - Rounded(f->Descent());
  out->averageCharWidth = Rounded(f->Width("x"));
  out->maxCharWidth = Rounded(f->Width("W"));
  out->externalLeading = 0;
  return STATUS_OK;
}

Status GWxCairoWgdiDC::DoTextOut(const GWgdiFont* font, std::int32_t x, std::int32_t y, const std::string& text) {
  if (text.empty()) return STATUS_OK;
  GWxCairoFont* f = FontOf(*font);
  if (f == nullptr || !f->CanShow(text)) {
    // Gathered cairo drawing is flushed first so it stays beneath text the wx device draws
    // afterwards.
    GLOG_CHECK(Settle());
    return GWxWgdiDC::DoTextOut(font, x, y, text);
  }
  // Text is black, as on the wx device.
  GLOG_CHECK(Gather(0));
  try {
    // One run per font: text in the same font and colour is shown with a single call in Settle.
    auto run = std::find_if(runs_.begin(), runs_.end(), [f](const auto& r) { return r.first == f; });
    if (run == runs_.end()) run = runs_.emplace(runs_.end(), f, std::vector<cairo_glyph_t>{});
    // y is the top of the text; the baseline lies one ascent below it in cairo's downward y.
    f->AppendGlyphs(text, x, height_ - y + f->Ascent(), &run->second);
  }
  GLOG_CATCH_ALL
  const GWgdiFontDesc& desc = font->Desc();
  if (desc.underline || desc.strikeout) {
    const double baseline = height_ - y + f->Ascent();
    // The line spans the text's summed advances from x.
    const double right = x + f->Width(text);
    if (desc.underline) {
      const double ly = baseline + f->UnderlineOffset();
      GLOG_CHECK(GatherLine(std::max(Rounded(f->UnderlineThickness()), 1), x, ly, right, ly));
    }
    if (desc.strikeout) {
      const double ly = baseline + f->StrikeoutOffset();
      GLOG_CHECK(GatherLine(std::max(Rounded(f->StrikeoutThickness()), 1), x, ly, right, ly));
    }
  }
  return STATUS_OK;
}

Status GWxCairoWgdiDC::GatherLine(std::int32_t width, double x0, double y0, double x1, double y1) {
  try {
    // Lines are grouped by width so that Settle strokes each width once.
    auto set = std::find_if(lines_.begin(), lines_.end(), [width](const auto& l) { return l.first == width; });
    if (set == lines_.end()) set = lines_.emplace(lines_.end(), width, std::vector<std::array<double, 4>>{});
    set->second.push_back({x0, y0, x1, y1});
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GWxCairoWgdiDC::DoLine(const GWgdiPen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                              std::int32_t y1) {
  GLOG_CHECK(Gather(pen.Colour()));
  // Lines take their pen's colour, which ends a batch of any other colour.
  GLOG_CHECK(GatherLine(pen.Width(), x0, height_ - y0, x1, height_ - y1));
  return STATUS_OK;
}

Status GWxCairoWgdiDC::DoFillRect(const GWgdiBrush& brush, const GWgdiRect& rect) {
  // Fills are drawn at once, so earlier gathered drawing is flushed first to keep the order of
  // painting.
  GLOG_CHECK(Settle());
  if (rect.left == rect.right || rect.top == rect.bottom) return STATUS_OK;
  Enter();
  SetColour(cr_, brush.Colour());
  // Logical top lies above bottom, so the height is top - bottom: top 1000 and bottom 800 give a
  // 200-unit rectangle starting at height_ - 1000.
  cairo_rectangle(cr_, rect.left, height_ - rect.top, rect.right - rect.left, rect.top - rect.bottom);
  cairo_fill(cr_);
  return Leave();
}
