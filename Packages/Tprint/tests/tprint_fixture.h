// Views of the population sample laid out by the table print engine on the fake device.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Kview/kview.h"
#include "Kview/kvimpl_p.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "Tprint/tprint.h"
#include "Wgdi/wgdifake.h"
#include "support/testenv.h"

namespace tprinttest {

// A job status for the tests that counts every report and can answer cancelled at a chosen report.
class NoJob : public GNullJobStatus {
 public:
  Status ReportCount(std::int32_t, std::int32_t, std::uint32_t) override {
    ++counts;
    // With cancelAfter at 3, the first three reports pass and the fourth returns cancelled; at -1,
    // the post-decrement moves away from zero.
    return cancelAfter-- == 0 ? STATUS_CANCELLED : STATUS_OK;
  }
  // ReportCount answers "cancelled" once this many more counts were reported (-1 never).
  int cancelAfter = -1;
  int counts = 0;
};

// Population: 0 Region (11 items), 1 Sex (2), 2 Age (7), 3 Year (20).
class TablePrintTest : public ::testing::Test {
 protected:
  // Each test gets a freshly generated population table in a new directory, opened and attached to
  // the view model.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    const std::string path = testenv::NewDir("tprint") + "/population.qxt";
    ASSERT_EQ(GSamples_MakePopulation(path), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &table_), STATUS_OK);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
  }
  void TearDown() override {
    // The engine is ended only if a test left it begun, before the table it read is closed.
    if (engine_.IsTableBegun()) {
      EXPECT_EQ(engine_.End(), STATUS_OK);
    }
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Puts the dimensions on the axes; the others go to the pages in number order.
  void SetAxes(const std::vector<std::int32_t>& rows, const std::vector<std::int32_t>& columns) {
    // Writes the view state directly; unused slots are cleared, and -1 marks an empty page slot.
    ViewState& vs = *vm_.Impl()->state;
    vs.rowCount = static_cast<std::int32_t>(rows.size());
    vs.columnCount = static_cast<std::int32_t>(columns.size());
    vs.rows.fill(0);
    vs.columns.fill(0);
    vs.pages.fill(-1);
    for (std::size_t i = 0; i < rows.size(); ++i) vs.rows[i] = rows[i];
    for (std::size_t i = 0; i < columns.size(); ++i) vs.columns[i] = columns[i];
    std::size_t p = 0;
    // Each of the four dimensions on neither axis takes the next page slot; for example,
    // SetAxes({2},{3}) puts Region and then Sex on pages 0 and 1.
    for (std::int32_t d = 0; d < 4; ++d) {
      bool used = false;
      for (std::int32_t r : rows) used = used || r == d;
      for (std::int32_t c : columns) used = used || c == d;
      if (!used) vs.pages[p++] = d;
    }
  }

  // A fake device of the size, attached.
  void MakeDevice(std::uint32_t width, std::uint32_t height) {
    fake_ = new GWgdiFakeDC(width, height);
    ASSERT_EQ(dc_.Assign(fake_), STATUS_OK);
    ASSERT_EQ(fake_->AttachTo(), STATUS_OK);
  }

  // Begins the engine when needed, so tests may call LayOut repeatedly; a failed Begin is returned
  // as the layout's status.
  Status LayOut(bool selectionOnly = false) {
    if (!engine_.IsTableBegun()) {
      const Status st = engine_.Begin();
      if (st != STATUS_OK) return st;
    }
    return engine_.LayOutTable(dc_, &job_, &vm_, selectionOnly);
  }

  Status PrintPage(std::uint32_t page, PtrPrnreg& list) {
    GPrintRegionList* made = nullptr;
    // Each call makes a new region list and points list at it, so regions from earlier pages are
    // not mixed in.
    Status st = GPrnreg_CreateRegionList(&made);
    if (st != STATUS_OK) return st;
    st = list.Assign(made);
    if (st != STATUS_OK) return st;
    return engine_.PrintPage(dc_, page, list);
  }

  // The regions of one page: rectangle, borders, alignment, text (line feeds shown as '|').
  static std::string DumpRegions(const GPrintRegionList& list) {
    std::ostringstream out;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      // Regions that are not text regions are left out of the dump.
      const auto* r = dynamic_cast<const GPrintTextRegion*>(list.At(i));
      if (r == nullptr) continue;
      std::string text = r->Text();
      for (char& c : text)
        if (c == '\n') c = '|';
      out << "  [" << r->Rect().left << "," << r->Rect().top << "," << r->Rect().right << "," << r->Rect().bottom
          << "] b" << r->Borders() << " a" << r->Alignment() << " \"" << text << "\"\n";
    }
    return out.str();
  }

  static std::string Items(const std::vector<std::uint32_t>& items) {
    std::string out = "(";
    // For example, {1,2} gives "(1,2)".
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + std::to_string(items[i]);
    return out + ")";
  }

  // The page records and figures of the layout, then every page's regions.
  std::string DumpLayout() {
    const GTablePrintMetrics& m = *engine_.Metrics();
    std::ostringstream out;
    std::uint32_t pages = 0;
    EXPECT_EQ(engine_.GetPageCount(&pages), STATUS_OK);
    out << "pages " << pages << ": strips " << m.columnPages.size() << ", blocks " << m.rowPages.size() << "\n";
    out << "pitch " << m.columnPitch << ", per page " << m.columnsPerPage << ", row titles " << m.rowTitleWidth
        << ", headings " << m.headingHeight << ", data line " << m.dataLineHeight << "\n";
    for (std::size_t s = 0; s < m.columnPages.size(); ++s)
      out << "strip " << s + 1 << ": first " << Items(m.columnPages[s].RawPointee()->firstItems) << " count "
          << m.columnPages[s].RawPointee()->count << "\n";
    for (std::size_t b = 0; b < m.rowPages.size(); ++b)
      out << "block " << b + 1 << ": first " << Items(m.rowPages[b].RawPointee()->firstItems) << " count "
          << m.rowPages[b].RawPointee()->count << "\n";
    // Pages are numbered from 1, so every page up to the count is printed.
    for (std::uint32_t n = 1; n <= pages; ++n) {
      PtrPrnreg list;
      EXPECT_EQ(PrintPage(n, list), STATUS_OK) << "page " << n;
      out << "page " << n << ":\n";
      if (!list.IsEmpty()) out << DumpRegions(*list.RawPointee());
    }
    return out.str();
  }

  // Sets a band (percentages) of an area of the engine's options.
  void SetBand(std::uint32_t number, bool height, std::uint32_t lower, std::uint32_t upper) {
    // The engine is begun first when needed, since the options are read from it.
    if (!engine_.IsTableBegun()) {
      ASSERT_EQ(engine_.Begin(), STATUS_OK);
    }
    PtrTablePrintOptions options;
    ASSERT_EQ(engine_.GetPrintable(options), STATUS_OK);
    PtrPrintArea area;
    ASSERT_EQ(options.Pointee()->GetArea(number, area), STATUS_OK);
    BandRangeULong range;
    // Both bounds are closed, so a band from 0 to 1 allows values from 0% up to and including 1%.
    ASSERT_EQ(range.SetBounds(BAND_CLOSED, lower, BAND_CLOSED, upper), STATUS_OK);
    ASSERT_EQ(height ? area.Pointee()->SetHeightRange(range) : area.Pointee()->SetWidthRange(range), STATUS_OK);
  }

  static std::string PendingText() {
    std::string text;
    // Reads the pending log message, in which tests look for the reason a layout failed.
    EXPECT_EQ(GLog_GetMessage(&text), STATUS_OK);
    return text;
  }

  testenv::LogScope log_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  // A second handle on the device held by dc_, used for the fake's own calls such as AttachTo.
  GWgdiFakeDC* fake_ = nullptr;
  PtrWgdi dc_;
  NoJob job_;
  GTablePrint engine_;
};

}  // namespace tprinttest
