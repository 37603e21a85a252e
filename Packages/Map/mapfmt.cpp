/*
 * Converts the map components of table files between their little-endian bytes and in-memory
 * records: fixed-size Map Directory and Map Entry rows, and variable-length region outlines. The
 * record decoders read 16 or 24 bytes from a pointer without any check, so the caller must first
 * bound it, for example with GMap_IsRowTable. The encoders check every coordinate against signed
 * 16 bits before writing anything. Outline decoding checks the header counts against the
 * component's length before reading a point. Outline encoding builds a new component and the
 * bounding rectangle and hands both back only on success.
 */
#include "Map/mapfmt.h"

#include <algorithm>

#include "Log/log.h"
#include "Orbis/orbisfmt.h"
#include "Poly/poly.h"

bool GMap_IsEmptyComponent(const NodexComponent& c) { return c.elementSize == 2 && c.rank == 1 && c.dimension1 == 0; }

Status GMap_MakeEmptyComponent(NodexComponent* c) {
  GLOG_CHECK(GNodex_MakeComponent(c, 2, 1, 0, 0));
  return STATUS_OK;
}

// The row count times the width is taken in 64 bits, so it cannot overflow; extra bytes beyond the
// rows are allowed, only a shortfall fails.
bool GMap_IsRowTable(const NodexComponent& c, std::int32_t width) {
  return c.elementSize == 1 && c.rank == 2 && c.dimension2 == width && c.elements != nullptr &&
         static_cast<std::int64_t>(c.dimension1) * width <= c.size;
}

MapDirRecord GMap_DecodeDirRecord(const std::uint8_t* p) {
  MapDirRecord r;
  r.index = OrbisGetU16(p);
  r.parent = OrbisGetU16(p + 2);
  r.component = OrbisGet32(p + 4);
  r.rect = GRect(OrbisGet16(p + 8), OrbisGet16(p + 10), OrbisGet16(p + 12), OrbisGet16(p + 14));
  return r;
}

// The range check runs before any byte is written, so on 5030 the buffer is unchanged; index and
// parent are already 16-bit and need no check.
Status GMap_EncodeDirRecord(const MapDirRecord& r, std::uint8_t* p) {
  if (!GMap_RectInShort(r.rect)) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  OrbisPut16(p, r.index);
  OrbisPut16(p + 2, r.parent);
  OrbisPut32(p + 4, r.component);
  OrbisPut16(p + 8, r.rect.Left());
  OrbisPut16(p + 10, r.rect.Top());
  OrbisPut16(p + 12, r.rect.Right());
  OrbisPut16(p + 14, r.rect.Bottom());
  return STATUS_OK;
}

MapEntryRecord GMap_DecodeEntryRecord(const std::uint8_t* p) {
  MapEntryRecord r;
  r.reserved = OrbisGet16(p);
  r.key = OrbisGetU16(p + 2);
  r.value = OrbisGet32(p + 4);
  r.rect = GRect(OrbisGet16(p + 8), OrbisGet16(p + 10), OrbisGet16(p + 12), OrbisGet16(p + 14));
  r.kind = OrbisGet16(p + 16);
  r.reserved2 = OrbisGet16(p + 18);
  r.label = GPoint(OrbisGet16(p + 20), OrbisGet16(p + 22));
  return r;
}

// Rectangle and label are both checked before writing, so a failure leaves the 24 bytes untouched;
// the reserved fields are written back exactly as held.
Status GMap_EncodeEntryRecord(const MapEntryRecord& r, std::uint8_t* p) {
  if (!GMap_RectInShort(r.rect) || !GMap_InShort(r.label.GetX()) || !GMap_InShort(r.label.GetY()))
    return GLOG_TRACE(MAP_OUT_OF_RANGE);
  OrbisPut16(p, r.reserved);
  OrbisPut16(p + 2, r.key);
  OrbisPut32(p + 4, r.value);
  OrbisPut16(p + 8, r.rect.Left());
  OrbisPut16(p + 10, r.rect.Top());
  OrbisPut16(p + 12, r.rect.Right());
  OrbisPut16(p + 14, r.rect.Bottom());
  OrbisPut16(p + 16, r.kind);
  OrbisPut16(p + 18, r.reserved2);
  OrbisPut16(p + 20, r.label.GetX());
  OrbisPut16(p + 22, r.label.GetY());
  return STATUS_OK;
}

Status GMap_DecodeOutline(const NodexComponent& c, MapOutline* out) {
  // Cleared first, so a caller that gets a failure status sees no parts rather than a partial
  // outline.
  out->parts.clear();
  if (c.elementSize != 2 || c.rank != 1 || c.elements == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const std::int64_t length = c.dimension1;
  // The length counts 16-bit elements: the two header elements for N and P must exist, and
  // 2*length bytes must lie within size.
  if (length < 2 || 2 * length > c.size) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint8_t* v = c.elements;
  const std::int64_t n = OrbisGetU16(v);
  const std::int64_t p = OrbisGetU16(v + 2);
  // Two parts of 3 and 4 points give N=7, P=2 and length 2+14+2=18, with the sizes at elements 16
  // and 17; one part of 5 points gives N=5, P=1 and length 12, with no sizes.
  if (length != 2 + 2 * n + (p >= 2 ? p : 0)) return GLOG_TRACE(STATUS_FAILURE);
  // P=0 is accepted only with no points, which yields an empty outline of length 2.
  if (p == 0 && n != 0) return GLOG_TRACE(STATUS_FAILURE);
  // The parts' sizes follow the points when there are two parts or more; one part holds them all.
  const auto partSize = [&](std::int64_t i) { return p == 1 ? n : std::int64_t{OrbisGet16(v + 2 * (2 + 2 * n + i))}; };
  if (p >= 2) {
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < p; ++i) {
      const std::int64_t s = partSize(i);
      // Sizes are read signed, and negative ones are refused so that they cannot balance the total
      // against N.
      if (s < 0) return GLOG_TRACE(STATUS_FAILURE);
      total += s;
    }
    if (total != n) return GLOG_TRACE(STATUS_FAILURE);
  }
  // Points start at element 2, x then y, and run on across the parts in order; the checks above
  // keep every read within the first 2+2N elements.
  std::int64_t at = 2;
  out->parts.reserve(static_cast<std::size_t>(p));
  for (std::int64_t k = 0; k < p; ++k) {
    const std::int64_t s = partSize(k);
    std::vector<GPoint>& part = out->parts.emplace_back();
    part.reserve(static_cast<std::size_t>(s));
    for (std::int64_t i = 0; i < s; ++i, at += 2)
      part.emplace_back(OrbisGet16(v + 2 * at), OrbisGet16(v + 2 * (at + 1)));
  }
  return STATUS_OK;
}

Status GMap_EncodeOutline(const MapOutline& outline, NodexComponent* out, GRect* bounds) {
  const std::int64_t p = static_cast<std::int64_t>(outline.parts.size());
  if (p > MAP_OUTLINE_MAX_POINTS) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  std::int64_t n = 0;
  for (const auto& part : outline.parts) {
    // A part of 0 points passes and is stored with size 0; only parts of 1 or 2 points fail.
    if (part.size() == 1 || part.size() == 2) return GLOG_TRACE(POLY_TOO_FEW_POINTS);
    n += static_cast<std::int64_t>(part.size());
    // The total is checked inside the loop, so it cannot grow past the limit before it is caught.
    if (n > MAP_OUTLINE_MAX_POINTS) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  }
  const std::int64_t length = 2 + 2 * n + (p >= 2 ? p : 0);
  // The byte size is checked before allocation, so an outline too large for a component fails
  // without building one.
  if (2 * length + 4 > NODEX_MAX_COMPONENT_SIZE) return GLOG_TRACE(NODEX_BAD_COMPONENT);
  NodexComponent c;
  GLOG_CHECK(GNodex_MakeComponent(&c, 2, 1, static_cast<std::int32_t>(length), 0));
  std::uint8_t* v = c.elements;
  OrbisPut16(v, static_cast<std::int32_t>(n));
  OrbisPut16(v + 2, static_cast<std::int32_t>(p));
  // The bounds start at zero, so an outline with no points gives an all-zero rectangle; the points
  // (1,5), (4,2) and (3,9) give GRect(1, 9, 4, 2).
  std::int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  std::int64_t at = 2;
  for (std::int64_t i = 0; i < p; ++i) {
    const auto& part = outline.parts[static_cast<std::size_t>(i)];
    // Part sizes go after all 2N point elements, at element 2+2N+i; with a single part no size is
    // written, because the decoder takes N.
    if (p >= 2) OrbisPut16(v + 2 * (2 + 2 * n + i), static_cast<std::int32_t>(part.size()));
    for (const GPoint& pt : part) {
      // A bad coordinate returns before *out and *bounds are assigned, so the partly filled
      // component is dropped.
      if (!GMap_InShort(pt.GetX()) || !GMap_InShort(pt.GetY())) return GLOG_TRACE(MAP_OUT_OF_RANGE);
      OrbisPut16(v + 2 * at, pt.GetX());
      OrbisPut16(v + 2 * (at + 1), pt.GetY());
      at += 2;
      if (!any) {
        minX = maxX = pt.GetX();
        minY = maxY = pt.GetY();
        any = true;
      } else {
        minX = std::min(minX, pt.GetX());
        maxX = std::max(maxX, pt.GetX());
        minY = std::min(minY, pt.GetY());
        maxY = std::max(maxY, pt.GetY());
      }
    }
  }
  *bounds = GRect(minX, maxY, maxX, minY);
  *out = std::move(c);
  return STATUS_OK;
}
