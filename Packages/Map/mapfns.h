// The table engine's entry points for maps: whether a table has maps, the map file of a
// geographic dimension, the link of a dimension to a map file with the field that names each
// item's map object, and each item's cached map index (the system field "_MapIndex").
//
// Where a dimension's maps come from: a table of file type 0 tries its link record first and its
// own Map Directory second; a structure-only table (type 1) the other way round; other types have
// no maps. A link path without a folder is taken in the folder of the table file. Stored paths
// may use "/" or, in files written elsewhere, "\" between folders; results always use "/".
//
// Link tables are read only when they are element size 1, rank 2 with 266-byte rows (5000
// otherwise); the empty component counts as a table without records. No call here tests whether
// a linked map file exists.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"

// Paths handed out fit the callers' 260-character buffers; link texts their 255.
inline constexpr std::int32_t MAP_PATH_BUFFER = 260;
inline constexpr std::int32_t MAP_LINK_TEXT_BUFFER = 255;
inline constexpr const char* MAP_INDEX_FIELD = "_MapIndex";
// GOrbis_GetItemMapIndex: no link text could be given.
inline constexpr Status MAP_NO_LINK_TEXT = 1;

// Links a geographic dimension to a map file (nothing for another dimension type). A path in the
// table's own folder is stored as the bare file name. 5616 when the stored path would be longer
// than 255 characters, 5000 for a path holding a zero byte, 5593 read-only. Adds "_MapIndex"
// (short integer, every value 0) when the dimension lacks it; the link field becomes 0.
[[nodiscard]] Status GOrbis_SetMapFilePath(TableHandle handle, std::int32_t dimension, const std::string& path);
// 5629 not geographic; 5630 no link record for the dimension; 5000 a link table of another shape.
[[nodiscard]] Status GOrbis_SetMapLinkField(TableHandle handle, std::int32_t dimension, std::int32_t userField);
// The full path of the dimension's map file (empty: no map). 5616 when longer than size - 1.
[[nodiscard]] Status GOrbis_GetMapFilePath(TableHandle handle, std::int32_t dimension, std::string* out,
                                           std::int32_t size);
// The user field whose item texts name the map objects (0 with no map); 5615 for a system field.
[[nodiscard]] Status GOrbis_GetMapLinkField(TableHandle handle, std::int32_t dimension, std::int32_t* userField);
[[nodiscard]] Status GOrbis_HasMaps(TableHandle handle, bool* linked, bool* embedded);
[[nodiscard]] Status GOrbis_HasDimensionMaps(TableHandle handle, std::int32_t dimension, bool* linked,
                                             bool* embedded);
// The worker of the two above: linked is any link record (oneDimension false) or a record of the
// dimension with a path (true); embedded is GOrbis_HasMapDirectory.
[[nodiscard]] Status GOrbis_ProbeMaps(NodexHandle file, bool oneDimension, std::int32_t dimension, bool* linked,
                                      bool* embedded);
// Whether the file has its own Map Directory (component 0 of subfile 10, not the empty component).
[[nodiscard]] Status GOrbis_HasMapDirectory(NodexHandle file, bool* flag);
// Reads the dimension's link record: the path made absolute with the table's folder, and the
// internal link field. found false (and 0) when there is none.
[[nodiscard]] Status GOrbis_ResolveMapLink(NodexHandle file, const std::string& tablePath, std::int32_t dimension,
                                           std::string* out, std::int32_t size, std::int32_t* internalField,
                                           bool* found);
// The item's "_MapIndex" and, when linkText is given, the item's text in the link field of the
// map file that GOrbis_GetMapFilePath resolves (blanks collapsed, at most size - 1 characters).
// Outputs unchanged for a dimension that is not geographic or has no "_MapIndex". Status 1 when
// no link text can be given.
[[nodiscard]] Status GOrbis_GetItemMapIndex(TableHandle handle, std::int32_t dimension, std::int32_t item,
                                            std::int32_t* mapIndex, std::string* linkText, std::int32_t size);
// Stores the item's "_MapIndex" (-32768..0x7FFF, 5000 otherwise); nothing without the field.
[[nodiscard]] Status GOrbis_SetItemMapIndex(TableHandle handle, std::int32_t dimension, std::int32_t item,
                                            std::int32_t mapIndex);
