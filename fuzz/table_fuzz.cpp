// Fuzzes the table layer with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./table_fuzz corpus -max_total_time=300
//
// With MARVIX_FUZZ_SEED_DIR set, a few sound table files are written there first as seeds. Each
// input is written to a file and opened as a table read-only, then for writing; the table-level
// components are read through the engine (keywords, Id texts, field numbers, item flags, date
// range); a table that opened for writing gets keywords, both Id forms and every part marked
// changed, and is closed, which saves it, and opened again; every input is also validated. Nothing
// may crash, and no table slot may stay in use.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Nodex/nodex_p.h"
#include "Nodex/nodexio_p.h"
#include "Nodex/nodexjournal_p.h"
#include "Orbis/orbis.h"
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
