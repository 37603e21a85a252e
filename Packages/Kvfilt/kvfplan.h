// What a page written with a view filter contains: the filter read as the page writers read it,
// against one table, as an ordered list of entries. The writers turn each entry into text; this
// list says which texts, notes and figures they take and in what order.
//
// Order. A filter whose mode is not 0 is refused (5012). Of the root's selected parts the table
// file comes first, then the extract.
//   Table file, by its selected parts: the summary (16), the statistics (8), the dimensions (2),
//   the cell data (1), the footnotes (4).
//     - Summary: one entry per selected attribute among 1 author, 2 category, 4 keywords, 8 name,
//       16 notes, 32 title, 0x1000 folder and 0x2000 file name of the table file, in that order.
//     - Statistics: one entry per selected attribute with the text that labels its line, in
//       ascending bit order.
//     - Dimensions: the columns of the table of dimensions (attribute 8 name, 4 item count,
//       0x20 and 1, with their label texts), then one row per dimension: every dimension, or the
//       one the dimension filter is restricted to. When the dimension filter selects attribute
//       0x10 or part 2, a section per listed dimension follows; with part 2 each section lists
//       its items in use in slot order, or the one item the item filter is restricted to, each
//       with the item filter's selected attributes.
//     - Cell data: attribute 2 writes the cells of the view as a table; attribute 1 or part 1 is
//       refused (5012).
//     - Footnotes: any selected attribute is refused (5012).
//   Extract, by its selected parts: the summary (4), the statistics (2), the source fields (1):
//   every source field or the one the source-field filter is restricted to, each followed by its
//   own statistics (part 2) and summary (part 4).
// A restriction to a dimension, item or field the table does not have gives the table's status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Kvfilt/kvfilt.h"
#include "Lang/lang.h"
#include "Log/handles.h"
#include "Log/status.h"

// What the contents of a page need to know of its table.
class GFilterTableSource {
 public:
  virtual ~GFilterTableSource() = default;
  [[nodiscard]] virtual Status GetDimensionCount(std::int32_t* out) const = 0;
  // The dimension of that name.
  [[nodiscard]] virtual Status FindDimension(std::string_view name, std::int32_t* out) const = 0;
  // The items in use, in slot order.
  [[nodiscard]] virtual Status GetItems(std::int32_t dimension, std::vector<std::int32_t>* out) const = 0;
  // The item with that code (a period label in a time series).
  [[nodiscard]] virtual Status FindItem(std::int32_t dimension, std::string_view code, std::int32_t* out) const = 0;
  // The source fields of an extract, in order.
  [[nodiscard]] virtual Status GetSourceFields(std::vector<std::string>* out) const = 0;
};

class GBuildDefinition;

// A table open in the engine, with names and period labels in one language. Dimension names are
// matched in any of the table's languages. An extract's source fields are those of the build
// definition the view lends (an extract table file holds the values of one field, not the list of
// the extract's fields): without a definition GetSourceFields answers 5012.
class GFilterTable : public GFilterTableSource {
 public:
  GFilterTable(TableHandle handle, LanguageNumber language, const GBuildDefinition* definition = nullptr)
      : handle_(handle), language_(language), definition_(definition) {}
  [[nodiscard]] Status GetDimensionCount(std::int32_t* out) const override;
  [[nodiscard]] Status FindDimension(std::string_view name, std::int32_t* out) const override;
  [[nodiscard]] Status GetItems(std::int32_t dimension, std::vector<std::int32_t>* out) const override;
  [[nodiscard]] Status FindItem(std::int32_t dimension, std::string_view code, std::int32_t* out) const override;
  [[nodiscard]] Status GetSourceFields(std::vector<std::string>* out) const override;

 private:
  TableHandle handle_;
  LanguageNumber language_;
  const GBuildDefinition* definition_;
};

enum class GFilterSection : std::int32_t {
  TableSummary,       // attribute: the summary text
  TableStatistics,    // attribute and label: the statistics line
  DimensionColumn,    // attribute and label: a column of the table of dimensions
  DimensionRow,       // dimension
  DimensionSection,   // dimension
  ItemSection,        // dimension, item, attribute: the item filter's selected attributes
  CellTable,          // the cells of the view
  Footnotes,
  ExtractSummary,     // attribute
  ExtractStatistics,  // attribute and label
  SourceField,        // field
  SourceFieldStatistics,  // field, attribute and label
  SourceFieldSummary,     // field, attribute
};

struct GFilterEntry {
  GFilterSection section = GFilterSection::TableSummary;
  std::uint32_t attribute = 0;
  TextId label{};
  std::int32_t dimension = -1;
  std::int32_t item = -1;
  std::string field;
  friend bool operator==(const GFilterEntry&, const GFilterEntry&) = default;
};

// The entries of a page written with the filter, for the table; *out is replaced.
[[nodiscard]] Status GKvfilt_ListContents(const GViewFilter& filter, const GFilterTableSource& table,
                                          std::vector<GFilterEntry>* out);