// Fuzzes a table's inner parts as the table window reads them: dimensions and their items, item
// fields, groups, notes, cell blocks and the stored view.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./view_fuzz corpus -max_total_time=600
//
// With MARVIX_FUZZ_SEED_DIR set, the sample tables are written there as seeds, so the fuzzer
// mutates sound files (bit flips, bytes set to 0 or 0xFF, counts and lengths made huge, files cut
// short). Each input is opened read-only as a table and, when that succeeds, a view model is
// attached to it and everything a window shows is read; then the view is reset to the stored view
// and the table closed. Every step may fail with a status; nothing may crash, hang or leave a
// table open.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Group/group.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbisu/orbisu.h"
#include "Samples/samplegen.h"
#include "fuzz_engine.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "view_fuzz";
constexpr std::int32_t kMaxItems = 48;  // items read per dimension
std::string g_dir;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

void ReadDimension(GViewModel& vm, std::int32_t d) {
  std::string text;
  std::int32_t value = 0;
  (void)vm.GetDimensionName(d, &text);
  (void)vm.GetDimensionDescription(d, &text);
  (void)vm.GetDimensionType(d, &value);
  (void)vm.GetDimensionNotes(d, &text);
  (void)vm.LoadItemFields(d);
  std::int32_t fields = 0;
  if (vm.GetListedFieldCount(d, &fields) != STATUS_OK) fields = 0;
  fields = std::min(fields, 16);
  std::int32_t visible = 0;
  if (vm.GetVisibleItemCount(d, &visible) != STATUS_OK) return;
  for (std::int32_t p = 0; p < std::min(visible, kMaxItems); ++p) {
    (void)vm.GetVisibleItemCode(d, p, &text);
    (void)vm.GetVisibleItemDate(d, p, &value);
    for (std::int32_t f = 0; f < fields; ++f) (void)vm.GetListedFieldText(d, f, p, &text);
    (void)vm.GetItemNotes(d, p, &text);
    bool group = false;
    if (vm.IsGroupAt(d, p, &group) == STATUS_OK && group) {
      GItemGroup loaded;
      (void)vm.LoadGroupAt(d, p, &loaded);
    }
  }
}

void ReadCells(GViewModel& vm) {
  constexpr std::int32_t kSide = 6;
  std::vector<double> values(kSide * kSide);
  std::vector<std::uint8_t> missing(kSide * kSide);
  std::vector<std::uint8_t> decimals(kSide * kSide);
  for (const std::int32_t rows : {1, kSide})
    for (const std::int32_t columns : {1, kSide}) {
      std::int32_t count = 0;
      (void)vm.ReadCellBlock(0, rows, 0, columns, values.data(), missing.data(), decimals.data(), &count, true);
    }
}

void ReadView(GViewModel& vm) {
  std::string text;
  (void)vm.GetTableTitle(&text);
  (void)vm.GetTableAuthor(&text);
  GMultiLangText summary;
  (void)vm.GetTableSummary(ORBISU_TEXT_ALL, &summary);
  std::int32_t value = 0;
  std::uint32_t span = 0;
  (void)vm.GetTimeSeriesKind(&value);
  (void)vm.GetTimeSeriesPeriodicity(&value);
  (void)vm.GetTimeSeriesSpan(&span);
  (void)vm.GetFirstDate(&value);
  (void)vm.GetLastDate(&value);
  bool has = false;
  std::vector<std::uint8_t> itemDecimals;
  (void)vm.GetItemDecimals(&has, &value, &itemDecimals);
  (void)vm.HasMap(&has);
  std::int32_t dims = 0;
  if (vm.GetDimensionCount(&dims) != STATUS_OK) dims = 0;
  for (std::int32_t d = 0; d < dims; ++d) ReadDimension(vm, d);
  ReadCells(vm);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = fuzz::StartWithResources(kTarget);
  GNodex_SetIoForTest(fuzz::NoSyncIo());
  (void)GLangm_Load(GLANGM_PREFIX);
  Require(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine start");
  if (std::getenv("MARVIX_FUZZ_SEED_DIR") != nullptr) {
    const std::string made = g_dir + "/seeds";
    ::mkdir(made.c_str(), 0777);
    Require(GSamples_WriteSamples(made, false) == STATUS_OK, "sample tables");
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {GSAMPLES_POPULATION_FILE, GSAMPLES_MONTHLY_FILE})
      files.emplace_back(name, fuzz::ReadBytes(made + "/" + name));
    fuzz::WriteSeeds(files);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.qxt";
  fuzz::WriteBytes(path, data, size);
  TableHandle h = ORBIS_NO_TABLE;
  if (GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK) {
    {
      GViewModel vm;
      if (vm.AttachTable(h) == STATUS_OK) {
        ReadView(vm);
        if (vm.ResetToTableView() == STATUS_OK) ReadCells(vm);
      }
      (void)vm.Close();
    }
    Require(GOrbis_CloseTable(&h) == STATUS_OK, "closing a read-only table failed");
  }
  Require(h == ORBIS_NO_TABLE && fuzz::SlotsInUse() == 0, "a table stayed open");
  (void)GLog_Clear();
  return 0;
}
