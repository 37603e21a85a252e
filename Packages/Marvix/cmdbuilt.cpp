#include "Marvix/cmdbuilt.h"

#include <algorithm>
#include <array>

namespace {

// One line per command the program carries out.
constexpr std::array kBuilt = {
    27601,  // File > Open
    27602,  // File > Close
    27665,  // File > Exit
    31201,  // Edit > Copy
    31202,  // Edit > Paste
    31804,  // Window > Close all
    31904,  // Help > About
};

}  // namespace

bool GMarvix_IsCommandBuilt(int commandId) {
  return std::find(kBuilt.begin(), kBuilt.end(), commandId) != kBuilt.end();
}
