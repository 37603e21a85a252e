// Fuzzes the dimension definition reader with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./ldqxn_fuzz corpus -max_total_time=60
//
// Each input is read into the dimension of a new dimension file, then the first-pass facts are
// asked of it. Nothing may crash, and the table must still save and close.
#include <cstdint>
#include <string>
#include <vector>

#include "Ldqxn/ldqxn.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "ldqxn_fuzz";
std::string g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  fuzz::Require(GOrbis_StartEngineNoStatus() == STATUS_OK, kTarget, "engine start");
  fuzz::WriteSeeds({
      {"region.qxn", "[Options]\r\nName=Region\r\nLabel=Regions\r\nNewCodes=Fail\r\nVersion=2\r\n[ExtraFields]\r\n"
                     "Field1=Name,Label,LABEL;HIDDEN\r\nField2=_Decimals,Integer\r\nField3=Area,Floating Point\r\n"
                     "[Series]\r\n01,North,2,1500.5\r\n02,\"South, coast\",0\r\nT,Total\r\n[Groups]\r\nT=A,01+02\r\n"
                     "[Notes]\r\nDimensionNotes=x\r\n;First +\r\n;second\r\nItemNotes=01\r\n;n\r\n"},
      {"time.qxn", "[Options]\r\nName=Year\r\nType=T\r\nPeriodicity=A\r\nCharSet=OEM\r\n[Series]\r\n2001\r\n2002\r\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.qxn";
  const std::string table = g_dir + "/dim.qxd";
  fuzz::WriteBytes(path, data, size);
  ::unlink(table.c_str());
  TableHandle handle = ORBIS_NO_TABLE;
  fuzz::Require(GOrbis_CreateTableWithoutData(table, &handle, ORBIS_FORMAT_LONG) == STATUS_OK, kTarget, "create");
  bool units = false;
  (void)GLdqxn_ReadDimensionDefinition(handle, 0, path, &units, 0, true);
  fuzz::Require(GOrbis_CloseTable(&handle) == STATUS_OK, kTarget, "the table does not close after a read");
  std::int32_t type = 0, periodicity = 0;
  (void)GLdqxn_GetDimensionType(path, &type, &periodicity);
  std::vector<LanguageNumber> languages;
  (void)GLdqxn_GetLanguages(path, &languages);
  std::string text;
  for (std::uint32_t bit : {GLNGDAT_AUTHOR, GLNGDAT_DIMENSION_NAME, GLNGDAT_NOTES})
    (void)GLdqxn_GetDimensionText(path, bit, 0, &text);
  (void)GLog_Clear();
  return 0;
}
