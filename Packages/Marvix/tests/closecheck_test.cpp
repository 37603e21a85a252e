// The close check of a table's window, case by case.
#include "Marvix/closecheck.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

TEST(CloseCheckTest, Cases) {
  testenv::LogScope log;
  // Each case gives the facts, the box's answer and the save's status. It expects whether the box
  // was asked, which save kind was asked for, the close decision, the unsaved flag and whether a
  // failure was reported.
  struct Case {
    const char* what;
    GCloseFacts facts;
    GBoxResult answer;
    Status saveStatus;
    bool asked;
    int saves;       // -1 none, else the GCloseSave asked for
    bool mayClose;
    bool unsaved;
    bool reported;
  };
  // The command-running flag keeps its default here; busy sets it afterwards.
  const auto facts = [](bool temporary, int fileType, int dims, int state = 0, bool unsaved = false) {
    GCloseFacts f;
    f.temporary = temporary;
    f.fileType = fileType;
    f.dimensionCount = dims;
    f.docState = state;
    f.docUnsaved = unsaved;
    return f;
  };
  GCloseFacts busy = facts(true, 0, 3);
  busy.commandRunning = true;
  // Save kinds are compared as ints, so that -1 in a case means no save was asked for.
  const int saveAs = static_cast<int>(GCloseSave::SaveAs), exportIt = static_cast<int>(GCloseSave::Export);
  const Case cases[] = {
      {"a command runs", busy, GBoxResult::Yes, 0, false, -1, false, false, false},
      {"a table file closes", facts(false, 0, 3), GBoxResult::Yes, 0, false, -1, true, false, false},
      {"a temporary table of one dimension closes", facts(true, 0, 1), GBoxResult::Yes, 0, false, -1, true, false,
       false},
      {"a built table is never asked about", facts(true, 0, 3, 4), GBoxResult::Yes, 0, false, -1, true, true, false},
      {"a worksheet is asked about and No loses it on purpose", facts(true, 0, 3, 1), GBoxResult::No, 0, true, -1,
       true, true, false},
      {"a percent distribution is asked about and Yes saves it", facts(true, 0, 2, 2), GBoxResult::Yes, 0, true,
       saveAs, true, false, false},
      {"a one-dimension worksheet closes without a question", facts(true, 0, 1, 1), GBoxResult::Yes, 0, false, -1,
       true, true, false},
      {"cancel keeps it open", facts(true, 0, 3), GBoxResult::Cancel, 0, true, -1, false, false, false},
      {"no closes unsaved", facts(true, 0, 3, 0, true), GBoxResult::No, 0, true, -1, true, true, false},
      {"yes saves as a table", facts(true, 0, 3, 0, true), GBoxResult::Yes, 0, true, saveAs, true, false, false},
      {"yes exports a structure", facts(true, 1, 1), GBoxResult::Yes, 0, true, exportIt, true, false, false},
      {"a cancelled save keeps it open", facts(true, 0, 3, 0, true), GBoxResult::Yes, STATUS_CANCELLED, true, saveAs,
       false, true, false},
      {"a failed save keeps it open and is reported", facts(true, 0, 3, 0, true), GBoxResult::Yes, 6242, true,
       saveAs, false, true, true},
  };
  for (const Case& c : cases) {
    bool asked = false, reported = false;
    int saved = -1;
    GCloseSteps steps;
    // refuseBusy always succeeds here, yet the busy case still expects no question, no save and no
    // close.
    steps.refuseBusy = [] { return STATUS_OK; };
    steps.ask = [&](GBoxResult* answer) {
      asked = true;
      *answer = c.answer;
      return STATUS_OK;
    };
    steps.save = [&](GCloseSave kind) {
      saved = static_cast<int>(kind);
      // Each save returns the case's status: 0 is a successful save, while STATUS_CANCELLED and
      // 6242 are failed ones.
      return c.saveStatus;
    };
    steps.report = [&](Status) { reported = true; };
    bool mayClose = false, unsaved = false;
    // The decision itself returns OK even when a save fails or is cancelled; the outcome shows
    // only in the flags and the report.
    ASSERT_EQ(GMarvix_DecideClose(c.facts, steps, &mayClose, &unsaved), STATUS_OK) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(saved, c.saves) << c.what;
    EXPECT_EQ(mayClose, c.mayClose) << c.what;
    EXPECT_EQ(unsaved, c.unsaved) << c.what;
    EXPECT_EQ(reported, c.reported) << c.what;
  }
  // A question that cannot be asked keeps the window open.
  GCloseSteps failing;
  // Only ask is set, and it fails with 5000. The decision must return that status and clear
  // mayClose, which starts out true.
  failing.ask = [](GBoxResult*) { return Status{5000}; };
  bool mayClose = true, unsaved = false;
  EXPECT_EQ(GMarvix_DecideClose(facts(true, 0, 3), failing, &mayClose, &unsaved), 5000);
  EXPECT_FALSE(mayClose);
}

}  // namespace
