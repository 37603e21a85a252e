// The stored view: the default view every table keeps for the view model.
//
// It says which dimensions lie on the columns, the rows and the other axis (each dimension on
// exactly one, in display order), the current item of each dimension, which items are hidden, a
// header width and a page-box width per dimension (each with a fit flag: the default width
// applies), the width of the data columns, the view's language and its time-series settings.
//
// The engine reads it when a table is opened (a malformed one fails the open with 5582) or takes
// the default view (last dimension on the columns, the one before on the rows, the others on the
// other axis; cell width 100, header width 115, page-box width 90), keeps it in step with item,
// dimension and language changes, and writes it when the table is saved. A table with the short
// Id keeps only its hidden items; the rest comes back as the default after a reopen.
//
// Every call checks the handle (5000) and the dimension (5634); setters fail with 5593 on a table
// open read-only or locked. The time-series calls fail with 5592 on a table without a time
// series (the periodicity setter excepted).
#pragma once

#include <cstdint>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

#include "Log/handles.h"

inline constexpr Status ORBIS_VIEW_BAD_WIDTH_KIND = 5656;
inline constexpr Status ORBIS_VIEW_DIMENSION_TWICE = 5657;
inline constexpr Status ORBIS_VIEW_NO_COLUMNS = 5658;      // pending text 5584
inline constexpr Status ORBIS_VIEW_NO_ROWS = 5659;         // pending text 5584
inline constexpr Status ORBIS_VIEW_DIMENSION_MISSING = 5660;
inline constexpr Status ORBIS_VIEW_BAD_CURRENT_ITEM = 5662;
inline constexpr Status ORBIS_VIEW_BAD_PERIODICITY = 5663;
inline constexpr Status ORBIS_VIEW_NO_ITEMS = 5636;

// Width kinds of GOrbis_GetViewDimSetting and GOrbis_SetViewDimSetting.
inline constexpr std::int32_t ORBIS_VIEW_HEADER_WIDTH = 0;
inline constexpr std::int32_t ORBIS_VIEW_PAGE_BOX_WIDTH = 2;
inline constexpr std::int32_t ORBIS_VIEW_DEFAULT_CELL_WIDTH = 100;
inline constexpr std::int32_t ORBIS_VIEW_DEFAULT_HEADER_WIDTH = 115;
inline constexpr std::int32_t ORBIS_VIEW_DEFAULT_PAGE_BOX_WIDTH = 90;

// The dimension numbers on the columns, the rows and the other axis, in display order.
[[nodiscard]] Status GOrbis_GetViewAxes(TableHandle handle, std::vector<std::int32_t>* columns,
                                        std::vector<std::int32_t>* rows, std::vector<std::int32_t>* others);
// Every dimension exactly once: 5634 a number outside the table, 5657 one given twice, 5660 a total
// other than the dimension count. On a table of file type 0 that holds data, no columns give 5658
// and no rows 5659 (both with the pending text 5584).
[[nodiscard]] Status GOrbis_SetViewAxes(TableHandle handle, const std::vector<std::int32_t>& columns,
                                        const std::vector<std::int32_t>& rows, const std::vector<std::int32_t>& others);
// 5636 for a dimension without items.
[[nodiscard]] Status GOrbis_GetViewCurrentItem(TableHandle handle, std::int32_t dimension, std::int32_t* item);
// 5662 for an item below 0 or not below the item count.
[[nodiscard]] Status GOrbis_SetViewCurrentItem(TableHandle handle, std::int32_t dimension, std::int32_t item);
// kind 0 the header, 2 the page box (5656 otherwise): the width and whether the default applies.
[[nodiscard]] Status GOrbis_GetViewDimSetting(TableHandle handle, std::int32_t dimension, std::int32_t kind,
                                              std::int32_t* width, bool* fit);
// Stores the width and clears the fit flag.
[[nodiscard]] Status GOrbis_SetViewDimSetting(TableHandle handle, std::int32_t dimension, std::int32_t kind,
                                              std::int32_t width);
// The item must be in use (5600).
[[nodiscard]] Status GOrbis_IsViewItemShown(TableHandle handle, std::int32_t dimension, std::int32_t item, bool* shown);
[[nodiscard]] Status GOrbis_SetViewItemShown(TableHandle handle, std::int32_t dimension, std::int32_t item, bool shown);
// Every slot; hiding leaves the slots not in use shown.
[[nodiscard]] Status GOrbis_SetViewAllItemsShown(TableHandle handle, std::int32_t dimension, bool shown);
[[nodiscard]] Status GOrbis_GetViewCellWidth(TableHandle handle, std::int32_t* width);
[[nodiscard]] Status GOrbis_SetViewCellWidth(TableHandle handle, std::int32_t width);
// The stored language; 0 on a table with languages gives the current one.
[[nodiscard]] Status GOrbis_GetViewLanguage(TableHandle handle, LanguageNumber* language);
// On a table with languages the language (which must be listed, 5603) becomes current; on one
// without, only 0 is taken (5603).
[[nodiscard]] Status GOrbis_SetViewLanguage(TableHandle handle, LanguageNumber language);

// Time-series settings: kind (0 another periodicity, 1 moving average, 2 percent change), base
// method, periodicity, start month, moving-average span.
[[nodiscard]] Status GOrbis_GetViewTsKind(TableHandle handle, std::int32_t* value);
[[nodiscard]] Status GOrbis_GetViewTsBase(TableHandle handle, std::int32_t* value);
[[nodiscard]] Status GOrbis_GetViewTsPeriodicity(TableHandle handle, std::int32_t* value);
[[nodiscard]] Status GOrbis_GetViewTsStartMonth(TableHandle handle, std::int32_t* value);
[[nodiscard]] Status GOrbis_GetViewTsSpan(TableHandle handle, std::int32_t* value);
// These three store without marking the view; the start month marks it.
[[nodiscard]] Status GOrbis_SetViewTsKind(TableHandle handle, std::int32_t value);
[[nodiscard]] Status GOrbis_SetViewTsBase(TableHandle handle, std::int32_t value);
// A span outside 0 to 16 is ignored (success).
[[nodiscard]] Status GOrbis_SetViewTsSpan(TableHandle handle, std::int32_t value);
[[nodiscard]] Status GOrbis_SetViewTsStartMonth(TableHandle handle, std::int32_t value);
// 5663 above the table's periodicity; shows every item of the time-series dimension.
[[nodiscard]] Status GOrbis_SetViewTsPeriodicity(TableHandle handle, std::int32_t value);

// The label field of the language as a user field number (0: the code). The language must be
// listed, or 0 on a table without languages (5603).
[[nodiscard]] Status GOrbis_GetLabelField(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                          std::int32_t* field);
// 5611 bad field; 5615 a field tied to another language.
[[nodiscard]] Status GOrbis_SetLabelField(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                          std::int32_t field);
// The table's default number of decimals (the setter stores without check).
[[nodiscard]] Status GOrbis_GetDefaultDecimals(TableHandle handle, std::int32_t* decimals);
[[nodiscard]] Status GOrbis_SetDefaultDecimals(TableHandle handle, std::int32_t decimals);

// Older entry points: 5008 without an out pointer, else as the calls above.
[[nodiscard]] Status GOrbis_GetDecimalsCompat(TableHandle handle, std::int32_t* decimals);
// Stores the default decimals: 5000 outside 0 to 9 (the setter above takes any value).
[[nodiscard]] Status GOrbis_SetDecimalsCompat(TableHandle handle, std::int32_t decimals);
[[nodiscard]] Status GOrbis_GetLabelFieldCompat(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                                std::int32_t* field);
[[nodiscard]] Status GOrbis_SetLabelFieldCompat(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                                std::int32_t field);
