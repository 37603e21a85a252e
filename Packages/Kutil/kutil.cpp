/*
 * Keeps a view model's dimensions and its build definition's per-dimension field ties in step. It
 * also runs a table build and reloads the view, decides on and writes the source structure file,
 * reads a code file's dimension type, and deletes an extract field together with its data file.
 * The definition holds one field name per dimension index, so each change to the model's dimension
 * order is mirrored by shifting those names: MoveDimensionFields does this on insertion and the
 * loop in DeleteFieldDimension on deletion. Only after the shift is the new dimension set up. The
 * definition is reached from the model through GKview_WithBuildDefinition.
 */
#include "Kutil/kutil.h"

#include <vector>

#include "Bld/bld.h"
#include "Const/const.h"
#include "Fnutil/fnkind.h"
#include "Langm/dlgseam.h"
#include "Ldqxn/ldqxn.h"
#include "Ldqxs/ldqxs.h"
#include "Ldqxx/ldqxx.h"
#include "Method/method.h"
#include "Lngdat/lngdat.h"
#include "Nfile/nfile.h"
#include "Orbis/orbiscell.h"
#include "Blddef/blddef.h"
#include "Kview/kview.h"
#include "Kview/kvlend.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"

namespace {

constexpr TextId kTextFileMissing{782};  // "The file %s does not exist."

// The size limit passed to GOrbis_GetDimensionName.
constexpr std::int32_t kNameSize = 17;
// An item field of this name is dropped when a dimension is set up for a definition field.
constexpr const char* kFrequencyField = "Frequency";

// Asks the user at most once, at the first other dimension found that already uses the field;
// except -1 lets every use count. A cancel is passed back untraced so callers can tell it from an
// error.
Status WarnIfUsed(GViewModel* model, const std::string& name, std::int32_t except) {
  std::vector<std::int32_t> used;
  GLOG_CHECK(model->FindDefinitionDimensions(name, &used));
  for (std::int32_t d : used) {
    if (d == except) continue;
    const Status st = GLangm_MessageBoxCancel(1, GKUTIL_TEXT_FIELD_USED, name);
    return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// Steps in order: find the field, failing if it is unknown; import items from a source field's
// code file; drop the Frequency item field; add series items; add a total for extract definitions.
// Last, it records the tie and its link path. For any kind other than a source field, codeFile
// stays empty, so the link path is cleared.
Status GKutil_SetUpFieldDimension(GViewModel* model, GBuildDefinition* definition, const std::string& name,
                           std::int32_t dimension) {
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(definition->FindField(name, &index, &kind, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  std::string codeFile;
  if (kind == GBLDDEF_SOURCE_FIELD) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition->GetSourceField(index, &field));
    if (field->hasCodeFile || !field->codeFile.empty()) {
      codeFile = field->codeFile;
      GLOG_CHECK(model->ImportDimensionItems(dimension, codeFile));
    }
  }
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  bool hasFrequency = false;
  GLOG_CHECK(GOrbis_HasField(table, dimension, kFrequencyField, &hasFrequency));
  // The field is deleted only when it can also be found by name, and the item fields are then
  // reloaded so the model no longer shows it.
  if (hasFrequency) {
    std::int32_t field = 0;
    if (GOrbis_FindFieldByName(table, dimension, kFrequencyField, &field) == STATUS_OK) {
      GLOG_CHECK(GOrbis_DeleteField(table, dimension, field));
      GLOG_CHECK(model->LoadItemFields(dimension));
    }
  }
  if (kind == GBLDDEF_SERIES) GLOG_CHECK(model->AddItemsFromDefinitionField(dimension, name));
  std::int32_t type = 0;
  GLOG_CHECK(model->GetDimensionType(dimension, &type));
  // Time-series dimensions never get a total. With more than GKUTIL_TOTAL_MAX_ITEMS items the user
  // is told and no total is added; with no items nothing happens.
  if (definition->GetKind() == GBLDDEF_EXTRACT && type != ORBIS_DIM_TIME_SERIES) {
    std::int32_t items = 0;
    GLOG_CHECK(GOrbis_GetItemCount(table, dimension, &items));
    if (items > GKUTIL_TOTAL_MAX_ITEMS) {
      GLOG_CHECK(GLangm_MessageBox(1, GKUTIL_TEXT_TOO_MANY_ITEMS, GKUTIL_TOTAL_MAX_ITEMS));
    } else if (items > 0) {
      GLOG_CHECK(model->AddTotalItem(dimension));
    }
  }
  GLOG_CHECK(definition->SetDimensionField(dimension, name));
  GLOG_CHECK(definition->SetDimensionLinkPath(dimension, codeFile));
  return STATUS_OK;
}

}  // namespace

// count is the dimension count after the insertion, so index count-1 holds no tie yet. The loop
// runs from the top down so that each tie is copied before it is overwritten. For example, with
// count 4 and inserted 1, index 3 takes 2's tie, index 2 takes 1's, and index 1 is then cleared.
Status GKutil_MoveDimensionFields(GBuildDefinition* definition, std::int32_t inserted, std::int32_t count) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (std::int32_t d = count - 1; d > inserted; --d) {
    std::string name;
    bool has = false;
    GLOG_CHECK(definition->GetDimensionField(d - 1, &name, &has));
    if (has) {
      GLOG_CHECK(definition->SetDimensionField(d, name));
    } else {
      GLOG_CHECK(definition->ClearDimensionField(d));
    }
  }
  GLOG_CHECK(definition->ClearDimensionField(inserted));
  definition->InsertDimensionLink(inserted);
  return STATUS_OK;
}

// The count is read before the deletion so that the shift reaches the old last index. With count 4
// and dimension 1 deleted, index 1 takes 2's tie, 2 takes 3's, and 3 is cleared. Without a build
// definition only the model changes.
Status GKutil_DeleteFieldDimension(GViewModel* model, std::int32_t dimension) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t count = 0;
  GLOG_CHECK(model->GetDimensionCount(&count));
  GLOG_CHECK(model->DeleteDimension(dimension));
  bool has = false;
  GLOG_CHECK(model->HasBuildDefinition(&has));
  if (!has) return STATUS_OK;
  return GKview_WithBuildDefinition(model, [&](GBuildDefinition* definition) {
    for (std::int32_t d = dimension; d + 1 < count; ++d) {
      std::string name;
      bool tied = false;
      GLOG_CHECK(definition->GetDimensionField(d + 1, &name, &tied));
      GLOG_CHECK(tied ? definition->SetDimensionField(d, name) : definition->ClearDimensionField(d));
    }
    GLOG_CHECK(definition->ClearDimensionField(count - 1));
    definition->DeleteDimensionLink(dimension);
    definition->SetModified();
    return STATUS_OK;
  });
}

Status GKutil_BuildAndRefreshView(GViewModel* model, GJobStatusBase* progress, GBuildDefinition* definition,
                                  bool itemsOnly) {
  if (model == nullptr || definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The view is saved as a table view before the build.
  GLOG_CHECK(model->SaveAsTableView());
  const Status built = GBld_RunTableBuild(progress, definition, itemsOnly);
  // A cancelled build is returned untraced, and the view is left as it was.
  if (built == STATUS_CANCELLED) return built;
  // The error text is replaced only when the source path is set and the existence check succeeds
  // and reports the file absent; in any other case the reader's own text stays.
  if (built == STATUS_NFILE_NOT_FOUND && !definition->sourceDataPath.empty()) {
    // The reader's own words name the failed call; the user is told which file is missing.
    bool exists = true;
    if (GNfile_Exists(definition->sourceDataPath, &exists) == STATUS_OK && !exists)
      (void)GLangm_SetErrorText(kTextFileMissing, built, definition->sourceDataPath);
  }
  GLOG_CHECK(built);
  // After a successful build the model rereads the table layout, resets to the table view and
  // refreshes its access mode, in that order.
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  GLOG_CHECK(model->ReadTableLayout(table));
  GLOG_CHECK(model->ResetToTableView());
  GLOG_CHECK(model->RefreshAccessMode());
  return STATUS_OK;
}

// Only dimensions without a tie are mapped. Each is matched by its name in the table's first
// language, and the tie stores the matched entry's own name. Unmatched dimensions stay untied, and
// an entry of an unknown kind fails the whole call.
Status GKutil_MapDimensionsToFields(TableHandle table, GBuildDefinition* definition) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &count));
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbisu_GetFirstLanguage(table, &first));
  for (std::int32_t d = 0; d < count; ++d) {
    std::string field;
    bool has = false;
    GLOG_CHECK(definition->GetDimensionField(d, &field, &has));
    if (has) continue;
    std::string name;
    GLOG_CHECK(GOrbis_GetDimensionName(table, d, first, &name, kNameSize));
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(definition->FindField(name, &index, &kind, &found));
    if (!found) continue;
    std::string own;
    switch (kind) {
      case GBLDDEF_SOURCE_FIELD: {
        SourceFieldEntry* e = nullptr;
        GLOG_CHECK(definition->GetSourceField(index, &e));
        own = e->name;
        break;
      }
      case GBLDDEF_USER_FIELD: {
        UserFieldEntry* e = nullptr;
        GLOG_CHECK(definition->GetUserField(index, &e));
        own = e->name;
        break;
      }
      case GBLDDEF_SERIES: {
        SeriesEntry* e = nullptr;
        GLOG_CHECK(definition->GetSeries(index, &e));
        own = e->name;
        break;
      }
      case GBLDDEF_RECODE:
        GLOG_CHECK(definition->GetRecodeName(index, &own));
        break;
      default:
        return GLOG_TRACE(STATUS_FAILURE);
    }
    GLOG_CHECK(definition->SetDimensionField(d, own));
  }
  return STATUS_OK;
}

// The warning comes first, so a cancel leaves the model unchanged. The new dimension's index is
// then looked up by name and the count is read after the insertion, which is the form
// MoveDimensionFields expects.
Status GKutil_InsertFieldDimension(GViewModel* model, const std::string& fieldName, std::int32_t type,
                                   std::int32_t periodicity, std::int32_t axis, std::int32_t position) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status warned = WarnIfUsed(model, fieldName, -1);
  if (warned != STATUS_OK) return warned;
  GLOG_CHECK(model->AddDimension(axis, position, fieldName, fieldName, type, 0, periodicity));
  bool found = false;
  std::int32_t dimension = -1;
  GLOG_CHECK(model->FindDimensionByName(fieldName, &found, &dimension));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0;
  GLOG_CHECK(model->GetDimensionCount(&count));
  return GKview_WithBuildDefinition(model, [&](GBuildDefinition* definition) {
    GLOG_CHECK(GKutil_MoveDimensionFields(definition, dimension, count));
    return GKutil_SetUpFieldDimension(model, definition, fieldName, dimension);
  });
}

Status GKutil_ReplaceDimensionWithField(GViewModel* model, const std::string& fieldName, std::int32_t type,
                                        std::int32_t periodicity, std::int32_t axis, std::int32_t position) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Only axes 0 to 2 are accepted.
  if (axis < 0 || axis > 2) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t dimension = -1;
  GLOG_CHECK(model->GetAxisDimension(axis, position, &dimension));
  // The replaced dimension itself is excluded, so reusing its own field asks nothing. The
  // dimension count does not change, so no ties are shifted.
  const Status warned = WarnIfUsed(model, fieldName, dimension);
  if (warned != STATUS_OK) return warned;
  GLOG_CHECK(model->RedefineDimension(dimension, fieldName, fieldName, type, 0, periodicity));
  return GKview_WithBuildDefinition(model, [&](GBuildDefinition* definition) {
    return GKutil_SetUpFieldDimension(model, definition, fieldName, dimension);
  });
}

namespace {

constexpr FileKind kStructureKind = 6;
constexpr FileKind kDimensionDefinitionKind = 4;
constexpr FileKind kCsvKind = 10;

// The field kind a data type has unless told otherwise.
FieldKind GKutil_DefaultFieldKind(SourceDataType type) {
  bool numeric = false;
  if (GDt_IsNumericType(type, &numeric) == STATUS_OK && numeric) return GBLDDEF_KIND_NUMERIC;
  // Dates become dated, other non-numeric types become coded, and a failing numeric check counts
  // as non-numeric.
  return type == GDT_DATE ? GBLDDEF_KIND_DATED : GBLDDEF_KIND_CODED;
}

// True when the field carries anything a structure file has to keep beyond its raw data.
Status SaysMoreThanData(const SourceFieldEntry& f, bool* more) {
  *more = false;
  if (f.texts) {
    // Only the first language present, from 0 to 12, is checked for a title or category; the break
    // ends the loop there.
    for (LanguageNumber l = 0; l <= 12 && !*more; ++l) {
      bool has = false;
      GLOG_CHECK(f.texts->HasLanguage(l, &has));
      if (!has) continue;
      std::string description, category;
      GLOG_CHECK(f.texts->GetTextWithFallback(l, GLNGDAT_TITLE, &description));
      GLOG_CHECK(f.texts->GetTextWithFallback(l, GLNGDAT_CATEGORY, &category));
      *more = !description.empty() || !category.empty();
      break;
    }
  }
  // An unset kind is resolved to the type's default, so it never counts as a difference. A dated
  // field needs a periodicity other than 0 or 1 to count.
  const FieldKind kind = f.fieldKind == GBLDDEF_KIND_NONE ? GKutil_DefaultFieldKind(f.dataType) : f.fieldKind;
  const FieldKind standard = GKutil_DefaultFieldKind(f.dataType);
  *more = *more || !f.codeFile.empty() || kind != standard ||
          (standard == GBLDDEF_KIND_DATED && f.periodicity != 0 && f.periodicity != 1) || f.dataType == GDT_ZONED ||
          !f.missingTexts.empty();
  return STATUS_OK;
}

}  // namespace

// ask is true when askName is set, or when the stored path is empty or cannot be written. Any user
// field, series or recode makes the file needed. A non-extract definition with a source data path
// needs it for any source field, and in that case the per-field loop does not run. Otherwise the
// loop stops at the first field that says more than data.
Status GKutil_NeedsStructureFile(const GBuildDefinition& definition, bool askName, bool* needed, bool* ask) {
  if (needed == nullptr || ask == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *ask = askName;
  if (!*ask) {
    const std::string& path = definition.GetStructurePath();
    bool writable = false;
    if (!path.empty()) GLOG_CHECK(GNfile_CanWrite(path, &writable));
    *ask = path.empty() || !writable;
  }
  *needed = definition.GetUserFieldCount() > 0 || definition.GetSeriesCount() > 0 || definition.GetRecodeCount() > 0;
  const bool lengthGiven = definition.GetKind() != GBLDDEF_EXTRACT && !definition.sourceDataPath.empty();
  if (!*needed && lengthGiven) *needed = definition.GetSourceFieldCount() > 0;
  for (std::int32_t i = 0; i < definition.GetSourceFieldCount() && !*needed && !lengthGiven; ++i) {
    SourceFieldEntry* f = nullptr;
    GLOG_CHECK(definition.GetSourceField(i, &f));
    GLOG_CHECK(SaysMoreThanData(*f, needed));
  }
  return STATUS_OK;
}

// Nothing is written when no file is needed. When asking, a save dialog starts from the stored
// path and filters to the structure extension; a cancel is returned untraced.
Status GKutil_SaveSourceStructure(GBuildDefinition* definition, bool askName) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool needed = false;
  bool ask = false;
  GLOG_CHECK(GKutil_NeedsStructureFile(*definition, askName, &needed, &ask));
  if (!needed) return STATUS_OK;
  std::string path = definition->GetStructurePath();
  if (ask) {
    GFileRequest request;
    request.open = false;
    GLOG_CHECK(GLangm_FormatText(GKUTIL_TEXT_STRUCTURE_TITLE, &request.title));
    std::string extension;
    GLOG_CHECK(GFnutil_GetKindExtension(kStructureKind, &extension));
    request.types.push_back({"*." + extension, "*." + extension});
    request.name = path;
    int typeIndex = 0;
    const Status chosen = GLangm_ChooseFile(request, &path, &typeIndex);
    if (chosen != STATUS_OK) return chosen == STATUS_CANCELLED ? chosen : GLOG_TRACE(chosen);
  }
  GLOG_CHECK(SaveSourceStructure(definition, path));
  return STATUS_OK;
}

// Both outputs are zeroed first, and a CSV code file leaves them at zero. For a table file,
// dimension 0 gives the type, and the periodicity is read only for a time series.
Status GKutil_GetCodeFileDimensionInfo(const std::string& path, std::int32_t* type, std::int32_t* periodicity) {
  if (type == nullptr || periodicity == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *type = 0;
  *periodicity = 0;
  FileKind kind = 0;
  GLOG_CHECK(GFnutil_GetKindOfPath(path, &kind));
  if (kind == kDimensionDefinitionKind) {
    GLOG_CHECK(GLdqxn_GetDimensionType(path, type, periodicity));
    return STATUS_OK;
  }
  if (kind == kCsvKind) return STATUS_OK;
  if (kind != 2) return GLOG_TRACE(STATUS_FAILURE);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(path, 2, &table));
  Status st = GOrbis_GetDimensionType(table, 0, type);
  if (st == STATUS_OK && *type == ORBIS_DIM_TIME_SERIES) st = GOrbis_GetPeriodicity(table, periodicity);
  // The table is closed even when a read failed, and the read's error takes precedence over the
  // close's.
  const Status closed = GOrbis_CloseTable(&table);
  if (st == STATUS_OK) st = closed;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

namespace {

// The series that feeds an output dimension, if any.
Status FindSeriesDimension(GViewModel* model, GBuildDefinition* definition, bool* found, std::int32_t* dimension,
                           std::string* series) {
  *found = false;
  std::int32_t count = 0;
  GLOG_CHECK(model->GetDimensionCount(&count));
  for (std::int32_t d = 0; d < count && !*found; ++d) {
    std::string name;
    bool has = false;
    GLOG_CHECK(definition->GetDimensionField(d, &name, &has));
    if (!has) continue;
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool known = false;
    GLOG_CHECK(definition->FindField(name, &index, &kind, &known));
    if (known && kind == GBLDDEF_SERIES) {
      *found = true;
      *dimension = d;
      *series = name;
    }
  }
  return STATUS_OK;
}

}  // namespace

// Extract definitions need a method code that fieldName does not yet use as a series method, and a
// chooser that supplies the member name and method starting from that code. Other definitions use
// fieldName with method 1. Any non-OK result from the chooser is passed back untraced.
Status GKutil_AddDimensionForField(GViewModel* model, const std::string& fieldName, std::int32_t* axis,
                                   std::int32_t* position, const GKutilUnitChooser& chooser) {
  if (model == nullptr || axis == nullptr || position == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return GKview_WithBuildDefinition(model, [&](GBuildDefinition* definition) -> Status {
    std::string name = fieldName;
    std::int32_t method = 1;
    if (definition->GetKind() == GBLDDEF_EXTRACT) {
      MethodCode free = 0;
      bool stop = false;
      GLOG_CHECK(GMethod_ForEach(
          [&](MethodCode code, bool* done) -> Status {
            bool used = false;
            GLOG_CHECK(definition->IsSeriesMethodValue(fieldName, code, &used));
            if (!used) {
              free = code;
              *done = true;
            }
            return STATUS_OK;
          },
          &stop));
      if (free == 0) return GLOG_TRACE(GLangm_SetErrorText(GKUTIL_TEXT_METHODS_USED, STATUS_FAILURE, fieldName));
      if (!chooser) return GLOG_TRACE(STATUS_FAILURE);
      name.clear();
      method = free;
      const Status chosen = chooser(definition, fieldName, &name, &method);
      if (chosen != STATUS_OK) return chosen;
    }
    bool hasSeries = false;
    std::int32_t dimension = -1;
    std::string series;
    GLOG_CHECK(FindSeriesDimension(model, definition, &hasSeries, &dimension, &series));
    // Without a series dimension a new series is made under the standard name, and any field
    // already holding that name is deleted first.
    if (!hasSeries) {
      GLOG_CHECK(GLangm_FormatText(GKUTIL_TEXT_SERIES_NAME, &series));
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      GLOG_CHECK(definition->FindField(series, &index, &kind, &found));
      if (found) GLOG_CHECK(definition->DeleteField(index, kind));
      GLOG_CHECK(definition->AddSeries(series, 0));
    }
    {
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      GLOG_CHECK(definition->FindField(name, &index, &kind, &found));
      // A user field is added for the member only when no field of that name exists, with the
      // chosen method and fieldName as its source.
      if (!found) GLOG_CHECK(definition->AddUserField(name, "Raw", nullptr, "", method, fieldName));
      GLOG_CHECK(definition->AddSeriesMember(series, name, name, ""));
    }
    // A new series dimension goes to axis 2, position 0, and the ties are shifted as for any
    // insertion before the series is tied to it.
    if (!hasSeries) {
      GLOG_CHECK(model->AddDimension(2, 0, series, series, 0, 0, 0));
      bool found = false;
      GLOG_CHECK(model->FindDimensionByName(series, &found, &dimension));
      if (!found) return GLOG_TRACE(STATUS_FAILURE);
      std::int32_t count = 0;
      GLOG_CHECK(model->GetDimensionCount(&count));
      GLOG_CHECK(GKutil_MoveDimensionFields(definition, dimension, count));
    }
    GLOG_CHECK(model->AddItemsFromDefinitionField(dimension, series));
    GLOG_CHECK(model->FindDimensionPlace(dimension, axis, position));
    GLOG_CHECK(definition->SetDimensionField(dimension, series));
    return STATUS_OK;
  });
}

// Refuses, with an error text saying why, when a table uses the field directly or through a
// series, or when a query uses it. Only a source field can be deleted.
Status GMarvix_DeleteExtractField(GViewModel* model, GBuildDefinition* definition, const std::string& name,
                                 const std::string& extractPath) {
  if (model == nullptr || definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool used = false, throughSeries = false;
  GLOG_CHECK(model->IsSourceFieldUsed(name, 0xFFFFFFFFu, &used, &throughSeries));
  // The refusal says why, not only that the command failed.
  if (used || throughSeries) return GLOG_TRACE(GLangm_SetErrorText(GKUTIL_TEXT_FIELD_IN_TABLE, STATUS_FAILURE, name));
  bool constrained = false;
  GLOG_CHECK(GConst_QueryUsesField(*definition, name, &constrained));
  if (constrained) return GLOG_TRACE(GLangm_SetErrorText(GKUTIL_TEXT_FIELD_IN_QUERY, STATUS_FAILURE, name));
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(definition->FindField(name, &index, &kind, &found));
  if (!found || kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_FAILURE);
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(definition->GetSourceField(index, &field));
  // The data file path is copied, and its ownership checked, while the entry still exists.
  const std::string dataFile = field->codeFile;
  bool belongs = false;
  GLOG_CHECK(GLdqxx_IsFieldDataFileOf(*definition, dataFile, &belongs));
  GLOG_CHECK(definition->DeleteField(index, kind));
  // The definition no longer names the file before the file goes.
  GLOG_CHECK(GLdqxx_SaveDefinition(extractPath, definition));
  bool writable = false;
  // A failing writability check is cleared from the log and counts as not writable.
  if (belongs && GNfile_IsWritable(dataFile, &writable) != STATUS_OK) {
    (void)GLog_Clear();
    writable = false;
  }
  if (belongs && writable) {
    GLOG_CHECK(GNfile_Delete(dataFile));
    return STATUS_OK;
  }
  // A file that does not belong to the definition, or cannot be written, is kept and the user is
  // told; the deletion of the field still succeeds.
  const Status shown = GLangm_MessageBox(1, GKUTIL_TEXT_CANNOT_DELETE_FILE, dataFile);
  if (shown != STATUS_OK) return GLOG_TRACE(shown);
  return STATUS_OK;
}
