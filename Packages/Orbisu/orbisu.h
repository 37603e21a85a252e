// Engine utilities: operations built from the engine's own operations on TableHandles. They move a
// table's or a dimension's per-language texts into and out of a summary (GMultiLangText), copy
// table information (texts, settings, languages, notes) from one table to another, match an item
// of one table in another, insert a dimension shaped like another table's, and a few item, field
// and dimension-name helpers. Nothing here keeps state; every call returns a Status.
//
// Text kinds choose texts by bit (ORBISU_TEXT_*); 255 chooses all. A table without languages is
// visited once as language 0. Copies take the target table first, then the source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Lngdat/lngdat.h"
#include "Log/handles.h"
#include "Log/status.h"
#include "callbk.h"


inline constexpr std::uint32_t ORBISU_TEXT_AUTHOR = 1;
inline constexpr std::uint32_t ORBISU_TEXT_CATEGORY = 2;
inline constexpr std::uint32_t ORBISU_TEXT_KEYWORDS = 4;
inline constexpr std::uint32_t ORBISU_TEXT_NAME = 8;    // a dimension's name (dimension 0 of a structure-only file)
inline constexpr std::uint32_t ORBISU_TEXT_NOTES = 16;  // table or dimension notes
inline constexpr std::uint32_t ORBISU_TEXT_TITLE = 32;  // a table's title, a dimension's description
inline constexpr std::uint32_t ORBISU_TEXT_ALL = 255;

// The code of a total item (in the table's first language) and its value in the text fields (in
// each field's language). 7001, where the label would go by number, is a status of the view model.
inline constexpr TextId ORBISU_TEXT_TOTAL_CODE{7000};
inline constexpr TextId ORBISU_TEXT_TOTAL_LABEL{7012};
// The most items of a dimension that takes a total item.
inline constexpr std::int32_t ORBISU_TOTAL_MAX_ITEMS = 8000;

// --- Summaries ---------------------------------------------------------------------------------

[[nodiscard]] Status GOrbisu_GetTableSummary(TableHandle table, std::uint32_t kinds, GMultiLangText* summary);
[[nodiscard]] Status GOrbisu_GetDimensionSummary(TableHandle table, std::int32_t dimension, std::uint32_t kinds,
                                                 GMultiLangText* summary);
// Adds every language of the table to the summary, with no text.
[[nodiscard]] Status GOrbisu_GetSummaryLanguages(TableHandle table, GMultiLangText* summary);
// For each language of the summary (added to the table when it lacks it) stores the chosen texts;
// an empty text of a language is taken from the summary's fallback language.
[[nodiscard]] Status GOrbisu_SetTableSummary(TableHandle table, std::uint32_t kinds, const GMultiLangText& summary);
[[nodiscard]] Status GOrbisu_SetDimensionSummary(TableHandle table, std::int32_t dimension, std::uint32_t kinds,
                                                 const GMultiLangText& summary);
[[nodiscard]] Status GOrbisu_SetSummaryLanguages(TableHandle table, const GMultiLangText& summary);

// --- Languages ---------------------------------------------------------------------------------

// The first language of the Language Table, 0 without languages.
[[nodiscard]] Status GOrbisu_GetFirstLanguage(TableHandle table, LanguageNumber* language);
// The language when the table has it, else its first language (0 without languages).
[[nodiscard]] Status GOrbisu_ResolveLanguage(TableHandle table, LanguageNumber language, LanguageNumber* out);
// Calls visitor->Visit with each language of the table in order (0 once without languages).
[[nodiscard]] Status GOrbisu_ForEachLanguageCall(TableHandle table, Callback<LanguageNumber>* visitor, bool* stop);

// --- Copying table information (target first) ----------------------------------------------------

// Every language of the target gets the source's texts of that language, or of the source's first
// language when the source lacks it.
[[nodiscard]] Status GOrbisu_CopyTableTexts(TableHandle target, TableHandle source);
// The same, skipping target languages the source lacks.
[[nodiscard]] Status GOrbisu_CopyTableTextsSameLanguages(TableHandle target, TableHandle source);
// The chosen kinds of every source language into the same language of the target.
[[nodiscard]] Status GOrbisu_CopyTableTextsSelected(TableHandle target, TableHandle source, std::uint32_t kinds);
// Default decimals, missing-value mode, languages and texts.
[[nodiscard]] Status GOrbisu_CopyTableSettings(TableHandle target, TableHandle source);
// Adds to the target, in the source's order, every language of the source it lacks.
[[nodiscard]] Status GOrbisu_CopyLanguages(TableHandle target, TableHandle source);
[[nodiscard]] Status GOrbisu_CopyDimensionNotes(TableHandle source, std::int32_t sourceDimension,
                                                LanguageNumber sourceLanguage, TableHandle target,
                                                std::int32_t targetDimension, LanguageNumber targetLanguage);
// Dimension notes and the notes of every matching item, per language of the target (a language the
// source lacks reads the source's first language, or is skipped with skip set).
[[nodiscard]] Status GOrbisu_CopyDimensionTexts(TableHandle source, std::int32_t sourceDimension, TableHandle target,
                                                std::int32_t targetDimension, bool skip);

// --- Items, dimensions and fields ------------------------------------------------------------------

// The target item with the same key: a date between time series, else a code (a code read as a
// date for a time-series target, a date's label for a code target). Not found is no failure.
[[nodiscard]] Status GOrbisu_MatchItem(TableHandle source, std::int32_t sourceDimension, std::int32_t sourceItem,
                                       TableHandle target, std::int32_t targetDimension, std::int32_t* item,
                                       bool* found);
// Inserts at the position a dimension shaped like the source's (type, periodicity, fiscal month,
// flags) with its names and descriptions in every language.
[[nodiscard]] Status GOrbisu_CopyDimensionHeader(TableHandle target, std::int32_t position, TableHandle source,
                                                 std::int32_t sourceDimension);
// The items in use of the dimension, in slot order.
[[nodiscard]] Status GOrbisu_GetItemsInUse(TableHandle table, std::int32_t dimension, std::vector<std::int32_t>* items);
// Puts the items of the table's first time-series dimension in date order, moving the items
// themselves where the engine can (a table without data); nothing without a time series.
[[nodiscard]] Status GOrbisu_SortTimeSeriesItems(TableHandle table);
// Adds a total item to the dimension: a summed group (kind 1) of every item in use that is no group,
// coded by text 7000, first in the item order, with text 7012 in every text field (in the field's
// language, English where that language has no text). Nothing when an item has the code already.
// 5000 for a dimension of more than 8000 items, 5652 when there is no item to total. A failure
// after the item is added deletes it again.
[[nodiscard]] Status GOrbisu_AddTotalItem(TableHandle table, std::int32_t dimension);
// Adds an item with the code and sets its value of the field to "[-]".
[[nodiscard]] Status GOrbisu_AddItemWithText(TableHandle table, std::int32_t dimension, std::string_view code,
                                             std::int32_t field, std::int32_t* item);
// The item's date as a period label of the table's periodicity and fiscal month (16 characters).
[[nodiscard]] Status GOrbisu_FormatItemDate(TableHandle table, LanguageNumber language, std::int32_t dimension,
                                            std::int32_t item, std::string* out);
[[nodiscard]] Status GOrbisu_AddFieldWithAttributes(TableHandle table, std::int32_t dimension, std::string_view name,
                                                    std::int32_t type, bool hidden, bool label, std::int32_t* field);
// The first dimension whose name in some language equals the name, letter case ignored.
[[nodiscard]] Status GOrbisu_FindDimensionAnyLanguage(TableHandle table, std::string_view name, bool* found,
                                                      std::int32_t* dimension);
// The dimension's name in the table's first language.
[[nodiscard]] Status GOrbisu_GetDimensionName(TableHandle table, std::int32_t dimension, std::string* out);

// --- New extracts --------------------------------------------------------------------------------

// Creates a structure-only table file at the path (never over an existing file: 5010) and makes
// it a coded extract whose code width fits the number of codes (GOrbis_MakeCodedExtract). When
// that fails the new table is closed and its file deleted; *out is then the closed handle.
[[nodiscard]] Status GOrbisu_CreateCodedExtract(const std::string& path, std::int32_t formatFlag,
                                                std::int32_t missingValues, std::int32_t kind, std::int32_t codes,
                                                TableHandle* out);
// A coded extract of 1-bit codes without numbers and without missing values: one flag a record.
[[nodiscard]] Status GOrbisu_CreateFlagExtract(const std::string& path, std::int32_t formatFlag, TableHandle* out);
