// Fuzzes the reader of the table catalogue file with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./tcat_fuzz corpus -max_total_time=150
//
// Each input is the catalogue file of an empty folder. Whatever it holds, the catalogue read from
// it keeps the limits (entries, categories, title and category lengths) and every entry names a
// category it has. A catalogue read as up to date is written again and must read back the same.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Log/log.h"
#include "Tcat/tcat.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "tcat_fuzz";
std::string g_dir;

void CheckLimits(const TableCatalogue& cat) {
  fuzz::Require(cat.entries.size() <= static_cast<std::size_t>(TCAT_MAX_ENTRIES), kTarget, "too many entries");
  fuzz::Require(cat.categories.size() <= static_cast<std::size_t>(TCAT_MAX_CATEGORIES), kTarget, "too many categories");
  for (const CatalogueCategory& c : cat.categories)
    fuzz::Require(c.name.size() <= TCAT_MAX_CATEGORY, kTarget, "a category name over its room");
  for (const CatalogueEntry& e : cat.entries) {
    fuzz::Require(e.category >= 0 && static_cast<std::size_t>(e.category) < cat.categories.size(), kTarget,
                  "an entry names a category that is not there");
    fuzz::Require(e.title.size() <= TCAT_MAX_TITLE, kTarget, "a title over its room");
    fuzz::Require(e.kind == 1 || e.kind == 3, kTarget, "an entry of another kind");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  fuzz::WriteSeeds({
      {"catalogue.dir", "[Summary]\r\nCategories=2\r\nFiles=2\r\nExtracts=1\r\n\r\n[Categories]\r\nC1=People\r\n"
                        "C2=\"Trade, \"\"goods\"\"\"\r\n\r\n[Files]\r\nT1=pop.qxt,\"Population, by region\",0,Table\r\n"
                        "T2=trade.qxt,Exports,1,View\r\n\r\n[Extracts]\r\nX1=persons.qxx,Persons,0\r\n"},
      {"empty.dir", "[Summary]\r\nCategories=0\r\nFiles=0\r\nExtracts=0\r\n\r\n[Categories]\r\n\r\n[Files]\r\n\r\n[Extracts]\r\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path;
  fuzz::Require(GMarvix_CatalogueFilePath(g_dir, 1, &path) == STATUS_OK, kTarget, "no catalogue path");
  fuzz::WriteBytes(path, data, size);
  TableCatalogue cat;
  cat.folder = g_dir;
  bool outOfDate = false;
  if (ReadTableCatalogue(&cat, &outOfDate) == STATUS_OK) {
    CheckLimits(cat);
    if (!outOfDate) {
      fuzz::Require(WriteTableCatalogue(&cat) == STATUS_OK, kTarget, "a catalogue read could not be written");
      TableCatalogue again;
      again.folder = g_dir;
      bool again_out = true;
      fuzz::Require(ReadTableCatalogue(&again, &again_out) == STATUS_OK && !again_out, kTarget,
                    "a written catalogue does not read back");
      // The writer puts the tables before the extracts.
      std::stable_partition(cat.entries.begin(), cat.entries.end(), [](const CatalogueEntry& e) { return e.kind == 1; });
      // Categories no entry names and duplicate names may go; the entries stay as they were.
      fuzz::Require(again.entries.size() == cat.entries.size(), kTarget, "entries lost in the round trip");
      for (std::size_t i = 0; i < cat.entries.size(); ++i) {
        const CatalogueEntry& a = cat.entries[i];
        const CatalogueEntry& b = again.entries[i];
        fuzz::Require(a.fileName == b.fileName && a.title == b.title && a.kind == b.kind && a.view == b.view, kTarget, "an entry changed");
        fuzz::Require(cat.categories[static_cast<std::size_t>(a.category)].name ==
                          again.categories[static_cast<std::size_t>(b.category)].name,
                      kTarget, "an entry's category changed");
      }
    }
  }
  (void)GLog_Clear();
  return 0;
}
