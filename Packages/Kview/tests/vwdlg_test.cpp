/*
 * Runs the view-file dialog against recorded message boxes and a scripted file dialog. The
 * population table is open as the current view, and the acceptance callback fits only when both
 * views have the same dimension count.
 */
#include "Kview/vwdlg.h"

#include <gtest/gtest.h>

#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

TEST(ViewFileDialog, OnlyATableWhoseViewFitsIsTakenAndAMissingFileIsRefusedSilently) {
  testenv::LogScope log;
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  GRecordingBoxes boxes;
  GMessageBoxes* previous = GLangm_SetMessageBoxes(&boxes);
  GRecordingDialogs dialogs;
  GFileDialogsScope scope(&dialogs);
  const std::string dir = testenv::NewDir("viewfile");
  const std::string population = dir + "/population.qxt", other = dir + "/other.qxt", monthly = dir + "/monthly.qxt";
  ASSERT_EQ(GSamples_MakePopulation(population), STATUS_OK);
  ASSERT_EQ(GSamples_MakePopulation(other), STATUS_OK);
  ASSERT_EQ(GSamples_MakeMonthly(monthly), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(population, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    int calls = 0;
    const GViewFileAcceptance fits = [&calls](GViewModel& chosen, GViewModel& current, bool* accept) {
      ++calls;
      std::int32_t a = 0, b = 0;
      GLOG_CHECK(chosen.GetDimensionCount(&a));
      GLOG_CHECK(current.GetDimensionCount(&b));
      *accept = a == b;
      return STATUS_OK;
    };
    // The queued paths are offered in turn within one showing of the dialog. The missing file is
    // refused before the callback runs, the monthly table is refused by the callback, and the
    // other population table is taken. So the callback runs twice and two refusals are recorded.
    dialogs.QueuePath(dir + "/missing.qxt");
    dialogs.QueuePath(monthly);
    dialogs.QueuePath(other);
    std::string path;
    ASSERT_EQ(GVwdlg_ChooseViewFile(vm, fits, &path), STATUS_OK);
    EXPECT_EQ(path, other);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    // The dialog starts at the file name of the current view's table.
    EXPECT_EQ(dialogs.shown()[0].name, "population.qxt");
    EXPECT_EQ(dialogs.shown()[0].refused.size(), 2u);
    ASSERT_EQ(boxes.boxes().size(), 1u);  // the table that does not fit; the missing file says nothing
    EXPECT_NE(boxes.boxes()[0].text.find("monthly.qxt"), std::string::npos);
    dialogs.QueueCancel();
    // A cancel comes back as STATUS_CANCELLED, not as an error.
    EXPECT_EQ(GVwdlg_ChooseViewFile(vm, fits, &path), STATUS_CANCELLED);
    (void)vm.ReleaseTableData();
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  (void)GOrbis_StopEngine();
  GLangm_SetMessageBoxes(previous);
  (void)GLangm_Unload();
}

}  // namespace
