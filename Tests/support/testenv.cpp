/*
 * Gives each test process one temporary root, made by the first call to any folder accessor
 * through a function-local static, with home and tmp folders beneath it, all removed when the
 * process exits normally. NewDir hands out numbered subfolders under that root. The file helpers
 * report failures through gtest assertions, and LogScope ties log registration to an object's
 * lifetime.
 */
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Log/log.h"

namespace testenv {
namespace {

struct Root {
  std::string root, home, temp;
  Root() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/marvix-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place. The process aborts on failure, since no test can run
    // without a root.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    home = root + "/home";
    temp = root + "/tmp";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(temp);
  }
  ~Root() {
    std::error_code ec;
    // The error_code overload keeps a failed removal at exit from throwing out of the destructor.
    std::filesystem::remove_all(root, ec);
  }
};

Root& TheRoot() {
  static Root r;
  return r;
}

}  // namespace

const std::string& RootDir() { return TheRoot().root; }
const std::string& HomeDir() { return TheRoot().home; }
const std::string& TempDir() { return TheRoot().temp; }

std::string ResourcesDir() {
  const char* v = std::getenv("MARVIX_RESOURCES");
  return v != nullptr ? v : "";
}

std::string NewDir(const std::string& hint) {
  static std::atomic<int> counter{0};
  // The atomic counter keeps names unique even for a repeated hint, e.g. NewDir("out") twice gives
  // out-1, then out-2.
  std::string dir = RootDir() + "/" + hint + "-" + std::to_string(++counter);
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(f.good()) << path;
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << path;
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

LogScope::LogScope() { (void)GLog_Register("marvix.log"); }
LogScope::~LogScope() { (void)GLog_Unregister(); }

}  // namespace testenv
