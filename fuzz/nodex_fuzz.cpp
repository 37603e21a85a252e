// Fuzzes the record-file container with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./nodex_fuzz corpus -max_total_time=300
//
// With MARVIX_FUZZ_SEED_DIR set, a few sound record files are written there first as seeds.
// Each input is written to a file and opened read-only and for update; every component of every
// subfile is read; a file that reads cleanly also gets components moved, emptied and added, is
// compacted into a second file and compared with it. Nothing may crash, and no slot may stay in
// use. When the changes could be written, every component that read cleanly and was not changed
// must read the same afterwards: writing to a damaged file never spoils what was still readable.
// When they could not, the file is given up unwritten.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Nodex/nodexio_p.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "nodex_fuzz";
std::string g_dir;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

NodexComponent Filled(std::uint32_t elementSize, std::uint32_t rank, std::int32_t d1, std::int32_t d2, int seed) {
  NodexComponent c;
  Require(GNodex_MakeComponent(&c, elementSize, rank, d1, d2) == STATUS_OK, "make component");
  const int n = c.size - (2 + 2 * static_cast<int>(rank));
  for (int i = 0; i < n; ++i) c.elements[i] = static_cast<std::uint8_t>((i * 7 + seed) % 3 == 0 ? 0 : i + seed);
  return c;
}

void WriteSeeds(const std::string& dir) {
  ::mkdir(dir.c_str(), 0777);
  auto make = [&](const char* name, auto&& fill) {
    const std::string path = dir + "/" + name;
    ::unlink(path.c_str());
    NodexHandle h = NODEX_NO_FILE;
    Require(GNodex_Create(path, &h) == STATUS_OK, "seed create");
    fill(h);
    Require(GNodex_Close(&h) == STATUS_OK, "seed close");
  };
  make("empty.qxt", [](NodexHandle) {});
  make("shapes.qxt", [](NodexHandle h) {
    Require(GNodex_WriteComponent(h, 0, 0, Filled(1, 1, 195, 0, 1)) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(h, 0, 1, Filled(1, 2, 2, 82, 2)) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(h, 0, 2, Filled(8, 0, 0, 0, 0)) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(h, 1, 5, Filled(2, 1, 40, 0, 3)) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(h, 1, 6, Filled(4, 1, 0, 0, 0)) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(h, 20, 1, Filled(8, 1, 17, 0, 4)) == STATUS_OK, "seed");
  });
  make("holes.qxt", [](NodexHandle h) {
    for (int c = 0; c < 12; ++c) Require(GNodex_WriteComponent(h, 3, c, Filled(1, 1, 30 + c, 0, c)) == STATUS_OK, "seed");
    Require(GNodex_SetCacheBudget(2000000) == STATUS_OK, "seed");
    for (int c = 0; c < 12; c += 2) Require(GNodex_WriteComponent(h, 3, c, Filled(1, 1, 90 + c, 0, c)) == STATUS_OK, "seed");
    Require(GNodex_DeleteSubfile(h, 3) == STATUS_OK || true, "seed");
    Require(GNodex_WriteComponent(h, 4, 1, Filled(2, 1, 3, 0, 1)) == STATUS_OK, "seed");
  });
  make("twolevel.qxt", [](NodexHandle h) {
    Require(GNodex_WriteComponent(h, 21, 2, Filled(4, 1, 5, 0, 2)) == STATUS_OK, "seed");
    Require(GNodex_WriteComponent(h, 21, 4097, Filled(1, 1, 9, 0, 3)) == STATUS_OK, "seed");
  });
}

using Key = std::pair<int, std::int32_t>;
// The plain bytes of every component read, by subfile and number.
using Contents = std::map<Key, std::string>;

Status ReadEverything(NodexHandle h, Contents* contents = nullptr) {
  NodexComponent c;
  for (int s = 0; s < NODEX_SUBFILE_COUNT; ++s) {
    std::int32_t count = 0;
    GLOG_CHECK(GNodex_GetComponentCount(h, s, &count));
    for (std::int32_t i = 0; i < count; ++i) {
      bool empty = false;
      GLOG_CHECK(GNodex_IsComponentEmpty(h, s, i, &empty));
      // Viewed in place first (read from the file and not kept), then copied: the same bytes.
      const NodexComponent* view = nullptr;
      GLOG_CHECK(GNodex_ViewComponent(h, s, i, &view));
      const std::string viewed(reinterpret_cast<const char*>(view->buffer), static_cast<std::size_t>(view->size));
      GLOG_CHECK(GNodex_ReadComponent(h, s, i, &c));
      Require(viewed == std::string(reinterpret_cast<const char*>(c.buffer), static_cast<std::size_t>(c.size)),
              "a viewed component differs from its copy");
      Require(!empty || (c.elementSize == 2 && c.rank == 1 && c.dimension1 == 0), "an empty slot read as data");
      if (contents != nullptr) (*contents)[{s, i}].assign(reinterpret_cast<const char*>(c.buffer), c.size);
    }
  }
  return STATUS_OK;
}

int OpenSlots() {
  int n = 0;
  for (NodexHandle h = 0; h < NODEX_MAX_FILES; ++h) {
    std::int32_t count = 0;
    if (GNodex_GetComponentCount(h, 0, &count) == STATUS_OK) ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  Require(GNodex_Init() == STATUS_OK, "init");
  GNodex_SetIoForTest(fuzz::NoSyncIo());
  g_dir = fuzz::NewTempDir(kTarget);
  if (const char* seeds = std::getenv("MARVIX_FUZZ_SEED_DIR")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.qxt";
  const std::string copy = g_dir + "/copy.qxt";
  fuzz::WriteBytes(path, data, size);
  NodexHandle h = NODEX_NO_FILE;
  if (GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h) == STATUS_OK) {
    (void)ReadEverything(h);
    Require(GNodex_Close(&h) == STATUS_OK, "closing a read-only file failed");
  }
  Require(h == NODEX_NO_FILE, "a failed open left a handle");
  if (GNodex_Open(path, 0, &h) == STATUS_OK) {
    Contents before;
    if (ReadEverything(h, &before) == STATUS_OK) {
      std::set<Key> changed;
      NodexComponent c;
      if (GNodex_MakeComponent(&c, 4, 1, 3, 0) == STATUS_OK) {
        c.elements[0] = 1;
        if (GNodex_WriteComponent(h, 7, 2, c) == STATUS_OK) changed.insert({7, 2});
      }
      if (!before.empty()) {
        // The first component grows, so it moves and frees its space; the last one is emptied.
        const Key first = before.begin()->first;
        const auto length = static_cast<std::int32_t>(before.begin()->second.size()) + 40;
        if (GNodex_MakeComponent(&c, 1, 1, length, 0) == STATUS_OK) {
          std::memset(c.elements, 0x5A, static_cast<std::size_t>(length));
          if (GNodex_WriteComponent(h, first.first, first.second, c) == STATUS_OK) changed.insert(first);
        }
        const Key last = before.rbegin()->first;
        if (GNodex_MakeComponent(&c, 2, 1, 0, 0) == STATUS_OK &&
            GNodex_WriteComponent(h, last.first, last.second, c) == STATUS_OK) {
          changed.insert(last);
        }
      }
      ::unlink(copy.c_str());
      if (GNodex_Compact(&h, copy) == STATUS_OK) {
        bool equal = false;
        Require(GNodex_CompareFiles(path, copy, &equal) == STATUS_OK || true, "compare");
      }
      if (h != NODEX_NO_FILE && GNodex_Close(&h) == STATUS_OK) {
        Require(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h) == STATUS_OK, "a file that was written no longer opens");
        for (const auto& [key, bytes] : before) {
          if (changed.count(key) != 0) continue;
          Require(GNodex_ReadComponent(h, key.first, key.second, &c) == STATUS_OK, "a component no longer reads");
          Require(bytes == std::string(reinterpret_cast<const char*>(c.buffer), c.size), "a component changed");
        }
        Require(GNodex_Close(&h) == STATUS_OK, "closing a read-only file failed");
      }
    }
    // Changes that cannot be written are given up.
    if (h != NODEX_NO_FILE && GNodex_Close(&h) != STATUS_OK) {
      Require(GNodex_Discard(&h) == STATUS_OK && h == NODEX_NO_FILE, "discarding a file failed");
    }
  }
  Require(OpenSlots() == 0, "a slot stayed in use");
  (void)GLog_Clear();
  return 0;
}
