// Fuzzes the field data files of an extract as the builder and the file check read them.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./extract_fuzz corpus -max_total_time=600
//
// The sample extract of a few hundred records is made once. The first byte of an input chooses one
// of its six field data files, the rest replaces that file (the others are sound). The definition
// is read again, its field data files are checked, and a table over three coded fields and a
// series of statistics over the income is built, weighted by the weight field. Every step may
// fail with a status; nothing may crash or hang, and the output table must still close.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bld/bld.h"
#include "Blddef/blddef.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"
#include "Samples/extractgen.h"
#include "fuzz_engine.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "extract_fuzz";
constexpr std::int32_t kRecords = 300;
constexpr std::int32_t kFields = 6;
std::string g_dir;
std::string g_definition;
std::vector<std::string> g_paths;
std::vector<std::string> g_sound;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

Status TieField(GBuildDefinition& def, TableHandle table, std::int32_t field) {
  std::int32_t d = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &d));
  GLOG_CHECK(GOrbis_InsertDimension(table, GSAMPLES_PERSON_FIELDS[field].english, d));
  std::vector<std::string> codes;
  GLOG_CHECK(GSamples_PersonCodes(field, &codes));
  for (const std::string& code : codes) {
    std::int32_t item = 0;
    GLOG_CHECK(GOrbis_AddItem(table, d, code, &item));
  }
  GLOG_CHECK(GOrbisu_AddTotalItem(table, d));
  GLOG_CHECK(def.SetDimensionField(d, GSAMPLES_PERSON_FIELDS[field].name));
  return STATUS_OK;
}

Status TieSeries(GBuildDefinition& def, TableHandle table) {
  GLOG_CHECK(def.AddSeries("STATS", 0));
  for (const std::int32_t code : {2, 3, 6}) {
    const std::string name = "M" + std::to_string(code);
    GLOG_CHECK(def.AddUserField(name, "Raw", nullptr, "", code, "INCOME"));
    GLOG_CHECK(def.AddSeriesMember("STATS", name, name, ""));
  }
  std::int32_t d = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &d));
  GLOG_CHECK(GOrbis_InsertDimension(table, "Stats", d));
  GLOG_CHECK(def.AddSeriesItems("STATS", table, d));
  GLOG_CHECK(def.SetDimensionField(d, "STATS"));
  return STATUS_OK;
}

void Build() {
  GBuildDefinition def;
  const Status loaded = GLdqxx_LoadDefinition(g_definition, &def);
  if (std::getenv("EXTRACT_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "load: %d\n", loaded);
  if (loaded != STATUS_OK) return;
  const std::string out = g_dir + "/out.qxt";
  ::unlink(out.c_str());
  TableHandle table = ORBIS_NO_TABLE;
  Require(GOrbis_CreateTable(out, &table, ORBIS_FORMAT_LONG) == STATUS_OK, "output table");
  Require(GOrbis_SetMissingMode(table, 1, 1) == STATUS_OK && GOrbis_AddLanguage(table, GLANG_ENGLISH) == STATUS_OK,
          "output table settings");
  def.SetOutputTable(table);
  Status st = TieField(def, table, 0);  // REGION
  if (st == STATUS_OK) st = TieField(def, table, 1);  // SEX
  if (st == STATUS_OK) st = TieField(def, table, 3);  // YEAR
  if (st == STATUS_OK) st = TieSeries(def, table);
  if (st == STATUS_OK) st = GBld_RunTableBuild(nullptr, &def, false);
  if (std::getenv("EXTRACT_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "build: %d\n", st);
  def.SetOutputTable(ORBIS_NO_TABLE);
  Require(GOrbis_CloseAndDeleteTable(&table) == STATUS_OK, "the output table could not be dropped");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = fuzz::StartWithResources(kTarget);
  (void)GLangm_Load(GLANGM_PREFIX);
  {
    Require(GSamples_MakeExtract(g_dir, kRecords) == STATUS_OK, "sample extract");
    g_definition = g_dir + "/" + GSAMPLES_EXTRACT_FILE;
    GBuildDefinition def;
    Require(GLdqxx_LoadDefinition(g_definition, &def) == STATUS_OK, "sample definition");
    for (std::int32_t f = 0; f < kFields; ++f) {
      SourceFieldEntry* entry = nullptr;
      Require(def.FindSourceField(GSAMPLES_PERSON_FIELDS[f].name, &entry) == STATUS_OK && entry != nullptr,
              "sample field");
      g_paths.push_back(entry->codeFile);
      g_sound.push_back(fuzz::ReadBytes(entry->codeFile));
    }
  }
  Require(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine start");
  GNodex_SetIoForTest(fuzz::NoSyncIo());
  std::vector<std::pair<std::string, std::string>> seeds;
  for (std::int32_t f = 0; f < kFields; ++f)
    seeds.emplace_back("field" + std::to_string(f), std::string(1, static_cast<char>(f)) + g_sound[static_cast<std::size_t>(f)]);
  fuzz::WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chosen = data[0] % kFields;
  for (std::size_t f = 0; f < kFields; ++f) {
    if (f == chosen)
      fuzz::WriteBytes(g_paths[f], data + 1, size - 1);
    else
      fuzz::WriteBytes(g_paths[f], g_sound[f].data(), g_sound[f].size());
  }
  bool allValid = false;
  (void)GLdqxx_CheckFieldDataFiles(g_definition, &allValid, "");
  Build();
  Require(fuzz::SlotsInUse() == 0, "a table stayed open");
  (void)GLog_Clear();
  return 0;
}
