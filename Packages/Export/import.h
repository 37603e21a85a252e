// Filling a dimension's items from comma-separated text or from a dimension file.
//
// The first non-empty line names fields of the dimension; the column that names the key field
// (the code field unless another is chosen) finds the items, and every other column that names a
// field gives the found items that field's value. Lines whose key no item has add an item when
// asked. The whole file is read and every line checked (field counts, at most 32 columns, codes,
// values by their field's type) before the first item is changed: a bad line leaves the dimension
// as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Log/handles.h"
#include "Log/status.h"

class GJobStatusBase;
class GViewModel;

struct GImportOptions {
  std::int32_t dimension = 0;
  std::string path;
  bool addNewItems = false;    // rows without a matching item become new items (the code as key only)
  bool caseSensitive = true;   // keys compared exactly, else ignoring case
  bool oemText = false;        // the file is in the OEM code page
  std::int32_t keyField = 0;   // the field that finds the items; 0 is the code
  // The job the caller began (null: none). reportLines, when set, is told the lines (items of a
  // dimension file) checked so far and the percentage of them, every 1024; its 2 (the user
  // cancelled) ends the import with 2 and nothing stored. Once the storing begins the job shows
  // it and cannot be cancelled.
  GJobStatusBase* job = nullptr;
  std::function<Status(std::int32_t lines, std::int32_t percent)> reportLines;
};

// The number of lines stored and of items added.
struct GImportResult {
  std::int32_t lines = 0;
  std::int32_t added = 0;
};

// Refusals show a warning and give 2 with nothing changed; the engine's statuses otherwise.
[[nodiscard]] Status GMarvix_ImportDelimitedText(GViewModel* vm, const GImportOptions& options, GImportResult* result);

inline constexpr std::int32_t IMPORT_TEXT_BAD_FILE_VALUE = 8550;  // item %s: %s is not a value of %s

// Fills the dimension from a dimension file (options.path; the key is the code, letter case
// counts): the fields of the dimension that the view lists (not hidden, label fields, of the view's
// language) take the values of the file's fields of the same names, for every item whose code the
// file has; with addNewItems, the file's other items are added. Then the dimension's texts in the
// view's language (GMarvix_ImportDimensionTexts). A file whose dimension is a time series imports
// nothing. Every value is checked against its field's type before the first store (a refusal is
// shown and gives 2 with nothing changed).
[[nodiscard]] Status GMarvix_ImportDimensionFile(GViewModel* vm, const GImportOptions& options, GImportResult* result);
// When the source table has the view's language: the source dimension's description, its notes
// (when it has any) and the notes of the items with the same code or date among the dimension's
// selected items (all its visible items without a selection) become the dimension's in that
// language. Items without a match or without a note keep theirs.
[[nodiscard]] Status GMarvix_ImportDimensionTexts(GViewModel* vm, std::int32_t dimension, TableHandle source,
                                                  std::int32_t sourceDimension);
