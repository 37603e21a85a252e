// Small helpers shared by the fuzz targets of the foundation's readers.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "Log/log.h"
#include "Nodex/nodexio_p.h"

namespace fuzz {

// A broken invariant: the fuzzer reports the input as a crash.
inline void Require(bool ok, const char* target, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
  }
}

inline void WriteBytes(const std::string& path, const void* data, std::size_t size) {
  ::unlink(path.c_str());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Require(f != nullptr, "fuzz", "cannot write the input file");
  if (size != 0) Require(std::fwrite(data, 1, size, f) == size, "fuzz", "short write of the input file");
  std::fclose(f);
}

inline std::string ReadBytes(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buf[8192];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// A fresh folder for the life of the process, removed at exit: in /dev/shm where there is one, so
// the syncs of the writers under test cost nothing.
inline std::string NewTempDir(const char* name) {
  struct stat sb {};
  const std::string base = ::stat("/dev/shm", &sb) == 0 && S_ISDIR(sb.st_mode) ? "/dev/shm/" : "/tmp/";
  std::string pattern = base + name + ".XXXXXX";
  Require(::mkdtemp(pattern.data()) != nullptr, name, "temporary folder");
  static std::vector<std::string> made;
  if (made.empty()) std::atexit([] {
      for (const std::string& dir : made) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
      }
    });
  made.push_back(pattern);
  return pattern;
}

// With MARVIX_FUZZ_SEED_DIR set, each target writes a few sound inputs there as seeds.
inline void WriteSeeds(const std::vector<std::pair<std::string, std::string>>& seeds) {
  const char* dir = std::getenv("MARVIX_FUZZ_SEED_DIR");
  if (dir == nullptr) return;
  ::mkdir(dir, 0777);
  for (const auto& [name, bytes] : seeds) WriteBytes(std::string(dir) + "/" + name, bytes.data(), bytes.size());
}

// The record-file container's file access without syncs, for targets that write record files:
// durability is not under test there, and syncing every write would slow the fuzzer a hundredfold.
inline NodexIo* NoSyncIo() {
  class Io : public NodexIo {
   public:
    int Fsync(int) override { return 0; }
  };
  static Io io;
  return &io;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string Trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The section names ("[name]" at the start of a line, up to ']') and the keys (text before the
// first '=' of any other line) of an INI-like text, trimmed, at most `limit` of each, so a target
// looks up names the input itself holds.
struct Names {
  std::vector<std::string> sections;
  std::vector<std::string> keys;
};
inline Names HarvestNames(std::string_view text, std::size_t limit = 16) {
  Names names;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    if (!line.empty() && line[0] == '[') {
      const std::size_t close = line.find(']');
      if (names.sections.size() < limit)
        names.sections.push_back(Trim(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1)));
    } else {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos && names.keys.size() < limit) names.keys.push_back(Trim(std::string_view(line).substr(0, eq)));
    }
    pos = end + 1;
  }
  return names;
}

#ifdef MARVIX_FUZZ_RESOURCES
// The start of a target that reads the program's resources: its log, a fresh folder, and the
// resources of the build unless the run names others.
inline std::string StartWithResources(const char* target) {
  (void)GLog_Register("marvix.log");
  std::string dir = NewTempDir(target);
  if (std::getenv("MARVIX_RESOURCES") == nullptr) ::setenv("MARVIX_RESOURCES", MARVIX_FUZZ_RESOURCES, 1);
  return dir;
}
#endif

}  // namespace fuzz
