/*
 * Finds, records and queries where a table's dimension maps come from, and reads or writes each
 * item's map index. A dimension's map file comes either from its row in the Map Link Table or from
 * the table's own Map Directory, and the file type decides which of the two is tried first. The
 * link writers read the whole link component, change one 266-byte row in memory and write the
 * component back. The readers resolve through ResolveDimensionMap and report an empty path rather
 * than an error when nothing matches.
 */
#include "Map/mapfns.h"

#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Map/mapfmt.h"
#include "Map/orbismap.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismaps.h"
#include "Str/str.h"

namespace {

// The folder part of a path, up to and including its last separator; empty without one.
std::string FolderOf(const std::string& path) {
  // "data/pop.tab" gives "data/" and "pop.tab" gives ""; only '/' is taken as a separator.
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// When the component does not exist, present stays false and links is left unchanged; a missing
// link table is not an error.
Status ReadLinkTable(NodexHandle file, NodexComponent* links, bool* present) {
  *present = false;
  bool exists = false;
  GLOG_CHECK(GNodex_ComponentExists(file, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, &exists));
  if (!exists) return STATUS_OK;
  GLOG_CHECK(GNodex_ReadComponent(file, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, links));
  *present = true;
  return STATUS_OK;
}

// The stored path of a link record: 5616 when the field holds no terminator.
Status RecordPath(const std::uint8_t* record, std::string* path) {
  const auto* text = reinterpret_cast<const char*>(record + MAP_LINK_PATH);
  // strnlen stops at 256, so a field that fills all 256 bytes without a zero fails instead of
  // being read past the record.
  const std::size_t length = strnlen(text, MAP_LINK_PATH_FIELD);
  if (length == static_cast<std::size_t>(MAP_LINK_PATH_FIELD)) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
  path->assign(text, length);
  return STATUS_OK;
}

// The table's own Map Directory as the map file: found when it is a 16-byte row table.
Status ResolveOwnDirectory(const TableContext* ctx, std::string* out, std::int32_t size, std::int32_t* linkField,
                           bool* found) {
  *found = false;
  *linkField = 0;
  bool exists = false;
  const NodexHandle file = GOrbis_GetContextFile(ctx);
  GLOG_CHECK(GNodex_ComponentExists(file, MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, &exists));
  if (!exists) return STATUS_OK;
  NodexComponent directory;
  GLOG_CHECK(GNodex_ReadComponent(file, MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, &directory));
  // An empty or misshaped directory counts as no directory: found stays false and out is not
  // touched.
  if (GMap_IsEmptyComponent(directory) || !GMap_IsRowTable(directory, MAP_DIR_RECORD)) return STATUS_OK;
  const std::string& path = GOrbis_GetContextPath(ctx);
  // size counts the terminator, so a path of 10 characters needs a size of at least 11.
  if (static_cast<std::int64_t>(path.size()) + 1 > size) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
  *out = path;
  *found = true;
  return STATUS_OK;
}

// Where the dimension's maps come from, by the table's file type.
Status ResolveDimensionMap(const TableContext* ctx, std::int32_t dimension, std::string* out, std::int32_t size,
                           std::int32_t* linkField) {
  out->clear();
  *linkField = 0;
  bool found = false;
  const NodexHandle file = GOrbis_GetContextFile(ctx);
  const std::string& path = GOrbis_GetContextPath(ctx);
  const std::int32_t fileType = GOrbis_GetContextFileType(ctx);
  // Table files try the link first and fall back to their own directory; structure-only files take
  // the opposite order; any other file type finds nothing.
  if (fileType == ORBIS_FILE_TABLE) {
    GLOG_CHECK(GOrbis_ResolveMapLink(file, path, dimension, out, size, linkField, &found));
    if (!found) GLOG_CHECK(ResolveOwnDirectory(ctx, out, size, linkField, &found));
  } else if (fileType == ORBIS_FILE_STRUCTURE_ONLY) {
    GLOG_CHECK(ResolveOwnDirectory(ctx, out, size, linkField, &found));
    if (!found) GLOG_CHECK(GOrbis_ResolveMapLink(file, path, dimension, out, size, linkField, &found));
  }
  // The caller therefore always gets an empty path and link field 0 when neither source matched.
  if (!found) {
    out->clear();
    *linkField = 0;
  }
  return STATUS_OK;
}

// Whether the dimension is geographic (its type read as the engine checks it: 5634 outside the table).
Status IsGeographic(const TableContext* ctx, std::int32_t dimension, bool* flag) {
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetContextDimensionType(ctx, dimension, &type));
  *flag = type == ORBIS_DIM_GEOGRAPHIC;
  return STATUS_OK;
}

}  // namespace

Status GOrbis_HasMapDirectory(NodexHandle file, bool* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *flag = false;
  bool exists = false;
  GLOG_CHECK(GNodex_ComponentExists(file, MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, &exists));
  if (!exists) return STATUS_OK;
  bool empty = true;
  // A directory component that exists but is empty counts as no directory.
  GLOG_CHECK(GNodex_IsComponentEmpty(file, MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, &empty));
  *flag = !empty;
  return STATUS_OK;
}

Status GOrbis_ResolveMapLink(NodexHandle file, const std::string& tablePath, std::int32_t dimension,
                             std::string* out, std::int32_t size, std::int32_t* internalField, bool* found) {
  if (out == nullptr || internalField == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  NodexComponent links;
  bool present = false;
  GLOG_CHECK(ReadLinkTable(file, &links, &present));
  // An absent or empty link table means not found rather than an error; a link table of any other
  // shape gives 5000.
  if (!present || GMap_IsEmptyComponent(links)) return STATUS_OK;
  if (!GMap_IsRowTable(links, MAP_LINK_RECORD)) return GLOG_TRACE(STATUS_FAILURE);
  for (std::int32_t r = 0; r < links.dimension1; ++r) {
    const std::uint8_t* record = links.elements + static_cast<std::ptrdiff_t>(r) * MAP_LINK_RECORD;
    // Rows for other dimensions, and rows whose path begins with a zero byte, are skipped; the
    // first matching row wins.
    if (OrbisGet16(record + MAP_LINK_DIMENSION) != dimension || record[MAP_LINK_PATH] == 0) continue;
    std::string stored;
    GLOG_CHECK(RecordPath(record, &stored));
    // The size is checked once on the stored text and again after the table's folder may have been
    // added.
    if (static_cast<std::int64_t>(stored.size()) + 1 > size) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
    std::replace(stored.begin(), stored.end(), '\\', '/');
    // With the table "data/pop.tab", a stored "regions.map" becomes "data/regions.map"; a stored
    // "maps\r.map" becomes "maps/r.map" and is used as it is, because it already holds a
    // separator.
    std::string result = stored.find('/') != std::string::npos ? stored : FolderOf(tablePath) + stored;
    if (static_cast<std::int64_t>(result.size()) + 1 > size) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
    *out = std::move(result);
    *internalField = OrbisGet16(record + MAP_LINK_FIELD);
    *found = true;
    return STATUS_OK;
  }
  return STATUS_OK;
}

Status GOrbis_ProbeMaps(NodexHandle file, bool oneDimension, std::int32_t dimension, bool* linked, bool* embedded) {
  if (linked == nullptr || embedded == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *linked = false;
  *embedded = false;
  NodexComponent links;
  bool present = false;
  GLOG_CHECK(ReadLinkTable(file, &links, &present));
  // A link table that exists but is misshaped or has no rows counts as not linked here, instead of
  // failing as it does in GOrbis_ResolveMapLink.
  if (present && !GMap_IsEmptyComponent(links) && GMap_IsRowTable(links, MAP_LINK_RECORD) && links.dimension1 > 0) {
    // Without a dimension any row counts; with one, a row must match it and also have a non-empty
    // path.
    if (!oneDimension) {
      *linked = true;
    } else {
      for (std::int32_t r = 0; r < links.dimension1 && !*linked; ++r) {
        const std::uint8_t* record = links.elements + static_cast<std::ptrdiff_t>(r) * MAP_LINK_RECORD;
        *linked = OrbisGet16(record + MAP_LINK_DIMENSION) == dimension && record[MAP_LINK_PATH] != 0;
      }
    }
  }
  // embedded is found independently of linked, so both flags can be true.
  GLOG_CHECK(GOrbis_HasMapDirectory(file, embedded));
  return STATUS_OK;
}

Status GOrbis_HasMaps(TableHandle handle, bool* linked, bool* embedded) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_ProbeMaps(GOrbis_GetContextFile(ctx), false, 0, linked, embedded));
  return STATUS_OK;
}

Status GOrbis_HasDimensionMaps(TableHandle handle, std::int32_t dimension, bool* linked, bool* embedded) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_ProbeMaps(GOrbis_GetContextFile(ctx), true, dimension, linked, embedded));
  return STATUS_OK;
}

Status GOrbis_SetMapFilePath(TableHandle handle, std::int32_t dimension, const std::string& path) {
  // This runs before every other step, so it happens even when the call then fails or returns
  // early.
  GMap_InstallEngineHooks();
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // An embedded zero would cut the path short when RecordPath reads it back with strnlen.
  if (path.find('\0') != std::string::npos) return GLOG_TRACE(STATUS_FAILURE);
  const std::string folder = FolderOf(path);
  const std::string stored =
      !folder.empty() && folder == FolderOf(GOrbis_GetContextPath(ctx)) ? path.substr(folder.size()) : path;
  // At most 255 characters, so the zero-filled 256-byte field always keeps a terminator.
  if (static_cast<std::int32_t>(stored.size()) > MAP_PATH_MAX) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
  bool geographic = false;
  GLOG_CHECK(IsGeographic(ctx, dimension, &geographic));
  // A non-geographic dimension returns OK without writing anything, whereas GOrbis_SetMapLinkField
  // fails for one.
  if (!geographic) return STATUS_OK;
  GLOG_CHECK(GOrbis_CheckWritable(ctx));

  const NodexHandle file = GOrbis_GetContextFile(ctx);
  NodexComponent links;
  bool present = false;
  GLOG_CHECK(ReadLinkTable(file, &links, &present));
  std::int32_t row = -1;
  // An absent, empty or misshaped link table is replaced by a new table of one row, so its old
  // contents are not kept.
  if (!present || !GMap_IsRowTable(links, MAP_LINK_RECORD)) {
    GLOG_CHECK(GNodex_MakeComponent(&links, 1, 2, 1, MAP_LINK_RECORD));
    row = 0;
  } else {
    // Rows are matched on the dimension alone, even when their path is empty, so each dimension
    // keeps a single row.
    for (std::int32_t r = 0; r < links.dimension1 && row < 0; ++r)
      if (OrbisGet16(links.elements + static_cast<std::ptrdiff_t>(r) * MAP_LINK_RECORD) == dimension) row = r;
    if (row < 0) {
      row = links.dimension1;
      GLOG_CHECK(GNodex_ResizeComponent(&links, row + 1, MAP_LINK_RECORD));
    }
  }
  std::uint8_t* record = links.elements + static_cast<std::ptrdiff_t>(row) * MAP_LINK_RECORD;
  // Zeroing the whole record terminates the path and also resets the link field to 0, so a field
  // set earlier by GOrbis_SetMapLinkField must be set again.
  std::memset(record, 0, MAP_LINK_RECORD);
  OrbisPut16(record + MAP_LINK_DIMENSION, dimension);
  std::memcpy(record + MAP_LINK_PATH, stored.data(), stored.size());
  GLOG_CHECK(GNodex_WriteComponent(file, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, links));
  // The link row is already written when the index field is added, so a failure here leaves the
  // new link in place.
  GLOG_CHECK(GOrbis_AddMapIndexField(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_SetMapLinkField(TableHandle handle, std::int32_t dimension, std::int32_t userField) {
  TableContext* ctx = nullptr;
  std::int32_t internal = 0;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_GetContextFieldPosition(ctx, dimension, userField, &internal));
  bool geographic = false;
  GLOG_CHECK(IsGeographic(ctx, dimension, &geographic));
  if (!geographic) return GLOG_TRACE(ORBIS_WRONG_DIMENSION_TYPE);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  const NodexHandle file = GOrbis_GetContextFile(ctx);
  NodexComponent links;
  bool present = false;
  GLOG_CHECK(ReadLinkTable(file, &links, &present));
  // No row is ever created here: an absent or empty table, or no row for the dimension, gives
  // 5630.
  if (!present || GMap_IsEmptyComponent(links)) return GLOG_TRACE(MAP_NO_LINK);
  if (!GMap_IsRowTable(links, MAP_LINK_RECORD)) return GLOG_TRACE(STATUS_FAILURE);
  for (std::int32_t r = 0; r < links.dimension1; ++r) {
    std::uint8_t* record = links.elements + static_cast<std::ptrdiff_t>(r) * MAP_LINK_RECORD;
    if (OrbisGet16(record + MAP_LINK_DIMENSION) != dimension) continue;
    // The first row for the dimension is updated whether or not its path is empty.
    OrbisPut16(record + MAP_LINK_FIELD, internal);
    GLOG_CHECK(GNodex_WriteComponent(file, MAP_LINK_SUBFILE, MAP_LINK_COMPONENT, links));
    return STATUS_OK;
  }
  return GLOG_TRACE(MAP_NO_LINK);
}

Status GOrbis_GetMapFilePath(TableHandle handle, std::int32_t dimension, std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::int32_t linkField = 0;
  // out comes back empty when neither a link nor a directory is found.
  GLOG_CHECK(ResolveDimensionMap(ctx, dimension, out, size, &linkField));
  return STATUS_OK;
}

Status GOrbis_GetMapLinkField(TableHandle handle, std::int32_t dimension, std::int32_t* userField) {
  if (userField == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::string path;
  std::int32_t internal = 0;
  // When nothing is found the internal field is 0, and it is converted as it stands.
  GLOG_CHECK(ResolveDimensionMap(ctx, dimension, &path, MAP_PATH_BUFFER, &internal));
  GLOG_CHECK(GOrbis_GetContextUserField(ctx, dimension, internal, userField));
  return STATUS_OK;
}

Status GOrbis_GetItemMapIndex(TableHandle handle, std::int32_t dimension, std::int32_t item, std::int32_t* mapIndex,
                              std::string* linkText, std::int32_t size) {
  if (mapIndex == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  bool geographic = false;
  GLOG_CHECK(IsGeographic(ctx, dimension, &geographic));
  // For a non-geographic dimension, or below for an item without an index, the call returns OK and
  // *mapIndex is left as it was.
  if (!geographic) return STATUS_OK;
  // Read into a local so that a failed read leaves the caller's value as it was.
  std::int32_t value = 0;
  bool found = false;
  GLOG_CHECK(GOrbis_GetContextItemMapIndex(ctx, dimension, item, &value, &found));
  if (!found) return STATUS_OK;
  *mapIndex = value;
  if (linkText == nullptr) return STATUS_OK;

  // The link text is read from the field that the resolved map file is linked through.
  std::string path;
  std::int32_t linkField = 0;
  GLOG_CHECK(ResolveDimensionMap(ctx, dimension, &path, MAP_PATH_BUFFER, &linkField));
  // This status is returned without a trace and after *mapIndex has been set, so the caller still
  // has the index.
  if (path.empty()) return MAP_NO_LINK_TEXT;
  if (linkField < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetContextFieldType(ctx, dimension, linkField, &type));
  // Only text and code fields can carry link text; any other type gives MAP_NO_LINK_TEXT.
  if (type != ORBIS_FIELD_TEXT && type != ORBIS_FIELD_CODE) return MAP_NO_LINK_TEXT;
  std::string text;
  GLOG_CHECK(GOrbis_GetContextItemFieldText(ctx, dimension, GOrbis_GetContextLanguage(ctx), linkField, item, &text,
                                            MAP_LINK_TEXT_BUFFER));
  // A code field that does not fit in size-1 characters fails instead of being cut; it is measured
  // before GStr_TrimAndCollapse runs.
  if (type == ORBIS_FIELD_CODE && static_cast<std::int32_t>(text.size()) >= size) return MAP_NO_LINK_TEXT;
  GLOG_CHECK(GStr_TrimAndCollapse(&text));
  // With size 8, a text of 11 characters after GStr_TrimAndCollapse keeps its first 7; a size of 0
  // or less leaves it empty.
  if (static_cast<std::int32_t>(text.size()) >= size) text.resize(static_cast<std::size_t>(std::max(size - 1, 0)));
  *linkText = std::move(text);
  return STATUS_OK;
}

Status GOrbis_SetItemMapIndex(TableHandle handle, std::int32_t dimension, std::int32_t item, std::int32_t mapIndex) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  bool geographic = false;
  GLOG_CHECK(IsGeographic(ctx, dimension, &geographic));
  if (!geographic) return STATUS_OK;
  bool found = false;
  // Whether the item was found is not passed on, so the call returns OK either way; a
  // non-geographic dimension writes nothing.
  GLOG_CHECK(GOrbis_SetContextItemMapIndex(ctx, dimension, item, mapIndex, &found));
  return STATUS_OK;
}
