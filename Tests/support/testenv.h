// What every test process gets: a fresh settings folder ($MARVIX_HOME), a fresh temporary folder
// ($TEMP, $TMP, $TMPDIR), TZ=UTC and $MARVIX_RESOURCES pointing at the built language bundles.
// All of it is removed when the process ends. Tests never touch a user's files.
#pragma once

#include <string>

namespace testenv {

// The per-process root folder; HomeDir() and TempDir() lie below it.
const std::string& RootDir();
const std::string& HomeDir();
const std::string& TempDir();
// The folder holding the built XRSC<code>.xrs bundles.
std::string ResourcesDir();

// A new empty folder below the root, named after hint.
std::string NewDir(const std::string& hint);

// Whole-file helpers for fixtures; they fail the test on error.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Registers this process with the trail for the life of the object, so traced entries are kept.
class LogScope {
 public:
  LogScope();
  ~LogScope();
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;
};

}  // namespace testenv
