/*
 * Tests saving a view model's dimension selection as a named profile, reading it back and applying
 * it in two modes, with ScriptUi standing in for the profile dialogs and GRecordingBoxes answering
 * questions. Each test starts from its own language module, engine and read-only population sample
 * table, with a view model on dimension 0. TearDown undoes this in reverse order and restores the
 * message boxes that were active before. The file a profile lands in is looked up through the
 * "Profiles" preferences section, keyed by dimension name.
 */
#include "Files/profiles.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "Dprofl/dprofl.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

// Answers the profile dialogs from a script.
class ScriptUi : public GProfileUi {
 public:
  // Each NameProfile call takes the front pair, so a test queues one pair per expected naming; the
  // empty queue is how a test scripts the user cancelling.
  std::deque<std::pair<std::string, std::string>> names;  // name, description; none left: cancel
  std::string chosen;                                     // the profile ChooseProfiles reads
  // Handed back through ChooseProfiles as the apply mode; the tests use 1 to show all items and
  // select the profile's, and 0 to show only the profile's items.
  int mode = 0;
  // Counts every naming call, the cancelled one included, so tests can check how often the user
  // was asked.
  int namings = 0;
  Status NameProfile(const std::string&, std::string* name, std::string* description) override {
    ++namings;
    if (names.empty()) return STATUS_CANCELLED;
    *name = names.front().first;
    *description = names.front().second;
    names.pop_front();
    return STATUS_OK;
  }
  // Always cancelled, so the tests never switch to another profile file.
  Status ChooseProfileFile(std::string*) override { return STATUS_CANCELLED; }
  // An empty chosen reports a cancel with STATUS_OK; otherwise the profile named by chosen is read
  // from the file the caller passes, so applying goes through what was actually written.
  Status ChooseProfiles(const std::string& path, LanguageNumber, GDimProfile* profile, int* m,
                        bool* cancelled) override {
    *cancelled = chosen.empty();
    if (*cancelled) return STATUS_OK;
    GDimProfileFile file;
    GLOG_CHECK(file.OpenForReadOnly(path));
    GLOG_CHECK(file.ReadProfile(chosen, profile));
    GLOG_CHECK(file.Close());
    *m = mode;
    return STATUS_OK;
  }
};

class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    // Swaps in the recording boxes and keeps the previous ones, which TearDown puts back.
    previous_ = GLangm_SetMessageBoxes(&boxes_);
    dir_ = testenv::NewDir("profiles");
    ASSERT_EQ(GSamples_MakePopulation(dir_ + "/" + GSAMPLES_POPULATION_FILE), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(dir_ + "/" + GSAMPLES_POPULATION_FILE, ORBIS_OPEN_READ_ONLY, &table_), STATUS_OK);
    vm_ = std::make_unique<GViewModel>();
    ASSERT_EQ(vm_->AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_->SetCurrentDimension(0), STATUS_OK);
  }
  void TearDown() override {
    (void)vm_->ReleaseTableData();
    vm_.reset();
    EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    (void)GOrbis_StopEngine();
    GLangm_SetMessageBoxes(previous_);
    (void)GLangm_Unload();
  }
  std::string Registered(const std::string& dimension) {
    // The "<missing>" default lets tests tell an unregistered dimension from any real path; 300 is
    // the buffer length passed.
    return GPosix_GetPrivateProfileString("Profiles", dimension.c_str(), "<missing>", 300, GPREFS_FILE);
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxes* previous_ = nullptr;
  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  std::unique_ptr<GViewModel> vm_;
};

TEST_F(ProfilesTest, ASavedProfileComesBackFromItsFileAndShowsOrSelectsItsItems) {
  // The range is inclusive: items 2 to 4 give the three codes counted below.
  ASSERT_EQ(vm_->AddSelectionRange(0, 2, 4), STATUS_OK);  // R03, R04, R05
  ScriptUi ui;
  ui.names = {{"south", "The south"}};
  // Dimension 0 of the population sample is registered under "Region", so its file is the home
  // folder plus "Region.qxp".
  ASSERT_EQ(GMarvix_SaveProfile(vm_.get(), &ui), STATUS_OK);
  const std::string path = Registered("Region");
  EXPECT_EQ(path, testenv::HomeDir() + "/Region.qxp");
  GDimProfileFile file;
  ASSERT_EQ(file.OpenForReadOnly(path), STATUS_OK);
  GDimProfile read;
  ASSERT_EQ(file.ReadProfile("south", &read), STATUS_OK);
  ASSERT_EQ(file.Close(), STATUS_OK);
  std::string description;
  ASSERT_EQ(read.GetDescription(&description, 1), STATUS_OK);
  EXPECT_EQ(description, "The south");
  std::int32_t codes = 0;
  ASSERT_EQ(read.GetCodeCount(&codes), STATUS_OK);
  EXPECT_EQ(codes, 3);

  // Mode 1 shows every item and selects the profile's; mode 0 shows only them.
  ASSERT_EQ(vm_->ClearSelection(0), STATUS_OK);
  // Enabled because a profile file is now registered for the current dimension; compare the false
  // result for an unregistered one in the cancel test.
  EXPECT_TRUE(GMarvix_ApplyProfileEnabled(vm_.get()));
  ui.chosen = "south";
  ui.mode = 1;
  ASSERT_EQ(GMarvix_ApplyProfile(vm_.get(), &ui), STATUS_OK);
  std::int32_t n = 0;
  ASSERT_EQ(vm_->GetSelectionCount(0, &n), STATUS_OK);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(vm_->GetVisibleItemCount(0, &n), STATUS_OK);
  // Mode 1 keeps all 11 items visible and only changes the selection.
  EXPECT_EQ(n, 11);
  ui.mode = 0;
  ASSERT_EQ(GMarvix_ApplyProfile(vm_.get(), &ui), STATUS_OK);
  ASSERT_EQ(vm_->GetVisibleItemCount(0, &n), STATUS_OK);
  EXPECT_EQ(n, 3);
  std::string code;
  ASSERT_EQ(vm_->GetVisibleItemCode(0, 0, &code), STATUS_OK);
  // The lowest selected item comes first among the three visible.
  EXPECT_EQ(code, "R03");

  // A second save under the same name asks first; No brings the naming back, Yes replaces.
  ASSERT_EQ(vm_->ShowAllItems(0), STATUS_OK);
  // The first pair collides with the existing "south"; answering No discards it and asks for a
  // name again, and the second pair is accepted with Yes. That gives two namings and two boxes,
  // the first naming the profile.
  ui.names = {{"south", ""}, {"south", "again"}};
  boxes_.QueueAnswer(GBoxResult::No);
  boxes_.QueueAnswer(GBoxResult::Yes);
  ui.namings = 0;
  ASSERT_EQ(GMarvix_SaveProfile(vm_.get(), &ui), STATUS_OK);
  EXPECT_EQ(ui.namings, 2);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_NE(boxes_.boxes()[0].text.find("south"), std::string::npos);
}

// A time series' profile holds its periods as dates: applied, the items of those dates show or
// are selected.
TEST_F(ProfilesTest, ATimeSeriesProfileShowsAndSelectsTheItemsOfItsDates) {
  TableHandle monthly = ORBIS_NO_TABLE;
  ASSERT_EQ(GSamples_MakeMonthly(dir_ + "/" + GSAMPLES_MONTHLY_FILE), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(dir_ + "/" + GSAMPLES_MONTHLY_FILE, ORBIS_OPEN_READ_ONLY, &monthly), STATUS_OK);
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(monthly), STATUS_OK);
    std::int32_t count = 0, d = -1;
    ASSERT_EQ(vm.GetDimensionCount(&count), STATUS_OK);
    // Stops at the first time-series dimension; d stays -1 when none exists, which the assert
    // catches.
    for (std::int32_t k = 0; k < count && d < 0; ++k) {
      std::int32_t type = 0;
      ASSERT_EQ(vm.GetDimensionType(k, &type), STATUS_OK);
      if (type == ORBIS_DIM_TIME_SERIES) d = k;
    }
    ASSERT_GE(d, 0);
    ASSERT_EQ(vm.SetCurrentDimension(d), STATUS_OK);
    std::int32_t all = 0;
    ASSERT_EQ(vm.GetVisibleItemCount(d, &all), STATUS_OK);
    // Items 3 to 5 are selected; the code of item 3 is kept to check that it is the first visible
    // item after mode 0.
    ASSERT_EQ(vm.AddSelectionRange(d, 3, 5), STATUS_OK);
    std::string first;
    ASSERT_EQ(vm.GetVisibleItemCode(d, 3, &first), STATUS_OK);
    ScriptUi ui;
    ui.names = {{"spring", ""}};
    ASSERT_EQ(GMarvix_SaveProfile(&vm, &ui), STATUS_OK);
    ASSERT_EQ(vm.ClearSelection(d), STATUS_OK);

    ui.chosen = "spring";
    ui.mode = 0;
    ASSERT_EQ(GMarvix_ApplyProfile(&vm, &ui), STATUS_OK);
    std::int32_t n = 0;
    ASSERT_EQ(vm.GetVisibleItemCount(d, &n), STATUS_OK);
    EXPECT_EQ(n, 3);
    std::string code;
    ASSERT_EQ(vm.GetVisibleItemCode(d, 0, &code), STATUS_OK);
    EXPECT_EQ(code, first);
    ui.mode = 1;
    ASSERT_EQ(GMarvix_ApplyProfile(&vm, &ui), STATUS_OK);
    ASSERT_EQ(vm.GetVisibleItemCount(d, &n), STATUS_OK);
    // Mode 1 brings back every item counted before the selection.
    EXPECT_EQ(n, all);
    ASSERT_EQ(vm.GetSelectionCount(d, &n), STATUS_OK);
    EXPECT_EQ(n, 3);
    (void)vm.ReleaseTableData();
  }
  EXPECT_EQ(GOrbis_CloseTable(&monthly), STATUS_OK);
}

TEST_F(ProfilesTest, ACancelledFirstSaveLeavesNoFileAndAProfileOfUnknownCodesChangesNothing) {
  ScriptUi ui;  // no name: the naming is cancelled
  // Dimension 1 is registered under "Sex"; nothing was saved for it yet.
  ASSERT_EQ(vm_->SetCurrentDimension(1), STATUS_OK);
  // The empty names queue cancels the naming, so no file is written and nothing is registered.
  EXPECT_EQ(GMarvix_SaveProfile(vm_.get(), &ui), STATUS_CANCELLED);
  EXPECT_EQ(Registered("Sex"), "<missing>");
  EXPECT_FALSE(testenv::FileExists(testenv::HomeDir() + "/Sex.qxp"));
  EXPECT_FALSE(GMarvix_ApplyProfileEnabled(vm_.get()));

  // A code of a profile that names no item of the dimension: text 153, nothing changes.
  GDimProfileImport import;
  ASSERT_EQ(import.SetDimensionName("Sex"), STATUS_OK);
  ASSERT_EQ(import.SetName("odd"), STATUS_OK);
  ASSERT_EQ(import.SetFilePath("Sex"), STATUS_OK);
  // Builds a profile "odd" whose codes X and Y match no item of the Sex dimension; applying it
  // cancels and leaves both items visible.
  testenv::WriteFile(dir_ + "/odd.txt", "X\nY\n");
  ASSERT_EQ(GMarvix_ProfileFromCodeList(&import, dir_ + "/odd.txt", &ui), STATUS_OK);
  ui.chosen = "odd";
  EXPECT_EQ(GMarvix_ApplyProfile(vm_.get(), &ui), STATUS_CANCELLED);
  std::int32_t n = 0;
  ASSERT_EQ(vm_->GetVisibleItemCount(1, &n), STATUS_OK);
  EXPECT_EQ(n, 2);
}

TEST_F(ProfilesTest, MoreThan5000ItemsAreRefusedBeforeAnythingIsWritten) {
  TableHandle big = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(dir_ + "/big.qxt", &big, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(big, "Many", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_BuildCodeIndex(big, 0), STATUS_OK);
  std::int32_t item = 0;
  // The loop runs PROFILE_MAX_CODES + 1 times, one item over the limit; the code index is built
  // only while the items are added.
  for (int i = 0; i <= PROFILE_MAX_CODES; ++i) ASSERT_EQ(GOrbis_AddItem(big, 0, "I" + std::to_string(i), &item), STATUS_OK);
  ASSERT_EQ(GOrbis_DropCodeIndex(big, 0), STATUS_OK);
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(big), STATUS_OK);
    ASSERT_EQ(vm.SetCurrentDimension(0), STATUS_OK);
    ScriptUi ui;
    ui.names = {{"all", ""}};
    // With nothing selected, the whole dimension counts, so the save is refused before any naming
    // call, after one box quoting the limit.
    EXPECT_EQ(GMarvix_SaveProfile(&vm, &ui), STATUS_CANCELLED);
    EXPECT_EQ(ui.namings, 0);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_NE(boxes_.boxes()[0].text.find("5000"), std::string::npos);
    EXPECT_EQ(Registered("Many"), "<missing>");
    // One item fewer is saved.
    ASSERT_EQ(vm.AddSelectionRange(0, 0, PROFILE_MAX_CODES - 1), STATUS_OK);
    ASSERT_EQ(GMarvix_SaveProfile(&vm, &ui), STATUS_OK);
    EXPECT_NE(Registered("Many"), "<missing>");
    (void)vm.ReleaseTableData();
  }
  ASSERT_EQ(GOrbis_CloseTable(&big), STATUS_OK);
}

TEST_F(ProfilesTest, CodeListsKeepTheirLinesAndMoreThan5000CodesWriteNothing) {
  struct Case {
    const char* text;
    std::vector<std::string> codes;
  };
  // CRLF and LF both end a line, a last line without a newline is still a code, and an empty line
  // is kept as an empty code.
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},
      {"A\n\nB\n", {"A", "", "B"}},
  };
  for (const Case& c : cases) {
    GDimProfileImport p;
    p.SetBuffer(c.text);
    ASSERT_EQ(p.AddCodesFromBuffer(), STATUS_OK);
    std::vector<std::string> got;
    bool stop = false;
    // The callback collects each code into the vector passed as ctx and never sets the stop flag.
    ASSERT_EQ(p.ForEachCode([](const std::string& code, void* ctx, bool*) {
      static_cast<std::vector<std::string>*>(ctx)->push_back(code);
      return STATUS_OK;
    }, &got, &stop), STATUS_OK);
    EXPECT_EQ(got, c.codes) << c.text;
  }

  std::string list;
  // PROFILE_MAX_CODES + 1 lines, one over the limit.
  for (int i = 0; i <= PROFILE_MAX_CODES; ++i) list += "C" + std::to_string(i) + "\n";
  testenv::WriteFile(dir_ + "/many.txt", list);
  // A dimension name that would climb out of the settings folder lands inside it.
  GDimProfileImport p;
  // The registry key stays the raw name; only the file name is reduced.
  ASSERT_EQ(p.SetDimensionName("../../etc"), STATUS_OK);
  ASSERT_EQ(p.SetName("many"), STATUS_OK);
  ASSERT_EQ(p.SetFilePath("../../etc"), STATUS_OK);
  ScriptUi ui;
  EXPECT_EQ(GMarvix_ProfileFromCodeList(&p, dir_ + "/many.txt", &ui), STATUS_CANCELLED);
  ASSERT_FALSE(boxes_.boxes().empty());
  std::string expected;
  ASSERT_EQ(GLangm_FormatText(PROFILE_TEXT_TOO_MANY_CODES, &expected, PROFILE_MAX_CODES), STATUS_OK);
  EXPECT_EQ(boxes_.boxes().back().text, expected);
  const std::string path = Registered("../../etc");
  EXPECT_EQ(path, testenv::HomeDir() + "/et.qxp");  // the first eight characters, name letters only
  GDimProfileFile file;
  ASSERT_EQ(file.OpenForReadOnly(path), STATUS_OK);
  bool found = true;
  // Section "many" is absent, so the refused import wrote no profile into the file.
  ASSERT_EQ(file.FindSection("many", &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(file.Close(), STATUS_OK);
}

}  // namespace
