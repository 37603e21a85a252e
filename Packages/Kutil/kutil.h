// The builder utilities: what joins a table document's view model and its build definition. They
// run a build and refresh the view afterwards, tie output dimensions to definition fields by name,
// and carry out what the table view does when a definition field is dropped onto it (a new
// dimension for the field, or a field put onto an existing dimension).
//
// Axes are numbered 0 rows, 1 columns, 2 other dimensions, as GViewModel::AddDimension takes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Log/status.h"
#include "Orbis/orbis.h"

class GBuildDefinition;
class GJobStatusBase;
class GViewModel;

inline constexpr TextId GKUTIL_TEXT_FIELD_USED{8293};
inline constexpr TextId GKUTIL_TEXT_METHODS_USED{8294};  // every method is summed for %s already
inline constexpr TextId GKUTIL_TEXT_SERIES_NAME{7280};
inline constexpr TextId GKUTIL_TEXT_STRUCTURE_TITLE{8290};
inline constexpr TextId GKUTIL_TEXT_TOO_MANY_ITEMS{7385};
inline constexpr std::int32_t GKUTIL_TOTAL_MAX_ITEMS = 8000;

// Stores the current view as the table's stored view, builds (Bld/bld.h), reads the table's layout
// again and rebuilds the view from the stored view.
[[nodiscard]] Status GKutil_BuildAndRefreshView(GViewModel* model, GJobStatusBase* progress,
                                                GBuildDefinition* definition, bool itemsOnly);
// Each dimension without a field takes the entry whose name equals its name in the table's first
// language (exactly, else without regard to case); a name that matches nothing leaves it alone.
[[nodiscard]] Status GKutil_MapDimensionsToFields(TableHandle table, GBuildDefinition* definition);
// The engine numbers a new dimension by its place, so the dimensions from that number on move up
// one (count: the table's dimensions with the new one): their ties to definition fields, code file
// links and lookup fields move with them, and the new one has none.
[[nodiscard]] Status GKutil_MoveDimensionFields(GBuildDefinition* definition, std::int32_t inserted,
                                                std::int32_t count);
// A dimension taken away from a table without data (the view model's DeleteDimension): the
// dimensions after it move down one place, and the definition's ties to fields, code file links and
// lookup fields move with them
// (the last place is left untied). Without a definition only the dimension goes; when the delete
// fails the ties stay as they were.
[[nodiscard]] Status GKutil_DeleteFieldDimension(GViewModel* model, std::int32_t dimension);
// Whether the definition says more than its data file, so that a data-source structure file is
// worth writing (user fields, series or recodes; a field with texts, a code file, a kind other than
// its type's, a periodicity, the Zoned type or missing-value texts), and whether a name must be
// asked for it (asked, or no structure path yet, or that file cannot be written).
[[nodiscard]] Status GKutil_NeedsStructureFile(const GBuildDefinition& definition, bool askName, bool* needed,
                                               bool* ask);
// Writes the data-source structure file when it is needed, asking its name in a save dialog when
// it must (Cancel: 2); the path becomes the definition's structure file.
[[nodiscard]] Status GKutil_SaveSourceStructure(GBuildDefinition* definition, bool askName);
// The dimension type and periodicity a code file gives: a dimension file's dimension 0 (with the
// table's periodicity for a time series), a dimension definition file's options, 0 for a CSV code
// file; 5000 for any other kind.
[[nodiscard]] Status GKutil_GetCodeFileDimensionInfo(const std::string& path, std::int32_t* type,
                                                     std::int32_t* periodicity);
// A new dimension for the field at the axis and position, of the dimension type and periodicity
// given, set up from the field: the items of its code file, its series members, a total item, the
// definition's tie. A field that feeds a dimension already shows warning 8293 and gives 2.
[[nodiscard]] Status GKutil_InsertFieldDimension(GViewModel* model, const std::string& fieldName, std::int32_t type,
                                                 std::int32_t periodicity, std::int32_t axis, std::int32_t position);
// The dimension at the axis and position redefined for the field, as above.
[[nodiscard]] Status GKutil_ReplaceDimensionWithField(GViewModel* model, const std::string& fieldName,
                                                      std::int32_t type, std::int32_t periodicity, std::int32_t axis,
                                                      std::int32_t position);

// The unit dialog of a numeric field summed in the data cells: name and method code in as the
// proposal, out as chosen; 2 when cancelled.
using GKutilUnitChooser = std::function<Status(const GBuildDefinition* definition, const std::string& field,
                                               std::string* name, std::int32_t* method)>;
// A numeric field dropped on the data cells: a series member for it (an extract definition asks the
// unit chooser for its name and method, proposing the first method not yet used for the field;
// pending 8294 and 5000 when every method is), added to the series of the series dimension, or to
// a new series (text 7280) with its dimension on the page axis. Gives the series dimension's place.
[[nodiscard]] Status GKutil_AddDimensionForField(GViewModel* model, const std::string& fieldName, std::int32_t* axis,
                                                 std::int32_t* position, const GKutilUnitChooser& chooser);

inline constexpr TextId GKUTIL_TEXT_CANNOT_DELETE_FILE{1049};
inline constexpr TextId GKUTIL_TEXT_FIELD_IN_TABLE{10740};  // %s is used by the table
inline constexpr TextId GKUTIL_TEXT_FIELD_IN_QUERY{9720};   // %s is used by the query
// Deletes a source field of an extract definition (the delete command's step): refused with 5000
// while the table uses the field in any way (text 10740 the pending message) or a constraint of
// the query constrains it (text 9720: the query, its view and every later build would lose it),
// and for a name that is no source field. The entry is removed and the definition written to extractPath first; only
// then is the field's data file deleted, and only when it opens as a field data file of this
// extract (its SerialID and ProcessID) and can be written; otherwise the file stays and warning
// 1049 names it. A failed write leaves the data file alone.
[[nodiscard]] Status GMarvix_DeleteExtractField(GViewModel* model, GBuildDefinition* definition,
                                               const std::string& name, const std::string& extractPath);
