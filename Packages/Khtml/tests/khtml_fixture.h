// A view for the page tests: rows Region (North, South) and Sex (Male, Female), columns Year (1990,
// 1991, 1992), page Industry (Mining, Farming), the title "Labour" and the keywords "work, pay".
// Cell (r, s, y, i) = 1000r + 100s + 10y + i + 1; (South, Male, 1992, Mining) is missing.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Khtml/khtml.h"
#include "Kview/kview.h"
#include "Kvfilt/kvfilt.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Str/strclass.h"
#include "Trans/trans.h"
#include "support/fourdim.h"
#include "support/testenv.h"

namespace khtmltest {

class PageTest : public ::testing::Test {
 protected:
  std::vector<std::vector<std::string>> labels_ = {
      {"North", "South"}, {"Male", "Female"}, {"1990", "1991", "1992"}, {"Mining", "Farming"}};
  std::vector<std::string> names_ = {"Region", "Sex", "Year", "Industry"};

  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("khtml");
  }

  // Makes the table and the view; call at the start of a test (after changing labels_ or names_).
  void Open() {
    ASSERT_EQ(GOrbis_CreateTable(Path("fixture.qxt"), &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_SetMissingMode(table_, 1, 0), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableTitle(table_, 0, title_), STATUS_OK);
    ASSERT_EQ(GOrbis_SetKeywords(table_, 0, keywords_), STATUS_OK);
    testenv::FillFourDimensionTable(table_, names_, labels_, &Value);
    if (HasFatalFailure()) return;
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    LanguageNumber language{};
    ASSERT_EQ(vm_.GetCurrentLanguage(&language), STATUS_OK);
    for (std::int32_t d = 0; d < 4; ++d) ASSERT_EQ(vm_.SetLabelFieldByName(d, language, "Label"), STATUS_OK);
    Layout({0, 1}, {2}, {3});
    ASSERT_EQ(vm_.SetCurrentItem(3, 0), STATUS_OK);
    opened_ = true;
  }

  void Layout(const std::vector<std::int32_t>& rows, const std::vector<std::int32_t>& columns,
              const std::vector<std::int32_t>& pages) {
    ViewState* vs = nullptr;
    ASSERT_EQ(vm_.GetViewState(&vs), STATUS_OK);
    vs->rowCount = static_cast<std::int32_t>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) vs->rows[i] = rows[i];
    vs->columnCount = static_cast<std::int32_t>(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) vs->columns[i] = columns[i];
    vs->pages.fill(-1);
    for (std::size_t i = 0; i < pages.size(); ++i) vs->pages[i] = pages[i];
  }

  void TearDown() override {
    if (opened_) {
      (void)vm_.Close();
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  static double Value(std::int32_t r, std::int32_t s, std::int32_t y, std::int32_t i) {
    return 1000.0 * r + 100.0 * s + 10.0 * y + i + 1;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The filter of a page with the cell data (attributes as given) alone.
  static void CellDataFilter(GViewFilter* filter, std::uint32_t attributes, bool setOption = true) {
    ASSERT_EQ(filter->SetSupportedParts(2), STATUS_OK);
    ASSERT_EQ(filter->SelectParts(2), STATUS_OK);
    if (setOption) {
      ASSERT_EQ(filter->SetOption(1), STATUS_OK);
    }
    GTableFileFilter tableFile;
    ASSERT_EQ(filter->GetTableFileFilter(&tableFile), STATUS_OK);
    ASSERT_EQ(tableFile.SelectParts(1), STATUS_OK);
    GCellDataFilter cellData;
    ASSERT_EQ(tableFile.GetCellDataFilter(&cellData), STATUS_OK);
    ASSERT_EQ(cellData.SelectAttributes(attributes), STATUS_OK);
    ASSERT_EQ(tableFile.SetCellDataFilter(cellData), STATUS_OK);
    ASSERT_EQ(filter->SetTableFileFilter(tableFile), STATUS_OK);
  }

  // Renders with the options (a plain number format unless the options have one).
  Status Render(GViewFilter& filter, GHtmlOptions& options, std::string* page, bool withFormat = true) {
    if (withFormat) {
      GNumberFormat format;
      bool has = false;
      EXPECT_EQ(options.GetNumberFormat(&format, &has), STATUS_OK);
      if (!has) {
        EXPECT_EQ(options.SetNumberFormat(format), STATUS_OK);
      }
    }
    std::ostringstream out;
    GHtmlRenderOptions renderer;
    const Status st = renderer.GKhtml_Render(vm_, filter, options, out);
    *page = out.str();
    return st;
  }

  // The page of the cell table alone, rendered with the defaults.
  std::string CellPage(std::uint32_t attributes = 2) {
    GViewFilter filter;
    CellDataFilter(&filter, attributes);
    GHtmlOptions options;
    std::string page;
    EXPECT_EQ(Render(filter, options, &page), STATUS_OK);
    return page;
  }

  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  bool opened_ = false;
  std::string title_ = "Labour";
  std::string keywords_ = "work, pay";
};

inline const std::string kHead =
    "<HTML><HEAD><META content=\"text/html; charset=windows-1252\" http-equiv=\"content-type\">"
    "<META content=\"windows-1252\" http-equiv=\"charset\">"
    "<META content=\"Quellon Ltd.\" name=\"AUTHOR\"><META content=\"Quellon Ltd.\" name=\"GENERATOR\">";

// A heading cell of the cell table.
inline std::string Th(const std::string& attributes, const std::string& text) {
  return "<TH " + attributes + ">" + text + "</TH>";
}
inline std::string Td(const std::string& text) { return "<TD>" + text + "</TD>"; }

}  // namespace khtmltest
