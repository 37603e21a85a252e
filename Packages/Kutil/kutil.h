// The builder utilities: what joins a table document's view model and its build definition. They
// run a build and refresh the view afterwards, tie output dimensions to definition fields by name,
// and carry out what the table view does when a definition field is dropped onto it (a new
// dimension for the field, or a field put onto an existing dimension).
//
// Axes are numbered 0 rows, 1 columns, 2 other dimensions, as GViewModel::AddDimension takes them.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"
#include "Orbis/orbis.h"

class GBuildDefinition;
class GJobStatusBase;
class GViewModel;

inline constexpr TextId GKUTIL_TEXT_FIELD_USED{8293};
inline constexpr TextId GKUTIL_TEXT_TOO_MANY_ITEMS{7385};
inline constexpr std::int32_t GKUTIL_TOTAL_MAX_ITEMS = 8000;

// Stores the current view as the table's stored view, builds (Bld/bld.h), reads the table's layout
// again and rebuilds the view from the stored view.
[[nodiscard]] Status GKutil_BuildAndRefreshView(GViewModel* model, GJobStatusBase* progress,
                                                GBuildDefinition* definition, bool itemsOnly);
// Each dimension without a field takes the entry whose name equals its name in the table's first
// language (exactly, else without regard to case); a name that matches nothing leaves it alone.
[[nodiscard]] Status GKutil_MapDimensionsToFields(TableHandle table, GBuildDefinition* definition);
// A new dimension for the field at the axis and position, set up from the field: the items of its
// code file, its series members, a total item, the definition's tie. A field that feeds a
// dimension already shows warning 8293 and gives 2.
[[nodiscard]] Status GKutil_InsertFieldDimension(GViewModel* model, const std::string& fieldName, std::int32_t type,
                                                 std::int32_t flags, std::int32_t axis, std::int32_t position);
// The dimension at the axis and position redefined for the field, as above.
[[nodiscard]] Status GKutil_ReplaceDimensionWithField(GViewModel* model, const std::string& fieldName,
                                                      std::int32_t type, std::int32_t flags, std::int32_t axis,
                                                      std::int32_t position);
