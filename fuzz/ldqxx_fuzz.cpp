// Fuzzes the extract definition reader with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./ldqxx_fuzz corpus -max_total_time=60
//
// Each input is read as a .qxx in refresh mode (missing data files accepted) into a definition
// that already holds one field. A failed read must leave that definition as it was; a read that
// succeeds is written, read and written again.
#include <cstdint>
#include <string>

#include "Blddef/blddef.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "ldqxx_fuzz";
std::string g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  fuzz::WriteSeeds({
      {"v1.qxx", "[Summary]\r\nSerialID=1\r\nProcessID=2\r\nFields=2\r\nAuthor=a\r\n\r\n[Fields]\r\n"
                 "Field1=A,a.qxd,\"d, e\",Coded,l\r\nField2=B,b.qxd,d,Numeric,\r\n\r\n[Notes]\r\nExtractNotes=\r\n;x+\r\n;y\r\n"},
      {"v2.qxx", "[Summary]\r\nVersion=2\r\nSerialID=1\r\nProcessID=2\r\nFields=1\r\nWeightField=A\r\nLanguage1=eng\r\n"
                 "Language2=fra\r\n\r\n[Summary-fra]\r\nAuthor=b\r\n\r\n[Fields]\r\nField1=A,a.qxd,Numeric\r\n\r\n"
                 "[Fields-eng]\r\nField1=A,d,l\r\n\r\n[Notes]\r\nExtractNotes=fra\r\n;note\r\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.qxx";
  fuzz::WriteBytes(path, data, size);
  GBuildDefinition def;
  fuzz::Require(def.AddSourceField("KEEP", "Coded", "1", "1", "", "", "", "", 0, 0, nullptr, false) == STATUS_OK,
                kTarget, "setting up the definition");
  if (GLdqxx_ReadDefinition(path, &def, GLDQXX_REFRESH_READ) != STATUS_OK) {
    SourceFieldEntry* f = nullptr;
    fuzz::Require(def.GetSourceFieldCount() == 1 && def.GetSourceField(0, &f) == STATUS_OK && f->name == "KEEP",
                  kTarget, "a failed read changed the definition");
  } else {
    const std::string first = g_dir + "/first.qxx";
    const std::string second = g_dir + "/second.qxx";
    // What was read is written and read again. Both may fail on what the format cannot hold (a
    // version-1 name text over 31 characters is written as the field name and refused on reading),
    // but never crash or touch anything else.
    if (GLdqxx_SaveDefinition(first, &def) == STATUS_OK) {
      GBuildDefinition back;
      if (GLdqxx_ReadDefinition(first, &back, GLDQXX_REFRESH_READ) == STATUS_OK)
        (void)GLdqxx_SaveDefinition(second, &back);
    }
  }
  (void)GLog_Clear();
  return 0;
}
