// The base of the wx layer's unit tests: wx is started once for a suite, without a main window
// or an event loop. Without a display GTK does not start, but bitmaps, the PDF surface, cairo and
// pango need none: the failure is only logged, and the log is muted while wx starts.
#pragma once

#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

class WxSuiteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wxLog::EnableLogging(false);
    init_ = new wxInitializer();
    wxLog::EnableLogging(true);
  }
  static void TearDownTestSuite() {
    delete init_;
    init_ = nullptr;
  }

 private:
  inline static wxInitializer* init_ = nullptr;
};
