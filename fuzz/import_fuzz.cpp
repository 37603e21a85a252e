// Fuzzes the item import from comma-separated text.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./import_fuzz corpus -max_total_time=60
//
// The first byte chooses the options (new items, letter case, OEM text, the key field); the rest is
// the file, read into the dimension of a small table with a field of every type. Nothing may
// crash; an import that fails must leave every item and value as it was, and the table must still
// close.
#include <cstdint>
#include <string>
#include <vector>

#include "Export/import.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "import_fuzz";
std::string g_dir;
GRecordingBoxes g_boxes;

struct FieldSpec {
  const char* name;
  std::int32_t type;
};
constexpr FieldSpec kFields[] = {{"Label", ORBIS_FIELD_TEXT},  {"Pop", ORBIS_FIELD_LONG},
                                 {"S", ORBIS_FIELD_SHORT},     {"D", ORBIS_FIELD_DOUBLE},
                                 {"B", ORBIS_FIELD_BOOLEAN}};
constexpr std::int32_t kFieldCount = 1 + static_cast<std::int32_t>(sizeof kFields / sizeof kFields[0]);

Status Collect(std::int32_t item, const std::string& text, void* user, bool* stop) {
  (void)stop;
  static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(item) + "=" + text);
  return STATUS_OK;
}

// Every item's every value, in slot order.
std::vector<std::string> Snapshot(TableHandle h) {
  std::vector<std::string> all;
  for (std::int32_t field = 0; field < kFieldCount; ++field) {
    bool stop = false;
    fuzz::Require(GOrbis_ForEachFieldValue(h, 0, field, Collect, &all, &stop) == STATUS_OK, kTarget, "walk");
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = fuzz::StartWithResources(kTarget);
  GNodex_SetIoForTest(fuzz::NoSyncIo());
  GLangm_SetMessageBoxes(&g_boxes);
  (void)GLangm_Load(GLANGM_PREFIX);
  fuzz::Require(GOrbis_StartEngineNoStatus() == STATUS_OK, kTarget, "engine start");
  fuzz::WriteSeeds({
      {"codes.csv", std::string("\x01") + "Code,Label,Pop,S,D,B\nR0,first,12,-3,2.5,Yes\nNEW,new,1e3,7,,no\n"},
      {"key.csv", std::string("\x0a") + "Label,Code,S\r\nlr1,x,1\r\n\r\nLR2,y, 32767 \r\n"},
      {"bad.csv", std::string("\x00", 1) + "Code,Label,S\nR0,first,1\nR1,second,\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string path = g_dir + "/input.csv";
  const std::string table = g_dir + "/dim.qxt";
  fuzz::WriteBytes(path, data + 1, size - 1);
  ::unlink(table.c_str());
  TableHandle h = ORBIS_NO_TABLE;
  fuzz::Require(GOrbis_CreateTable(table, &h, ORBIS_FORMAT_LONG) == STATUS_OK, kTarget, "create");
  fuzz::Require(GOrbis_InsertDimension(h, "Region", 0) == STATUS_OK, kTarget, "dimension");
  for (const FieldSpec& f : kFields) {
    std::int32_t field = 0;
    fuzz::Require(GOrbis_AddField(h, 0, f.name, f.type, &field) == STATUS_OK, kTarget, "field");
  }
  for (const char* code : {"R0", "R1", "R2"}) {
    std::int32_t item = 0;
    fuzz::Require(GOrbis_AddItem(h, 0, code, &item) == STATUS_OK, kTarget, "item");
    fuzz::Require(GOrbis_SetItemFieldText(h, 0, 1, item, std::string("L") + code) == STATUS_OK, kTarget, "label");
  }
  {
    GViewModel vm;
    fuzz::Require(vm.AttachTable(h) == STATUS_OK, kTarget, "attach");
    const std::vector<std::string> before = Snapshot(h);
    GImportOptions o;
    o.path = path;
    o.addNewItems = (data[0] & 1) != 0;
    o.caseSensitive = (data[0] & 2) == 0;
    o.oemText = (data[0] & 4) != 0;
    o.keyField = (data[0] >> 3) % 3;
    GImportResult result;
    g_boxes.Clear();
    if (GMarvix_ImportDelimitedText(&vm, o, &result) != STATUS_OK)
      fuzz::Require(Snapshot(h) == before, kTarget, "a failed import changed the dimension");
    (void)vm.Close();
  }
  fuzz::Require(GOrbis_CloseTable(&h) == STATUS_OK, kTarget, "the table does not close after an import");
  (void)GLog_Clear();
  return 0;
}
