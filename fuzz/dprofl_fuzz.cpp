// Fuzzes the dimension profile files (.qxp) with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./dprofl_fuzz corpus -max_total_time=300
//
// Each input is opened read-only: the dimension name is read and every profile walked, read,
// merged into another and its description looked up. Then the file is opened for writing and each
// profile that read with codes (at most a few) is written back: it must read again with the same
// codes in the same order. A failed write must leave the file's bytes as they were. Nothing may crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Dprof/dprof.h"
#include "Dprofl/dprofl.h"
#include "Lang/lang.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "dprofl_fuzz";
std::string g_path;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

Status CollectSection(const std::string& section, void* context, bool* stop) {
  auto* names = static_cast<std::vector<std::string>*>(context);
  names->push_back(section);
  *stop = names->size() >= 16;
  return STATUS_OK;
}

Status CollectCode(const std::string& code, void* context, bool*) {
  static_cast<std::vector<std::string>*>(context)->push_back(code);
  return STATUS_OK;
}

std::vector<std::string> Codes(const GDimProfile& profile) {
  std::vector<std::string> codes;
  bool stop = false;
  Require(profile.ForEachCode(CollectCode, &codes, &stop) == STATUS_OK, "codes of a profile");
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_path = fuzz::NewTempDir(kTarget) + "/input.qxp";
  fuzz::WriteSeeds({
      {"one.qxp", "[_Summary]\r\nDimension=Region\r\n[North]\r\nDesc-ENG=The north\r\nCode1=01,02,\"a,b\",\"\"\"q\"\r\n"},
      {"two.qxp", "[_Summary]\nDimension=Age\n[Young]\nCode1=0,1,2\nCode2=3,\n[Old]\nDesc-FRA=Vieux\ncode9= 80 ,\"\"\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteBytes(g_path, data, size);
  std::vector<std::string> names;
  {
    GDimProfileFile file;
    if (file.OpenForReadOnly(g_path) == STATUS_OK) {
      std::string dimension;
      (void)file.ReadDimensionName(&dimension);
      bool stop = false;
      (void)file.ForEachProfile(CollectSection, &names, &stop);
      GDimProfile merged;
      for (const std::string& name : names) {
        GDimProfile profile;
        (void)file.ReadProfile(name, &profile);
        (void)file.MergeProfile(name, &merged);
        std::string description;
        (void)file.GetProfileDescription(name, &description, GLANG_ENGLISH);
      }
      (void)file.Close();
    }
  }
  GDimProfileFile file;
  if (file.OpenForWriting(g_path) != STATUS_OK) return 0;
  std::string dimension;
  const bool named = file.ReadDimensionName(&dimension) == STATUS_OK;
  for (std::size_t n = 0; n < names.size() && n < 4; ++n) {
    GDimProfile profile;
    if (file.ReadProfile(names[n], &profile) != STATUS_OK) continue;
    const std::vector<std::string> before = Codes(profile);
    // A profile without codes or descriptions has no lines to write, so it leaves no section.
    if (before.empty()) continue;
    const std::string bytes = fuzz::ReadBytes(g_path);
    if (!named || profile.SetDimensionName(dimension) != STATUS_OK || file.WriteProfile(profile) != STATUS_OK) {
      Require(fuzz::ReadBytes(g_path) == bytes, "a failed write changed the file");
      continue;
    }
    GDimProfile again;
    const Status reread = file.ReadProfile(names[n], &again);
    if (reread != STATUS_OK && std::getenv("DPROFL_FUZZ_VERBOSE") != nullptr)
      std::fprintf(stderr, "profile [%s] read back: %d; the file:\n%s\n", names[n].c_str(), reread,
                   fuzz::ReadBytes(g_path).c_str());
    Require(reread == STATUS_OK, "a profile written does not read back");
    Require(Codes(again) == before, "a profile written reads back other codes");
  }
  (void)file.Close();
  (void)GLog_Clear();
  return 0;
}
