/*
 * Tests the environment module's process queries. Each getter answers STATUS_NOT_INITIALISED until
 * GEnv_Init runs. After init it checks the program folder, process id and usable memory, the rule
 * that derives usable memory, the regional symbols read from win.ini in the test home directory,
 * and variable lookup, where an empty value counts as not found. The fixture resets the module and
 * deletes win.ini before and after each test. That way every test starts uninitialised with
 * default symbols, and nothing one test sets carries into the next.
 */
#include "Env/env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Env/env_p.h"
#include "Env/envvar.h"
#include "support/testenv.h"

namespace {

class Env : public ::testing::Test {
 protected:
  // The module's state is process-wide, so it is reset here, and win.ini is removed so the symbols
  // fall back to their defaults.
  void SetUp() override {
    GEnv_ResetForTest();
    std::filesystem::remove(testenv::HomeDir() + "/win.ini");
  }
  // Undoes this test's init and file so later tests in the same binary start as the first did.
  void TearDown() override {
    GEnv_ResetForTest();
    std::filesystem::remove(testenv::HomeDir() + "/win.ini");
  }
  testenv::LogScope log_;
};

// No GEnv_Init here; the reset in SetUp makes each query, the variable lookup included, find the
// module uninitialised.
TEST_F(Env, EveryQueryWaitsForInit) {
  std::string text;
  bool flag = false;
  int pid = 0;
  std::uint64_t memory = 0;
  char c = 0;
  EXPECT_EQ(GEnv_GetProgramFolder(&text), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GEnv_HasWinsock(&flag), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GEnv_GetProcessId(&pid), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GEnv_GetUsableMemory(&memory), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GEnv_GetDecimalSymbol(&c), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GEnv_GetListSeparator(&c), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GEnv_GetThousandSeparator(&c), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GEnv_GetVariable("PATH", &text, &flag), STATUS_NOT_INITIALISED);
}

TEST_F(Env, ProcessFacts) {
  ASSERT_EQ(GEnv_Init(), STATUS_OK);
  std::string folder;
  ASSERT_EQ(GEnv_GetProgramFolder(&folder), STATUS_OK);
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // The folder is the executable's directory with its trailing slash: for /a/b/env_test it is
  // "/a/b/".
  EXPECT_EQ(folder, exe.substr(0, exe.rfind('/') + 1));

  bool winsock = false;
  ASSERT_EQ(GEnv_HasWinsock(&winsock), STATUS_OK);
  // On this platform the query reports Winsock as present.
  EXPECT_TRUE(winsock);
  int pid = 0;
  ASSERT_EQ(GEnv_GetProcessId(&pid), STATUS_OK);
  EXPECT_EQ(pid, static_cast<int>(::getpid()));
  std::uint64_t memory = 0;
  ASSERT_EQ(GEnv_GetUsableMemory(&memory), STATUS_OK);
  EXPECT_GT(memory, 0u);

  // A second init keeps the variable map.
  GEnvVarMap* map = GEnv_VariableMapForTest();
  // The map exists after init; the second init must hand back the same pointer rather than build a
  // new map.
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(GEnv_Init(), STATUS_OK);
  EXPECT_EQ(GEnv_VariableMapForTest(), map);
}

// Every case matches the larger of half the first figure and the second: 64 MB and 20 MB give
// max(32, 20) = 32 MB; 64 MB and 50 MB give 50 MB.
TEST_F(Env, UsableMemoryRule) {
  constexpr std::uint64_t MB = 1024 * 1024;
  EXPECT_EQ(GEnv_UsableMemoryFrom(64 * MB, 20 * MB), 32 * MB);
  EXPECT_EQ(GEnv_UsableMemoryFrom(64 * MB, 50 * MB), 50 * MB);
  // Past 4 GB the figure is whole, not cut to 32 bits.
  EXPECT_EQ(GEnv_UsableMemoryFrom(16384 * MB, 1024 * MB), 8192 * MB);
  EXPECT_EQ(GEnv_UsableMemoryFrom(4096 * MB, 6000 * MB), 6000 * MB);
  // 1024 GB halves to 512 GB, well above 4097 MB, so the half wins.
  EXPECT_EQ(GEnv_UsableMemoryFrom(1024 * 1024 * MB, 4097 * MB), 512 * 1024 * MB);
}

TEST_F(Env, RegionalSymbols) {
  ASSERT_EQ(GEnv_Init(), STATUS_OK);
  char decimal = 0, list = 0, thousand = 0;
  ASSERT_EQ(GEnv_GetDecimalSymbol(&decimal), STATUS_OK);
  ASSERT_EQ(GEnv_GetListSeparator(&list), STATUS_OK);
  ASSERT_EQ(GEnv_GetThousandSeparator(&thousand), STATUS_OK);
  // With no win.ini, the defaults are '.' for the decimal symbol and ',' for both separators.
  EXPECT_EQ(decimal, '.');
  EXPECT_EQ(list, ',');
  EXPECT_EQ(thousand, ',');

  // The file is written after init and the next queries see it, so the symbols are read at each
  // query, not fixed by GEnv_Init.
  testenv::WriteFile(testenv::HomeDir() + "/win.ini",
                     "[Intl]\r\nsDecimal=,\r\nsThousand=ab\r\nsOther=x\r\n");
  ASSERT_EQ(GEnv_GetDecimalSymbol(&decimal), STATUS_OK);
  EXPECT_EQ(decimal, ',');
  ASSERT_EQ(GEnv_GetListSeparator(&list), STATUS_OK);  // missing key: the default
  EXPECT_EQ(list, ',');
  thousand = '#';
  // "ab" is two characters: the query fails and leaves its out value as it was.
  EXPECT_EQ(GEnv_GetThousandSeparator(&thousand), STATUS_FAILURE);
  EXPECT_EQ(thousand, '#');

  // A blank separator must be quoted, as blanks around values are not part of them.
  testenv::WriteFile(testenv::HomeDir() + "/win.ini", "[Intl]\r\nsThousand=\" \"\r\nsList=\r\n");
  ASSERT_EQ(GEnv_GetThousandSeparator(&thousand), STATUS_OK);
  EXPECT_EQ(thousand, ' ');
  list = '#';
  // An empty value is a failure, unlike a missing key, which gives the default.
  EXPECT_EQ(GEnv_GetListSeparator(&list), STATUS_FAILURE);
  EXPECT_EQ(list, '#');
}

TEST_F(Env, VariablesMissingOrEmptyAreNotFound) {
  ASSERT_EQ(GEnv_Init(), STATUS_OK);
  // The variable is set after init and the lookup still finds it, so it reads the process
  // environment at call time.
  ASSERT_EQ(::setenv("MARVIX_ENV_TEST", "abc", 1), 0);
  std::string value = "unchanged";
  bool found = false;
  ASSERT_EQ(GEnv_GetVariable("MARVIX_ENV_TEST", &value, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "abc");

  // Set to the empty value through the map: not found.
  ASSERT_EQ(GEnv_VariableMapForTest()->Set("MARVIX_ENV_TEST", ""), STATUS_OK);
  value = "unchanged";
  ASSERT_EQ(GEnv_GetVariable("MARVIX_ENV_TEST", &value, &found), STATUS_OK);
  EXPECT_FALSE(found);
  // A variable that is not found leaves the caller's string untouched.
  EXPECT_EQ(value, "unchanged");

  ASSERT_EQ(::unsetenv("MARVIX_ENV_TEST"), 0);
  ASSERT_EQ(GEnv_GetVariable("MARVIX_ENV_TEST", &value, &found), STATUS_OK);
  // A variable absent from the process is likewise not found, and the value is again untouched.
  EXPECT_FALSE(found);
  EXPECT_EQ(value, "unchanged");
}

}  // namespace
