/*
 * Runs GKvfilt_ListContents on filters built the way each page builds them and compares the result
 * with expected entry lists. The page builders assemble child filters and pass them through Root.
 * E builds expected entries, and Show renders both sides as text, so a mismatch prints readable
 * lines. PopulationPagesTest opens a generated population table read-only and lists through
 * GFilterTable in English. ExtractPages uses FakeExtract, a source with no dimensions and two
 * source fields.
 */
#include "Kvfilt/kvfplan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

using S = GFilterSection;

// A view source whose only answer is the fixed build-definition flag.
class FakeView : public GFilterViewSource {
 public:
  explicit FakeView(bool has) : has_(has) {}
  Status HasBuildDefinition(bool* out) const override {
    *out = has_;
    return STATUS_OK;
  }

 private:
  bool has_;
};

// The filters of the pages, built as their writers build them: option 1, children bottom-up, the
// root's parts, the root's children last.
GViewFilter Root(std::uint32_t parts, const GTableFileFilter* tableFile, const GExtractFilter* extract) {
  GViewFilter root;
  // Option 1 sets the mode to 0, without which listing is refused.
  EXPECT_EQ(root.SetOption(1), STATUS_OK);
  // Supported and selected parts share one mask, so only the named branches run. The children are
  // set after this because a setter is refused for an unsupported part.
  EXPECT_EQ(root.SetSupportedParts(parts), STATUS_OK);
  EXPECT_EQ(root.SelectParts(parts), STATUS_OK);
  if (tableFile != nullptr) {
    EXPECT_EQ(root.SetTableFileFilter(*tableFile), STATUS_OK);
  }
  if (extract != nullptr) {
    EXPECT_EQ(root.SetExtractFilter(*extract), STATUS_OK);
  }
  return root;
}

GViewFilter TableSummaryPage() {
  GTableFileFilter tf;
  GDimensionFilter dimension;
  GStatisticsFilter statistics;
  GSummaryFilter summary;
  // The statistics filter is taken from tf so that it carries the table file's supported set; a
  // stand-alone statistics filter would refuse 0x2951.
  EXPECT_EQ(tf.GetDimensionFilter(&dimension), STATUS_OK);
  // 0x2D selects all four columns and lacks 0x10, so the page has no dimension sections.
  EXPECT_EQ(dimension.SelectAttributes(0x2D), STATUS_OK);
  EXPECT_EQ(tf.GetStatisticsFilter(&statistics), STATUS_OK);
  EXPECT_EQ(statistics.SelectAttributes(0x2951), STATUS_OK);
  EXPECT_EQ(summary.SelectAttributes(0x3037), STATUS_OK);
  EXPECT_EQ(tf.SetDimensionFilter(dimension), STATUS_OK);
  EXPECT_EQ(tf.SetStatisticsFilter(statistics), STATUS_OK);
  EXPECT_EQ(tf.SetSummaryFilter(summary), STATUS_OK);
  // Parts 2, 8 and 16 select the dimensions, the statistics and the summary.
  EXPECT_EQ(tf.SelectParts(2 | 8 | 16), STATUS_OK);
  return Root(GVIEWFILTER_TABLE_FILE, &tf, nullptr);
}

GViewFilter DimensionPage(const std::string& name) {
  GTableFileFilter tf;
  GDimensionFilter dimension;
  EXPECT_EQ(dimension.SetDimensionName(name), STATUS_OK);
  // 0x19 selects the name and 1 columns plus 0x10, which gives a section for the restricted
  // dimension.
  EXPECT_EQ(dimension.SelectAttributes(0x19), STATUS_OK);
  EXPECT_EQ(tf.SetDimensionFilter(dimension), STATUS_OK);
  EXPECT_EQ(tf.SelectParts(2), STATUS_OK);
  return Root(GVIEWFILTER_TABLE_FILE, &tf, nullptr);
}

GViewFilter ItemNotesPage(const std::string& name, const std::string& code) {
  GTableFileFilter tf;
  GDimensionFilter dimension;
  GItemFilter item;
  EXPECT_EQ(item.SetItemCode(code), STATUS_OK);
  EXPECT_EQ(item.SelectAttributes(15), STATUS_OK);
  // SelectParts comes before SetDimensionName because selecting parts drops a restriction.
  EXPECT_EQ(dimension.SelectParts(2), STATUS_OK);
  EXPECT_EQ(dimension.SetDimensionName(name), STATUS_OK);
  // SetItemFilter stores a copy, so the item's code and attributes of 15 must already be set.
  EXPECT_EQ(dimension.SetItemFilter(item), STATUS_OK);
  EXPECT_EQ(tf.SetDimensionFilter(dimension), STATUS_OK);
  EXPECT_EQ(tf.SelectParts(2), STATUS_OK);
  return Root(GVIEWFILTER_TABLE_FILE, &tf, nullptr);
}

GViewFilter ViewExport(const GFilterViewSource& view) {
  GTableFileFilter tf;
  GCellDataFilter cells;
  EXPECT_EQ(cells.SelectAttributes(2), STATUS_OK);
  EXPECT_EQ(tf.SetCellDataFilter(cells), STATUS_OK);
  EXPECT_EQ(tf.SelectParts(1), STATUS_OK);
  GViewFilter root;
  EXPECT_EQ(root.SetOption(1), STATUS_OK);
  // FitToView sets the supported parts here in place of SetSupportedParts. A view without a
  // definition still offers the table-file part.
  EXPECT_EQ(root.FitToView(view, false), STATUS_OK);
  EXPECT_EQ(root.SelectParts(GVIEWFILTER_TABLE_FILE), STATUS_OK);
  EXPECT_EQ(root.SetTableFileFilter(tf), STATUS_OK);
  return root;
}

// Defaults of -1 for dimension and item match GFilterEntry's, so only the fields a case names need
// to be passed.
GFilterEntry E(S section, std::uint32_t attribute = 0, std::int32_t label = 0, std::int32_t dimension = -1,
               std::int32_t item = -1, std::string field = {}) {
  GFilterEntry e;
  e.section = section;
  e.attribute = attribute;
  e.label = TextId{label};
  e.dimension = dimension;
  e.item = item;
  e.field = std::move(field);
  return e;
}

// One line per entry: section as its enum index, then attribute, label value, dimension, item and
// field, separated by slashes.
std::string Show(const std::vector<GFilterEntry>& entries) {
  std::string out;
  for (const GFilterEntry& e : entries) {
    out += std::to_string(static_cast<int>(e.section)) + "/" + std::to_string(e.attribute) + "/" +
           std::to_string(e.label.value) + "/" + std::to_string(e.dimension) + "/" + std::to_string(e.item) + "/" +
           e.field + "\n";
  }
  return out;
}

class PopulationPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    const std::string path = testenv::NewDir("pages") + "/" + GSAMPLES_POPULATION_FILE;
    ASSERT_EQ(GSamples_MakePopulation(path), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h_), STATUS_OK);
  }
  void TearDown() override {
    if (h_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&h_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  // The expected status is checked, and the entries are returned whatever the status. Each call
  // builds a GFilterTable with no build definition.
  std::vector<GFilterEntry> List(const GViewFilter& filter, Status expected = STATUS_OK) {
    std::vector<GFilterEntry> entries;
    EXPECT_EQ(GKvfilt_ListContents(filter, GFilterTable(h_, GLANG_ENGLISH), &entries), expected);
    return entries;
  }

  TableHandle h_ = ORBIS_NO_TABLE;
};

TEST_F(PopulationPagesTest, TableSummaryPage) {
  // Summary bit 8 is absent because 0x3037 lacks it. The rows run from 0 to 3 because the
  // dimension filter is not restricted.
  const std::vector<GFilterEntry> expected = {
      // The summary texts: author, category, keywords, notes, title, folder, file name.
      E(S::TableSummary, 1), E(S::TableSummary, 2), E(S::TableSummary, 4), E(S::TableSummary, 16),
      E(S::TableSummary, 32), E(S::TableSummary, 0x1000), E(S::TableSummary, 0x2000),
      // Statistics: cells, last change, missing values, read-only, file size, time series.
      E(S::TableStatistics, 0x1, 9240), E(S::TableStatistics, 0x10, 9238), E(S::TableStatistics, 0x40, 9242),
      E(S::TableStatistics, 0x100, 9246), E(S::TableStatistics, 0x800, 9239), E(S::TableStatistics, 0x2000, 9241),
      // The table of the four dimensions, without sections of their own.
      E(S::DimensionColumn, 8, 9264), E(S::DimensionColumn, 4, 9249), E(S::DimensionColumn, 0x20, 9250),
      E(S::DimensionColumn, 1, 9251), E(S::DimensionRow, 0, 0, 0), E(S::DimensionRow, 0, 0, 1),
      E(S::DimensionRow, 0, 0, 2), E(S::DimensionRow, 0, 0, 3)};
  EXPECT_EQ(Show(List(TableSummaryPage())), Show(expected));
}

TEST_F(PopulationPagesTest, DimensionAndItemPages) {
  struct Case {
    const char* what;
    GViewFilter filter;
    std::vector<GFilterEntry> expected;
  };
  const std::vector<Case> cases = {
      {"dimension page of Sex",
       DimensionPage("Sex"),
       {E(S::DimensionColumn, 8, 9264), E(S::DimensionColumn, 1, 9251), E(S::DimensionRow, 0, 0, 1),
        E(S::DimensionSection, 0, 0, 1)}},
      {"notes of region R03",
       ItemNotesPage("Region", "R03"),
       {E(S::DimensionRow, 0, 0, 0), E(S::DimensionSection, 0, 0, 0), E(S::ItemSection, 15, 0, 0, 2)}},
      {"notes of the total",
       ItemNotesPage("Region", GSAMPLES_TOTAL_CODE),
       {E(S::DimensionRow, 0, 0, 0), E(S::DimensionSection, 0, 0, 0), E(S::ItemSection, 15, 0, 0, 10)}},
      {"notes of the year 2005, named by its label",
       ItemNotesPage("Year", "2005"),
       {E(S::DimensionRow, 0, 0, 3), E(S::DimensionSection, 0, 0, 3), E(S::ItemSection, 15, 0, 3, 4)}},
      {"the cells of a view", ViewExport(FakeView(false)), {E(S::CellTable, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(List(c.filter)), Show(c.expected));
  }
}

TEST_F(PopulationPagesTest, EveryItemOfADimension) {
  // Items without a restriction: all of Sex, in slot order, each with the item filter's
  // attributes.
  GTableFileFilter tf;
  GDimensionFilter dimension;
  GItemFilter item;
  ASSERT_EQ(item.SelectAttributes(3), STATUS_OK);
  ASSERT_EQ(dimension.SelectParts(2), STATUS_OK);
  // Items part 2 without an item restriction: GetItems lists both Sex items, 0 and 1, each with
  // attribute 3.
  ASSERT_EQ(dimension.SetItemFilter(item), STATUS_OK);
  ASSERT_EQ(dimension.SetDimensionName("Sex"), STATUS_OK);
  ASSERT_EQ(tf.SetDimensionFilter(dimension), STATUS_OK);
  ASSERT_EQ(tf.SelectParts(2), STATUS_OK);
  EXPECT_EQ(Show(List(Root(GVIEWFILTER_TABLE_FILE, &tf, nullptr))),
            Show({E(S::DimensionRow, 0, 0, 1), E(S::DimensionSection, 0, 0, 1), E(S::ItemSection, 3, 0, 1, 0),
                  E(S::ItemSection, 3, 0, 1, 1)}));
}

TEST_F(PopulationPagesTest, RefusedFilters) {
  // Restrictions the table cannot meet.
  List(DimensionPage("Province"), ORBIS_NO_SUCH_DIMENSION);
  List(ItemNotesPage("Region", "R99"), ORBIS_NOT_FOUND);
  List(ItemNotesPage("Year", "1999"), ORBIS_NOT_FOUND);

  // Without an option, the writer takes no filter.
  GViewFilter quiet;
  // A default root never had its option set, so its mode is not 0.
  List(quiet, STATUS_NOT_SUPPORTED);

  // What the writer refuses in the cells and footnotes.
  GTableFileFilter tf;
  GCellDataFilter cells;
  ASSERT_EQ(cells.SelectAttributes(1), STATUS_OK);
  ASSERT_EQ(tf.SetCellDataFilter(cells), STATUS_OK);
  ASSERT_EQ(tf.SelectParts(1), STATUS_OK);
  List(Root(GVIEWFILTER_TABLE_FILE, &tf, nullptr), STATUS_NOT_SUPPORTED);
  // Switching to part 4 leaves the stored cell filter unread. The empty footnote filter then
  // yields one entry.
  ASSERT_EQ(tf.SelectParts(4), STATUS_OK);
  EXPECT_EQ(Show(List(Root(GVIEWFILTER_TABLE_FILE, &tf, nullptr))), Show({E(S::Footnotes)}));

  // The population table has no build definition: a view of it offers no extract pages.
  GViewFilter root;
  ASSERT_EQ(root.FitToView(FakeView(false), false), STATUS_OK);
  EXPECT_EQ(root.SetExtractFilter(GExtractFilter()), STATUS_KVFILT_PART_NOT_SUPPORTED);
}

// An extract's pages over a table that names its source fields.
class FakeExtract : public GFilterTableSource {
 public:
  // No dimensions, and every dimension or item lookup misses.
  Status GetDimensionCount(std::int32_t* out) const override {
    *out = 0;
    return STATUS_OK;
  }
  Status FindDimension(std::string_view, std::int32_t*) const override { return ORBIS_NO_SUCH_DIMENSION; }
  Status GetItems(std::int32_t, std::vector<std::int32_t>* out) const override {
    out->clear();
    return STATUS_OK;
  }
  Status FindItem(std::int32_t, std::string_view, std::int32_t*) const override { return ORBIS_NOT_FOUND; }
  // Two source fields, in this order.
  Status GetSourceFields(std::vector<std::string>* out) const override {
    *out = {"AGE", "SEX"};
    return STATUS_OK;
  }
};

TEST(ExtractPages, SummaryAndSourceFields) {
  // The extract summary page.
  GExtractFilter ex;
  GStatisticsFilter statistics;
  GSummaryFilter summary;
  ASSERT_EQ(ex.GetStatisticsFilter(&statistics), STATUS_OK);
  // Taken from the extract, the statistics filter supports 0xEF4. 0x694 holds 0x4, 0x10, 0x80,
  // 0x200 and 0x400, which gives five entries in ascending order after the two summary entries.
  ASSERT_EQ(statistics.SelectAttributes(0x694), STATUS_OK);
  ASSERT_EQ(summary.SelectAttributes(0x3), STATUS_OK);
  ASSERT_EQ(ex.SetStatisticsFilter(statistics), STATUS_OK);
  ASSERT_EQ(ex.SetSummaryFilter(summary), STATUS_OK);
  ASSERT_EQ(ex.SelectParts(2 | 4), STATUS_OK);
  std::vector<GFilterEntry> entries;
  ASSERT_EQ(GKvfilt_ListContents(Root(GVIEWFILTER_EXTRACT, nullptr, &ex), FakeExtract(), &entries), STATUS_OK);
  EXPECT_EQ(Show(entries), Show({E(S::ExtractSummary, 1), E(S::ExtractSummary, 2), E(S::ExtractStatistics, 4, 9277),
                                 E(S::ExtractStatistics, 0x10, 9238), E(S::ExtractStatistics, 0x80, 9271),
                                 E(S::ExtractStatistics, 0x200, 9273), E(S::ExtractStatistics, 0x400, 9272)}));

  // The source-field page of one field, then of every field.
  GExtractFilter page;
  GSourceFieldFilter field;
  ASSERT_EQ(field.GetStatisticsFilter(&statistics), STATUS_OK);
  ASSERT_EQ(statistics.SelectAttributes(0x8), STATUS_OK);
  // This call replaces the earlier selection of 3: only the 0x1000 entry is expected.
  ASSERT_EQ(summary.SelectAttributes(0x1000), STATUS_OK);
  ASSERT_EQ(field.SetStatisticsFilter(statistics), STATUS_OK);
  ASSERT_EQ(field.SetSummaryFilter(summary), STATUS_OK);
  ASSERT_EQ(field.SelectParts(2 | 4), STATUS_OK);
  // The name is set after SelectParts, so the restriction survives and the parts become 7.
  ASSERT_EQ(field.SetFieldName("SEX"), STATUS_OK);
  ASSERT_EQ(page.SetSourceFieldFilter(field), STATUS_OK);
  ASSERT_EQ(page.SelectParts(1), STATUS_OK);
  ASSERT_EQ(GKvfilt_ListContents(Root(GVIEWFILTER_EXTRACT, nullptr, &page), FakeExtract(), &entries), STATUS_OK);
  EXPECT_EQ(Show(entries), Show({E(S::SourceField, 0, 0, -1, -1, "SEX"),
                                 E(S::SourceFieldStatistics, 8, 9274, -1, -1, "SEX"),
                                 E(S::SourceFieldSummary, 0x1000, 0, -1, -1, "SEX")}));

  // Selecting parts 0 drops the restriction along with parts 2 and 4. Each field then gives a bare
  // entry in source order.
  ASSERT_EQ(field.SelectParts(0), STATUS_OK);
  ASSERT_EQ(page.SetSourceFieldFilter(field), STATUS_OK);
  ASSERT_EQ(GKvfilt_ListContents(Root(GVIEWFILTER_EXTRACT, nullptr, &page), FakeExtract(), &entries), STATUS_OK);
  EXPECT_EQ(Show(entries), Show({E(S::SourceField, 0, 0, -1, -1, "AGE"), E(S::SourceField, 0, 0, -1, -1, "SEX")}));

  // The restriction is to a name FakeExtract does not list, so the call returns STATUS_FAILURE
  // rather than a table status.
  ASSERT_EQ(field.SetFieldName("WAGE"), STATUS_OK);
  ASSERT_EQ(page.SetSourceFieldFilter(field), STATUS_OK);
  EXPECT_EQ(GKvfilt_ListContents(Root(GVIEWFILTER_EXTRACT, nullptr, &page), FakeExtract(), &entries),
            STATUS_FAILURE);
}

}  // namespace
