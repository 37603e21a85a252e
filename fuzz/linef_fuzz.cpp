// Fuzzes the keyword-file reader with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./linef_fuzz corpus -max_total_time=150
//
// Each input is opened as a keyword file; every logical line is read and matched as a key and a
// section line (with and without a language); then a comment block is read from the start, and
// the profile lookup answers for the sections and keys the input names, in file order and
// backwards. A logical line must keep the reader's promises: no line end, no tab but after a
// '+', no blank at its end, no more than the line room.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Linef/linef.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "linef_fuzz";
std::string g_dir;

const char* const kNames[] = {"Section", "key", "TITLE", "Description", "a", "", nullptr};

// The line as the reader holds it: a zero byte in the file stays in it (callers see the line cut
// there, as C text).
void CheckLine(const KeywordReader& r, const char* line) {
  fuzz::Require(line == r.line.data(), kTarget, "the line is not the reader's buffer");
  const std::string_view text(r.line);
  const std::size_t n = text.size();
  fuzz::Require(n > 0, kTarget, "an empty logical line came back");
  fuzz::Require(n <= r.lineRoom, kTarget, "a logical line longer than its room");
  fuzz::Require(text.find_first_of("\r\n") == std::string_view::npos, kTarget, "a line end inside a logical line");
  fuzz::Require(!fuzz::IsBlank(text[n - 1]) || n == 1, kTarget, "a blank at the end of a logical line");
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] != '\t') continue;
    std::size_t j = i;
    while (j > 0 && fuzz::IsBlank(text[j - 1])) --j;
    fuzz::Require(j > 0 && text[j - 1] == '+', kTarget, "a tab that does not follow a '+'");
  }
}

void ReadLines(KeywordReader* r, std::size_t size) {
  // Every call either consumes input or ends the data, so size + 2 calls always reach the end.
  for (std::size_t i = 0; i < size + 2; ++i) {
    char* line = nullptr;
    const Status st = GLinef_NextLine(r, &line);
    if (st != STATUS_OK) {
      fuzz::Require(line == nullptr, kTarget, "a failed line read gave a line");
      continue;
    }
    if (line == nullptr) {
      char* again = nullptr;
      fuzz::Require(GLinef_NextLine(r, &again) == STATUS_OK && again == nullptr, kTarget,
                    "a line after the end");
      return;
    }
    CheckLine(*r, line);
    std::string copy(line);
    char* value = nullptr;
    (void)GLinef_MatchKey(copy.data(), kNames, &value);
    copy = line;
    (void)GLinef_MatchSection(copy.data(), kNames);
    copy = line;
    bool found = false;
    int index = -1;
    LanguageNumber language = 0;
    (void)GLinef_MatchSectionWithLanguage(copy.data(), kNames, &found, &index, &language);
  }
  fuzz::Require(false, kTarget, "the line reader never reached the end");
}

void Lookups(KeywordReader* r, const fuzz::Names& names) {
  std::vector<std::string> sections = names.sections;
  sections.push_back("Section");
  std::vector<std::string> keys = names.keys;
  keys.push_back("key");
  for (const std::string& s : sections) {
    auto lookup = [&](const std::string& k, unsigned size) {
      std::string out;
      unsigned length = 0;
      if (GetProfileText(s, k, "dflt", &out, size, r, &length) == STATUS_OK) {
        fuzz::Require(out.size() <= size || out == "dflt", kTarget, "a value longer than its room");
        fuzz::Require(length == out.size(), kTarget, "the length is not the value's");
      }
    };
    for (const std::string& k : keys) lookup(k, 1000);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) lookup(*it, 3);
    std::string out;
    (void)GLinef_GetProfileCString(s, keys.front(), "", &out, r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  fuzz::WriteSeeds({
      {"def.ini", "; comment\r\n[Section]\r\nkey = value +\r\n; between\r\n  more\r\nTITLE=A title\r\n"
                  "[Section-fra]\r\nkey=valeur\r\n[Other]\r\na=1\r\n"},
      {"comments.ini", ";first +\n;second\n\n;third\n[s]\nk=v\t+\n\tw\n"},
      {"plus.ini", "abc +"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.ini";
  fuzz::WriteBytes(path, data, size);
  KeywordReader r;
  if (GLinef_Open(path.c_str(), &r) == STATUS_OK) {
    fuzz::Require(r.size == size && r.loaded == size, kTarget, "the file was not loaded whole");
    ReadLines(&r, size);
    (void)GLinef_Rewind(&r);
    std::string block;
    unsigned length = 0;
    if (GLinef_ReadCommentBlock(&block, 200, &r, &length) == STATUS_OK)
      fuzz::Require(block.size() < 200 && length == block.size() + 1, kTarget, "a comment block over its room");
    ReadLines(&r, size);
    (void)GLinef_Rewind(&r);
    Lookups(&r, fuzz::HarvestNames(std::string_view(reinterpret_cast<const char*>(data), size)));
    (void)GLinef_Close(&r);
  }
  (void)GLog_Clear();
  return 0;
}
