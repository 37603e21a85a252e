// Test fixtures for language bundles: small bundles written with libzip in a fresh folder that
// $MARVIX_RESOURCES points at for the life of the fixture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "Langm/langm.h"
#include "Langm/langm_p.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace bundles {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline void WriteZip(const std::string& path, const Entries& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << path;
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// A bundle XRSC<code>.xrs in folder holding strings.txt with the given text.
inline void WriteBundle(const std::string& folder, const std::string& code, const std::string& strings) {
  WriteZip(folder + "/XRSC" + code + ".xrs", {{"strings.txt", strings}});
}

// Points $MARVIX_RESOURCES at a fresh folder, installs a recording box seam, registers with the
// trail; unloads the languages and closes the string file afterwards.
class LanguageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("MARVIX_RESOURCES");
    oldResources_ = old != nullptr ? old : "";
    folder_ = testenv::NewDir("lang");
    ::setenv("MARVIX_RESOURCES", folder_.c_str(), 1);
    (void)GLangm_Unload();
    GLangm_CloseStoreForTest();
  }
  void TearDown() override {
    (void)GLangm_Unload();
    GLangm_CloseStoreForTest();
    ::setenv("MARVIX_RESOURCES", oldResources_.c_str(), 1);
  }
  std::string PendingMessage() {
    std::string message;
    EXPECT_EQ(GLog_GetMessage(&message), STATUS_OK);
    return message;
  }

  std::string folder_;
  std::string oldResources_;
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope boxScope_{&boxes_};
};

}  // namespace bundles
