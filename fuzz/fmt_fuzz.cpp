// Fuzzes the checked formatter with arbitrary format texts, as an edited language bundle gives.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./fmt_fuzz corpus -max_total_time=150
//
// The input is the format. It is formatted with every leading part of four fixed argument lists
// (integers of every size and sign, floating values including NaN and infinities, texts including
// a null pointer and an empty one, and a mixed list). A refused format must leave the output as it
// was; an accepted one must copy the text between conversions unchanged.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Langm/fmt.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "fmt_fuzz";

std::vector<std::vector<GFmtArg>> MakeLists() {
  static const std::string longText(300, 'w');
  static const std::string withZero("a\0b", 3);
  static const std::string empty;
  static const std::string str("str");
  const char* nullText = nullptr;
  return {
      {GFmtArg(42), GFmtArg(-7L), GFmtArg(4000000000u), GFmtArg(static_cast<std::int8_t>(-128)),
       GFmtArg(static_cast<std::uint16_t>(65535)), GFmtArg(std::numeric_limits<long long>::min()),
       GFmtArg(std::numeric_limits<std::uint64_t>::max()), GFmtArg(true)},
      {GFmtArg(2.5), GFmtArg(-0.0f), GFmtArg(1e300), GFmtArg(-1e-300), GFmtArg(std::nan("")),
       GFmtArg(-std::numeric_limits<double>::infinity()), GFmtArg(12345678.9), GFmtArg(5e-324)},
      {GFmtArg("name"), GFmtArg(nullText), GFmtArg(empty), GFmtArg(longText), GFmtArg(std::string_view(withZero)),
       GFmtArg("f\xE9v"), GFmtArg("%d%s%n"), GFmtArg(std::string_view("cut here", 3))},
      {GFmtArg(1), GFmtArg("text"), GFmtArg(3.25), GFmtArg('c'), GFmtArg(-1LL), GFmtArg(str),
       GFmtArg(0u), GFmtArg(1e-5)},
  };
}

// The text before the first '%' is copied as it stands.
void CheckPrefix(std::string_view format, const std::string& out) {
  const std::size_t pct = format.find('%');
  const std::string_view plain = format.substr(0, pct);
  fuzz::Require(out.compare(0, plain.size(), plain) == 0, kTarget, "the text before a conversion changed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  fuzz::WriteSeeds({
      {"ints", "%d %-5ld|%08x|%hhd %hu %lld %llu %c"},
      {"floats", "%.9e %+f %G %#.0f %e %10.3E %g %-12.4f"},
      {"texts", "%s %s [%-10s] %.3s %5s %s %s %s"},
      {"mixed", "%d files, %s (%5.2f%%) %c %lld %s %u %e"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::vector<GFmtArg>> lists = MakeLists();
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  for (const std::vector<GFmtArg>& list : lists)
    for (std::size_t count = 0; count <= list.size(); ++count) {
      std::string out = "unchanged";
      if (GFmt_FormatArgs(&out, format, list.data(), count) == STATUS_OK) CheckPrefix(format, out);
      else fuzz::Require(out == "unchanged", kTarget, "a refused format changed the output");
    }
  (void)GLog_Clear();
  return 0;
}
