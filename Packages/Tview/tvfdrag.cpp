// Builder elements dragged from the builder bar onto the table view: the feedback while the
// pointer moves, and the drop that makes a dimension of the table to build from the field,
// redefines a dimension for it, or sums a numeric field in the data cells.
#include <string>

#include "Blddef/blddef.h"
#include "Drgobj/drgobj.h"
#include "Dt/dt.h"
#include "Jdate/jdate.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Kview/kvlend.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Marvix/fdropchk.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Tview/tvdrag.h"
#include "Tview/tview.h"
#include "Unitd/unitd.h"

namespace {

inline constexpr TextId kTextTableHasData{628};

int AxisOfArea(int area) { return area == TAREA_ROW_LABELS ? 0 : area == TAREA_COLUMN_LABELS ? 1 : 2; }

Status AxisCount(const GViewModel& vm, int axis, std::int32_t* count) {
  if (axis == 0) return vm.GetRowDimensionCount(count);
  if (axis == 1) return vm.GetColumnDimensionCount(count);
  return vm.GetOtherDimensionCount(count);
}

// Whether the dimension is fed by a series of the definition.
Status FedBySeries(const GBuildDefinition& definition, std::int32_t dimension, bool* series) {
  *series = false;
  std::string name;
  bool has = false;
  GLOG_CHECK(definition.GetDimensionField(dimension, &name, &has));
  if (!has || name.empty()) return STATUS_OK;
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(definition.FindField(name, &index, &kind, &found));
  *series = found && kind == GBLDDEF_SERIES;
  return STATUS_OK;
}

// The facts the drop rules need about the field and the table at the target.
Status CollectFieldFacts(const GViewModel& vm, const GBuildDefinition& definition, const std::string& field, int area,
                         int position, GFieldDropFacts* facts) {
  *facts = GFieldDropFacts{};
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(definition.FindField(field, &index, &kind, &facts->found));
  if (!facts->found) return STATUS_OK;
  facts->series = kind == GBLDDEF_SERIES;
  if (kind == GBLDDEF_SOURCE_FIELD) {
    SourceFieldEntry* entry = nullptr;
    GLOG_CHECK(definition.GetSourceField(index, &entry));
    GLOG_CHECK(GDt_IsNumericType(entry->dataType, &facts->numeric));
  } else if (kind == GBLDDEF_USER_FIELD && definition.GetKind() != GBLDDEF_EXTRACT) {
    UserFieldEntry* entry = nullptr;
    GLOG_CHECK(definition.GetUserField(index, &entry));
    GLOG_CHECK(GDt_IsNumericType(entry->dataType, &facts->numeric));
  }
  bool noData = false;
  GLOG_CHECK(vm.HasNoData(&noData));
  facts->hasData = !noData;
  std::int32_t dimensions = 0;
  GLOG_CHECK(vm.GetDimensionCount(&dimensions));
  facts->dimensions = dimensions;
  for (std::int32_t d = 0; d < dimensions && !facts->seriesInUse; ++d) {
    GLOG_CHECK(FedBySeries(definition, d, &facts->seriesInUse));
  }
  if (area < TAREA_ROW_LABELS || area > TAREA_PAGES) return STATUS_OK;
  std::int32_t count = 0;
  GLOG_CHECK(AxisCount(vm, AxisOfArea(area), &count));
  facts->axisCount = count;
  if (position >= 0 && position < count) {
    std::int32_t dimension = 0;
    GLOG_CHECK(vm.GetAxisDimension(AxisOfArea(area), position, &dimension));
    GLOG_CHECK(FedBySeries(definition, dimension, &facts->targetIsSeries));
  }
  return STATUS_OK;
}

// The unit dialog of a numeric field summed in the cells.
Status ChooseUnit(const GBuildDefinition* definition, const std::string& field, std::string* name,
                  std::int32_t* method) {
  MethodCode code = static_cast<MethodCode>(*method);
  const Status st = GUnitd_RunDialog(definition, field, false, name, &code);
  if (st != STATUS_OK) return st;
  *method = static_cast<std::int32_t>(code);
  return STATUS_OK;
}

// Whether a source field's code file may be read for the dimension dropped for it: not when its
// codes would make the table being defined too big. A failed check only means the file is not read.
Status CodeFileFits(GViewModel* vm, const GBuildDefinition& definition, const std::string& codeFile, bool* fits) {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  const Status st = definition.GetKind() == GBLDDEF_EXTRACT ? GMarvix_HasMemoryForCodeTable(table, codeFile, fits)
                                                           : GMarvix_CodeTableSizeFits(table, codeFile, fits);
  if (st != STATUS_OK) {
    *fits = false;
    (void)GLog_Clear();
  }
  return STATUS_OK;
}

// The dimension type and periodicity a field's new dimension starts with: those its code file
// gives, and a time series of the date format's periodicity for a date field.
Status FieldDimensionType(GViewModel* vm, const GBuildDefinition& definition, const std::string& field,
                          std::int32_t* type, std::int32_t* periodicity) {
  *type = 0;
  *periodicity = 0;
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(definition.FindField(field, &index, &kind, &found));
  if (!found) return STATUS_OK;
  SourceDataType dataType = 0;
  std::int32_t dateFormat = GJDATE_DEFAULT_FORMAT;
  std::int32_t ownPeriodicity = 0;
  if (kind == GBLDDEF_SOURCE_FIELD) {
    SourceFieldEntry* entry = nullptr;
    GLOG_CHECK(definition.GetSourceField(index, &entry));
    if (!entry->codeFile.empty()) {
      bool fits = false;
      GLOG_CHECK(CodeFileFits(vm, definition, entry->codeFile, &fits));
      if (fits) GLOG_CHECK(GKutil_GetCodeFileDimensionInfo(entry->codeFile, type, periodicity));
    }
    dataType = entry->dataType;
    dateFormat = entry->dateFormat;
    ownPeriodicity = entry->periodicity;
  } else if (kind == GBLDDEF_USER_FIELD) {
    UserFieldEntry* entry = nullptr;
    GLOG_CHECK(definition.GetUserField(index, &entry));
    dataType = entry->dataType;
    dateFormat = entry->dateFormat;
  }
  if (dataType != GDT_DATE) return STATUS_OK;
  Periodicity datePeriodicity = ownPeriodicity;
  if (dateFormat != GJDATE_DEFAULT_FORMAT) GLOG_CHECK(GJdate_GetFormat(dateFormat, nullptr, &datePeriodicity));
  // A date of the default format without a periodicity of its own names no periods: a time series
  // of periodicity 0 cannot be made, so the dimension stays as the code file has it.
  if (datePeriodicity == 0) return STATUS_OK;
  *type = ORBIS_DIM_TIME_SERIES;
  *periodicity = datePeriodicity;
  return STATUS_OK;
}

}  // namespace

Status GTableView::GetFieldDropAnswer(const std::string& field, int area, int position, int flags, int* answer,
                                      int* target) {
  *answer = GDRAG_FIELD_INFO;
  *target = 0;
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  if (!has || area == TAREA_NONE) return STATUS_OK;
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(vm->GetBuildDefinition(&definition));
  GFieldDropFacts facts;
  Status st = CollectFieldFacts(*vm, *definition, field, area, position, &facts);
  const Status released = vm->ReleaseBuildDefinition(&definition);
  if (st == STATUS_OK) st = released;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *answer = GTableView_FieldDropAnswer(area, position, flags, facts, target);
  return STATUS_OK;
}

Status GTableView::TrackFieldDrag(const std::string& field, int x, int y, bool leave) {
  TableAreaHit hit;
  hit.area = TAREA_NONE;
  hit.position = -1;
  hit.flags = 0;
  if (!leave) GLOG_CHECK(GTableGeom_HitTestAreas(Layout(), x, y, true, &hit));
  GDropFeedback feedback{feedbackArea, feedbackPosition, feedbackFlags, feedbackRect};
  int answer = GDRAG_FIELD_INFO;
  if (!feedback.Differs(hit.area, hit.position, hit.flags) && hit.area != TAREA_NONE) {
    answer = lastDragAnswer;
  } else {
    GLOG_CHECK(EraseDropFeedback());
    int target = 0;
    GLOG_CHECK(GetFieldDropAnswer(field, hit.area, hit.position, hit.flags, &answer, &target));
    if (answer != GDRAG_FIELD_INFO && hit.area >= TAREA_ROW_LABELS && hit.area <= TAREA_PAGES) {
      GLOG_CHECK(DrawDropFeedback(hit.area, hit.position, hit.flags, hit.rect, true, true));
    }
  }
  dragAnswer = answer;
  lastDragAnswer = answer;
  return STATUS_OK;
}

Status GTableView::ApplyFieldDrop(const std::string& field, int x, int y) {
  GLOG_CHECK(EraseDropFeedback());
  GViewModel* vm = Model();
  if (vm == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableAreaHit hit;
  GLOG_CHECK(GTableGeom_HitTestAreas(Layout(), x, y, true, &hit));
  int answer = GDRAG_FIELD_INFO;
  int target = 0;
  GLOG_CHECK(GetFieldDropAnswer(field, hit.area, hit.position, hit.flags, &answer, &target));
  dragAnswer = answer;
  if (answer == GDRAG_FIELD_INFO) return STATUS_OK;
  std::int32_t axis = AxisOfArea(hit.area);
  std::int32_t position = target;
  bool noData = false;
  GLOG_CHECK(vm->HasNoData(&noData));
  if (noData) {
    // A table definition: the field makes or redefines a dimension, or a series member.
    std::int32_t type = 0;
    std::int32_t periodicity = 0;
    if (answer != GDRAG_SERIES_ADD) {
      GLOG_CHECK(GKview_WithBuildDefinition(vm, [&](GBuildDefinition* definition) {
        return FieldDimensionType(vm, *definition, field, &type, &periodicity);
      }));
    }
    Status st = STATUS_OK;
    if (answer == GDRAG_FIELD_ADD) {
      st = GKutil_InsertFieldDimension(vm, field, type, periodicity, axis, position);
    } else if (answer == GDRAG_FIELD_DROP) {
      st = GKutil_ReplaceDimensionWithField(vm, field, type, periodicity, axis, position);
    } else {
      st = GKutil_AddDimensionForField(vm, field, &axis, &position, ChooseUnit);
    }
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  } else {
    // A table with data keeps its dimensions: only the field feeding one changes.
    if (answer != GDRAG_FIELD_DROP) {
      return GLangm_Warn(kTextTableHasData, STATUS_FAILURE);
    }
    std::int32_t dimension = 0;
    GLOG_CHECK(vm->GetAxisDimension(axis, position, &dimension));
    GBuildDefinition* definition = nullptr;
    GLOG_CHECK(vm->GetBuildDefinition(&definition));
    Status st = definition->SetDimensionField(dimension, field);
    if (st == STATUS_OK) definition->SetModified();
    const Status released = vm->ReleaseBuildDefinition(&definition);
    if (st == STATUS_OK) st = released;
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  // The dimension now at the target becomes current.
  std::int32_t dimension = 0;
  if (vm->GetAxisDimension(axis, position, &dimension) == STATUS_OK) {
    GLOG_CHECK(vm->SetCurrentDimension(dimension));
  } else {
    (void)GLog_Clear();
  }
  feedbackArea = TAREA_NONE;
  feedbackPosition = -1;
  feedbackFlags = 0;
  feedbackRect = TableRect{};
  if (Document() != nullptr) Document()->UpdateAllViews();
  GLOG_CHECK(GMarvix_RefreshView(window_, GREFRESH_ALL));
  window_->Refresh();
  if (GMainFrame* frame = GMarvix_MainFrame()) {
    frame->UpdatePanes();
    (void)frame->RefreshDimensionCombo(true);
    frame->SetFocus();
  }
  return STATUS_OK;
}

Status GTableView::IsSourceFieldUsed(const std::string& field, bool* a, bool* b) {
  *a = false;
  *b = false;
  GViewModel* vm = Model();
  if (vm == nullptr) return STATUS_OK;
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  if (!has) return STATUS_OK;
  // As a dimension's field, through a series feeding a dimension, or as such a series.
  GLOG_CHECK(vm->IsSourceFieldUsed(field, 1 | 8 | 16, a, b));
  return STATUS_OK;
}
