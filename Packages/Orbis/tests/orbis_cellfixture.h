// Tables for the cell tests: a table file with several dimensions written from the layout's byte
// tables (Dimension Directory, Table Information, each dimension's field 0 with its codes or
// dates), then opened by the engine.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Orbis/orbiscell_p.h"
#include "Orbis/tests/orbis_testutil.h"
#include "Tscalc/tscalc.h"

namespace orbistest {

// One dimension of a fixture. Code and geographic dimensions list a code per slot ("" a free slot,
// "-X" an item X deleted and waiting for the purge); a time-series dimension lists a day number per
// slot (0 free, negative deleted). Slots past the list are free.
struct DimSpec {
  std::int32_t type = ORBIS_DIM_CODE;
  std::int32_t shift = 2;
  std::vector<std::string> codes;
  std::vector<std::int32_t> dates;
};

// n codes "C0", "C1", ...
inline std::vector<std::string> Codes(std::int32_t n, const std::string& prefix = "C") {
  std::vector<std::string> codes;
  for (std::int32_t i = 0; i < n; ++i) codes.push_back(prefix + std::to_string(i));
  return codes;
}

inline std::int32_t Day(std::int32_t year, std::int32_t month, std::int32_t day) {
  JulianDay out = 0;
  (void)GJdate_ToDayNumber(&out, year, month, day);
  return out;
}

// The first day of n months from year/month on.
inline std::vector<std::int32_t> Months(std::int32_t year, std::int32_t month, std::int32_t n) {
  std::vector<std::int32_t> days;
  for (std::int32_t i = 0; i < n; ++i) days.push_back(Day(year + (month - 1 + i) / 12, (month - 1 + i) % 12 + 1, 1));
  return days;
}

class CellTest : public OrbisTest {
 protected:
  // Writes the table file and opens it. The table holds no data yet.
  TableHandle MakeCells(const std::string& name, const std::vector<DimSpec>& dims, std::int32_t periodicity = 0,
                        std::int32_t missingSetting = 0) {
    const std::string path = MakeTable(name);
    EditFile(path, [&](NodexHandle h) {
      std::vector<std::uint8_t> dir(dims.size() * ORBIS_DIMDIR_RECORD, 0);
      for (std::size_t d = 0; d < dims.size(); ++d) {
        std::uint8_t* r = dir.data() + d * ORBIS_DIMDIR_RECORD;
        const DimSpec& spec = dims[d];
        std::int32_t items = 0;
        for (const std::string& c : spec.codes) items += !c.empty() && c[0] != '-' ? 1 : 0;
        for (const std::int32_t day : spec.dates) items += day > 0 ? 1 : 0;
        OrbisPut32(r + ORBIS_DIMDIR_ITEM_COUNT, items);
        OrbisPut16(r + ORBIS_DIMDIR_SHIFT, spec.shift);
        OrbisPut16(r + ORBIS_DIMDIR_TYPE, spec.type);
        OrbisPutText(r + ORBIS_DIMDIR_NAME, ORBIS_NAME_LENGTH, "Dim" + std::to_string(d));
        WriteKeyField(h, static_cast<int>(ORBIS_FIRST_DIMENSION_SUBFILE + d), spec);
      }
      Write(h, 0, ORBIS_COMP_DIMENSION_DIR, Matrix(static_cast<std::int32_t>(dims.size()), ORBIS_DIMDIR_RECORD, dir));
      NodexComponent info = Read(h, 0, ORBIS_COMP_TABLE_INFO);
      OrbisPut16(info.elements + ORBIS_INFO_PERIODICITY, periodicity);
      OrbisPut16(info.elements + ORBIS_INFO_MISSING, missingSetting);
      Write(h, 0, ORBIS_COMP_TABLE_INFO, info);
    });
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    return h;
  }

  static void WriteKeyField(NodexHandle h, int subfile, const DimSpec& spec) {
    const bool series = spec.type == ORBIS_DIM_TIME_SERIES;
    std::vector<std::uint8_t> field(ORBIS_FIELD_RECORD, 0);
    const std::string fieldName = series ? "Timeseries" : "Code";
    field[0] = static_cast<std::uint8_t>(fieldName.size());
    OrbisPutText(field.data() + 1, 17, fieldName);
    OrbisPut16(field.data() + ORBIS_FIELD_TYPE, series ? 0x180 : 0x140);
    OrbisPut16(field.data() + ORBIS_FIELD_BLOCK_SHIFT, 10);
    OrbisPut32(field.data() + ORBIS_FIELD_BLOCK_DIR, 1);
    Write(h, subfile, 0, Matrix(1, ORBIS_FIELD_RECORD, field));
    const std::int32_t slots = 1 << spec.shift;
    const std::int32_t blocks = ((slots - 1) >> 10) + 1;
    std::vector<std::int32_t> directory;
    for (std::int32_t k = 0; k < blocks; ++k) directory.push_back(2 + k);
    Write(h, subfile, 1, Ints(directory));
    const std::int32_t width = series ? ORBIS_DATE_RECORD : ORBIS_CODE_RECORD;
    for (std::int32_t k = 0; k < blocks; ++k) {
      const std::int32_t rows = std::min(slots, 1024);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rows) * width, 0);
      for (std::int32_t i = 0; i < rows; ++i) {
        const std::size_t slot = static_cast<std::size_t>(k) * 1024 + static_cast<std::size_t>(i);
        std::uint8_t* r = bytes.data() + static_cast<std::size_t>(i) * width;
        if (series && slot < spec.dates.size()) OrbisPut32(r, spec.dates[slot]);
        if (!series && slot < spec.codes.size() && !spec.codes[slot].empty()) {
          const bool deleted = spec.codes[slot][0] == '-';
          const std::string code = deleted ? spec.codes[slot].substr(1) : spec.codes[slot];
          r[0] = deleted ? 0xFF : static_cast<std::uint8_t>(code.size());
          std::memcpy(r + 1, code.data(), code.size());
        }
      }
      Write(h, subfile, 2 + k, Matrix(rows, width, bytes));
    }
  }

  // Reads the cells with one item array per dimension (no time-series view).
  static std::vector<double> ReadAt(TableHandle h, const std::vector<std::vector<std::int32_t>>& items,
                                    std::vector<std::uint8_t>* flags = nullptr, const GTsCalc* settings = nullptr,
                                    Status expect = STATUS_OK) {
    std::vector<const std::int32_t*> arrays;
    for (const auto& a : items) arrays.push_back(a.data());
    const auto n = static_cast<std::int32_t>(items.front().size());
    std::vector<double> values(static_cast<std::size_t>(n), -1.0);
    if (flags != nullptr) flags->assign(static_cast<std::size_t>(n), 9);
    EXPECT_EQ(GOrbis_ReadCellsAt(h, settings, n, arrays.data(), values.data(), flags != nullptr ? flags->data() : nullptr),
              expect);
    return values;
  }

  // The raw component of data block b of an open table.
  static NodexComponent Block(TableHandle h, std::int32_t b) {
    NodexComponent c;
    EXPECT_EQ(GNodex_ReadComponent(Ctx(h)->file, ORBIS_SUBFILE_DATA, b, &c), STATUS_OK);
    return c;
  }

  static std::int32_t BlockCount(TableHandle h) {
    std::int32_t n = -1;
    EXPECT_EQ(GNodex_GetComponentCount(Ctx(h)->file, ORBIS_SUBFILE_DATA, &n), STATUS_OK);
    return n;
  }

  static void Put(TableHandle h, std::vector<std::int32_t> items, double v, std::uint8_t missing = 0,
                  std::int32_t mode = ORBIS_WRITE_STORE) {
    ASSERT_EQ(GOrbis_PutCell(h, items.data(), v, missing, mode), STATUS_OK);
  }

  // Reopens the table under a new handle after closing it.
  static TableHandle Reopen(TableHandle* h) {
    const std::string path = Ctx(*h)->path;
    EXPECT_EQ(GOrbis_CloseTable(h), STATUS_OK);
    TableHandle again = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, 0, &again), STATUS_OK);
    return again;
  }
};

}  // namespace orbistest
