// Fuzzes the language bundle loader.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./langm_fuzz corpus -max_total_time=150
//
// Each input is tried twice: its bytes as the bundle XRSCeng.xrs itself, then as the strings.txt
// of a sound bundle. A bundle that loads answers every text id its lines name, formatted with a
// fixed argument list (so the texts are printf formats from outside, as an edited bundle's are),
// through the warnings and boxes as well; a bundle that does not load leaves nothing loaded.
#include <stdlib.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Langm/langm_p.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "langm_fuzz";
std::string g_dir;
GRecordingBoxes g_boxes;

// The ids at the start of the input's lines, and a few fixed ones.
std::vector<std::int32_t> LineIds(std::string_view text) {
  std::vector<std::int32_t> ids = {0, 1, 100};
  std::size_t pos = 0;
  while (pos < text.size() && ids.size() < 40) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(pos, end - pos));
    if (!line.empty() && line[0] >= '0' && line[0] <= '9')
      ids.push_back(static_cast<std::int32_t>(std::strtoll(line.c_str(), nullptr, 10)));
    pos = end + 1;
  }
  return ids;
}

void WriteZip(const std::string& path, std::string_view strings) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  fuzz::Require(archive != nullptr, kTarget, "cannot make the bundle");
  zip_source_t* source = zip_source_buffer(archive, strings.data(), strings.size(), 0);
  fuzz::Require(source != nullptr && zip_file_add(archive, "strings.txt", source, ZIP_FL_ENC_UTF_8) >= 0, kTarget,
                "cannot add strings.txt");
  fuzz::Require(zip_close(archive) == 0, kTarget, "cannot write the bundle");
}

void UseBundle(std::string_view text) {
  const Status st = GLangm_Load(GLANGM_PREFIX);
  if (st != STATUS_OK) {
    LanguageNumber language = 0;
    fuzz::Require(GLangm_GetLanguage(&language) == STATUS_NOT_INITIALISED, kTarget, "a failed load left a bundle");
    return;
  }
  const GLangBundle* bundle = nullptr;
  fuzz::Require(GLangm_GetResourceHandle(&bundle) == STATUS_OK && bundle != nullptr, kTarget, "no current bundle");
  std::string entry;
  (void)bundle->ReadEntry("strings.txt", &entry);
  (void)bundle->ReadEntry("menus.xrc", &entry);
  (void)bundle->HasEntry("cursors/finger.png");
  for (std::int32_t id : LineIds(text)) {
    const TextId t(id);
    std::string out;
    (void)GLangm_GetText(t, &out);
    (void)GLangm_FormatText(t, &out, 42, "name", 2.5);
    (void)GLangm_FormatText(t, &out);
    (void)GLangm_FormatTextIn(t, 0, &out, -7L, std::string("text"));
    (void)GLangm_FormatTextIn(t, GLANG_FRENCH, &out, 1u);
    (void)GLangm_SetErrorText(t, STATUS_FAILURE, "file.qxt", 3);
    (void)GLangm_TraceErrorText(t, 12345678.9);
    (void)GLangm_MessageBox(3, t, "x");
    int answer = 0;
    (void)GLangm_Question(GLANGM_ASK_YES_NO_CANCEL, &answer, t, 1, 2);
    (void)GLangm_Inform(t);
    (void)GLangm_WarnWithNumber(t, -12, STATUS_FAILURE);
    (void)GLangm_WarnWithText(t, "path", STATUS_FAILURE);
  }
  (void)GLangm_ShowPendingMessage();
  (void)GLangm_Unload();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_dir = fuzz::NewTempDir(kTarget);
  ::setenv("MARVIX_RESOURCES", g_dir.c_str(), 1);
  GLangm_SetMessageBoxes(&g_boxes);
  fuzz::WriteSeeds({
      {"strings.txt", "# texts\n100\tHello\n101\t%d files, %s\n\n103\tThe value %ld is too large\r\n"
                      "104\tCannot open %s now\n105\tTab\\there \\x41\\\\ %5.2f %%\n"},
      {"formats.txt", "1\t%-+ 08.3e\n0\t%hhx %llu %c\n7\t%s%s%s\n"},
  });
  // A whole bundle as a seed too, so the raw form starts from a sound zip.
  if (const char* seeds = std::getenv("MARVIX_FUZZ_SEED_DIR"))
    WriteZip(std::string(seeds) + "/bundle.xrs", "100\tHello\n101\t%d files, %s\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/XRSCeng.xrs";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteBytes(path, data, size);
  UseBundle(text);
  WriteZip(path, text);
  UseBundle(text);
  g_boxes.Clear();
  (void)GLog_Clear();
  return 0;
}
