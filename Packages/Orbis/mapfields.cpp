// The field calls of Orbis/orbismaps.h: a geographic dimension's link field by its Field Dir
// position, and each item's map index in the engine's field "_MapIndex".
#include <vector>

#include "Log/log.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbismaps.h"

namespace {

// The field name this file looks up in the engine's field directory. It is searched for again in
// the given dimension on every call, so a dimension can lack it at any time.
constexpr const char* kMapIndexField = "_MapIndex";

// Gives GOrbis_FindFieldIndex's answer unchanged. Every caller below reads the index only after
// found comes back true.
Status FindMapIndexField(const TableContext* ctx, std::int32_t dimension, std::int32_t* index, bool* found) {
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, kMapIndexField, index, found));
  return STATUS_OK;
}

}  // namespace

// Negative user field numbers are refused with ORBIS_BAD_FIELD before the engine is asked to map
// the number to a Field Dir position.
Status GOrbis_GetContextFieldPosition(const TableContext* ctx, std::int32_t dimension, std::int32_t userField,
                                      std::int32_t* position) {
  if (ctx == nullptr || position == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (userField < 0) return GLOG_TRACE(ORBIS_BAD_FIELD);
  GLOG_CHECK(GOrbis_ToInternalField(ctx, dimension, userField, position));
  return STATUS_OK;
}

// The reverse mapping, from a Field Dir position back to the user field number.
Status GOrbis_GetContextUserField(const TableContext* ctx, std::int32_t dimension, std::int32_t position,
                                  std::int32_t* userField) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_ToUserField(ctx, dimension, position, userField));
  return STATUS_OK;
}

Status GOrbis_GetContextFieldType(const TableContext* ctx, std::int32_t dimension, std::int32_t position,
                                  std::int32_t* type) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_GetFieldTypeCore(ctx, dimension, position, type));
  return STATUS_OK;
}

// Reads a single item's text through the many-item call, with a one-element item list. An empty
// result list gives an empty string rather than a failure.
Status GOrbis_GetContextItemFieldText(const TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                      std::int32_t position, std::int32_t item, std::string* out,
                                      std::int32_t stride) {
  if (ctx == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<std::string> texts;
  GLOG_CHECK(GOrbis_GetItemFieldTexts(ctx, dimension, language, 0, 1, position, &item, 1, &texts, stride));
  *out = texts.empty() ? std::string() : std::move(texts[0]);
  return STATUS_OK;
}

// Reports presence only; the field's index found on the way is dropped.
Status GOrbis_HasMapIndexField(const TableContext* ctx, std::int32_t dimension, bool* found) {
  if (ctx == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = -1;
  GLOG_CHECK(FindMapIndexField(ctx, dimension, &index, found));
  return STATUS_OK;
}

// Calling this again changes nothing: an existing _MapIndex field is kept as it is, whatever its
// type. Only an absent one is created, as a short field.
Status GOrbis_AddMapIndexField(TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = -1;
  bool found = false;
  GLOG_CHECK(FindMapIndexField(ctx, dimension, &index, &found));
  if (found) return STATUS_OK;
  GLOG_CHECK(GOrbis_AddFieldCore(ctx, dimension, kMapIndexField, ORBIS_FIELD_SHORT, 0, true, false, &index));
  return STATUS_OK;
}

// When the dimension has no _MapIndex field, the call succeeds with found false and mapIndex left
// unwritten.
Status GOrbis_GetContextItemMapIndex(const TableContext* ctx, std::int32_t dimension, std::int32_t item,
                                     std::int32_t* mapIndex, bool* found) {
  if (ctx == nullptr || mapIndex == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = -1;
  GLOG_CHECK(FindMapIndexField(ctx, dimension, &index, found));
  if (!*found) return STATUS_OK;

  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &blocks));
  // Only 16-bit and 32-bit fields are read, giving a width of 2 or 4 bytes per item.
  if (blocks.type != ORBIS_FIELD_SHORT && blocks.type != ORBIS_FIELD_LONG) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t width = blocks.type == ORBIS_FIELD_SHORT ? 2 : 4;
  NodexComponent block;
  // The high bits of the item pick the block and the low bits its slot. For example, with shift
  // 10, item 2500 is in block 2 at position 2500 & 1023 = 452.
  GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, blocks, item >> blocks.shift, &block));
  const std::int64_t position = item & ((std::int64_t{1} << blocks.shift) - 1);
  // The slot must end inside the block's bytes after elements. With width 2, position 452 needs
  // 906 bytes there.
  if ((position + 1) * width > block.size - (block.elements - block.buffer)) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint8_t* value = block.elements + position * width;
  *mapIndex = width == 2 ? OrbisGet16(value) : OrbisGet32(value);
  return STATUS_OK;
}

Status GOrbis_SetContextItemMapIndex(TableContext* ctx, std::int32_t dimension, std::int32_t item,
                                     std::int32_t mapIndex, bool* found) {
  if (ctx == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = -1;
  GLOG_CHECK(FindMapIndexField(ctx, dimension, &index, found));
  if (!*found) return STATUS_OK;
  // Values must fit a signed 16-bit number (-32768 to 32767), the type of the field
  // GOrbis_AddMapIndexField creates.
  if (mapIndex > 0x7FFF || mapIndex < -0x8000) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_SetItemFieldIntCore(ctx, dimension, index, item, mapIndex));
  return STATUS_OK;
}
