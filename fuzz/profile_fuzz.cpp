// Fuzzes the private-profile functions with arbitrary contents of mvxt5.ini.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./profile_fuzz corpus -max_total_time=150
//
// Each input becomes mvxt5.ini in a fresh settings folder. Every section and key the input names
// is read; then a key is set in a section of the input and in a new one, and each must read back
// as written, with every other value of the file unchanged; then a key and a section are deleted.
// Before that, the same bytes go through the start-up check of the settings file and the settings
// reads that follow it.
#include <stdlib.h>
#include <strings.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Log/log.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "profile_fuzz";
constexpr const char* kFile = "mvxt5.ini";
std::string g_path;

// A section or key name the writer accepts and that reads back as given.
bool Writable(const std::string& name, bool isKey) {
  if (name.empty() || name.size() > 64 || name != fuzz::Trim(name)) return false;
  for (char c : name)
    if (c == '\0' || c == '\r' || c == '\n' || c == (isKey ? '=' : ']')) return false;
  return !isKey || (name[0] != '[' && name[0] != ';');
}

std::string Get(const std::string& section, const std::string& key) {
  return GPosix_GetPrivateProfileString(section.c_str(), key.c_str(), "<missing>", 4096, kFile);
}

using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;

Snapshot Take(const std::vector<std::string>& sections, const std::vector<std::string>& keys) {
  Snapshot s;
  for (const std::string& sec : sections)
    for (const std::string& key : keys) s[{sec, key}] = Get(sec, key);
  return s;
}

// The name as the reader sees it: up to a zero byte, trimmed, compared without regard to case.
bool SameName(const std::string& a, const std::string& b) {
  return ::strcasecmp(fuzz::Trim(a.c_str()).c_str(), fuzz::Trim(b.c_str()).c_str()) == 0;
}

// Every value of before but the one at (section, key) reads the same after a write.
void RequireUnchanged(const Snapshot& before, const std::string& section, const std::string& key, bool sectionGone) {
  for (const auto& [where, value] : before) {
    if (SameName(where.first, section) && (sectionGone || SameName(where.second, key))) continue;
    fuzz::Require(Get(where.first, where.second) == value, kTarget, "a write changed another value");
  }
}

// Sound by the rule of the start-up check: each line (ended by LF, a CR before it dropped) is blank,
// a comment, a section header with its closing bracket, or a key (not empty) with its value; no
// control byte but the tab anywhere.
bool SoundSettings(std::string_view all) {
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char c : line)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return false;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] != ';') {
      // A key line has a key: its first '=' comes after the blanks.
      if (line[first] == '[' ? line.find(']', first + 1) == std::string_view::npos
                             : line[first] == '=' || line.find('=', first) == std::string_view::npos)
        return false;
    }
    at = end + 1;
  }
  return true;
}

// The start-up check never fails on the file's contents and calls it sound by the rule; the
// settings reads after it take what they can, whatever the file holds.
void CheckAtStart(std::string_view bytes) {
  bool sound = !SoundSettings(bytes);
  fuzz::Require(GPrefs_CheckSettingsFile(&sound) == STATUS_OK, kTarget, "the settings check failed");
  fuzz::Require(sound == SoundSettings(bytes), kTarget, "the settings check misjudged the file");
  std::int32_t down = 0;
  bool flag = false;
  LanguageNumber language{};
  bool present = false;
  std::string host, user, password;
  std::int32_t port = 0;
  (void)GPrefs_GetCursorMovesDown(&down);
  (void)GPrefs_GetSortQxx(&flag);
  (void)GPrefs_ReadDisplayTitle(&flag);
  (void)GPrefs_ReadTimeSeriesDown(&flag);
  (void)GPrefs_ReadWriteProtect41(&flag);
  (void)GPrefs_ReadLanguage(&language);
  (void)GPrefs_ReadProxyServer(&present, &host, &port);
  (void)GPrefs_ReadProxyLogin(&present, &user, &password);
  (void)GLog_Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  const std::string home = fuzz::NewTempDir(kTarget);
  ::setenv("MARVIX_HOME", home.c_str(), 1);
  g_path = GPosix_ProfilePath(kFile);
  fuzz::WriteSeeds({
      {"mvxt5.ini", "[Settings]\r\nLanguage = eng\r\nPath=\"/tmp/a b\"\r\n\r\n[Recent]\r\nFile1='x'\r\n; note\r\n"},
      {"lf.ini", "[a]\nk=v\n[A]\nk=w\n\n[b]\n"},
      {"noend.ini", "[s]\nkey=value"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteBytes(g_path, data, size);
  CheckAtStart(std::string_view(reinterpret_cast<const char*>(data), size));
  const fuzz::Names names = fuzz::HarvestNames(std::string_view(reinterpret_cast<const char*>(data), size), 8);
  std::vector<std::string> sections = names.sections;
  std::vector<std::string> keys = names.keys;
  sections.push_back("NewSection");
  keys.push_back("NewKey");
  for (const std::string& s : sections)
    for (const std::string& k : keys) {
      const std::string cut = GPosix_GetPrivateProfileString(s.c_str(), k.c_str(), "", 3, kFile);
      fuzz::Require(cut.size() <= 2, kTarget, "a value longer than the buffer");
    }

  // Set a key of the input's first writable section, then a new key of a new section.
  std::string section = "NewSection";
  for (const std::string& s : names.sections)
    if (Writable(s, false)) {
      section = s;
      break;
    }
  std::string key = "NewKey";
  for (const std::string& k : names.keys)
    if (Writable(k, true)) {
      key = k;
      break;
    }
  Snapshot before = Take(sections, keys);
  if (GPosix_WritePrivateProfileString(section.c_str(), key.c_str(), "written value", kFile) == STATUS_OK) {
    fuzz::Require(Get(section, key) == "written value", kTarget, "a value set does not read back");
    RequireUnchanged(before, section, key, false);
  }
  before = Take(sections, keys);
  if (GPosix_WritePrivateProfileString("NewSection", "NewKey", "second", kFile) == STATUS_OK) {
    fuzz::Require(Get("NewSection", "NewKey") == "second", kTarget, "a new key does not read back");
    RequireUnchanged(before, "NewSection", "NewKey", false);
  }

  // Delete a key, then a section.
  before = Take(sections, keys);
  if (GPosix_WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, kFile) == STATUS_OK)
    RequireUnchanged(before, section, key, false);
  before = Take(sections, keys);
  if (GPosix_WritePrivateProfileString(section.c_str(), nullptr, nullptr, kFile) == STATUS_OK)
    RequireUnchanged(before, section, key, true);
  (void)GLog_Clear();
  return 0;
}
