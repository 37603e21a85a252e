// Fuzzes the string file (xrsc.ini) with arbitrary contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./strfl_fuzz corpus -max_total_time=150
//
// Each input is opened as a string file; an open file answers every id its sections name in every
// language and is closed; a failed open leaves the object closed and ready for another file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Log/log.h"
#include "Strfl/strfl.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "strfl_fuzz";
std::string g_dir;

std::vector<std::int32_t> SectionIds(std::string_view text) {
  std::vector<std::int32_t> ids = {0, -1, 1};
  for (const std::string& s : fuzz::HarvestNames(text, 32).sections)
    ids.push_back(static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10)));
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  fuzz::WriteSeeds({
      {"xrsc.ini", "; texts the bundles lack\r\n[12]\r\neng=Twelve\r\nFRA=Douze\r\n[-5]\r\ndeu=Minus +\r\n f\xFCnf\r\n"
                   "[2147483647]\r\nita=max\r\n"},
      {"empty.ini", "; nothing\n"},
      {"bad.ini", "[1]\nxx=1\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/xrsc.ini";
  fuzz::WriteBytes(path, data, size);
  GStringFile file;
  bool open = true;
  if (file.OpenRead(path) == STATUS_OK) {
    fuzz::Require(file.IsOpen(&open) == STATUS_OK && open, kTarget, "an open file says it is closed");
    for (std::int32_t id : SectionIds(std::string_view(reinterpret_cast<const char*>(data), size)))
      for (LanguageNumber language = 0; language <= GLANG_COUNT + 1; ++language) {
        std::string text;
        if (file.GetText(language, TextId(id), &text) == STATUS_OK)
          fuzz::Require(text.size() < size, kTarget, "a text longer than the file");
      }
    fuzz::Require(file.Close() == STATUS_OK, kTarget, "closing an open file failed");
  } else {
    fuzz::Require(file.IsOpen(&open) == STATUS_OK && !open, kTarget, "a failed open left the file open");
  }
  (void)GLog_Clear();
  return 0;
}
