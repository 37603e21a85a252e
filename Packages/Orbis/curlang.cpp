// The current language of a table: its Id texts and the dimension texts of its Extended Dimension
// Info rows become the context's.
#include <cstring>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

// Byte offsets inside one Extended Dimension Info row of ORBIS_EXT_DIM_RECORD bytes.
// GOrbis_FillExtInfoRow writes at these positions and GOrbis_ReadDimensionLanguageRecord reads
// from them, so changing one offset changes both the read and the write layout together.
constexpr std::int32_t kRowName = 0;
constexpr std::int32_t kRowLabelField = 18;
constexpr std::int32_t kRowNotesField = 20;
constexpr std::int32_t kRowNotesComponent = 22;
constexpr std::int32_t kRowFifty = 32;
constexpr std::int32_t kRowDescription = 34;

// Reads a fixed-width text and removes only trailing spaces, so the padding of a fixed field never
// reaches a name or description. Leading and inner spaces are kept.
std::string GOrbis_CopyFixedText(const std::uint8_t* p, std::int32_t width) {
  std::string text = OrbisGetText(p, width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

void GOrbis_FillExtInfoRow(std::uint8_t* row, std::string_view name, std::string_view description,
                           std::int32_t labelField, std::int32_t notesField, std::int32_t notesComponent) {
  // Zeroing the whole record first means every byte not written below, including the gaps between
  // the fields, ends up zero. Nothing from the row's previous content survives.
  std::memset(row, 0, ORBIS_EXT_DIM_RECORD);
  OrbisPutText(row + kRowName, ORBIS_NAME_LENGTH, name);
  OrbisPut16(row + kRowLabelField, labelField);
  OrbisPut16(row + kRowNotesField, notesField);
  OrbisPut32(row + kRowNotesComponent, notesComponent);
  OrbisPut16(row + kRowFifty, 50);
  OrbisPutText(row + kRowDescription, ORBIS_DESCRIPTION_FIELD, description);
}

Status GOrbis_ReadDimensionLanguageRecord(const TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                          OrbisExtInfoRow* out) {
  if (ctx == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // A language's position in ctx->languages is its row number in the component. The scan keeps the
  // last match, so if a language number appeared twice, the later position would be used.
  std::int32_t index = -1;
  for (std::size_t i = 0; i < ctx->languages.size(); ++i) {
    if (ctx->languages[i].language == language) index = static_cast<std::int32_t>(i);
  }
  if (index < 0) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  const int subfile = ctx->DimensionSubfile(dimension);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  // The rows component must lie above ORBIS_DIMCOMP_FIELD_DIR and below the subfile's component
  // count; anything else is reported as ORBIS_NOT_A_TABLE.
  if (dim.extInfoComponent <= ORBIS_DIMCOMP_FIELD_DIR || dim.extInfoComponent >= count)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  NodexComponent rows;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, dim.extInfoComponent, &rows));
  // The component must be a byte matrix with rows ORBIS_EXT_DIM_RECORD wide and at least index + 1
  // rows. For example, for the language at position 2 it needs dimension1 of at least 3.
  if (rows.elementSize != 1 || rows.rank != 2 || rows.dimension2 != ORBIS_EXT_DIM_RECORD || rows.dimension1 <= index)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  const std::uint8_t* row = rows.elements + static_cast<std::ptrdiff_t>(index) * ORBIS_EXT_DIM_RECORD;
  // The texts are copied inside try so that an allocation failure becomes a status through
  // GLOG_CATCH_ALL instead of an escaping exception.
  try {
    out->name = GOrbis_CopyFixedText(row + kRowName, ORBIS_NAME_LENGTH);
    out->description = GOrbis_CopyFixedText(row + kRowDescription, ORBIS_DESCRIPTION_FIELD);
  }
  GLOG_CATCH_ALL
  out->labelField = OrbisGet16(row + kRowLabelField);
  out->notesField = OrbisGet16(row + kRowNotesField);
  out->notesComponent = OrbisGet32(row + kRowNotesComponent);
  return STATUS_OK;
}

// First every dimension's new texts are read into a local array and checked. Only then are they
// moved into ctx, so a failing read or a bad label field leaves the context's texts unchanged.
Status GOrbis_SetCurrentLanguage(TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The texts of the language being left reach the file first.
  GLOG_CHECK(GOrbis_SaveTable(ctx));
  // A table without languages accepts only language 0 and keeps its current texts.
  if (ctx->languages.empty()) {
    if (language != 0) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  } else {
    const OrbisLanguageRecord* record = GOrbis_FindLanguageEntry(ctx, language);
    if (record == nullptr) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
    std::string author;
    std::string category;
    // Only the author and category of the language's Id texts are needed; the first output is
    // passed as null.
    GLOG_CHECK(GOrbis_ReadIdTexts(ctx, record->idComponent, nullptr, &author, &category));
    std::array<OrbisExtInfoRow, ORBIS_MAX_DIMENSIONS> rows;
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
      if (dim.extInfoComponent == 0) {
        // No rows for this dimension: it keeps the directory's texts.
        rows[static_cast<std::size_t>(d)] = {dim.name, dim.description, dim.labelField, 0, dim.notesComponent};
        continue;
      }
      GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, d, language, &rows[static_cast<std::size_t>(d)]));
      const std::int32_t label = rows[static_cast<std::size_t>(d)].labelField;
      // The label field must index the dimension's fields. For example, with 4 fields, 0 to 3 pass
      // and 4 gives ORBIS_NOT_A_TABLE.
      if (label < 0 || static_cast<std::size_t>(label) >= dim.fields.size()) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    }
    try {
      ctx->author = std::move(author);
      ctx->category = std::move(category);
      for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
        OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
        OrbisExtInfoRow& row = rows[static_cast<std::size_t>(d)];
        dim.name = std::move(row.name);
        dim.description = std::move(row.description);
        dim.labelField = row.labelField;
        dim.notesComponent = row.notesComponent;
      }
    }
    GLOG_CATCH_ALL
  }
  // This is also set for a table without languages, where the only accepted value is 0.
  ctx->currentLanguage = language;
  // The Dimension Directory keeps the first language's texts.
  ctx->directoryTextsFlag = ctx->languages.empty() || ctx->languages.front().language == language;
  // The item flags are rebuilt for each dimension after currentLanguage and directoryTextsFlag
  // have their new values.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, d));
  return STATUS_OK;
}
