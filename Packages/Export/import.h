// Filling a dimension's items from comma-separated text.
//
// The first non-empty line names fields of the dimension; the column that names the key field
// (the code field unless another is chosen) finds the items, and every other column that names a
// field gives the found items that field's value. Lines whose key no item has add an item when
// asked. The whole file is read and every line checked (field counts, at most 32 columns, codes,
// values by their field's type) before the first item is changed: a bad line leaves the dimension
// as it was.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

class GViewModel;

struct GImportOptions {
  std::int32_t dimension = 0;
  std::string path;
  bool addNewItems = false;    // rows without a matching item become new items (the code as key only)
  bool caseSensitive = true;   // keys compared exactly, else ignoring case
  bool oemText = false;        // the file is in the OEM code page
  std::int32_t keyField = 0;   // the field that finds the items; 0 is the code
};

// The number of lines stored and of items added.
struct GImportResult {
  std::int32_t lines = 0;
  std::int32_t added = 0;
};

// Refusals show a warning and give 2 with nothing changed; the engine's statuses otherwise.
[[nodiscard]] Status GImport_DelimitedText(GViewModel* vm, const GImportOptions& options, GImportResult* result);
