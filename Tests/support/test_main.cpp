// The main of every test binary: gives the process its own settings and temporary folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <ctime>

#include "support/testenv.h"

int main(int argc, char** argv) {
  ::setenv("MARVIX_HOME", testenv::HomeDir().c_str(), 1);
  for (const char* var : {"TEMP", "TMP", "TMPDIR"}) ::setenv(var, testenv::TempDir().c_str(), 1);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  if (std::getenv("MARVIX_RESOURCES") == nullptr) ::setenv("MARVIX_RESOURCES", MARVIX_TEST_RESOURCES, 1);
  ::setenv("MARVIX_TEST", "1", 1);
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
