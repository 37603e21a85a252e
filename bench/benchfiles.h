// The benches' own folders for the files they make.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

// A new folder of the bench's own under the temporary folder ("<bench>.<process id>").
inline std::string MakeBenchFolder(const std::string& bench) {
  const auto d = std::filesystem::temp_directory_path() / (bench + "." + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d.string();
}
