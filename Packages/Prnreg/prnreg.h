// The display list of one printed page.
//
// Whoever lays out a page does not draw: it makes a text region per box of text (a rectangle, its
// text, font, pen, alignment and border lines) and appends it to a region list; the list is drawn
// afterwards into a device context (Wgdi/wgdi.h) in the order of appending. A text region writes
// its text line by line (split at line feeds only) inside its rectangle and draws the edges its
// border flags name. Nothing is clipped to the rectangle.
//
// Coordinates are the device context's logical units, hundredths of a millimetre with y growing
// upward when printing: a rectangle's top is its larger y.
//
// The list keeps shared references to its regions, a region a shared reference to its font. The
// pen and the brush a region points at belong to the caller, who keeps them alive while the list
// is drawn. A failed draw puts back the font, pen and brush the device had before the region.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"
#include "Wgdi/wgdi.h"
#include "ptr.h"

// Alignment flags of a text region.
inline constexpr std::uint32_t GPRNREG_ALIGN_CENTRE = 1;
inline constexpr std::uint32_t GPRNREG_ALIGN_RIGHT = 2;   // wins over centre
inline constexpr std::uint32_t GPRNREG_ALIGN_BOTTOM = 8;  // lines anchored to the bottom edge
// Border flags.
inline constexpr std::uint32_t GPRNREG_BORDER_LEFT = 1;
inline constexpr std::uint32_t GPRNREG_BORDER_RIGHT = 2;
inline constexpr std::uint32_t GPRNREG_BORDER_TOP = 4;
inline constexpr std::uint32_t GPRNREG_BORDER_BOTTOM = 8;

// The measured height of an empty line is that of this text.
inline constexpr const char* GPRNREG_HEIGHT_TEXT = "string for height";

class GPrintRegion : public RefObject {
 public:
  ~GPrintRegion() override = default;
  // Not supported: 5012.
  [[nodiscard]] Status Clone(GPrintRegion** out) const;
  [[nodiscard]] virtual Status Draw(PtrWgdi& dc) = 0;
};

class GPrintTextRegion : public GPrintRegion {
 public:
  // Sets (or sets again) the region. pen and brush may be null (none); they are not owned.
  [[nodiscard]] Status Set(const GWgdiRect& rect, const std::string& text, std::uint32_t alignment,
                           const GWgdiPen* pen, const GWgdiBrush* brush, PtrFont& font, std::uint32_t borders);
  // 5007 when never set; 5008 for an empty font or device pointer, 5017 for a locked one.
  [[nodiscard]] Status Draw(PtrWgdi& dc) override;

  // What the region holds (for tests and the test channel).
  bool IsSet() const { return set_; }
  const GWgdiRect& Rect() const { return rect_; }
  const std::string& Text() const { return text_; }
  std::uint32_t Alignment() const { return alignment_; }
  std::uint32_t Borders() const { return borders_; }

 private:
  [[nodiscard]] Status DrawBlock(GWgdiDC& dc);
  bool set_ = false;
  GWgdiRect rect_;
  std::string text_;
  const GWgdiBrush* brush_ = nullptr;
  const GWgdiPen* pen_ = nullptr;
  PtrFont font_;
  std::uint32_t borders_ = 0;
  std::uint32_t alignment_ = 0;
};

using PtrPrnregItem = Ptr<GPrintRegion>;

class GPrintRegionList : public RefObject {
 public:
  // Not supported: 5012.
  [[nodiscard]] Status Clone(GPrintRegionList** out) const;
  // Appends a shared reference to the region (5008 for an empty pointer).
  [[nodiscard]] Status Add(PtrPrnregItem& region);
  // Draws every region in order; the first failure stops and is returned.
  [[nodiscard]] Status Draw(PtrWgdi& dc);
  std::size_t Count() const { return regions_.size(); }
  GPrintRegion* At(std::size_t index) const { return regions_[index].RawPointee(); }

 private:
  std::vector<PtrPrnregItem> regions_;
};

using PtrPrnreg = Ptr<GPrintRegionList>;

// A new, unset text region (5001 when there is no memory).
[[nodiscard]] Status GPrnreg_CreateTextRegion(GPrintRegion** out);
// A new, empty list.
[[nodiscard]] Status GPrnreg_CreateRegionList(GPrintRegionList** out);
