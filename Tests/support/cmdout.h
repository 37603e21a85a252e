// What a shell command writes to its standard output, for tests that check files with outside
// tools (pdftotext, identify, ...). Empty when the command cannot be started.
#pragma once

#include <cstdio>
#include <string>

namespace testenv {

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace testenv
