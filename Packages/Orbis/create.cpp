// Creating a table file, and the subfile of a new dimension.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

Status AppendExpected(NodexHandle file, int subfile, const NodexComponent& data, std::int32_t expected) {
  std::int32_t number = -1;
  GLOG_CHECK(GNodex_AppendComponent(file, subfile, data, &number));
  if (number != expected) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Steps 4 to 10 of a create, on a context whose file is created.
Status FillNewTable(TableContext* ctx, std::int32_t fileType) {
  // Component 0: the Id, all zero but the magic and the version.
  NodexComponent id;
  GLOG_CHECK(GNodex_MakeComponent(&id, 1, 1, ctx->longId ? ORBIS_ID_LONG_SIZE : ORBIS_ID_SHORT_SIZE, 0));
  std::memcpy(id.elements, ORBIS_ID_MAGIC, ORBIS_ID_MAGIC_LENGTH);
  std::memcpy(id.elements + ORBIS_ID_VERSION_OFFSET, ctx->longId ? "02" : "01", 2);
  GLOG_CHECK(AppendExpected(ctx->file, ORBIS_SUBFILE_TABLE, id, ORBIS_COMP_ID));

  // Component 1: the Dimension Directory; a structure-only file starts with one dimension " ".
  const std::int32_t dimensions = fileType == ORBIS_FILE_STRUCTURE_ONLY ? 1 : 0;
  NodexComponent dir;
  GLOG_CHECK(GNodex_MakeComponent(&dir, 1, 2, dimensions, ORBIS_DIMDIR_RECORD));
  if (dimensions == 1) OrbisPutText(dir.elements + ORBIS_DIMDIR_NAME, ORBIS_NAME_LENGTH, " ");
  GLOG_CHECK(AppendExpected(ctx->file, ORBIS_SUBFILE_TABLE, dir, ORBIS_COMP_DIMENSION_DIR));
  GLOG_CHECK(GOrbis_LoadDimensionDirectory(ctx));

  // Component 2: the Table Information at its creation values.
  NodexComponent info;
  GLOG_CHECK(GNodex_MakeComponent(&info, 1, 1, ORBIS_INFO_SIZE, 0));
  OrbisPut16(info.elements + ORBIS_INFO_FILE_TYPE, fileType);
  OrbisPut32(info.elements + ORBIS_INFO_FIRST_DATE, ORBIS_NO_FIRST_DATE);
  OrbisPut16(info.elements + ORBIS_INFO_FIRST_SUBFILE, ORBIS_FIRST_DIMENSION_SUBFILE);
  OrbisPut16(info.elements + ORBIS_INFO_FLAGS, ORBIS_TABLEFLAG_NO_DATA);
  GLOG_CHECK(AppendExpected(ctx->file, ORBIS_SUBFILE_TABLE, info, ORBIS_COMP_TABLE_INFO));
  GLOG_CHECK(GOrbis_LoadTableInfo(ctx));

  // A table with data has one data block, empty.
  if (fileType == ORBIS_FILE_TABLE) {
    NodexComponent empty;
    GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
    GLOG_CHECK(AppendExpected(ctx->file, ORBIS_SUBFILE_DATA, empty, 0));
  }

  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d)
    GLOG_CHECK(GOrbis_CreateDimensionSubfile(ctx, d, ctx->dims[static_cast<std::size_t>(d)].type));

  ctx->openCount = 1;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, d));
  GLOG_CHECK(GOrbis_ReadStoredView(ctx));
  return STATUS_OK;
}

Status CreateCore(const std::string& path, TableHandle* out, std::int32_t formatFlag, std::int32_t fileType) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = ORBIS_NO_TABLE;
  if (path.empty()) return GLOG_TRACE(STATUS_NFILE_CANNOT_CREATE);
  if (path.size() >= GNFILE_MAX_PATH) return GLOG_TRACE(STATUS_NFILE_PATH_TOO_LONG);

  // 1. The file must not be open in the engine.
  TableHandle open = ORBIS_NO_TABLE;
  bool found = false;
  GLOG_CHECK(GOrbis_FindOpenTable(path, &open, &found));
  if (found) return GLOG_TRACE(ORBIS_PATH_OPEN);

  // 2. A slot and a context.
  TableContext* ctx = nullptr;
  TableHandle slot = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_AllocateHandle(&ctx, &slot));
  ctx->longId = formatFlag == ORBIS_FORMAT_LONG;

  // 3. The record file (5010 when it exists; Nodex leaves no file behind a failure).
  Status st = GNodex_Create(path, &ctx->file);
  if (st != STATUS_OK) {
    GOrbis_FreeHandle(slot);
    return GLOG_TRACE(st);
  }
  ctx->fileType = fileType;
  ctx->path = path;

  try {
    st = FillNewTable(ctx, fileType);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st != STATUS_OK) {
    // A failed create leaves no file and no slot in use.
    (void)GLOG_TRACE(st);
    const Status closed = GNodex_Close(&ctx->file);
    if (closed != STATUS_OK) (void)GLOG_TRACE(closed);
    if (GNfile_Delete(path) != STATUS_OK) st = GLOG_TRACE(STATUS_FAILURE);
    GOrbis_FreeHandle(slot);
    return st;
  }
  *out = slot;
  return STATUS_OK;
}

}  // namespace

Status GOrbis_CreateTable(const std::string& path, TableHandle* out, std::int32_t formatFlag) {
  GLOG_CHECK(CreateCore(path, out, formatFlag, ORBIS_FILE_TABLE));
  return STATUS_OK;
}

Status GOrbis_CreateTableWithoutData(const std::string& path, TableHandle* out, std::int32_t formatFlag) {
  GLOG_CHECK(CreateCore(path, out, formatFlag, ORBIS_FILE_STRUCTURE_ONLY));
  return STATUS_OK;
}

Status GOrbis_CreateDimensionSubfile(TableContext* ctx, std::int32_t dimension, std::int32_t type) {
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  const int subfile = ctx->DimensionSubfile(dimension);
  const bool timeSeries = type == ORBIS_DIM_TIME_SERIES;

  // 1. Field 0 and the Field Dir.
  OrbisFieldTypeInfo typeInfo{};
  const std::uint16_t fieldType = timeSeries ? ORBIS_FIELD_DATE : ORBIS_FIELD_CODE;
  if (!GOrbis_LookupFieldType(fieldType, &typeInfo)) return GLOG_TRACE(STATUS_FAILURE);
  OrbisFieldDef key;
  key.name = timeSeries ? "Timeseries" : "Code";
  key.typeWord = static_cast<std::uint16_t>(fieldType | ORBIS_FIELD_KEY_BIT);
  key.blockShift = static_cast<std::uint16_t>(typeInfo.blockShift);
  key.blockDirectory = ORBIS_DIMCOMP_CODE_BLOCKS;
  key.width = static_cast<std::uint16_t>(typeInfo.width);
  key.flags = static_cast<std::uint16_t>(typeInfo.alignment);
  dim.fields.assign(1, key);
  GLOG_CHECK(GOrbis_WriteFieldDir(ctx, dimension));

  // 2. The block directory of field 0: one block, component 2.
  NodexComponent directory;
  GLOG_CHECK(GNodex_MakeComponent(&directory, 4, 1, 1, 0));
  OrbisPut32(directory.elements, ORBIS_DIMCOMP_FIRST_BLOCK);
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, ORBIS_DIMCOMP_CODE_BLOCKS, directory));

  // 3. The first block, empty, or holding the one item of a dimension that counts one.
  const std::int32_t slots = std::max<std::int32_t>(dim.itemSlots, 1);
  if (slots > (1 << typeInfo.blockShift)) return GLOG_TRACE(STATUS_FAILURE);
  NodexComponent block;
  GLOG_CHECK(GNodex_MakeComponent(&block, 1, 2, slots, typeInfo.valueSize));
  if (dim.itemCount == 1) {
    if (timeSeries) {
      OrbisPut32(block.elements, ORBIS_DEFAULT_DATE);
      ctx->firstDate = ORBIS_DEFAULT_DATE;
      ctx->lastDate = ORBIS_DEFAULT_DATE;
      ctx->tableInfoChanged = true;
    } else {
      block.elements[0] = 5;
      OrbisPutText(block.elements + ORBIS_CODE_TEXT, ORBIS_CODE_LENGTH + 1, "Item1");
    }
  }
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, ORBIS_DIMCOMP_FIRST_BLOCK, block));

  // 4. With languages: one Extended Dimension Info row per language.
  if (!ctx->languages.empty()) {
    NodexComponent rows;
    GLOG_CHECK(GNodex_MakeComponent(&rows, 1, 2, ctx->LanguageCount(), ORBIS_EXT_DIM_RECORD));
    for (std::int32_t i = 0; i < ctx->LanguageCount(); ++i) {
      GOrbis_FillExtInfoRow(rows.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_EXT_DIM_RECORD, dim.name,
                            dim.description, 0, 0, 0);
    }
    std::int32_t number = 0;
    GLOG_CHECK(GNodex_AppendComponent(ctx->file, subfile, rows, &number));
    dim.extInfoComponent = number;
    ctx->languagesChanged = true;
  }
  return STATUS_OK;
}
