// Fuzzes the data-file build: a damaged fixed-length or dBASE III data file built into a table.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./databuild_fuzz corpus -max_total_time=600
//
// The first byte of an input chooses the record format of the sample data file (fixed-length
// records ended by LF, by CR LF, by nothing, or dBASE III), whether the build is weighted and the
// new-codes policy of the dimensions (add, ignore, fail, log); the rest is the data file. A table
// of region, sex and year is built from it. The build may fail with a status; nothing may crash
// or hang, and the output table must still close.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bld/bld.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Samples/datafilegen.h"
#include "fuzz_engine.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "databuild_fuzz";
constexpr std::int32_t kRecords = 60;
constexpr GSamplesDataFormat kFormats[] = {GSamplesDataFormat::kFixedLf, GSamplesDataFormat::kFixedCrLf,
                                           GSamplesDataFormat::kFixedNoEnd, GSamplesDataFormat::kDbase};
std::string g_dir;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = fuzz::StartWithResources(kTarget);
  (void)GLangm_Load(GLANGM_PREFIX);
  Require(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine start");
  GNodex_SetIoForTest(fuzz::NoSyncIo());
  if (std::getenv("MARVIX_FUZZ_SEED_DIR") != nullptr) {
    std::vector<std::pair<std::string, std::string>> seeds;
    for (int f = 0; f < 4; ++f) {
      const std::string path = g_dir + "/seed.dat";
      Require(GSamples_WriteDataFile(path, kFormats[f], kRecords) == STATUS_OK, "sample data file");
      seeds.emplace_back("format" + std::to_string(f), std::string(1, static_cast<char>(f)) + fuzz::ReadBytes(path));
      seeds.emplace_back("weighted" + std::to_string(f),
                         std::string(1, static_cast<char>(f | 4 | 8)) + fuzz::ReadBytes(path));
    }
    fuzz::WriteSeeds(seeds);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const GSamplesDataFormat format = kFormats[data[0] & 3];
  const bool weighted = (data[0] & 4) != 0;
  const std::int32_t policy = (data[0] >> 3) & 3;
  const std::string path = g_dir + "/person.dat";
  fuzz::WriteBytes(path, data + 1, size - 1);

  GBuildDefinition def;
  Require(GSamples_DataFileDefinition(path, format, &def) == STATUS_OK, "definition");
  if (weighted) {
    std::int32_t index = 0;
    EntryKind kind = 0;
    Require(def.FindFieldOrFail("WEIGHT", &index, &kind) == STATUS_OK && def.SetWeightField(index) == STATUS_OK,
            "weight field");
  }
  const std::string out = g_dir + "/out.qxt";
  ::unlink(out.c_str());
  TableHandle table = ORBIS_NO_TABLE;
  Require(GOrbis_CreateTable(out, &table, ORBIS_FORMAT_LONG) == STATUS_OK, "output table");
  const char* fields[] = {"REGION", "SEX", "YEAR"};
  for (std::int32_t d = 0; d < 3; ++d) {
    Require(GOrbis_InsertDimension(table, fields[d], d) == STATUS_OK &&
                GOrbis_SetDimensionFlags(table, d, policy) == STATUS_OK,
            "output dimension");
    std::int32_t item = 0;
    Require(GOrbis_AddItem(table, d, d == 2 ? "2001" : "1", &item) == STATUS_OK, "output item");
  }
  def.SetOutputTable(table);
  for (std::int32_t d = 0; d < 3; ++d) Require(def.SetDimensionField(d, fields[d]) == STATUS_OK, "tie");
  (void)GBld_RunTableBuild(nullptr, &def, false);
  def.SetOutputTable(ORBIS_NO_TABLE);
  Require(GOrbis_CloseAndDeleteTable(&table) == STATUS_OK, "the output table could not be dropped");
  Require(fuzz::SlotsInUse() == 0, "a table stayed open");
  ::unlink((g_dir + "/person.LOG").c_str());
  (void)GLog_Clear();
  return 0;
}
