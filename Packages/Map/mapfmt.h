// The map components of table files: the one place that knows their bytes.
//
//   subfile 0, component 5     Map Link Table    element size 1, rank 2, N x 266
//   subfile 10, component 0    Map Directory     element size 1, rank 2, N x 16
//   subfile 10, component c    Map Entry Table   element size 1, rank 2, N x 24
//   subfile 10, component c    region outline    element size 2, rank 1, 2 + 2N (+ P when P >= 2)
//
// All integers are little-endian; coordinates are signed 16-bit map units with y growing upwards.
// The empty component (element size 2, rank 1, length 0) stands for a component that holds
// nothing. Decoders check shapes and counts before they touch a byte, so a damaged component is
// refused (5000) and never read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"
#include "Nodex/nodex.h"
#include "Point/point.h"

// --- Statuses of the map model ----------------------------------------------------------------
inline constexpr Status MAP_OUT_OF_RANGE = 5030;        // coordinate or index outside 16 bits
inline constexpr Status MAP_DIMENSION_IN_USE = 5602;    // a dimension's maps are in use
inline constexpr Status MAP_NO_LINK = 5630;             // no link record for the dimension
inline constexpr Status MAP_NO_SUCH_ENTRY = 5666;
inline constexpr Status MAP_NO_SUCH_MAP = 5667;
inline constexpr Status MAP_IN_USE = 5668;              // a map object is still held
inline constexpr Status MAP_EXISTS = 5669;
inline constexpr Status MAP_ENTRY_EXISTS = 5670;        // the key is already on a map
inline constexpr Status MAP_ENTRY_REFUSED = 5671;       // key is the map itself, or entry still held
inline constexpr Status MAP_POLYGON_TOO_SMALL = 8730;
inline constexpr Status MAP_BAD_POLYGON_INDEX = 8731;
inline constexpr Status MAP_WRONG_REGION_KIND = 8734;
inline constexpr Status MAP_RESERVED_OPERATION = 8865;
inline constexpr Status MAP_CITY_SIZE_ZERO = 8915;
inline constexpr Status MAP_KEY_IN_USE = 9296;
inline constexpr Status MAP_KEY_MISSING = 9297;

// --- Places -----------------------------------------------------------------------------------
inline constexpr int MAP_SUBFILE = 10;
inline constexpr std::int32_t MAP_DIRECTORY_COMPONENT = 0;
inline constexpr int MAP_LINK_SUBFILE = 0;
inline constexpr std::int32_t MAP_LINK_COMPONENT = 5;

// --- Map Link Table ---------------------------------------------------------------------------
inline constexpr std::int32_t MAP_LINK_RECORD = 266;
inline constexpr std::int32_t MAP_LINK_DIMENSION = 0;   // i16
inline constexpr std::int32_t MAP_LINK_FIELD = 2;       // i16, internal field index
inline constexpr std::int32_t MAP_LINK_PATH = 10;       // char[256], zero-terminated
inline constexpr std::int32_t MAP_LINK_PATH_FIELD = 256;
inline constexpr std::int32_t MAP_PATH_MAX = 255;       // characters a stored path may have

// --- Map Directory ----------------------------------------------------------------------------
inline constexpr std::int32_t MAP_DIR_RECORD = 16;
inline constexpr std::uint16_t MAP_NO_PARENT = 0xFFFF;
inline constexpr std::int32_t MAP_MAX_INDEX = 0xFFFF;   // map indexes are below 0x10000

struct MapDirRecord {
  std::uint16_t index = 0;
  std::uint16_t parent = MAP_NO_PARENT;
  std::int32_t component = 0;  // Map Entry Table in subfile 10; 0 none
  GRect rect;                  // left, top, right, bottom
};

// --- Map Entry Table --------------------------------------------------------------------------
inline constexpr std::int32_t MAP_ENTRY_RECORD = 24;
inline constexpr std::int16_t MAP_KIND_AREA_PLAIN = 1;  // read by the map library only
inline constexpr std::int16_t MAP_KIND_POINT = 2;
inline constexpr std::int16_t MAP_KIND_REGION = 3;
inline constexpr std::int32_t MAP_POINT_SIZE = 10;      // symbol size of a new point entry

struct MapEntryRecord {
  std::int16_t reserved = -1;
  std::uint16_t key = 0;       // map index of the entry
  std::int32_t value = 0;      // region: outline component; point: symbol size; 0 free slot
  GRect rect;
  std::int16_t kind = 0;
  std::int16_t reserved2 = 0;
  GPoint label;
};

// --- Region outline -----------------------------------------------------------------------------
inline constexpr std::int32_t MAP_OUTLINE_MAX_POINTS = 0x7FFF;

// A region's polygons as stored: the points of each part in order.
struct MapOutline {
  std::vector<std::vector<GPoint>> parts;
};

// --- Helpers ------------------------------------------------------------------------------------
inline bool GMap_InShort(std::int64_t v) { return v >= -32768 && v <= 32767; }
inline bool GMap_RectInShort(const GRect& r) {
  return GMap_InShort(r.Left()) && GMap_InShort(r.Top()) && GMap_InShort(r.Right()) && GMap_InShort(r.Bottom());
}
// The empty component: element size 2, rank 1, length 0.
bool GMap_IsEmptyComponent(const NodexComponent& c);
[[nodiscard]] Status GMap_MakeEmptyComponent(NodexComponent* c);
// Whether a component is a table of byte rows of that width (element size 1, rank 2).
bool GMap_IsRowTable(const NodexComponent& c, std::int32_t width);

MapDirRecord GMap_DecodeDirRecord(const std::uint8_t* p);
// 5030 when a field does not fit its 16 bits.
[[nodiscard]] Status GMap_EncodeDirRecord(const MapDirRecord& r, std::uint8_t* p);
MapEntryRecord GMap_DecodeEntryRecord(const std::uint8_t* p);
[[nodiscard]] Status GMap_EncodeEntryRecord(const MapEntryRecord& r, std::uint8_t* p);

// Reads an outline component: 5000 unless element size 2, rank 1 and the counts agree with the
// length (part sizes present exactly when P >= 2, adding up to N).
[[nodiscard]] Status GMap_DecodeOutline(const NodexComponent& c, MapOutline* out);
// Makes the outline component and gives the bounding rectangle of all points (left = smallest x,
// top = largest y). 5030 for more than 0x7FFF parts or points, or a coordinate outside 16 bits;
// 8728 for a part of 1 or 2 points.
[[nodiscard]] Status GMap_EncodeOutline(const MapOutline& outline, NodexComponent* out, GRect* bounds);
