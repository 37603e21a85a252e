// A fixture for container tests that read the error trail.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Log/log.h"
#include "Log/log_p.h"

namespace containers_test {

struct TrailEntry {
  Status status;
  std::string path;
  friend bool operator==(const TrailEntry&, const TrailEntry&) = default;
  friend std::ostream& operator<<(std::ostream& os, const TrailEntry& e) {
    return os << "{" << e.status << ", " << e.path << "}";
  }
};

// The recorded entries, oldest first.
inline std::vector<TrailEntry> Trail() {
  std::vector<TrailEntry> out;
  for (int place = 0; place < GLOG_MAX_ENTRIES; ++place) {
    const int number = GLog_OrderForTest(place);
    if (number < 0) break;
    const GLogEntryView e = GLog_EntryForTest(number);
    out.push_back({e.status, e.sourcePath});
  }
  return out;
}

// Each test starts with an empty trail, registered so that failures are recorded.
class TrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GLog_ResetForTest();
    ASSERT_EQ(GLog_Register("marvix.log"), STATUS_OK);
  }
  void TearDown() override { GLog_ResetForTest(); }
  void ClearTrail() { ASSERT_EQ(GLog_Clear(), STATUS_OK); }
};

}  // namespace containers_test
