// Shell utilities over open tables: the data word of a view window, the title and document name
// of a view, resetting a view to its table's first language, and copying item fields (their
// definitions, label assignments and values) from one table's dimension to another's, which the
// derived-table commands and the dimension definition use.
#pragma once

#include <cstdint>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

class GDimField;
class GTsCalc;
class GViewModel;
class wxWindow;

inline constexpr TextId GMARVIX_TEXT_TEMPORARY_TABLE{2};

// The data word at index of a program window: word 0 of a table window is its view state. Null
// for any other word or window. Release does nothing: it ends the use of what Get gave.
void* GMarvix_GetWindowData(wxWindow* window, int index);
Status GMarvix_ReleaseWindowData(wxWindow* window);

// The table's title in the view's current language (at most size characters; a failure is traced
// and the name is still given) and the document name: text 2 for a temporary table, else the
// file-name part of the table's path.
[[nodiscard]] Status GMarvix_GetTitleAndDocumentName(GViewModel* model, std::string* documentName, std::string* title,
                                                     int size);
// previous receives the view's language; when it is not 0 the view switches to its table's first
// language (the caller switches back afterwards).
[[nodiscard]] Status GMarvix_ResetViewLanguage(GViewModel* model, LanguageNumber* previous);

// Sets the target field from the snapshot: label, band, hidden, width, alignment, then the name
// (not for code and date fields), then its language when the target table has it. The first
// failure ends the operation.
[[nodiscard]] Status GMarvix_ApplyItemFieldDefinition(TableHandle target, std::int32_t dimension, std::int32_t field,
                                                      const GDimField& snapshot);
// Adds every user field of the source dimension that the target dimension has no field of that
// name for, with the source field's settings; then the label assignments.
[[nodiscard]] Status GMarvix_CopyDimensionFields(TableHandle source, std::int32_t dimension, TableHandle target,
                                                 std::int32_t targetDimension);
// For every language of the source table, the target field named as the source's label field
// becomes the target's label field in that language.
[[nodiscard]] Status GMarvix_CopyLabelFieldAssignments(TableHandle source, std::int32_t dimension, TableHandle target,
                                                       std::int32_t targetDimension);
// Writes the values of the source item's user fields into the target item's fields of the same
// names (a field the target lacks is skipped). settings, when given, are the view's time-series
// settings through which the source item is read.
[[nodiscard]] Status GMarvix_CopyItemFieldValues(TableHandle source, const GTsCalc* settings, std::int32_t dimension,
                                                 std::int32_t item, TableHandle target, std::int32_t targetDimension,
                                                 std::int32_t targetItem);
