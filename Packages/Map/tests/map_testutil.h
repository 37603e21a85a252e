// Shared fixture of the map tests: a started engine with the map hooks, a fresh folder per test,
// map tables made through the engine, and helpers for polygons and raw components.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Map/mapfmt.h"
#include "Map/mapfns.h"
#include "Map/orbismap.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismaps.h"
#include "support/testenv.h"

namespace maptest {

// Builds the polygon from the pairs in the given order; a point that AddPoint refuses is recorded
// as a non-fatal test failure, and the polygon is still returned.
inline GPoly Poly(std::initializer_list<std::pair<int, int>> points) {
  GPoly p;
  for (const auto& [x, y] : points) EXPECT_EQ(p.AddPoint(GPoint(x, y)), STATUS_OK);
  return p;
}

// The corners run counter-clockwise from the bottom-left. For example, Square(0, 0, 10) gives
// (0,0), (10,0), (10,10), (0,10).
inline GPoly Square(int left, int bottom, int side) {
  return Poly({{left, bottom}, {left + side, bottom}, {left + side, bottom + side}, {left, bottom + side}});
}

// Copies from the first element up to the end of the buffer (buffer plus size), so a test can
// compare a component's contents with a literal byte list.
inline std::vector<std::uint8_t> Raw(const NodexComponent& c) {
  return std::vector<std::uint8_t>(c.elements, c.buffer + c.size);
}

class MapTest : public ::testing::Test {
 protected:
  // The language module loads before the engine starts, and the hooks are installed once the
  // engine runs, so item and dimension changes made in a test go through the map hooks. Each test
  // gets a new folder.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    GMap_InstallEngineHooks();
    dir_ = testenv::NewDir("maps");
  }
  // Closes every table slot that still has a context, which closes the collections cached for it
  // before the engine stops. Close errors are ignored so that every slot is tried.
  void TearDown() override {
    for (int i = 0; i < ORBIS_MAX_TABLES; ++i) {
      TableHandle h = i;
      TableContext* ctx = nullptr;
      if (GOrbis_GetContext(h, &ctx) == STATUS_OK) (void)GOrbis_CloseTable(&h);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // An open structure-only table whose dimension 0 is geographic with items I00, I01, ...
  TableHandle MakeMapTable(const std::string& name, int items, std::int32_t fileType = ORBIS_FILE_STRUCTURE_ONLY) {
    TableHandle h = ORBIS_NO_TABLE;
    const std::string path = Path(name);
    // A structure-only table is created without data and already has the dimension 0 that is made
    // geographic below. Any other file type gets a data table with "Region" inserted at position
    // 0.
    if (fileType == ORBIS_FILE_STRUCTURE_ONLY) {
      EXPECT_EQ(GOrbis_CreateTableWithoutData(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
    } else {
      EXPECT_EQ(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
      EXPECT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_GEOGRAPHIC, 0), STATUS_OK);
    for (int i = 0; i < items; ++i) {
      char code[16];
      // Codes are "I" plus two digits: I00 to I99. Each new item is expected to take the index of
      // its position.
      std::snprintf(code, sizeof code, "I%02d", i);
      std::int32_t item = -1;
      EXPECT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
      EXPECT_EQ(item, i);
    }
    return h;
  }

  // The found flag is ignored. A failed call is recorded, and the returned collection is then
  // null.
  static std::shared_ptr<GMapCollection> Maps(TableHandle h, std::int32_t dimension = 0) {
    std::shared_ptr<GMapCollection> c;
    bool found = false;
    EXPECT_EQ(GOrbis_GetDimensionMaps(h, dimension, &c, &found), STATUS_OK);
    return c;
  }

  static NodexHandle File(TableHandle h) {
    TableContext* ctx = nullptr;
    EXPECT_EQ(GOrbis_GetContext(h, &ctx), STATUS_OK);
    // Without a context this gives NODEX_NO_FILE, so later record-file calls fail their
    // expectations instead of reading a null context.
    return ctx == nullptr ? NODEX_NO_FILE : GOrbis_GetContextFile(ctx);
  }

  static NodexComponent Read(TableHandle h, int subfile, std::int32_t component) {
    NodexComponent c;
    EXPECT_EQ(GNodex_ReadComponent(File(h), subfile, component, &c), STATUS_OK);
    return c;
  }

  static void Write(TableHandle h, int subfile, std::int32_t component, std::uint32_t elementSize,
                    std::uint32_t rank, std::int32_t d1, std::int32_t d2, const std::vector<std::uint8_t>& bytes = {}) {
    // Makes a component of the given shape, copies at most its size from bytes, and writes it over
    // whatever component is already stored there. This lets tests plant damaged or odd-shaped
    // components.
    NodexComponent c;
    ASSERT_EQ(GNodex_MakeComponent(&c, elementSize, rank, d1, d2), STATUS_OK);
    for (std::size_t i = 0; i < bytes.size() && i < static_cast<std::size_t>(c.size); ++i) c.elements[i] = bytes[i];
    ASSERT_EQ(GNodex_WriteComponent(File(h), subfile, component, c), STATUS_OK);
  }

  testenv::LogScope log_;
  std::string dir_;
};

}  // namespace maptest
