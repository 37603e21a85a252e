// Copying a dimension between open tables.
//
// Everything the copy reads of the source is read before the target changes. The target's
// dimension subfile, its dimension state, the table values the copy may change and the dimension's
// stored-view record are kept aside first; when any step fails they are put back, so a failed copy
// leaves the target dimension as it was. The data subfile is extended last, only after every other
// step succeeded.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscopy.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbislang_p.h"
#include "Orbis/orbisview_p.h"

namespace {

constexpr std::int32_t kRowLabelField = 18;
constexpr std::int32_t kRowNotesField = 20;
constexpr std::int32_t kRowNotesComponent = 22;
constexpr std::int32_t kShortIdItems = 32767;
constexpr TextId kTextTooManyItems{5590};

OrbisDimensionState& Dim(TableContext* ctx, std::int32_t d) { return ctx->dims[static_cast<std::size_t>(d)]; }

// Every component of a subfile, in number order (an emptied one as the empty component).
Status ReadSubfile(NodexHandle file, int subfile, std::vector<NodexComponent>* out) {
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file, subfile, &count));
  out->clear();
  out->reserve(static_cast<std::size_t>(count));
  for (std::int32_t c = 0; c < count; ++c) {
    NodexComponent component;
    GLOG_CHECK(GNodex_ReadComponent(file, subfile, c, &component));
    out->push_back(std::move(component));
  }
  return STATUS_OK;
}

// The subfile becomes exactly these components, each at its number.
Status WriteSubfile(NodexHandle file, int subfile, const std::vector<NodexComponent>& components) {
  GLOG_CHECK(GNodex_DeleteSubfile(file, subfile));
  for (std::size_t c = 0; c < components.size(); ++c)
    GLOG_CHECK(GNodex_WriteComponent(file, subfile, static_cast<std::int32_t>(c), components[c]));
  return STATUS_OK;
}

// Everything of a dimension's state but its code index (which is rebuilt on demand).
void CopyState(const OrbisDimensionState& from, OrbisDimensionState* to) {
  to->itemCount = from.itemCount;
  to->deletedCount = from.deletedCount;
  to->type = from.type;
  to->allocationShift = from.allocationShift;
  to->itemSlots = from.itemSlots;
  to->flags = from.flags;
  to->name = from.name;
  to->description = from.description;
  to->notesComponent = from.notesComponent;
  to->labelField = from.labelField;
  to->extInfoComponent = from.extInfoComponent;
  to->itemFlags = from.itemFlags;
  to->freeSlotsFrom = 0;
  to->fields = from.fields;
  to->codeIndex.reset();
}

Status CopyViewRecord(const OrbisViewDimension& from, OrbisViewDimension* to) {
  to->currentItem = from.currentItem;
  to->pageBoxWidth = from.pageBoxWidth;
  to->pageBoxFit = from.pageBoxFit;
  to->headerWidth = from.headerWidth;
  to->headerFit = from.headerFit;
  to->hidden.reset();
  if (from.hidden != nullptr) {
    to->hidden = std::make_unique<BitVector>();
    GLOG_CHECK(to->hidden->Assign(*from.hidden));
  }
  return STATUS_OK;
}

// What the copy may change of the target, kept to put back after a failure.
struct TargetBackup {
  std::vector<NodexComponent> subfile;
  bool hasMapLinks = false;
  NodexComponent mapLinks;
  OrbisDimensionState dim;
  OrbisViewDimension view;
  bool viewChanged = false;
  std::int32_t periodicity = 0;
  std::int32_t firstDate = 0;
  std::int32_t lastDate = 0;
  bool dimensionDirChanged = false;
  bool tableInfoChanged = false;
  bool languagesChanged = false;
  bool fieldDirsChanged = false;
};

Status TakeBackup(TableContext* t, std::int32_t p, TargetBackup* b) {
  GLOG_CHECK(ReadSubfile(t->file, t->DimensionSubfile(p), &b->subfile));
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(t->file, ORBIS_SUBFILE_TABLE, &count));
  b->hasMapLinks = count > ORBIS_COMP_MAP_LINKS;
  if (b->hasMapLinks) GLOG_CHECK(GNodex_ReadComponent(t->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, &b->mapLinks));
  CopyState(Dim(t, p), &b->dim);
  GLOG_CHECK(CopyViewRecord(t->view.dimensions[static_cast<std::size_t>(p)], &b->view));
  b->viewChanged = t->view.changed;
  b->periodicity = t->periodicity;
  b->firstDate = t->firstDate;
  b->lastDate = t->lastDate;
  b->dimensionDirChanged = t->dimensionDirChanged;
  b->tableInfoChanged = t->tableInfoChanged;
  b->languagesChanged = t->languagesChanged;
  b->fieldDirsChanged = t->fieldDirsChanged;
  return STATUS_OK;
}

// Puts the target back as the backup found it. A failure to write the subfile back is traced;
// the state is put back all the same.
void RestoreBackup(TableContext* t, std::int32_t p, TargetBackup* b) {
  const Status written = WriteSubfile(t->file, t->DimensionSubfile(p), b->subfile);
  if (written != STATUS_OK) (void)GLOG_TRACE(written);
  if (b->hasMapLinks) {
    const Status links = GNodex_WriteComponent(t->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, b->mapLinks);
    if (links != STATUS_OK) (void)GLOG_TRACE(links);
  }
  OrbisDimensionState& dim = Dim(t, p);
  dim.itemCount = b->dim.itemCount;
  dim.deletedCount = b->dim.deletedCount;
  dim.type = b->dim.type;
  dim.allocationShift = b->dim.allocationShift;
  dim.itemSlots = b->dim.itemSlots;
  dim.flags = b->dim.flags;
  dim.name = std::move(b->dim.name);
  dim.description = std::move(b->dim.description);
  dim.notesComponent = b->dim.notesComponent;
  dim.labelField = b->dim.labelField;
  dim.extInfoComponent = b->dim.extInfoComponent;
  dim.itemFlags = std::move(b->dim.itemFlags);
  dim.freeSlotsFrom = 0;
  dim.fields = std::move(b->dim.fields);
  dim.codeIndex.reset();
  t->view.dimensions[static_cast<std::size_t>(p)] = std::move(b->view);
  t->view.changed = b->viewChanged;
  t->periodicity = b->periodicity;
  t->firstDate = b->firstDate;
  t->lastDate = b->lastDate;
  t->dimensionDirChanged = b->dimensionDirChanged;
  t->tableInfoChanged = b->tableInfoChanged;
  t->languagesChanged = b->languagesChanged;
  t->fieldDirsChanged = b->fieldDirsChanged;
  GOrbis_InvalidateConverters(t);
}

// What the copy takes of the source, read before the target changes.
struct SourceCopy {
  std::vector<NodexComponent> subfile;
  OrbisDimensionState dim;
  std::vector<LanguageNumber> languages;  // the source's, in Language Table order
  LanguageNumber currentLanguage = 0;
  std::int32_t periodicity = 0;
  std::int32_t firstDate = 0;
  std::int32_t lastDate = 0;
};

Status TakeSource(TableContext* s, std::int32_t a, SourceCopy* out) {
  GLOG_CHECK(ReadSubfile(s->file, s->DimensionSubfile(a), &out->subfile));
  CopyState(Dim(s, a), &out->dim);
  for (const OrbisLanguageRecord& record : s->languages) out->languages.push_back(record.language);
  out->currentLanguage = s->currentLanguage;
  out->periodicity = s->periodicity;
  out->firstDate = s->firstDate;
  out->lastDate = s->lastDate;
  return STATUS_OK;
}

std::int32_t PositionOf(const std::vector<LanguageNumber>& languages, LanguageNumber language) {
  const auto it = std::find(languages.begin(), languages.end(), language);
  return it == languages.end() ? -1 : static_cast<std::int32_t>(it - languages.begin());
}

// The source's per-language rows, checked, with the row of its current language taking the
// context's texts (the context is ahead of the file until the next save).
Status SourceRows(const SourceCopy& src, NodexComponent* rows) {
  const std::int32_t component = src.dim.extInfoComponent;
  if (component <= ORBIS_DIMCOMP_FIELD_DIR || static_cast<std::size_t>(component) >= src.subfile.size())
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  GLOG_CHECK(GNodex_CopyComponent(rows, src.subfile[static_cast<std::size_t>(component)]));
  if (rows->elementSize != 1 || rows->rank != 2 || rows->dimension2 != ORBIS_EXT_DIM_RECORD ||
      rows->dimension1 < static_cast<std::int32_t>(src.languages.size()))
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  const std::int32_t current = PositionOf(src.languages, src.currentLanguage);
  if (current >= 0) {
    std::uint8_t* row = rows->elements + static_cast<std::ptrdiff_t>(current) * ORBIS_EXT_DIM_RECORD;
    GOrbis_FillExtInfoRow(row, src.dim.name, src.dim.description, src.dim.labelField,
                          OrbisGet16(row + kRowNotesField), src.dim.notesComponent);
  }
  return STATUS_OK;
}

// The target's dimension takes the texts of its current language's row.
Status TakeCurrentRow(TableContext* t, std::int32_t p) {
  if (t->languages.empty()) return STATUS_OK;
  OrbisExtInfoRow row;
  GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(t, p, t->currentLanguage, &row));
  OrbisDimensionState& dim = Dim(t, p);
  dim.name = std::move(row.name);
  dim.description = std::move(row.description);
  dim.labelField = row.labelField;
  dim.notesComponent = row.notesComponent;
  return STATUS_OK;
}

// The per-language records of the copied dimension, fitted to the target's languages.
Status FitLanguages(TableContext* t, std::int32_t p, const SourceCopy& src) {
  OrbisDimensionState& dim = Dim(t, p);
  const int subfile = t->DimensionSubfile(p);
  const auto count = static_cast<std::int32_t>(t->languages.size());
  if (count == 0) {
    // A table without languages: no field belongs to one.
    for (std::size_t f = 1; f < dim.fields.size(); ++f) dim.fields[f].language = 0;
    dim.extInfoComponent = 0;
    GLOG_CHECK(GOrbis_WriteFieldDir(t, p));
    return STATUS_OK;
  }
  NodexComponent rows;
  GLOG_CHECK(GNodex_MakeComponent(&rows, 1, 2, count, ORBIS_EXT_DIM_RECORD));
  if (!src.languages.empty()) {
    NodexComponent from;
    GLOG_CHECK(SourceRows(src, &from));
    std::int32_t fallback = PositionOf(src.languages, t->languages.front().language);
    if (fallback < 0) fallback = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      std::uint8_t* row = rows.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_EXT_DIM_RECORD;
      const std::int32_t j = PositionOf(src.languages, t->languages[static_cast<std::size_t>(i)].language);
      std::memcpy(row, from.elements + static_cast<std::ptrdiff_t>(j >= 0 ? j : fallback) * ORBIS_EXT_DIM_RECORD,
                  ORBIS_EXT_DIM_RECORD);
      if (j < 0) {
        // A language the source lacks takes the texts of another, but neither its label field
        // nor its notes: those components and fields belong to the other language, and a note
        // written in one language would change the other's.
        OrbisPut16(row + kRowLabelField, 0);
        OrbisPut16(row + kRowNotesField, 0);
        OrbisPut32(row + kRowNotesComponent, 0);
      }
    }
    GLOG_CHECK(GNodex_WriteComponent(t->file, subfile, src.dim.extInfoComponent, rows));
    dim.extInfoComponent = src.dim.extInfoComponent;
  } else {
    // A source without languages: one row per language from its directory texts; the first
    // language keeps its label field, item notes ("_Description") and dimension notes.
    std::int32_t notesField = -1;
    bool found = false;
    GLOG_CHECK(GOrbis_FindFieldIndex(t, p, "_Description", &notesField, &found));
    for (std::int32_t i = 0; i < count; ++i) {
      const bool first = i == 0;
      GOrbis_FillExtInfoRow(rows.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_EXT_DIM_RECORD, dim.name,
                            dim.description, first ? dim.labelField : 0, first && found ? notesField : 0,
                            first ? dim.notesComponent : 0);
    }
    std::int32_t component = 0;
    GLOG_CHECK(GNodex_AppendComponent(t->file, subfile, rows, &component));
    dim.extInfoComponent = component;
  }
  t->languagesChanged = true;
  GLOG_CHECK(TakeCurrentRow(t, p));
  // Fields of a language the target lacks go, from the last one down.
  for (auto f = static_cast<std::int32_t>(dim.fields.size()) - 1; f >= 1; --f) {
    const LanguageNumber language = dim.fields[static_cast<std::size_t>(f)].language;
    if (language != 0 && GOrbis_LanguagePosition(t, language) < 0) GLOG_CHECK(GOrbis_DeleteFieldCore(t, p, f));
  }
  GLOG_CHECK(GOrbis_WriteFieldDir(t, p));
  return STATUS_OK;
}

// Whether the copied time series can stay one: only in the target's last position, and only
// when no other dimension of the target is a time series.
bool KeepsTimeSeries(const TableContext* t, std::int32_t p) {
  if (p != t->dimensionCount - 1) return false;
  for (std::int32_t d = 0; d < t->dimensionCount; ++d) {
    if (d != p && t->dims[static_cast<std::size_t>(d)].type == ORBIS_DIM_TIME_SERIES) return false;
  }
  return true;
}

// Every step that changes the target; the caller puts the target back when one fails.
Status Apply(TableContext* t, std::int32_t p, const SourceCopy& src, const TableContext* s, std::int32_t a) {
  const bool series = src.dim.type == ORBIS_DIM_TIME_SERIES;
  const bool keepSeries = series && KeepsTimeSeries(t, p);
  GLOG_CHECK(WriteSubfile(t->file, t->DimensionSubfile(p), src.subfile));
  OrbisDimensionState& dim = Dim(t, p);
  CopyState(src.dim, &dim);
  t->fieldDirsChanged = true;
  t->dimensionDirChanged = true;
  if (keepSeries) {
    t->periodicity = src.periodicity;
    t->firstDate = src.firstDate;
    t->lastDate = src.lastDate;
    t->tableInfoChanged = true;
  }
  GLOG_CHECK(FitLanguages(t, p, src));
  if (series && !keepSeries) {
    // The dates become codes: period labels of the source's periodicity.
    const std::int32_t periodicity = t->periodicity;
    t->periodicity = src.periodicity;
    const Status converted = GOrbis_ConvertDatesToCodes(t, p);
    t->periodicity = periodicity;
    GLOG_CHECK(converted);
    dim.type = ORBIS_DIM_CODE;
  }
  GLOG_CHECK(GOrbis_RebuildItemFlags(t, p));
  if (t->fileType == ORBIS_FILE_TABLE) GLOG_CHECK(GOrbis_CopyViewDimension(t, p, s, a));
  return STATUS_OK;
}

// The data subfile reaches the last block of the new allocation (an empty component there, when
// the subfile is shorter).
Status ExtendData(TableContext* t) {
  std::int32_t shifts = 0;
  for (std::int32_t d = 0; d < t->dimensionCount; ++d)
    shifts += std::max(t->dims[static_cast<std::size_t>(d)].allocationShift, 0);
  const std::int64_t cells = std::int64_t{1} << shifts;
  const auto last = static_cast<std::int32_t>((cells - 1) >> ORBIS_CELL_BLOCK_SHIFT);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(t->file, ORBIS_SUBFILE_DATA, &count));
  if (last < count) return STATUS_OK;
  NodexComponent empty;
  GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
  GLOG_CHECK(GNodex_WriteComponent(t->file, ORBIS_SUBFILE_DATA, last, empty));
  return STATUS_OK;
}

Status CopyDimension(TableContext* s, std::int32_t a, TableContext* t, std::int32_t p) {
  std::int32_t others = 0;
  for (std::int32_t d = 0; d < t->dimensionCount; ++d) {
    if (d != p) others += std::max(t->dims[static_cast<std::size_t>(d)].allocationShift, 0);
  }
  if (std::max(Dim(s, a).allocationShift, 0) + others > 31)
    return GLOG_TRACE(OrbisPending(kTextTooManyItems, ORBIS_ADDRESS_TOO_LARGE));
  if (!t->longId && Dim(s, a).itemCount > kShortIdItems) return GLOG_TRACE(ORBIS_TOO_MANY_ITEMS);
  // Single cells waiting in the cache were addressed with the present allocation.
  if (t->cellCache.pending > 0) GLOG_CHECK(GOrbis_FlushCellCache(t));

  SourceCopy src;
  GLOG_CHECK(TakeSource(s, a, &src));
  // The source's language records are checked before anything is written.
  if (!t->languages.empty() && !src.languages.empty()) {
    NodexComponent rows;
    GLOG_CHECK(SourceRows(src, &rows));
  }
  TargetBackup backup;
  GLOG_CHECK(TakeBackup(t, p, &backup));
  Status st = STATUS_OK;
  try {
    st = Apply(t, p, src, s, a);
    if (st == STATUS_OK) st = ExtendData(t);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st != STATUS_OK) {
    RestoreBackup(t, p, &backup);
    return GLOG_TRACE(st);
  }
  Dim(t, p).codeIndex.reset();
  GOrbis_InvalidateConverters(t);
  return STATUS_OK;
}

}  // namespace

Status GOrbis_CopyDimension(TableHandle source, std::int32_t sourceDimension, TableHandle target,
                            std::int32_t targetDimension, std::int32_t unused) {
  (void)unused;
  TableContext* s = nullptr;
  TableContext* t = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(source, sourceDimension, &s));
  GLOG_CHECK(GOrbis_GetContextForDimension(target, targetDimension, &t));
  GLOG_CHECK(GOrbis_CheckWritable(t));
  if (s == t && sourceDimension == targetDimension) return STATUS_OK;
  try {
    GLOG_CHECK(CopyDimension(s, sourceDimension, t, targetDimension));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
