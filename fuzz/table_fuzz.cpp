// Fuzzes the table layer with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./table_fuzz corpus -max_total_time=300
//
// With MARVIX_FUZZ_SEED_DIR set, a few sound table files are written there first as seeds. Each
// input is written to a file and opened as a table read-only, then for writing; the table-level
// components are read through the engine (keywords, Id texts, field numbers, item flags, date
// range); a table that opened for writing gets keywords, both Id forms and every part marked
// changed, and is closed, which saves it, and opened again; every input is also validated. Nothing
// may crash, and no table slot may stay in use. Before the save, cells of items in use are written
// through the writer by item arrays (in block order and out of it, and a list long enough for the
// check on several threads when the input asks for it) and through the writer by address, adding;
// a write that succeeds reads back as written, and a cell of an item not in use is refused with
// nothing written.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Nodex/nodex_p.h"
#include "Nodex/nodexio_p.h"
#include "Nodex/nodexjournal_p.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisval.h"
#include "fuzz_engine.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "table_fuzz";
std::string g_dir;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

int OpenRecordFiles() {
  int n = 0;
  for (NodexHandle h = 0; h < NODEX_MAX_FILES; ++h) n += GNodex_FileForTest(h) != nullptr ? 1 : 0;
  return n;
}

// Descriptors open on files of the fuzz folder (the input, its journal, copies): only the
// descriptors the process has are looked at.
int OpenDescriptors() {
  int n = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  char target[512];
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t len = ::readlink(link.c_str(), target, sizeof target - 1);
    if (len <= 0) continue;
    target[len] = '\0';
    n += std::string(target).rfind(g_dir, 0) == 0 ? 1 : 0;
  }
  ::closedir(dir);
  return n;
}

NodexComponent Ints(std::initializer_list<std::int32_t> values) {
  NodexComponent c;
  Require(GNodex_MakeComponent(&c, 4, 1, static_cast<std::int32_t>(values.size()), 0) == STATUS_OK, "seed");
  int i = 0;
  for (std::int32_t v : values) OrbisPut32(c.elements + 4 * i++, v);
  return c;
}

void WriteSeeds(const std::string& dir) {
  ::mkdir(dir.c_str(), 0777);
  auto make = [&](const char* name, std::int32_t fileType, std::int32_t format, auto&& edit) {
    const std::string path = dir + "/" + name;
    ::unlink(path.c_str());
    TableHandle h = ORBIS_NO_TABLE;
    Require((fileType == 0 ? GOrbis_CreateTable(path, &h, format) : GOrbis_CreateTableWithoutData(path, &h, format)) ==
                STATUS_OK,
            "seed create");
    Require(GOrbis_SetKeywords(h, 0, "one,two") == STATUS_OK, "seed keywords");
    Require(GOrbis_CloseTable(&h) == STATUS_OK, "seed close");
    NodexHandle f = NODEX_NO_FILE;
    Require(GNodex_Open(path, 0, &f) == STATUS_OK, "seed open");
    edit(f);
    Require(GNodex_Close(&f) == STATUS_OK, "seed close");
  };
  make("table.qxt", 0, ORBIS_FORMAT_LONG, [](NodexHandle) {});
  make("dim.qxd", 1, ORBIS_FORMAT_SHORT, [](NodexHandle) {});
  make("languages.qxd", 1, ORBIS_FORMAT_LONG, [](NodexHandle f) {
    NodexComponent table;
    Require(GNodex_MakeComponent(&table, 1, 2, 2, ORBIS_LANGTAB_RECORD) == STATUS_OK, "seed");
    OrbisPut32(table.elements, 3);
    OrbisPut32(table.elements + 8, 3);
    OrbisPut32(table.elements + 12, 4);
    OrbisPut32(table.elements + 32, 5);
    OrbisPut32(table.elements + 36, 9);
    NodexComponent id;
    Require(GNodex_ReadComponent(f, 0, 0, &id) == STATUS_OK, "seed");
    NodexComponent rows;
    Require(GNodex_MakeComponent(&rows, 1, 2, 2, ORBIS_EXT_DIM_RECORD) == STATUS_OK, "seed");
    GOrbis_FillExtInfoRow(rows.elements, "Region", "Where", 0, 0, 0);
    GOrbis_FillExtInfoRow(rows.elements + ORBIS_EXT_DIM_RECORD, "Gebiet", "Wo", 0, 0, 0);
    Require(GNodex_WriteComponent(f, 0, 6, Ints({7, 8})) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(f, 0, 7, table) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(f, 0, 8, Ints({3})) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(f, 0, 9, id) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(f, 20, 3, rows) == STATUS_OK, "seed");
  });
  make("series.qxd", 1, ORBIS_FORMAT_LONG, [](NodexHandle f) {
    NodexComponent dir;
    Require(GNodex_ReadComponent(f, 0, 1, &dir) == STATUS_OK, "seed");
    OrbisPut16(dir.elements + ORBIS_DIMDIR_TYPE, ORBIS_DIM_TIME_SERIES);
    OrbisPut16(dir.elements + ORBIS_DIMDIR_SHIFT, 1);
    OrbisPut32(dir.elements + ORBIS_DIMDIR_ITEM_COUNT, 2);
    Require(GNodex_WriteComponent(f, 0, 1, dir) == STATUS_OK, "seed");
    NodexComponent info;
    Require(GNodex_ReadComponent(f, 0, 2, &info) == STATUS_OK, "seed");
    OrbisPut16(info.elements + ORBIS_INFO_PERIODICITY, 12);
    Require(GNodex_WriteComponent(f, 0, 2, info) == STATUS_OK, "seed");
    NodexComponent fields;
    Require(GNodex_ReadComponent(f, 20, 0, &fields) == STATUS_OK, "seed");
    fields.elements[0] = 10;
    OrbisPutText(fields.elements + 1, 17, "Timeseries");
    OrbisPut16(fields.elements + ORBIS_FIELD_TYPE, 0x180);
    Require(GNodex_WriteComponent(f, 20, 0, fields) == STATUS_OK, "seed");
    NodexComponent block;
    Require(GNodex_MakeComponent(&block, 1, 2, 2, ORBIS_DATE_RECORD) == STATUS_OK, "seed");
    OrbisPut32(block.elements, 723121);
    OrbisPut32(block.elements + 8, 723152);
    Require(GNodex_WriteComponent(f, 20, 2, block) == STATUS_OK, "seed");
  });
}

// Everything the engine reads of an open table's table-level components.
void ReadTable(TableHandle h) {
  TableContext* ctx = nullptr;
  Require(GOrbis_GetContext(h, &ctx) == STATUS_OK, "an open handle has no context");
  std::string text;
  (void)GOrbis_GetKeywords(h, 0, &text, 65536);
  for (const OrbisLanguageRecord& record : std::vector<OrbisLanguageRecord>(ctx->languages)) {
    (void)GOrbis_GetKeywords(h, record.language, &text, 65536);
    std::string title, author, category;
    (void)GOrbis_ReadIdTexts(ctx, record.idComponent, &title, &author, &category);
    std::int32_t notes = 0;
    bool exists = false;
    (void)GOrbis_FindTableNotes(ctx, record.language, &notes, &exists);
  }
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    Require(dim.itemFlags.size() == static_cast<std::size_t>(dim.itemSlots), "item flags do not cover the slots");
    for (std::int32_t f = 0; f < static_cast<std::int32_t>(dim.fields.size()); ++f) {
      std::int32_t user = 0;
      std::int32_t internal = 0;
      if (GOrbis_ToUserField(ctx, d, f, &user) == STATUS_OK)
        Require(GOrbis_ToInternalField(ctx, d, user, &internal) == STATUS_OK && internal == f, "field numbers");
      NodexComponent directory;
      std::uint8_t type = 0;
      std::int32_t shift = 0;
      std::int32_t blocks = 0;
      if (GOrbis_OpenFieldBlocks(ctx, d, f, &directory, &type, &shift, &blocks) == STATUS_OK) {
        for (std::int32_t k = 0; k < blocks; ++k) {
          NodexComponent block;
          (void)GOrbis_ReadFieldBlock(ctx, d, k, directory, &block);
        }
      }
    }
    for (std::int32_t item = -1; item <= std::min(dim.itemSlots, 64); ++item) {
      if (GOrbis_CheckItem(ctx, d, item) != STATUS_OK) continue;
      std::string code;
      if (GOrbis_GetItemCodeText(h, d, 0, item, &code, 16) == STATUS_OK && dim.type != ORBIS_DIM_TIME_SERIES) {
        std::int32_t other = -1;
        bool found = false;
        (void)GOrbis_ScanItemByCode(h, d, code, &other, &found);
      }
    }
    bool found = false;
    (void)GOrbis_HasFieldText(h, d, 0, "A", ORBIS_MATCH_CONTAINS | ORBIS_MATCH_IGNORE_CASE, &found);
    std::string name;
    (void)GOrbis_GetDimensionName(h, d, 0, &name, 16);
    (void)GOrbis_GetDimensionNotes(h, d, 0, &name, 100);
    (void)GOrbis_RebuildItemFlags(ctx, d);
  }
  (void)GOrbis_RecomputeDateRange(ctx);
  bool deleted = false;
  (void)GOrbis_HasDeletedItems(h, &deleted);
}

// Up to 64 slots of the dimension's items in use, from its first 65536 slots.
std::vector<std::int32_t> ItemsInUse(const OrbisDimensionState& dim) {
  std::vector<std::int32_t> items;
  const std::int64_t limit = std::min<std::int64_t>({dim.itemSlots, static_cast<std::int64_t>(dim.itemFlags.size()), 65536});
  for (std::int32_t s = 0; s < limit && items.size() < 64; ++s)
    if ((dim.itemFlags[static_cast<std::size_t>(s)] & ORBIS_ITEM_IN_USE) != 0) items.push_back(s);
  return items;
}

struct CellList {
  std::vector<std::vector<std::int32_t>> items;  // one list per dimension
  std::vector<const std::int32_t*> lists;
  std::int32_t count = 0;
  void Point() {
    lists.clear();
    for (const auto& l : items) lists.push_back(l.data());
  }
};

// Reads the cells; false when the read fails (a damaged block).
bool ReadBack(TableHandle h, CellList& cells, std::vector<double>* values) {
  values->assign(static_cast<std::size_t>(cells.count), 0.0);
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(cells.count));
  cells.Point();
  return GOrbis_ReadCellsAt(h, nullptr, cells.count, cells.lists.data(), values->data(), flags.data()) == STATUS_OK;
}

// The cells of the item lists in turn (each list cycled), cells.count of them.
CellList Cells(const std::vector<std::vector<std::int32_t>>& inUse, std::int32_t count, std::uint32_t seed) {
  CellList cells;
  cells.count = count;
  for (std::size_t d = 0; d < inUse.size(); ++d) {
    std::vector<std::int32_t> list(static_cast<std::size_t>(count));
    const std::size_t n = inUse[d].size();
    for (std::int32_t i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      list[static_cast<std::size_t>(i)] = inUse[d][(seed >> 16) % n];
    }
    cells.items.push_back(std::move(list));
  }
  cells.Point();
  return cells;
}

// What the cells hold after values are stored in turn (a later cell of the same items wins).
std::vector<double> Stored(const CellList& cells, const std::vector<double>& values) {
  std::map<std::vector<std::int32_t>, double> last;
  auto key = [&](std::int32_t i) {
    std::vector<std::int32_t> k;
    for (const auto& l : cells.items) k.push_back(l[static_cast<std::size_t>(i)]);
    return k;
  };
  for (std::int32_t i = 0; i < cells.count; ++i) last[key(i)] = values[static_cast<std::size_t>(i)];
  std::vector<double> out;
  for (std::int32_t i = 0; i < cells.count; ++i) out.push_back(last[key(i)]);
  return out;
}

void WriteCells(TableHandle h, TableContext* ctx, const std::uint8_t* data, std::size_t size) {
  if (ctx->dimensionCount <= 0 || ctx->dimensionCount > ORBIS_MAX_DIMENSIONS) return;
  std::vector<std::vector<std::int32_t>> inUse;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    inUse.push_back(ItemsInUse(ctx->dims[static_cast<std::size_t>(d)]));
    if (inUse.back().empty()) return;
  }
  const std::uint32_t seed = size == 0 ? 1u : data[size / 2] * 257u + data[size - 1];
  // Whole numbers of each cell width, and fractions that need 8 bytes; never zero, which a table
  // whose zeros are missing reads as missing.
  auto valueAt = [&](std::int32_t i) {
    const std::uint8_t b = size == 0 ? 0 : data[static_cast<std::size_t>(i) % size];
    switch (b % 4) {
      case 0: return static_cast<double>(1 + i % 1000);
      case 1: return 100000.0 + i;
      case 2: return 0.25 + i;
      default: return -3e9 - i;
    }
  };
  for (int pass = 0; pass < 2; ++pass) {
    CellList cells = Cells(inUse, 200, seed + static_cast<std::uint32_t>(pass));
    if (pass == 0) {
      // In block order: the cells sorted by their items, first dimension outermost.
      std::vector<std::int32_t> order(static_cast<std::size_t>(cells.count));
      for (std::int32_t i = 0; i < cells.count; ++i) order[static_cast<std::size_t>(i)] = i;
      std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        for (const auto& l : cells.items)
          if (l[static_cast<std::size_t>(a)] != l[static_cast<std::size_t>(b)])
            return l[static_cast<std::size_t>(a)] < l[static_cast<std::size_t>(b)];
        return false;
      });
      for (auto& l : cells.items) {
        std::vector<std::int32_t> sorted;
        for (std::int32_t i : order) sorted.push_back(l[static_cast<std::size_t>(i)]);
        l = std::move(sorted);
      }
      cells.Point();
    }
    std::vector<double> values;
    for (std::int32_t i = 0; i < cells.count; ++i) values.push_back(valueAt(i));
    const std::vector<std::uint8_t> present(static_cast<std::size_t>(cells.count), 0);
    const Status written = GOrbis_WriteCellsAt(h, cells.count, cells.lists.data(), values.data(), present.data());
    if (std::getenv("TABLE_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "write by items %d: %d\n", pass, written);
    if (written != STATUS_OK) return;
    std::vector<double> read;
    if (ReadBack(h, cells, &read)) Require(read == Stored(cells, values), "cells written by items read back otherwise");
  }

  // A cell of an item not in use among cells in use: refused, and nothing written.
  {
    CellList cells = Cells(inUse, 40, seed + 7);
    std::vector<double> before;
    const bool readable = ReadBack(h, cells, &before);
    const OrbisDimensionState& dim = ctx->dims[0];
    std::int32_t bad = -1;
    if (size > 2 && data[1] % 2 == 0) {
      const std::int64_t limit = std::min<std::int64_t>(dim.itemSlots, static_cast<std::int64_t>(dim.itemFlags.size()));
      bad = static_cast<std::int32_t>(std::min<std::int64_t>(limit, INT32_MAX));
      for (std::int64_t s = 0; s < std::min<std::int64_t>(limit, 65536); ++s)
        if ((dim.itemFlags[static_cast<std::size_t>(s)] & ORBIS_ITEM_IN_USE) == 0) {
          bad = static_cast<std::int32_t>(s);
          break;
        }
    }
    const std::int32_t kept = cells.items[0][static_cast<std::size_t>(seed % 40)];
    cells.items[0][static_cast<std::size_t>(seed % 40)] = bad;
    cells.Point();
    std::vector<double> values(40, 5.0);
    Require(GOrbis_WriteCellsAt(h, cells.count, cells.lists.data(), values.data(), nullptr) != STATUS_OK,
            "a cell of an item not in use was written");
    cells.items[0][static_cast<std::size_t>(seed % 40)] = kept;
    std::vector<double> after;
    if (readable && ReadBack(h, cells, &after)) Require(after == before, "a refused write changed cells");
  }

  // The writer by address, adding.
  std::int32_t bits = 0;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) bits += std::max(0, ctx->dims[static_cast<std::size_t>(d)].allocationShift);
  if (bits <= 31) {
    CellList cells = Cells(inUse, 100, seed + 11);
    std::vector<std::int32_t> addresses;
    for (std::int32_t i = 0; i < cells.count; ++i) {
      std::uint32_t a = 0;
      for (std::int32_t d = 0; d < ctx->dimensionCount; ++d)
        a = (a << ctx->dims[static_cast<std::size_t>(d)].allocationShift) |
            static_cast<std::uint32_t>(cells.items[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)]);
      addresses.push_back(static_cast<std::int32_t>(a));
    }
    std::vector<double> before;
    if (ReadBack(h, cells, &before)) {
      std::vector<double> values;
      for (std::int32_t i = 0; i < cells.count; ++i) values.push_back(static_cast<double>(1 + i % 7));
      const Status added = GOrbis_WriteCells(h, cells.count, addresses.data(), values.data(), nullptr, ORBIS_WRITE_ADD);
      if (std::getenv("TABLE_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "add by address: %d\n", added);
      if (added == STATUS_OK) {
        std::map<std::int32_t, double> sum;
        for (std::int32_t i = 0; i < cells.count; ++i) {
          auto [at, fresh] = sum.try_emplace(addresses[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
          at->second += values[static_cast<std::size_t>(i)];
        }
        std::vector<double> after;
        if (ReadBack(h, cells, &after))
          for (std::int32_t i = 0; i < cells.count; ++i)
            Require(after[static_cast<std::size_t>(i)] == sum[addresses[static_cast<std::size_t>(i)]],
                    "cells added by address read back otherwise");
      }
    }
    // Cells of each dimension's items from slot 0 up to the first slot not in use, and one cell of
    // that slot: refused, and nothing written. (The cells in use alone need no look at a flag.)
    std::vector<std::int64_t> prefix;
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
      std::int64_t slot = 0;
      while (slot < std::min<std::int64_t>(dim.itemSlots, 65536) && static_cast<std::size_t>(slot) < dim.itemFlags.size() &&
             (dim.itemFlags[static_cast<std::size_t>(slot)] & ORBIS_ITEM_IN_USE) != 0)
        ++slot;
      prefix.push_back(slot);
    }
    // A dimension with a free slot inside its shift.
    std::int32_t d = 0;
    for (std::int32_t e = 0; e < ctx->dimensionCount; ++e) {
      const std::int32_t es = ctx->dims[static_cast<std::size_t>(e)].allocationShift;
      if (es >= 0 && prefix[static_cast<std::size_t>(e)] < (std::int64_t{1} << es)) {
        d = e;
        break;
      }
    }
    const std::int32_t shift = ctx->dims[static_cast<std::size_t>(d)].allocationShift;
    if (std::getenv("TABLE_FUZZ_VERBOSE") != nullptr)
      std::fprintf(stderr, "first slot not in use %lld of dimension %d (shift %d)\n",
                   static_cast<long long>(prefix[static_cast<std::size_t>(d)]), d, shift);
    if (std::find(prefix.begin(), prefix.end(), 0) == prefix.end() && shift >= 0 &&
        prefix[static_cast<std::size_t>(d)] < (std::int64_t{1} << shift)) {
      CellList sound;
      sound.count = 40;
      for (std::int32_t e = 0; e < ctx->dimensionCount; ++e) {
        std::vector<std::int32_t> list;
        for (std::int32_t i = 0; i < sound.count; ++i)
          list.push_back(static_cast<std::int32_t>((i * 7 + e) % prefix[static_cast<std::size_t>(e)]));
        sound.items.push_back(std::move(list));
      }
      std::vector<std::int32_t> wrong;
      for (std::int32_t i = 0; i < sound.count; ++i) {
        std::uint32_t a = 0;
        for (std::int32_t e = 0; e < ctx->dimensionCount; ++e) {
          const std::int64_t item = i == 13 && e == d ? prefix[static_cast<std::size_t>(d)]
                                                      : sound.items[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)];
          a = (a << ctx->dims[static_cast<std::size_t>(e)].allocationShift) | static_cast<std::uint32_t>(item);
        }
        wrong.push_back(static_cast<std::int32_t>(a));
      }
      std::vector<double> was;
      if (ReadBack(h, sound, &was)) {
        const std::vector<double> fives(static_cast<std::size_t>(sound.count), 5.0);
        Require(GOrbis_WriteCells(h, sound.count, wrong.data(), fives.data(), nullptr, ORBIS_WRITE_STORE) != STATUS_OK,
                "a cell of a slot not in use was written by address");
        std::vector<double> after;
        if (ReadBack(h, sound, &after)) Require(after == was, "a refused write by address changed cells");
      }
    }
  }

  // A list long enough to be checked on several threads, in block order.
  if (size > 3 && data[size - 1] % 16 == 5) {
    constexpr std::int32_t kLong = 3 * 65536 + 17;
    CellList cells;
    cells.count = kLong;
    std::vector<std::size_t> at(inUse.size(), 0);
    cells.items.assign(inUse.size(), std::vector<std::int32_t>(kLong));
    for (std::int32_t i = 0; i < kLong; ++i) {
      for (std::size_t d = 0; d < inUse.size(); ++d) cells.items[d][static_cast<std::size_t>(i)] = inUse[d][at[d]];
      for (std::size_t d = inUse.size(); d-- > 0;) {  // the next cell, last dimension fastest
        if (++at[d] < inUse[d].size()) break;
        at[d] = 0;
      }
    }
    cells.Point();
    std::vector<double> values(kLong);
    for (std::int32_t i = 0; i < kLong; ++i) values[static_cast<std::size_t>(i)] = valueAt(i);
    const Status written = GOrbis_WriteCellsAt(h, kLong, cells.lists.data(), values.data(), nullptr);
    if (std::getenv("TABLE_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "long list: %d\n", written);
    if (written == STATUS_OK) {
      std::vector<double> read;
      if (ReadBack(h, cells, &read)) Require(read == Stored(cells, values), "a long list read back otherwise");
    }
    // One item not in use far into the list: refused.
    if (size > 2 && data[1] % 2 == 0) {
      cells.items[0][kLong - 5] = -1;
      cells.Point();
      Require(GOrbis_WriteCellsAt(h, kLong, cells.lists.data(), values.data(), nullptr) != STATUS_OK,
              "a long list with an item not in use was written");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  Require(GOrbis_StartEngineNoStatus() == STATUS_OK, "start");
  GNodex_SetIoForTest(fuzz::NoSyncIo());
  g_dir = fuzz::NewTempDir(kTarget);
  if (const char* seeds = std::getenv("MARVIX_FUZZ_SEED_DIR")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.qxt";
  fuzz::WriteBytes(path, data, size);
  bool isTable = false;
  Require(GOrbis_IsTableFile(path, &isTable) == STATUS_OK, "the probe failed");

  TableHandle h = ORBIS_NO_TABLE;
  if (GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK) {
    Require(isTable, "a table opened that the probe refused");
    ReadTable(h);
    Require(GOrbis_CloseTable(&h) == STATUS_OK, "closing a read-only table failed");
  }
  Require(h == ORBIS_NO_TABLE && fuzz::SlotsInUse() == 0, "a failed open left a slot in use");
  {
    // The validator reads any input, table or not, and answers with a status.
    bool valid = false;
    (void)GOrbis_ValidateTableFile(path, &valid, g_dir + "/report.txt");
    ::unlink((g_dir + "/report.txt").c_str());
  }

  if (GOrbis_OpenTable(path, ORBIS_OPEN_IGNORE_LOCK, &h) == STATUS_OK) {
    ReadTable(h);
    TableContext* ctx = nullptr;
    Require(GOrbis_GetContext(h, &ctx) == STATUS_OK, "context");
    WriteCells(h, ctx, data, size);
    (void)GOrbis_SetKeywords(h, ctx->languages.empty() ? 0 : ctx->languages.front().language, "a,,b");
    (void)GOrbis_UpgradeIdComponents(ctx);
    (void)GOrbis_SetFormatVersion(h, ORBIS_FORMAT_VERSION_SHORT);
    ctx->dimensionDirChanged = true;
    ctx->tableInfoChanged = true;
    ctx->fieldDirsChanged = true;
    ctx->languagesChanged = true;
    const Status closed = GOrbis_CloseTable(&h);
    if (std::getenv("TABLE_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "close after save: %d\n", closed);
    if (closed == STATUS_OK) {
      // What was saved opens again, or is refused with a status.
      const Status reopened = GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h);
      if (reopened != STATUS_OK && std::getenv("TABLE_FUZZ_VERBOSE") != nullptr) {
        std::string message;
        (void)GLog_GetMessage(&message);
        std::fprintf(stderr, "reopen: %d %s\n", reopened, message.c_str());
      }
      if (reopened == STATUS_OK) {
        ReadTable(h);
        Require(GOrbis_CloseTable(&h) == STATUS_OK, "close after reopen");
      }
      Require(h == ORBIS_NO_TABLE, "a failed reopen left a handle");
    } else {
      // A save that failed keeps the table open; dropping it must still work.
      Require(h != ORBIS_NO_TABLE, "a failed close cleared the handle");
      const Status dropped = GOrbis_CloseAndDeleteTable(&h);
      if (std::getenv("TABLE_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "close and delete: %d\n", dropped);
      Require(dropped == STATUS_OK && h == ORBIS_NO_TABLE && fuzz::SlotsInUse() == 0,
              "a damaged table could not be dropped");
    }
  }
  Require(fuzz::SlotsInUse() == 0, "a slot stayed in use");
  // Nothing of this input may reach the next one.
  Require(OpenRecordFiles() == 0, "a record file stayed open");
  Require(GNodex_Cache()->entriesInUse() == 0 && GNodex_Cache()->bytesHeld() == 0,
          "the component cache kept entries of closed files");
  Require(::access(nodexio::JournalPath(path).c_str(), F_OK) != 0, "a journal was left behind");
  Require(OpenDescriptors() == 0, "a file descriptor stayed open");
  (void)GLog_Clear();
  return 0;
}
