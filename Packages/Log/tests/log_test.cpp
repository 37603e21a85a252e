/*
 * Tests the per-process error trail: registering a process, recording traced statuses into a
 * bounded list with a separate order list, the pending message, mapping exceptions to statuses,
 * the catch-all macro, and writing entries and a header to the log file. The fixture resets all
 * log state before and after each test. Register sets the simulated process id first, so later
 * calls are credited to that process until another id is set.
 */
#include "Log/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "Log/log_p.h"
#include "support/testenv.h"

namespace {

// Resetting on both sides keeps one test's registrations, entries and settings from leaking into
// the next.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { GLog_ResetForTest(); }
  void TearDown() override { GLog_ResetForTest(); }
  // The id is set before GLog_Register because registration takes the current process id. A failed
  // ASSERT here only leaves this helper, not the calling test.
  void Register(std::uint32_t pid, const char* name = "marvix.log") {
    GLog_SetProcessIdForTest(pid);
    ASSERT_EQ(GLog_Register(name), STATUS_OK);
  }
};

// STATUS_CANCELLED comes back unchanged but leaves the trail empty, while tracing STATUS_OK still
// adds an entry, so the count goes from 0 to 1.
TEST_F(LogTest, CancelIsNeverRecordedButSuccessIs) {
  Register(100);
  EXPECT_EQ(GLog_TraceError("a.cpp", 1, STATUS_CANCELLED), STATUS_CANCELLED);
  EXPECT_EQ(GLog_EntryCountForTest(), 0);
  EXPECT_EQ(GLog_TraceError("a.cpp", 2, STATUS_OK), STATUS_OK);
  EXPECT_EQ(GLog_EntryCountForTest(), 1);
}

// Trace i passes line i and status 5100 + i. The extra trace is still returned but not stored, and
// order place k holds the entry with line k. So a full trail keeps the first GLOG_MAX_ENTRIES
// traces in the order they were made.
TEST_F(LogTest, FullTrailKeepsTheOldestEntriesInOrder) {
  Register(100);
  for (int i = 0; i < GLOG_MAX_ENTRIES + 1; ++i) EXPECT_EQ(GLog_TraceError("a.cpp", i, 5100 + i), 5100 + i);
  EXPECT_EQ(GLog_EntryCountForTest(), GLOG_MAX_ENTRIES);
  for (int place = 0; place < GLOG_MAX_ENTRIES; ++place)
    EXPECT_EQ(GLog_EntryForTest(GLog_OrderForTest(place)).line, static_cast<std::uint32_t>(place));
}

TEST_F(LogTest, UnregisteringPacksTheOrderList) {
  Register(1);
  Register(2);
  GLog_SetProcessIdForTest(1);
  GLog_TraceError("a.cpp", 10, 5000);
  GLog_SetProcessIdForTest(2);
  GLog_TraceError("b.cpp", 20, 5000);
  GLog_SetProcessIdForTest(1);
  GLog_TraceError("a.cpp", 30, 5000);
  GLog_SetProcessIdForTest(2);
  ASSERT_EQ(GLog_Unregister(), STATUS_OK);
  EXPECT_EQ(GLog_EntryCountForTest(), 2);
  EXPECT_EQ(GLog_EntryForTest(GLog_OrderForTest(0)).line, 10u);
  EXPECT_EQ(GLog_EntryForTest(GLog_OrderForTest(1)).line, 30u);
  for (int place = 2; place < GLOG_MAX_ENTRIES; ++place) EXPECT_EQ(GLog_OrderForTest(place), -1);
}

// Process 9 never registered. A plain trace passes its status through, a text trace reports
// STATUS_FAILURE, the message and clear calls report STATUS_NOT_INITIALISED, and nothing is
// recorded.
TEST_F(LogTest, UnregisteredCallerChangesNothing) {
  Register(1);
  GLog_SetProcessIdForTest(9);
  EXPECT_EQ(GLog_TraceError("a.cpp", 1, 5123), 5123);
  EXPECT_EQ(GLog_TraceErrorText("a.cpp", 1, "x"), STATUS_FAILURE);
  EXPECT_EQ(GLog_SetMessage("x"), STATUS_NOT_INITIALISED);
  std::string m;
  EXPECT_EQ(GLog_GetMessage(&m), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GLog_Clear(), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GLog_EntryCountForTest(), 0);
}

// The same id is refused a second time. Once ids 1 to GLOG_MAX_PROCESSES hold every slot, a new id
// gets STATUS_NO_PROCESS_SLOT.
TEST_F(LogTest, RegistrationLimits) {
  Register(1);
  EXPECT_EQ(GLog_Register("marvix.log"), STATUS_ALREADY_REGISTERED);
  for (std::uint32_t pid = 2; pid <= GLOG_MAX_PROCESSES; ++pid) Register(pid);
  GLog_SetProcessIdForTest(1000);
  EXPECT_EQ(GLog_Register("marvix.log"), STATUS_NO_PROCESS_SLOT);
}

// Only spaces are cut, from both ends. Inner runs of spaces, tabs and newlines stay, and an
// all-space text becomes empty. m starts as "stale" to show that GetMessage overwrites it.
TEST_F(LogTest, PendingMessageIsTrimmedOfBlanksOnly) {
  Register(1);
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {{"   ", ""}, {"", ""}, {"  two  words ", "two  words"}, {"x", "x"}, {"\tkeep\n", "\tkeep\n"}};
  for (const auto& c : cases) {
    ASSERT_EQ(GLog_SetMessage(c.in), STATUS_OK);
    std::string m = "stale";
    ASSERT_EQ(GLog_GetMessage(&m), STATUS_OK);
    EXPECT_EQ(m, c.stored) << '"' << c.in << '"';
  }
}

// A recorded text trace stores the trimmed text. The final read is empty, so neither the earlier
// text survives Clear nor does the trace dropped by the full trail store "dropped".
TEST_F(LogTest, TraceTextSetsMessageOnlyWhenRecorded) {
  Register(1);
  EXPECT_EQ(GLog_TraceErrorText("a.cpp", 5, " Disk gone "), STATUS_FAILURE);
  std::string m;
  ASSERT_EQ(GLog_GetMessage(&m), STATUS_OK);
  EXPECT_EQ(m, "Disk gone");
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  for (int i = 0; i < GLOG_MAX_ENTRIES; ++i) GLog_TraceError("a.cpp", i, 5000);
  EXPECT_EQ(GLog_TraceErrorText("a.cpp", 5, "dropped"), STATUS_FAILURE);
  ASSERT_EQ(GLog_GetMessage(&m), STATUS_OK);
  EXPECT_EQ(m, "");
}

// Each file cause listed maps to the status beside it. Memory, not-supported and other platform
// exceptions get their own statuses. A user exception maps to STATUS_CANCELLED and, like a traced
// cancel, adds no entry.
TEST_F(LogTest, ExceptionsMapToStatuses) {
  Register(1);
  struct Case {
    int cause;
    Status st;
  } causes[] = {{0, 5000}, {1, 5000}, {2, 5026}, {3, 5015}, {9, 5004}, {11, 5022}, {14, 5025}, {15, 5000}};
  for (const auto& c : causes) {
    FileException fe(c.cause);
    EXPECT_EQ(GLog_ExceptionToCode(&fe), c.st) << c.cause;
  }
  MemoryException me;
  NotSupportedException ns;
  PlatformException other;
  EXPECT_EQ(GLog_ExceptionToCode(&me), STATUS_NO_MEMORY);
  EXPECT_EQ(GLog_ExceptionToCode(&ns), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(GLog_ExceptionToCode(&other), STATUS_FAILURE);
  const int before = GLog_EntryCountForTest();
  UserException ue;
  EXPECT_EQ(GLog_ExceptionToCode(&ue), STATUS_CANCELLED);
  EXPECT_EQ(GLog_EntryCountForTest(), before);
}

// GLOG_CATCH_ALL turns whatever is thrown into the returned status. A ThrownStatus keeps its own
// value, bad_alloc becomes STATUS_NO_MEMORY, a disk-full FileException becomes 5024, and an int
// falls through to STATUS_FAILURE.
Status Throws(int what) {
  try {
    switch (what) {
      case 0: throw ThrownStatus{5017};
      case 1: throw std::bad_alloc();
      case 2: throw FileException(FileException::diskFull);
      default: throw 42;
    }
  }
  GLOG_CATCH_ALL
}

// Each of the four caught throws records one entry, and the first entry's path is this test file.
TEST_F(LogTest, CatchAllTracesAtTheHandler) {
  Register(1);
  EXPECT_EQ(Throws(0), 5017);
  EXPECT_EQ(Throws(1), STATUS_NO_MEMORY);
  EXPECT_EQ(Throws(2), 5024);
  EXPECT_EQ(Throws(3), STATUS_FAILURE);
  EXPECT_EQ(GLog_EntryCountForTest(), 4);
  EXPECT_STREQ(GLog_EntryForTest(GLog_OrderForTest(0)).sourcePath, "Packages/Log/tests/log_test.cpp");
}

TEST_F(LogTest, LogFileLinesAreExact) {
  Register(345);
  GLog_SetTimeForTest(1700000000);  // 2023-11-14 22:13:20 UTC
  GLog_TraceError("Packages/Str/str.cpp", 77, STATUS_NO_MEMORY);
  std::string path;
  ASSERT_EQ(GLog_GetLogPath(&path), STATUS_OK);
  EXPECT_EQ(path, testenv::TempDir() + "/marvix.log");
  ASSERT_EQ(GLog_ReportEvents("MVXT5"), STATUS_OK);
  // The line is compared byte for byte, so any change to field spacing, to the status written as a
  // number (5001 here) or to the CRLF ending breaks it.
  EXPECT_EQ(testenv::ReadFile(path), "20231114 22:13:20    MVXT5   345 N 5001 Packages/Str/str.cpp(77)\r\n");
  // Writing out keeps the entries; a second write appends them again.
  ASSERT_EQ(GLog_ReportEvents("MVXT5"), STATUS_OK);
  // The line above is 66 characters with its CRLF, so two reports give 132.
  EXPECT_EQ(testenv::ReadFile(path).size(), 2 * 66u);
}

// Writing the header replaces the old contents. rfind with position 0 checks that the file starts
// with the header; it does not search for it later in the text.
TEST_F(LogTest, HeaderStartsANewFile) {
  Register(1);
  std::string path;
  ASSERT_EQ(GLog_GetLogPath(&path), STATUS_OK);
  testenv::WriteFile(path, "old contents");
  ASSERT_EQ(GLog_WriteHeader(5, 0, 12), STATUS_OK);
  const std::string text = testenv::ReadFile(path);
  EXPECT_EQ(text.rfind("Marvix Tables Log File\r\nVersion 5.0 - Build 12\r\nExecutable: 64 bit\r\nDirectory: ", 0), 0u);
  EXPECT_NE(text.find("\r\nOperating System: Linux"), std::string::npos);
  EXPECT_NE(text.find("\r\nTemp Directory: " + testenv::TempDir() + "\r\n\r\n===Start of Log===\r\n"),
            std::string::npos);
}

// TEMP names a folder of 251 characters, which leaves no room for the name, so the log goes to the
// folder in TMP. The final check shows that the first registration's destination holds for later
// registrations.
TEST_F(LogTest, DestinationFolderNeedsRoomForTheName) {
  const std::string longTemp(250, 'x');
  ::setenv("TEMP", ("/" + longTemp).c_str(), 1);
  ::setenv("TMP", testenv::TempDir().c_str(), 1);
  Register(1);
  std::string path;
  ASSERT_EQ(GLog_GetLogPath(&path), STATUS_OK);
  EXPECT_EQ(path, testenv::TempDir() + "/marvix.log");
  ::setenv("TEMP", testenv::TempDir().c_str(), 1);
  // A second registration with another name does not move the log.
  GLog_SetProcessIdForTest(2);
  ASSERT_EQ(GLog_Register("other.log"), STATUS_OK);
  ASSERT_EQ(GLog_GetLogPath(&path), STATUS_OK);
  EXPECT_EQ(path, testenv::TempDir() + "/marvix.log");
}

// With neither variable set, the log goes to the home folder. Both are set again so that later
// tests find a temporary folder.
TEST_F(LogTest, NoTemporaryFolderUsesTheSettingsFolder) {
  ::unsetenv("TEMP");
  ::unsetenv("TMP");
  Register(1);
  std::string path;
  ASSERT_EQ(GLog_GetLogPath(&path), STATUS_OK);
  EXPECT_EQ(path, testenv::HomeDir() + "/marvix.log");
  ::setenv("TEMP", testenv::TempDir().c_str(), 1);
  ::setenv("TMP", testenv::TempDir().c_str(), 1);
}

// An empty name gives no file path, yet reporting still succeeds.
TEST_F(LogTest, UnnamedRegistrationGoesToTheSystemLog) {
  Register(1, "");
  std::string path;
  EXPECT_EQ(GLog_GetLogPath(&path), STATUS_LOG_NOT_FILE);
  GLog_TraceError("a.cpp", 1, 5000);
  EXPECT_EQ(GLog_ReportEvents("MVXT5"), STATUS_OK);
}

// The 259-character name fails with STATUS_LOG_NO_FOLDER, but the process is still registered.
TEST_F(LogTest, OverlongNamesAreRefused) {
  GLog_SetProcessIdForTest(1);
  EXPECT_EQ(GLog_Register(std::string(259, 'n').c_str()), STATUS_LOG_NO_FOLDER);
  std::string path;
  EXPECT_EQ(GLog_GetLogPath(&path), STATUS_LOG_NOT_FILE);  // registration stands, no destination
}

// Registration accepts a folder that does not exist; the failure only shows when reporting opens
// the file.
TEST_F(LogTest, LogOpenFailureIsReported) {
  ::setenv("TEMP", (testenv::TempDir() + "/missing-folder").c_str(), 1);
  Register(1);
  GLog_TraceError("a.cpp", 1, 5000);
  EXPECT_EQ(GLog_ReportEvents("MVXT5"), STATUS_LOG_OPEN);
  ::setenv("TEMP", testenv::TempDir().c_str(), 1);
}

}  // namespace
