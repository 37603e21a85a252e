/*
 * Turns a view filter tree into the ordered list of GFilterEntry records that page writers render,
 * and answers the table questions that list needs from an engine table. GKvfilt_ListContents
 * checks the root's mode and then runs the table-file branch before the extract branch. Each Add
 * helper reads one node's selected attribute and part masks through Selected and appends entries
 * in a fixed order. The helpers call the table source only to resolve dimensions, items and source
 * fields. Entries collect in a local vector, and *out is assigned only after every branch has
 * returned without error.
 */
#include "Kvfilt/kvfplan.h"

#include <array>
#include <utility>

#include "Blddef/blddef.h"
#include "Log/log.h"
#include "Orbis/orbis.h"

namespace {

// The order in which summary attributes become entries. A selected bit missing from this list
// gives no entry. Example: 0x3037 holds 1, 2, 4, 0x10, 0x20, 0x1000 and 0x2000, so it gives seven
// entries in that order; 8 is not among its bits.
constexpr std::array<std::uint32_t, 8> kSummaryBits = {1, 2, 4, 8, 16, 32, 0x1000, 0x2000};

// Pairs of a statistics bit and its label text id, kept in ascending bit order because that is the
// emission order. Example: 0x2951 holds 0x1, 0x10, 0x40, 0x100, 0x800 and 0x2000, so it gives six
// entries.
constexpr std::array<std::pair<std::uint32_t, std::int32_t>, 14> kStatisticsLabels = {{
    {0x1, 9240}, {0x2, 9275}, {0x4, 9277}, {0x8, 9274}, {0x10, 9238}, {0x20, 9255}, {0x40, 9242},
    {0x80, 9271}, {0x100, 9246}, {0x200, 9273}, {0x400, 9272}, {0x800, 9239}, {0x1000, 9276}, {0x2000, 9241},
}};

// The columns of the table of dimensions. They are emitted in this order (8, 4, 0x20, 1), which is
// not bit order. Example: 0x2D selects all four columns; 0x19 selects only 8 and 1, and its 0x10
// bit is taken by kDimensionSections instead.
constexpr std::array<std::pair<std::uint32_t, std::int32_t>, 4> kDimensionColumns = {{
    {0x8, 9264}, {0x4, 9249}, {0x20, 9250}, {0x1, 9251},
}};

// The cell-data attribute bit that asks for the view's cells as a table; it is also stored as that
// entry's attribute.
constexpr std::uint32_t kCellTable = 2;
// The dimension-filter attribute bit that asks for one section per listed dimension even when the
// items part is not selected.
constexpr std::uint32_t kDimensionSections = 0x10;

// The selected attribute and part bits of one filter node. Both are 0 unless the getters fill
// them.
struct Masks {
  std::uint32_t attributes = 0;
  std::uint32_t parts = 0;
};

// The getters' statuses are discarded. Both fields start at 0 before the calls are made.
Masks Selected(const GFilterNode& node) {
  Masks m;
  (void)node.GetSelectedAttributes(&m.attributes);
  (void)node.GetSelectedParts(&m.parts);
  return m;
}

// Appends one entry per selected bit, in kSummaryBits order, with no label. field is empty for
// table and extract summaries and holds the field name for a source field's summary. An attributes
// value of 0 appends nothing.
void AddSummary(std::uint32_t attributes, GFilterSection section, const std::string& field,
                std::vector<GFilterEntry>* out) {
  for (const std::uint32_t bit : kSummaryBits) {
    if ((attributes & bit) == 0) continue;
    GFilterEntry e;
    e.section = section;
    e.attribute = bit;
    e.field = field;
    out->push_back(std::move(e));
  }
}

// Works like AddSummary but also sets each entry's label from kStatisticsLabels. Bits above 0x2000
// are ignored.
void AddStatistics(std::uint32_t attributes, GFilterSection section, const std::string& field,
                   std::vector<GFilterEntry>* out) {
  for (const auto& [bit, label] : kStatisticsLabels) {
    if ((attributes & bit) == 0) continue;
    GFilterEntry e;
    e.section = section;
    e.attribute = bit;
    e.label = TextId{label};
    e.field = field;
    out->push_back(std::move(e));
  }
}

// First resolves which dimensions to list: the single restricted one, or every index from 0 to
// count-1. It then appends every column, then one row per dimension, then, if asked, one section
// per dimension. Each section is followed directly by that dimension's items.
Status AddDimensions(const GDimensionFilter& filter, const GFilterTableSource& table,
                     std::vector<GFilterEntry>* out) {
  const Masks m = Selected(filter);
  std::vector<std::int32_t> dimensions;
  // A restriction to a name the table lacks returns the table's status; GFilterTable gives
  // ORBIS_NO_SUCH_DIMENSION.
  if ((m.parts & GKVFILT_RESTRICTION) != 0) {
    std::string name;
    GLOG_CHECK(filter.GetDimensionName(&name));
    std::int32_t d = 0;
    GLOG_CHECK(table.FindDimension(name, &d));
    dimensions.push_back(d);
  } else {
    std::int32_t count = 0;
    GLOG_CHECK(table.GetDimensionCount(&count));
    // A count of 0 gives no rows, but the columns are still emitted.
    for (std::int32_t d = 0; d < count; ++d) dimensions.push_back(d);
  }
  for (const auto& [bit, label] : kDimensionColumns) {
    if ((m.attributes & bit) == 0) continue;
    GFilterEntry e;
    e.section = GFilterSection::DimensionColumn;
    e.attribute = bit;
    e.label = TextId{label};
    out->push_back(std::move(e));
  }
  for (const std::int32_t d : dimensions) {
    GFilterEntry e;
    e.section = GFilterSection::DimensionRow;
    e.dimension = d;
    out->push_back(std::move(e));
  }
  const bool items = (m.parts & GDIMENSIONFILTER_ITEMS) != 0;
  // Example: a dimension page with attributes 0x19 and no items part passes this check and gets
  // bare sections; attributes 0x2D without part 2 stops here after the rows.
  if ((m.attributes & kDimensionSections) == 0 && !items) return STATUS_OK;

  GItemFilter itemFilter;
  // The item filter is read only once sections are needed.
  GLOG_CHECK(filter.GetItemFilter(&itemFilter));
  const Masks im = Selected(itemFilter);
  for (const std::int32_t d : dimensions) {
    GFilterEntry e;
    e.section = GFilterSection::DimensionSection;
    e.dimension = d;
    out->push_back(std::move(e));
    // Without the items part, a section carries no item entries.
    if (!items) continue;
    std::vector<std::int32_t> list;
    // The item restriction is resolved separately in each listed dimension. If the dimension
    // filter is unrestricted, a code missing from any one dimension fails the whole list.
    if ((im.parts & GKVFILT_RESTRICTION) != 0) {
      std::string code;
      GLOG_CHECK(itemFilter.GetItemCode(&code));
      std::int32_t item = 0;
      GLOG_CHECK(table.FindItem(d, code, &item));
      list.push_back(item);
    } else {
      GLOG_CHECK(table.GetItems(d, &list));
    }
    for (const std::int32_t item : list) {
      GFilterEntry ie;
      ie.section = GFilterSection::ItemSection;
      ie.dimension = d;
      ie.item = item;
      // Unlike the other sections, this entry carries the item filter's whole attribute mask
      // rather than one bit. Example: attributes 15 give attribute 15 on every item entry.
      ie.attribute = im.attributes;
      out->push_back(std::move(ie));
    }
  }
  return STATUS_OK;
}

// Emits summary, statistics, dimensions, cell data and footnotes in that order, whatever the order
// of their part bits. The field stays empty throughout.
Status AddTableFile(const GTableFileFilter& filter, const GFilterTableSource& table, std::vector<GFilterEntry>* out) {
  const std::uint32_t parts = Selected(filter).parts;
  if ((parts & GTABLEFILEFILTER_SUMMARY) != 0) {
    GSummaryFilter summary;
    GLOG_CHECK(filter.GetSummaryFilter(&summary));
    AddSummary(Selected(summary).attributes, GFilterSection::TableSummary, std::string(), out);
  }
  if ((parts & GTABLEFILEFILTER_STATISTICS) != 0) {
    GStatisticsFilter statistics;
    GLOG_CHECK(filter.GetStatisticsFilter(&statistics));
    AddStatistics(Selected(statistics).attributes, GFilterSection::TableStatistics, std::string(), out);
  }
  if ((parts & GTABLEFILEFILTER_DIMENSIONS) != 0) {
    GDimensionFilter dimension;
    GLOG_CHECK(filter.GetDimensionFilter(&dimension));
    GLOG_CHECK(AddDimensions(dimension, table, out));
  }
  if ((parts & GTABLEFILEFILTER_CELL_DATA) != 0) {
    GCellDataFilter cells;
    GLOG_CHECK(filter.GetCellDataFilter(&cells));
    const Masks m = Selected(cells);
    // Cell-data attribute 1 or part 1 refuses the whole list, even when earlier branches have
    // already appended entries. Those entries stay in the local vector and never reach *out.
    if ((m.attributes & 1) != 0 || (m.parts & 1) != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    // Without kCellTable, a selected cell-data part contributes nothing.
    if ((m.attributes & kCellTable) != 0) {
      GFilterEntry e;
      e.section = GFilterSection::CellTable;
      e.attribute = kCellTable;
      out->push_back(std::move(e));
    }
  }
  if ((parts & GTABLEFILEFILTER_FOOTNOTES) != 0) {
    GFootnoteFilter footnotes;
    GLOG_CHECK(filter.GetFootnoteFilter(&footnotes));
    // Any selected footnote attribute refuses the list. Otherwise exactly one Footnotes entry is
    // added, with attribute 0.
    if (Selected(footnotes).attributes != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    GFilterEntry e;
    e.section = GFilterSection::Footnotes;
    out->push_back(std::move(e));
  }
  return STATUS_OK;
}

// Emits the extract summary, then its statistics, then the source fields. Without the
// source-fields part, nothing more is read from the table.
Status AddExtract(const GExtractFilter& filter, const GFilterTableSource& table, std::vector<GFilterEntry>* out) {
  const std::uint32_t parts = Selected(filter).parts;
  if ((parts & GEXTRACTFILTER_SUMMARY) != 0) {
    GSummaryFilter summary;
    GLOG_CHECK(filter.GetSummaryFilter(&summary));
    AddSummary(Selected(summary).attributes, GFilterSection::ExtractSummary, std::string(), out);
  }
  if ((parts & GEXTRACTFILTER_STATISTICS) != 0) {
    GStatisticsFilter statistics;
    GLOG_CHECK(filter.GetStatisticsFilter(&statistics));
    AddStatistics(Selected(statistics).attributes, GFilterSection::ExtractStatistics, std::string(), out);
  }
  if ((parts & GEXTRACTFILTER_SOURCE_FIELDS) == 0) return STATUS_OK;

  GSourceFieldFilter field;
  GLOG_CHECK(filter.GetSourceFieldFilter(&field));
  const Masks m = Selected(field);
  std::vector<std::string> fields;
  // The fields are fetched even under a restriction, so the name can be checked against them. A
  // GFilterTable without a build definition fails here with STATUS_NOT_SUPPORTED.
  GLOG_CHECK(table.GetSourceFields(&fields));
  if ((m.parts & GKVFILT_RESTRICTION) != 0) {
    std::string name;
    GLOG_CHECK(field.GetFieldName(&name));
    bool known = false;
    for (const std::string& f : fields) known = known || f == name;
    // An unknown field name gives STATUS_FAILURE rather than a table status. Example: "WAGE"
    // against {"AGE", "SEX"}.
    if (!known) return GLOG_TRACE(STATUS_FAILURE);
    fields.assign(1, name);
  }
  // Both child filters are read once, before the loop, even when their parts are not selected.
  // Every listed field shares the same masks.
  GStatisticsFilter statistics;
  GSummaryFilter summary;
  GLOG_CHECK(field.GetStatisticsFilter(&statistics));
  GLOG_CHECK(field.GetSummaryFilter(&summary));
  // The output is interleaved per field: the field entry, then its statistics, then its summary.
  // Example: restricting to SEX with statistics 0x8 and summary 0x1000 gives three entries.
  for (const std::string& f : fields) {
    GFilterEntry e;
    e.section = GFilterSection::SourceField;
    e.field = f;
    out->push_back(std::move(e));
    if ((m.parts & GSOURCEFIELDFILTER_STATISTICS) != 0) {
      AddStatistics(Selected(statistics).attributes, GFilterSection::SourceFieldStatistics, f, out);
    }
    if ((m.parts & GSOURCEFIELDFILTER_SUMMARY) != 0) {
      AddSummary(Selected(summary).attributes, GFilterSection::SourceFieldSummary, f, out);
    }
  }
  return STATUS_OK;
}

}  // namespace

// A null out is rejected before anything else is read. A root that selects neither part gives an
// empty *out and STATUS_OK.
Status GKvfilt_ListContents(const GViewFilter& filter, const GFilterTableSource& table,
                            std::vector<GFilterEntry>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::int32_t mode = 0;
    GLOG_CHECK(filter.GetMode(&mode));
    // A root whose option was never set to a non-zero value reports mode 1 and is refused here.
    if (mode != 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    std::vector<GFilterEntry> entries;
    const std::uint32_t parts = Selected(filter).parts;
    if ((parts & GVIEWFILTER_TABLE_FILE) != 0) {
      GTableFileFilter tableFile;
      GLOG_CHECK(filter.GetTableFileFilter(&tableFile));
      GLOG_CHECK(AddTableFile(tableFile, table, &entries));
    }
    if ((parts & GVIEWFILTER_EXTRACT) != 0) {
      GExtractFilter extract;
      GLOG_CHECK(filter.GetExtractFilter(&extract));
      GLOG_CHECK(AddExtract(extract, table, &entries));
    }
    *out = std::move(entries);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// ---- GFilterTable ----

Status GFilterTable::GetDimensionCount(std::int32_t* out) const {
  GLOG_CHECK(GOrbis_GetDimensionCount(handle_, out));
  return STATUS_OK;
}

// Name matching across languages is left to the engine. A miss becomes ORBIS_NO_SUCH_DIMENSION,
// which GKvfilt_ListContents passes up for an unknown restricted dimension.
Status GFilterTable::FindDimension(std::string_view name, std::int32_t* out) const {
  bool found = false;
  GLOG_CHECK(GOrbis_FindDimensionInAnyLanguage(handle_, name, &found, out));
  if (!found) return GLOG_TRACE(ORBIS_NO_SUCH_DIMENSION);
  return STATUS_OK;
}

// The engine calls back once per item in use, and the callback appends the item to the local
// vector passed as user. Moving the result into *out only after the walk leaves *out unchanged
// when the engine call fails.
Status GFilterTable::GetItems(std::int32_t dimension, std::vector<std::int32_t>* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<std::int32_t> items;
  // The callback never touches its stop flag, so the walk visits every item.
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachItem(
      handle_, dimension,
      [](std::int32_t item, void* user, bool*) -> Status {
        try {
          static_cast<std::vector<std::int32_t>*>(user)->push_back(item);
        }
        GLOG_CATCH_ALL
        return STATUS_OK;
      },
      &items, &stop));
  *out = std::move(items);
  return STATUS_OK;
}

// Items of an ordinary dimension are resolved by code through the engine. Items of a time series
// are found by comparing each item's label in language_ with code, in slot order; the first match
// wins.
Status GFilterTable::FindItem(std::int32_t dimension, std::string_view code, std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(handle_, dimension, &type));
  if (type != ORBIS_DIM_TIME_SERIES) {
    GLOG_CHECK(GOrbis_GetItemByCode(handle_, dimension, code, out));
    return STATUS_OK;
  }
  // A period is named by its label.
  std::vector<std::int32_t> items;
  GLOG_CHECK(GetItems(dimension, &items));
  for (const std::int32_t item : items) {
    std::string label;
    GLOG_CHECK(GOrbis_GetItemCodeText(handle_, dimension, language_, item, &label, 255));
    if (label == code) {
      *out = item;
      return STATUS_OK;
    }
  }
  // Example: "1999" in a year dimension with no such label ends here.
  return GLOG_TRACE(ORBIS_NOT_FOUND);
}

// Needs a build definition. *out is cleared, then filled with the definition's source field names
// in index order.
Status GFilterTable::GetSourceFields(std::vector<std::string>* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (definition_ == nullptr) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  out->clear();
  for (std::int32_t i = 0; i < definition_->GetSourceFieldCount(); ++i) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition_->GetSourceField(i, &field));
    out->push_back(field->name);
  }
  return STATUS_OK;
}
