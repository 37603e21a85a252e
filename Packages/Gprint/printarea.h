// One region of a printed page: its text, font, placement, alignment, frame and how much of the
// page it may take.
//
// Every attribute is guarded by two masks: the allowed mask (which attributes the area may carry,
// decided once by its owner, the page template) and the set mask (which have a value). A setter
// refuses an attribute that is not allowed (10040); a getter refuses one that is not set (10041).
// The font exists only between CreateFont and ReleaseFont, made from the stored description
// (whose height is in points) for one device; 10042 when it exists already.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Log/status.h"
#include "Wgdi/wgdi.h"
#include "band.h"
#include "ptr.h"

inline constexpr Status STATUS_AREA_NOT_ALLOWED = 10040;
inline constexpr Status STATUS_AREA_NOT_SET = 10041;
inline constexpr Status STATUS_AREA_FONT_EXISTS = 10042;

// Mask bits of the attributes.
inline constexpr std::uint32_t GAREA_ALIGNMENT = 0x0001;
inline constexpr std::uint32_t GAREA_PLACEMENT = 0x0002;
inline constexpr std::uint32_t GAREA_FRAME_BOTTOM = 0x0004;
inline constexpr std::uint32_t GAREA_FRAME_LEFT = 0x0008;
inline constexpr std::uint32_t GAREA_FRAME_RIGHT = 0x0010;
inline constexpr std::uint32_t GAREA_FRAME_TOP = 0x0020;
inline constexpr std::uint32_t GAREA_FONT = 0x0040;
inline constexpr std::uint32_t GAREA_FONT_DESC = 0x0080;
inline constexpr std::uint32_t GAREA_GAPS = 0x0100;
inline constexpr std::uint32_t GAREA_RESERVED = 0x0200;
inline constexpr std::uint32_t GAREA_HEIGHT_RANGE = 0x0400;
inline constexpr std::uint32_t GAREA_WIDTH_RANGE = 0x0800;
inline constexpr std::uint32_t GAREA_TEXT = 0x1000;

// Frame side numbers, in storage order.
inline constexpr int GAREA_SIDE_LEFT = 0;
inline constexpr int GAREA_SIDE_TOP = 1;
inline constexpr int GAREA_SIDE_RIGHT = 2;
inline constexpr int GAREA_SIDE_BOTTOM = 3;

class PrintArea : public RefObject {
 public:
  // Not supported: 5012.
  [[nodiscard]] Status Clone(PrintArea** out) const;

  // The allowed mask becomes mask and every attribute becomes unset.
  [[nodiscard]] Status SetAllowedMask(std::uint32_t mask);
  [[nodiscard]] Status GetSetMask(std::uint32_t* out) const;

  [[nodiscard]] Status SetAlignment(std::int32_t value);
  [[nodiscard]] Status SetPlacement(std::int32_t value);
  [[nodiscard]] Status SetLogFont(const GWgdiFontDesc& value);
  [[nodiscard]] Status SetGaps(std::int32_t first, std::int32_t second);
  [[nodiscard]] Status SetReserved(std::int32_t value);
  [[nodiscard]] Status SetHeightRange(const BandRangeULong& value);
  [[nodiscard]] Status SetWidthRange(const BandRangeULong& value);
  [[nodiscard]] Status SetText(const std::string& value);
  // side 0 left, 1 top, 2 right, 3 bottom (5000 above 3); the line byte is the low byte.
  [[nodiscard]] Status SetFrameSide(int side, std::uint8_t line, std::uint8_t second);
  // 10040 unless all four sides are allowed.
  [[nodiscard]] Status SetFrameSides(const std::array<std::uint16_t, 4>& sides);

  [[nodiscard]] Status GetAlignment(std::int32_t* out) const;
  [[nodiscard]] Status GetPlacement(std::int32_t* out) const;
  [[nodiscard]] Status GetLogFont(GWgdiFontDesc* out) const;
  [[nodiscard]] Status GetGaps(std::int32_t* first, std::int32_t* second) const;
  [[nodiscard]] Status GetHeightRange(BandRangeULong* out) const;
  [[nodiscard]] Status GetWidthRange(BandRangeULong* out) const;
  [[nodiscard]] Status GetText(std::string* out) const;
  // 10041 unless all four sides are set.
  [[nodiscard]] Status GetFrameSides(std::array<std::uint16_t, 4>* out) const;
  // 10041 when no font was created; out takes a counted reference.
  [[nodiscard]] Status GetFont(Ptr<GWgdiFont>& out) const;

  // Makes the font of the description for dc (its height in points). 10042 when it exists.
  [[nodiscard]] Status CreateFont(PtrWgdi& dc);
  // 10041 when there is no font.
  [[nodiscard]] Status ReleaseFont();

 private:
  [[nodiscard]] Status Allow(std::uint32_t bit) const;
  [[nodiscard]] Status Has(std::uint32_t bit) const;

  std::uint32_t allowed_ = 0;
  std::uint32_t set_ = 0;
  BandRangeULong heightRange_;
  std::string text_;
  BandRangeULong widthRange_;
  std::int32_t alignment_ = 0;
  std::int32_t placement_ = 0;
  std::array<std::uint16_t, 4> frame_{};
  GWgdiFontDesc font_;
  std::int32_t gaps_[2] = {0, 0};
  Ptr<GWgdiFont> created_;
  std::int32_t reserved_ = 0;
};

using PtrPrintArea = Ptr<PrintArea>;

// A new, empty area (5001 when there is no memory).
[[nodiscard]] Status GGprint_CreateArea(PrintArea** out);
