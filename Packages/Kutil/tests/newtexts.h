// Texts of the builder that the English bundle may not hold yet: a copy of the built English bundle
// with the given texts added where it lacks them, in a fresh folder that $MARVIX_RESOURCES points
// at while the scope lives. A text the bundle holds already keeps the bundle's wording.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/testenv.h"

namespace newtexts {

using Texts = std::vector<std::pair<std::int32_t, std::string>>;

// The texts these tests need, in English.
inline const Texts kBuilderTexts = {
    {9720, "The field %s is used by the query, so it cannot be deleted. Take it out of the query first."},
    {9721, "The band overlaps the band %s: a value can belong to one band only. Change the bounds, or remove that band first."},
    {9722, "The values of the new field %s, from %s to %s, cannot be divided into bands."},
    {9723, "The expression %s names no field. A new field is computed from the fields of the extract."},
};

class Scope {
 public:
  explicit Scope(const Texts& texts = kBuilderTexts) { Make(texts); }
  ~Scope() { ::setenv("MARVIX_RESOURCES", old_.c_str(), 1); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  void Make(const Texts& texts) {
    const char* old = std::getenv("MARVIX_RESOURCES");
    old_ = old != nullptr ? old : "";
    folder_ = testenv::NewDir("texts");
    const std::string copy = folder_ + "/XRSCeng.xrs";
    testenv::WriteFile(copy, testenv::ReadFile(old_ + "/XRSCeng.xrs"));
    int error = 0;
    zip_t* archive = zip_open(copy.c_str(), 0, &error);
    ASSERT_NE(archive, nullptr) << copy;
    zip_stat_t st;
    zip_stat_init(&st);
    ASSERT_EQ(zip_stat(archive, "strings.txt", 0, &st), 0);
    strings_.resize(static_cast<std::size_t>(st.size));
    zip_file_t* file = zip_fopen(archive, "strings.txt", 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(zip_fread(file, strings_.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(file);
    for (const auto& [id, text] : texts) {
      const std::string key = std::to_string(id) + "\t";
      if (strings_.rfind(key, 0) == 0 || strings_.find("\n" + key) != std::string::npos) continue;
      strings_ += "\n" + key + text + "\n";
    }
    zip_source_t* source = zip_source_buffer(archive, strings_.data(), strings_.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, "strings.txt", source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(archive), 0);
    ::setenv("MARVIX_RESOURCES", folder_.c_str(), 1);
  }

  std::string old_, folder_, strings_;
};

}  // namespace newtexts
