/*
 * Stores one print area's attributes behind two bit masks: allowed_ says which attributes may take
 * a value and set_ says which have one. Setters check Allow, store the value and add their bit to
 * set_. Getters check Has before reading, so an unset or forbidden attribute gives a status rather
 * than a default. A new area allows nothing, so SetAllowedMask must come first. The font bit is
 * set by CreateFont without consulting the allowed mask.
 */
#include "Gprint/printarea.h"

#include "Log/log.h"

namespace {
// Indexed by side number (0 left, 1 top, 2 right, 3 bottom) because the mask bits do not run in
// that order: left is 0x0008 and bottom is 0x0004.
constexpr std::uint32_t kSideBits[4] = {GAREA_FRAME_LEFT, GAREA_FRAME_TOP, GAREA_FRAME_RIGHT, GAREA_FRAME_BOTTOM};
constexpr std::uint32_t kAllSides = GAREA_FRAME_LEFT | GAREA_FRAME_TOP | GAREA_FRAME_RIGHT | GAREA_FRAME_BOTTOM;
}  // namespace

// Always fails; *out is nulled first so a caller never keeps a stale pointer.
Status PrintArea::Clone(PrintArea** out) const {
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status PrintArea::Allow(std::uint32_t bit) const {
  // Every bit in bit must be allowed, so a combined mask such as kAllSides fails if even one side
  // is missing.
  if ((allowed_ & bit) != bit) return GLOG_TRACE(STATUS_AREA_NOT_ALLOWED);
  return STATUS_OK;
}

Status PrintArea::Has(std::uint32_t bit) const {
  // Every bit in bit must be set; GetFrameSides relies on this to demand all four sides.
  if ((set_ & bit) != bit) return GLOG_TRACE(STATUS_AREA_NOT_SET);
  return STATUS_OK;
}

Status PrintArea::SetAllowedMask(std::uint32_t mask) {
  // set_ is cleared with it, so values stored earlier stay in the fields but no getter can read
  // them until they are set again.
  allowed_ = mask;
  set_ = 0;
  return STATUS_OK;
}

Status PrintArea::GetSetMask(std::uint32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = set_;
  return STATUS_OK;
}

// Setting an attribute again overwrites the value; the bit is only ever added.
#define GAREA_SETTER(Name, Type, field, bit) \
  Status PrintArea::Name(Type value) {       \
    GLOG_CHECK(Allow(bit));                  \
    field = value;                           \
    set_ |= bit;                             \
    return STATUS_OK;                        \
  }
GAREA_SETTER(SetAlignment, std::int32_t, alignment_, GAREA_ALIGNMENT)
GAREA_SETTER(SetPlacement, std::int32_t, placement_, GAREA_PLACEMENT)
GAREA_SETTER(SetLogFont, const GWgdiFontDesc&, font_, GAREA_FONT_DESC)
GAREA_SETTER(SetReserved, std::int32_t, reserved_, GAREA_RESERVED)
GAREA_SETTER(SetHeightRange, const BandRangeULong&, heightRange_, GAREA_HEIGHT_RANGE)
GAREA_SETTER(SetWidthRange, const BandRangeULong&, widthRange_, GAREA_WIDTH_RANGE)
#undef GAREA_SETTER

Status PrintArea::SetGaps(std::int32_t first, std::int32_t second) {
  GLOG_CHECK(Allow(GAREA_GAPS));
  gaps_[0] = first;
  gaps_[1] = second;
  set_ |= GAREA_GAPS;
  return STATUS_OK;
}

Status PrintArea::SetText(const std::string& value) {
  GLOG_CHECK(Allow(GAREA_TEXT));
  set_ &= ~GAREA_TEXT;
  try {
    text_ = value;
  }
  GLOG_CATCH_ALL
  set_ |= GAREA_TEXT;
  return STATUS_OK;
}

Status PrintArea::SetFrameSide(int side, std::uint8_t line, std::uint8_t second) {
  // Only sides 0 to 3 index kSideBits and frame_.
  if (side < 0 || side > 3) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(Allow(kSideBits[side]));
  frame_[static_cast<std::size_t>(side)] = static_cast<std::uint16_t>(line | (second << 8));
  set_ |= kSideBits[side];
  return STATUS_OK;
}

Status PrintArea::SetFrameSides(const std::array<std::uint16_t, 4>& sides) {
  GLOG_CHECK(Allow(kAllSides));
  frame_ = sides;
  set_ |= kAllSides;
  return STATUS_OK;
}

// The null check comes before Has, so a null out is reported even for an unset attribute.
#define GAREA_GETTER(Name, Type, field, bit)            \
  Status PrintArea::Name(Type* out) const {              \
    if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER); \
    GLOG_CHECK(Has(bit));                                \
    *out = field;                                        \
    return STATUS_OK;                                    \
  }
GAREA_GETTER(GetAlignment, std::int32_t, alignment_, GAREA_ALIGNMENT)
GAREA_GETTER(GetPlacement, std::int32_t, placement_, GAREA_PLACEMENT)
GAREA_GETTER(GetLogFont, GWgdiFontDesc, font_, GAREA_FONT_DESC)
GAREA_GETTER(GetHeightRange, BandRangeULong, heightRange_, GAREA_HEIGHT_RANGE)
GAREA_GETTER(GetWidthRange, BandRangeULong, widthRange_, GAREA_WIDTH_RANGE)
using SideArray = std::array<std::uint16_t, 4>;
GAREA_GETTER(GetFrameSides, SideArray, frame_, kAllSides)
#undef GAREA_GETTER

Status PrintArea::GetText(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(Has(GAREA_TEXT));
  try {
    *out = text_;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status PrintArea::GetGaps(std::int32_t* first, std::int32_t* second) const {
  if (first == nullptr || second == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(Has(GAREA_GAPS));
  *first = gaps_[0];
  *second = gaps_[1];
  return STATUS_OK;
}

Status PrintArea::GetFont(Ptr<GWgdiFont>& out) const {
  GLOG_CHECK(Has(GAREA_FONT));
  GLOG_CHECK(out.Assign(created_));
  return STATUS_OK;
}

Status PrintArea::CreateFont(PtrWgdi& dc) {
  // A second CreateFont needs ReleaseFont in between; GetLogFont below also fails unless the
  // description was set.
  if ((set_ & GAREA_FONT) != 0) return GLOG_TRACE(STATUS_AREA_FONT_EXISTS);
  GWgdiFontDesc desc;
  GLOG_CHECK(GetLogFont(&desc));
  try {
    GWgdiFont* font = nullptr;
    GLOG_CHECK(GWgdi_CreateFont(&font));
    // If created_ cannot take the font, nothing owns it yet, so it is deleted here.
    const Status st = created_.Assign(font);
    if (st != STATUS_OK) {
      delete font;
      return GLOG_TRACE(st);
    }
    // The description's height is in points and the device call takes tenths: 12 points becomes
    // 120.
    if (dc.Pointee()->CreatePointFont(desc, desc.height * 10, font) != STATUS_OK) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  GLOG_CATCH_ALL
  set_ |= GAREA_FONT;
  return STATUS_OK;
}

Status PrintArea::ReleaseFont() {
  GLOG_CHECK(Has(GAREA_FONT));
  // The bit is dropped before the delete, so the area reports no font even if the delete fails.
  set_ &= ~GAREA_FONT;
  try {
    if (created_.PeekPointee()->Delete() != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(created_.Assign(static_cast<GWgdiFont*>(nullptr)));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GGprint_CreateArea(PrintArea** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new PrintArea();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
