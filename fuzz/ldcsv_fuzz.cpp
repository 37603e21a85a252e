// Fuzzes the CSV code-file reader with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./ldcsv_fuzz corpus -max_total_time=60
//
// Each input is read into the dimension of a new dimension file that has a double field. Nothing
// may crash, a failure must leave a status, and the table must still close.
#include <cstdint>
#include <string>

#include "Ldcsv/ldcsv.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "ldcsv_fuzz";
std::string g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  fuzz::Require(GOrbis_StartEngineNoStatus() == STATUS_OK, kTarget, "engine start");
  fuzz::WriteSeeds({
      {"codes.csv", "Name,Code,Area\r\nNorth,01,1500.5\r\n\"South, coast\",02,2.25\r\nNord,01\r\n03,x,1,2\r\n"},
      {"short.csv", "Code\n\n  a  b \nABCDEFGHIJKLMNOPQR\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.csv";
  const std::string table = g_dir + "/dim.qxd";
  fuzz::WriteBytes(path, data, size);
  ::unlink(table.c_str());
  TableHandle handle = ORBIS_NO_TABLE;
  fuzz::Require(GOrbis_CreateTableWithoutData(table, &handle, ORBIS_FORMAT_LONG) == STATUS_OK, kTarget, "create");
  std::int32_t field = 0;
  fuzz::Require(GOrbis_AddField(handle, 0, "Area", ORBIS_FIELD_DOUBLE, &field) == STATUS_OK, kTarget, "field");
  (void)GLdcsv_LoadCodeFile(handle, 0, path);
  fuzz::Require(GOrbis_CloseTable(&handle) == STATUS_OK, kTarget, "the table does not close after a read");
  (void)GLog_Clear();
  return 0;
}
