// A device with fixed metrics for layout tests: every character of a font of p tenths of a point
// is 2p wide (3p when bold) and its text cell 4p high, so a 10-point text "abc" measures 600 x 400.
// The external leading and the printable size are set by the test; every text written and every
// line drawn is recorded in order. Failures can be injected into text output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Wgdi/wgdi.h"

class GWgdiFakeDC : public GWgdiDC {
 public:
  struct Text {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string text;
    std::int32_t pointTenths = 0;
    std::int32_t weight = 0;
  };
  struct Line {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0;
  };

  GWgdiFakeDC(std::uint32_t width = 20000, std::uint32_t height = 28000) : width_(width), height_(height) {}

  [[nodiscard]] Status AttachTo() { return MarkAttached(); }
  [[nodiscard]] Status DetachFrom() { return MarkDetached(); }

  std::int32_t externalLeading = 0;
  // TextOut fails with 5000 from this call on (counting from 1; 0 never).
  int failTextAt = 0;
  std::vector<Text> texts;
  std::vector<Line> lines;
  int measures = 0;

  static std::int32_t CharWidth(const GWgdiFont& font) {
    return font.PointTenths() * (font.Desc().weight >= 700 ? 3 : 2);
  }
  static std::int32_t CellHeight(const GWgdiFont& font) { return font.PointTenths() * 4; }

 protected:
  Status DoGetSize(std::uint32_t* width, std::uint32_t* height) override {
    *width = width_;
    *height = height_;
    return STATUS_OK;
  }
  Status DoGetTextSize(const GWgdiFont* font, const std::string& text, std::uint32_t* width,
                       std::uint32_t* height) override {
    ++measures;
    *width = static_cast<std::uint32_t>(CharWidth(*font)) * static_cast<std::uint32_t>(text.size());
    *height = static_cast<std::uint32_t>(CellHeight(*font));
    return STATUS_OK;
  }
  Status DoGetTextMetrics(const GWgdiFont* font, GWgdiTextMetrics* out) override {
    out->height = CellHeight(*font);
    out->ascent = out->height * 3 / 4;
    out->averageCharWidth = CharWidth(*font);
    out->maxCharWidth = CharWidth(*font) * 2;
    out->externalLeading = externalLeading;
    return STATUS_OK;
  }
  Status DoLine(const GWgdiPen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override {
    lines.push_back({x0, y0, x1, y1, pen.Width()});
    return STATUS_OK;
  }
  Status DoTextOut(const GWgdiFont* font, std::int32_t x, std::int32_t y, const std::string& text) override {
    ++textCalls_;
    if (failTextAt != 0 && textCalls_ >= failTextAt) return STATUS_FAILURE;
    texts.push_back({x, y, text, font->PointTenths(), font->Desc().weight});
    return STATUS_OK;
  }
  Status DoFillRect(const GWgdiBrush&, const GWgdiRect&) override { return STATUS_OK; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  int textCalls_ = 0;
};
