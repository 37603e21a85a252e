// Fuzzes the configuration-file reader and writer with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./cfgfl_fuzz corpus -max_total_time=150
//
// Each input is opened read-only: every section is walked, every key of it looked up. Then it is
// opened for writing: a key is set in a section of the file (a replacement or an addition) and in
// a new section, and a section is removed. A value set must read back as given, and every section
// the change did not touch must walk exactly as before. The object is always closed at the end.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Cfgfl/cfgfl.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "cfgfl_fuzz";
std::string g_path;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct SectionWalk {
  std::string name;  // as first met
  Status status = STATUS_OK;
  std::vector<std::pair<std::string, std::string>> entries;
};
// Every section's walk, by name without case; the first section of a name counts.
using Snapshot = std::map<std::string, SectionWalk>;

Snapshot Walk(GConfigFile* f) {
  std::vector<std::string> names;
  bool stop = false;
  (void)f->ForEachSection(
      [](std::string* section, void* user, bool*) -> Status {
        auto* list = static_cast<std::vector<std::string>*>(user);
        if (list->size() < 64) list->push_back(*section);
        return STATUS_OK;
      },
      &names, &stop);
  Snapshot snap;
  for (const std::string& name : names) {
    auto [it, added] = snap.emplace(Lower(name), SectionWalk{});
    if (!added) continue;
    SectionWalk& w = it->second;
    w.name = name;
    stop = false;
    w.status = f->ForEachKey(
        name,
        [](std::string* key, std::string* value, void* user, bool*) -> Status {
          static_cast<SectionWalk*>(user)->entries.emplace_back(*key, *value);
          return STATUS_OK;
        },
        &w, &stop);
  }
  return snap;
}

void LookUpAll(GConfigFile* f, const Snapshot& snap) {
  for (const auto& [lower, w] : snap) {
    bool found = false;
    (void)f->HasSection(w.name, &found);
    for (const auto& [key, value] : w.entries) {
      std::string out;
      (void)f->GetValue(w.name, key, &out);
      (void)f->GetValueOr(w.name, "no such key", "dflt", &out);
      GConfigKey byValue(key);
      byValue.kind = 1;
      byValue.value = value;
      (void)f->HasKey(w.name, byValue, &found);
    }
  }
}

// Sections other than `touched` walk as they did.
void RequireOthersUnchanged(const Snapshot& before, const Snapshot& after, const std::string& touched) {
  for (const auto& [lower, w] : before) {
    if (lower == Lower(touched)) continue;
    const auto it = after.find(lower);
    fuzz::Require(it != after.end(), kTarget, "a change lost another section");
    fuzz::Require(it->second.status == w.status && it->second.entries == w.entries, kTarget,
                  "a change altered another section");
  }
}

bool SetAndCheck(GConfigFile* f, const std::string& section, const std::string& key, const std::string& value) {
  const Snapshot before = Walk(f);
  if (f->SetValue(section, key, value) != STATUS_OK) return false;
  std::string out;
  fuzz::Require(f->GetValue(section, key, &out) == STATUS_OK && out == value, kTarget,
                "a value set does not read back");
  RequireOthersUnchanged(before, Walk(f), section);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_path = fuzz::NewTempDir(kTarget) + "/profile.ini";
  fuzz::WriteSeeds({
      {"profile.ini", "; settings\r\n[ Sec One ] ignored\r\nk=1\r\njoined=first+\r\n second+\r\n[not a header]\r\n\r\n"
                      "[Two]\r\nlong=" + std::string(100, 'x') + "\r\nK = v \r\n"},
      {"lf.ini", "top=1\n[a]\nx=1\n[A]\nx=2\n[b]\ny=a +\nb\n"},
      {"cr.ini", "[s]\rk=v\r[t]\rk=w"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteBytes(g_path, data, size);
  {
    GConfigFile f;
    if (f.OpenRead(g_path) == STATUS_OK) {
      LookUpAll(&f, Walk(&f));
      fuzz::Require(f.Close() == STATUS_OK, kTarget, "closing a file read failed");
    }
  }
  {
    GConfigFile f;
    if (f.Open(g_path, 1, true) == STATUS_OK) {
      const Snapshot snap = Walk(&f);
      std::string section = "New section";
      std::string key = "NewKey";
      for (const auto& [lower, w] : snap) {
        if (w.status != STATUS_OK) continue;
        section = w.name;
        if (!w.entries.empty()) key = w.entries.front().first;
        break;
      }
      (void)SetAndCheck(&f, section, key, "written value");
      (void)SetAndCheck(&f, section, "added", std::string(170, 'v') + " w");
      (void)SetAndCheck(&f, "Fresh", "k", "v");
      const Snapshot before = Walk(&f);
      if (!snap.empty() && f.RemoveSection(snap.begin()->second.name) == STATUS_OK)
        RequireOthersUnchanged(before, Walk(&f), snap.begin()->second.name);
      bool open = false;
      if (f.IsOpen(&open) == STATUS_OK && open) (void)f.Close();
    }
  }
  (void)GLog_Clear();
  return 0;
}
