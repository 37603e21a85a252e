/*
 * Wraps a borrowed drawing device behind state checks: every GWgdiDC operation first requires the
 * attached flag set by MarkAttached, then checks its out-pointers and selected objects, and only
 * then calls the matching Do hook of the implementation. Fonts, pens and brushes hold only a
 * created flag and their values. The DC keeps raw pointers to the selected ones without owning
 * them, so each use checks again that the object is still created. MarkAttached and MarkDetached
 * bracket a device's use and both drop every selection, while the pen position lasts across calls
 * as the start of the next DrawLineTo.
 */
#include "Wgdi/wgdi.h"

#include <new>

#include "Log/log.h"

Status GWgdiFont::Clone(GWgdiFont** out) const {
  // Clearing *out first means a caller that ignores the status never reads a stale pointer.
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GWgdiFont::Delete() {
  if (!created_) return GLOG_TRACE(STATUS_FAILURE);
  created_ = false;
  // The description is kept and only the size and flag are reset, so CreatePointFont may fill the
  // same font again.
  pointTenths_ = 0;
  return STATUS_OK;
}

Status GWgdiPen::Create(std::int32_t width, std::uint32_t colour) {
  // A second Create without Delete fails, as does a negative width; width 0 is accepted.
  if (created_ || width < 0) return GLOG_TRACE(STATUS_FAILURE);
  created_ = true;
  width_ = width;
  colour_ = colour;
  return STATUS_OK;
}

Status GWgdiPen::Delete() {
  if (!created_) return GLOG_TRACE(STATUS_FAILURE);
  created_ = false;
  return STATUS_OK;
}

Status GWgdiBrush::Create(std::uint32_t colour) {
  if (created_) return GLOG_TRACE(STATUS_FAILURE);
  created_ = true;
  colour_ = colour;
  return STATUS_OK;
}

Status GWgdiBrush::Delete() {
  if (!created_) return GLOG_TRACE(STATUS_FAILURE);
  created_ = false;
  return STATUS_OK;
}

Status GWgdiDC::Clone(GWgdiDC** out) const {
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GWgdiDC::Check() const {
  if (!attached_) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GWgdiDC::MarkAttached() {
  if (attached_) return GLOG_TRACE(STATUS_FAILURE);
  attached_ = true;
  // Selections made before the attach are dropped so no object chosen for another device reaches
  // this one; the pen position is not reset.
  font_ = nullptr;
  pen_ = nullptr;
  brush_ = nullptr;
  return STATUS_OK;
}

Status GWgdiDC::MarkDetached() {
  if (!attached_) return GLOG_TRACE(STATUS_FAILURE);
  attached_ = false;
  font_ = nullptr;
  pen_ = nullptr;
  brush_ = nullptr;
  return STATUS_OK;
}

Status GWgdiDC::GetSizeHundredthsMm(std::uint32_t* width, std::uint32_t* height) {
  GLOG_CHECK(Check());
  if (width == nullptr || height == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(DoGetSize(width, height));
  return STATUS_OK;
}

Status GWgdiDC::GetTextSize(const std::string& text, std::uint32_t* width, std::uint32_t* height) {
  GLOG_CHECK(Check());
  if (width == nullptr || height == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A font deleted while selected stays selected, so IsCreated is checked here on every call and
  // not only at selection.
  if (font_ == nullptr || !font_->IsCreated()) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(DoGetTextSize(font_, text, width, height));
  return STATUS_OK;
}

Status GWgdiDC::GetTextMetrics(GWgdiTextMetrics* out) {
  GLOG_CHECK(Check());
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (font_ == nullptr || !font_->IsCreated()) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(DoGetTextMetrics(font_, out));
  return STATUS_OK;
}

Status GWgdiDC::CreatePointFont(const GWgdiFontDesc& desc, std::int32_t pointTenths, GWgdiFont* font) {
  GLOG_CHECK(Check());
  if (font == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Sizes are in tenths of a point, for example 105 for 10.5 points; a font already created is
  // refused, so resizing needs Delete first.
  if (font->created_ || pointTenths <= 0) return GLOG_TRACE(STATUS_FAILURE);
  font->desc_ = desc;
  font->pointTenths_ = pointTenths;
  font->created_ = true;
  return STATUS_OK;
}

Status GWgdiDC::SelectFont(GWgdiFont* font) {
  GWgdiFont* previous = nullptr;
  GLOG_CHECK(SwapFont(font, &previous));
  return STATUS_OK;
}

Status GWgdiDC::SwapFont(GWgdiFont* font, GWgdiFont** previous) {
  GLOG_CHECK(Check());
  if (font != nullptr && !font->IsCreated()) return GLOG_TRACE(STATUS_FAILURE);
  // previous is filled before the swap so the caller can restore it; a null font deselects.
  if (previous != nullptr) *previous = font_;
  font_ = font;
  return STATUS_OK;
}

Status GWgdiDC::SelectPen(const GWgdiPen* pen) {
  const GWgdiPen* previous = nullptr;
  GLOG_CHECK(SwapPen(pen, &previous));
  return STATUS_OK;
}

Status GWgdiDC::SwapPen(const GWgdiPen* pen, const GWgdiPen** previous) {
  GLOG_CHECK(Check());
  if (pen != nullptr && !pen->IsCreated()) return GLOG_TRACE(STATUS_FAILURE);
  if (previous != nullptr) *previous = pen_;
  pen_ = pen;
  return STATUS_OK;
}

Status GWgdiDC::SelectBrush(const GWgdiBrush* brush) {
  const GWgdiBrush* previous = nullptr;
  GLOG_CHECK(SwapBrush(brush, &previous));
  return STATUS_OK;
}

Status GWgdiDC::SwapBrush(const GWgdiBrush* brush, const GWgdiBrush** previous) {
  GLOG_CHECK(Check());
  if (brush != nullptr && !brush->IsCreated()) return GLOG_TRACE(STATUS_FAILURE);
  if (previous != nullptr) *previous = brush_;
  brush_ = brush;
  return STATUS_OK;
}

Status GWgdiDC::MovePenTo(std::int32_t x, std::int32_t y) {
  GLOG_CHECK(Check());
  penX_ = x;
  penY_ = y;
  return STATUS_OK;
}

Status GWgdiDC::DrawLineTo(std::int32_t x, std::int32_t y) {
  GLOG_CHECK(Check());
  // Without a created pen nothing is drawn, yet the position still moves to (x, y), so the next
  // line starts there.
  if (pen_ != nullptr && pen_->IsCreated()) GLOG_CHECK(DoLine(*pen_, penX_, penY_, x, y));
  penX_ = x;
  penY_ = y;
  return STATUS_OK;
}

Status GWgdiDC::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
  GLOG_CHECK(Check());
  if (font_ == nullptr || !font_->IsCreated()) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(DoTextOut(font_, x, y, text));
  return STATUS_OK;
}

Status GWgdiDC::FillRectCurrentBrush(const GWgdiRect& rect) {
  GLOG_CHECK(Check());
  if (brush_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(DoFillRect(*brush_, rect));
  return STATUS_OK;
}

Status GWgdi_CreateFont(GWgdiFont** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GWgdiFont();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The product is taken in 32 bits and truncated: 10 points gives 25400 / 72 = 352; points above
// 1690932 wrap before the division.
std::uint32_t GWgdi_PointsToHmm(std::uint32_t points) { return points * 2540u / 72u; }
