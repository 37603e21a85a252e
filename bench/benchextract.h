// What the builder benches share: the engine and the language bundles started once, the data
// folder they keep between runs, and the generator's extract of 10^7 person records made there
// (or found there from an earlier run).
//
// The data folder is $MARVIX_BENCH_DATA, by default a folder in the temporary folder that is kept,
// since making the extract takes a while; an extract there is reused while its record count
// matches. Every set-up step that fails ends the bench with a message, never a figure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Samples/extractgen.h"

namespace benchextract {

inline constexpr std::int32_t kRecords = 10000000;

inline const char*& BenchName() {
  static const char* name = "bench";
  return name;
}

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s failed\n", BenchName(), what);
  std::exit(1);
}

// The kept data folder, or a folder of that name under it.
inline std::string DataFolder(const char* sub = nullptr) {
  const char* given = std::getenv("MARVIX_BENCH_DATA");
  std::filesystem::path d =
      given != nullptr ? std::filesystem::path(given) : std::filesystem::temp_directory_path() / "marvix_build_bench";
  if (sub != nullptr) d /= sub;
  std::filesystem::create_directories(d);
  return d.string();
}

// The language bundles and the engine, for a bench named name (its messages start with it).
inline void StartEngine(const char* name) {
  BenchName() = name;
  ::setenv("MARVIX_RESOURCES", MARVIX_BENCH_BUNDLES, 0);
  Check(GLangm_Load(GLANGM_PREFIX) == STATUS_OK, "language bundles");
  Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
}

// The field data file of a field of the extract's definition.
inline std::string FieldFile(GBuildDefinition& definition, const char* field) {
  SourceFieldEntry* f = nullptr;
  Check(definition.FindSourceField(field, &f) == STATUS_OK, field);
  return f->codeFile;
}

// The extract of kRecords records in the data folder, made when it is missing or holds another
// count, with its definition loaded into definition.
inline void PrepareExtract(GBuildDefinition* definition) {
  const std::string dir = DataFolder();
  const std::string qxx = dir + "/" + GSAMPLES_EXTRACT_FILE;
  bool reuse = std::filesystem::exists(qxx) && GLdqxx_LoadDefinition(qxx, definition) == STATUS_OK;
  if (reuse) {
    TableHandle t = ORBIS_NO_TABLE;
    std::int32_t n = 0;
    reuse = GOrbis_OpenTable(FieldFile(*definition, "REGION"), 2, &t) == STATUS_OK &&
            GOrbis_GetExtractRecordCount(t, &n) == STATUS_OK && n == kRecords;
    if (t != ORBIS_NO_TABLE) (void)GOrbis_CloseTable(&t);
  }
  if (reuse) return;
  std::fprintf(stderr, "%s: making the extract of %d records in %s\n", BenchName(), kRecords, dir.c_str());
  Check(GSamples_MakeExtract(dir, kRecords) == STATUS_OK, "extract");
  GBuildDefinition fresh;
  Check(GLdqxx_LoadDefinition(qxx, &fresh) == STATUS_OK, "definition");
  definition->Swap(fresh);
}

}  // namespace benchextract
