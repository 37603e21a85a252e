// mksamples [--large] <folder>
//
// Writes the sample tables population.qxt and monthly.qxt into the folder (made when missing),
// and with --large also large.qxt (10^7 cells); then the map country.qxt, to which population.qxt
// is linked. Existing files of those names are replaced whole.
// The build runs it into <build>/Samples.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "Samples/extractgen.h"
#include "Samples/mapgen.h"
#include "Samples/samplegen.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: mksamples [--large] <folder>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool large = false;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      large = true;
    } else if (argv[i][0] == '-' || folder != nullptr) {
      return Usage();
    } else {
      folder = argv[i];
    }
  }
  if (folder == nullptr || *folder == '\0') return Usage();

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "mksamples: cannot make the folder %s: %s\n", folder, error.message().c_str());
    return 1;
  }
  Status st = GSamples_WriteSamples(folder, large);
  if (st == STATUS_OK) st = GSamples_MakeExtract(folder);
  if (st == STATUS_OK) st = GSamples_WriteMap(folder);
  if (st != STATUS_OK) {
    std::fprintf(stderr, "mksamples: the sample tables could not be made in %s (status %d)\n", folder,
                 static_cast<int>(st));
    return 1;
  }
  return 0;
}
