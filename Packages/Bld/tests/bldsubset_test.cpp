// Extract subsets of the sample extract: the chosen fields and the records of the constraint in a
// new extract that reopens as one, its identity, and every failure leaving no file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Bld/bldsubset.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Lang/lang.h"
#include "Ldqxx/ldqxx.h"
#include "Nfile/nfile.h"
#include "Nodex/nodexio_p.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Query/query.h"
#include "Samples/extractgen.h"
#include "Srcfld/srcfld.h"
#include "support/extractfix.h"
#include "support/fileslist.h"
#include "support/testenv.h"

namespace {

constexpr std::int32_t kCount = 300;

class CancelIn : public GNullJobStatus {
 public:
  explicit CancelIn(int at) : at_(at) {}
  Status PushRange(std::uint32_t, std::uint32_t) override { return ++pushes_ == at_ ? STATUS_CANCELLED : 0; }

 private:
  int at_;
  int pushes_ = 0;
};


class SubsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("subset");
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_, kCount), STATUS_OK);
    ASSERT_EQ(fields_.AttachEx(&def_, GLANG_ENGLISH, GLANG_ENGLISH, GSRCFLD_CODE_FILE_TEXTS), STATUS_OK);
    ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, kCount, &people_), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  // Region 03 or 07.
  void Constrain() {
    GQuery* query = nullptr;
    ASSERT_EQ(def_.GetQuery(&query), STATUS_OK);
    GQueryGroup group;
    ASSERT_EQ(group.CreateInQuery(*query), STATUS_OK);
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(def_.FindSourceField("REGION", &f), STATUS_OK);
    GQueryConstraint c;
    ASSERT_EQ(c.CreateFromDataFile(group, "REGION", f->codeFile), STATUS_OK);
    for (std::int32_t i = 0; i < 10; ++i) {
      if (i != 2 && i != 6) {
        ASSERT_EQ(c.DeselectItem(i), STATUS_OK);
      }
    }
  }
  std::vector<std::int32_t> Codes(const std::string& path) {
    TableHandle t = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
    std::vector<std::int32_t> out;
    std::uint8_t empty = 0, found = 1;
    EXPECT_EQ(GOrbis_RewindExtractCodes(t, &empty), STATUS_OK);
    std::int32_t code = 0;
    while (GOrbis_TryReadExtractCode(t, &found, &code) == STATUS_OK && found) out.push_back(code);
    EXPECT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    return out;
  }

  // The field data files a definition file names (every one must exist).
  std::vector<std::string> DataFiles(const std::string& path) {
    GBuildDefinition d;
    EXPECT_EQ(GLdqxx_LoadDefinition(path, &d), STATUS_OK) << path;
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < d.GetSourceFieldCount(); ++i) {
      SourceFieldEntry* f = nullptr;
      EXPECT_EQ(d.GetSourceField(i, &f), STATUS_OK);
      out.push_back(f->codeFile);
    }
    return out;
  }

  std::string dir_;
  GBuildDefinition def_;
  GAllSourceFields fields_;
  std::vector<GSamplesPerson> people_;
  GNullJobStatus job_;
};

TEST_F(SubsetTest, ChosenFieldsAndSelectedRecordsReopenAsOneExtract) {
  Constrain();
  const std::string path = dir_ + "/south.qxx";
  bool cut = true;
  // Income and region, in the list's positions; the weight field is left out.
  ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, path, &fields_, {5, 0}, true, &cut), STATUS_OK);
  EXPECT_FALSE(cut);
  std::string sourcePath;
  ASSERT_EQ(def_.GetFilePath(&sourcePath), STATUS_OK);
  EXPECT_EQ(sourcePath, dir_ + "/" + GSAMPLES_EXTRACT_FILE);  // the source's path is back

  GBuildDefinition subset;
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &subset), STATUS_OK);
  ASSERT_EQ(subset.GetSourceFieldCount(), 2);
  EXPECT_NE(subset.GetSerialId(), def_.GetSerialId());
  std::int32_t weight = 0;
  bool found = true;
  ASSERT_EQ(subset.GetWeightField(&weight, &found), STATUS_OK);
  EXPECT_FALSE(found);
  bool valid = false;
  ASSERT_EQ(GLdqxx_CheckFieldDataFiles(path, &valid, ""), STATUS_OK);
  EXPECT_TRUE(valid);

  std::vector<std::int32_t> regions;
  std::vector<GSamplesPerson> kept;
  for (const GSamplesPerson& p : people_) {
    if (p.region == "03" || p.region == "07") {
      regions.push_back(std::stoi(p.region) - 1);
      kept.push_back(p);
    }
  }
  SourceFieldEntry* region = nullptr;
  ASSERT_EQ(subset.FindSourceField("REGION", &region), STATUS_OK);
  EXPECT_EQ(region->codeFile.substr(0, dir_.size() + 1), dir_ + "/");
  EXPECT_EQ(Codes(region->codeFile), regions);
  SourceFieldEntry* income = nullptr;
  ASSERT_EQ(subset.FindSourceField("INCOME", &income), STATUS_OK);
  TableHandle t = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(income->codeFile, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
  ExtractInfo info;
  ASSERT_EQ(GOrbis_GetExtractInfo(t, &info), STATUS_OK);
  EXPECT_EQ(info.stamp0, subset.GetSerialId());
  EXPECT_EQ(info.stamp1, subset.GetProcessId());
  ASSERT_EQ(info.recordCount, static_cast<std::int32_t>(kept.size()));
  std::uint8_t empty = 0;
  ASSERT_EQ(GOrbis_RewindExtractNumbers(t, &empty), STATUS_OK);
  for (const GSamplesPerson& p : kept) {
    double v = 0;
    std::uint8_t below = 0;
    ASSERT_EQ(GOrbis_ReadExtractNumber(t, &v, &below), STATUS_OK);
    EXPECT_EQ(below != 0, p.incomeMissing);
    if (!p.incomeMissing) {
      EXPECT_NEAR(v, p.income, 1e-9);
    }
  }
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  // The region file counts its records per item; the notes name the source.
  ASSERT_EQ(GOrbis_OpenTable(region->codeFile, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
  std::int32_t field = 0;
  ASSERT_EQ(GOrbis_FindFieldByName(t, 0, "Frequency", &field), STATUS_OK);
  std::string count;
  ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(t, 0, field, 2, &count, 16), STATUS_OK);
  EXPECT_EQ(std::stoi(count), static_cast<int>(std::count(regions.begin(), regions.end(), 2)));
  std::string notes;
  ASSERT_EQ(GOrbis_GetDimensionNotes(t, 0, GLANG_ENGLISH, &notes, 4000), STATUS_OK);
  EXPECT_NE(notes.find(GSAMPLES_EXTRACT_FILE), std::string::npos);
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  // No work file is left.
  for (const std::string& name : testenv::FilesIn(dir_)) EXPECT_EQ(name.find("~"), std::string::npos) << name;
}

TEST_F(SubsetTest, TwoSubsetsOfOneSecondDiffer) {
  std::vector<std::int32_t> serials;
  for (const char* name : {"/a.qxx", "/b.qxx"}) {
    bool cut = false;
    ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, dir_ + name, &fields_, {1}, false, &cut), STATUS_OK);
    GBuildDefinition d;
    ASSERT_EQ(GLdqxx_LoadDefinition(dir_ + name, &d), STATUS_OK);
    serials.push_back(d.GetSerialId());
    SourceFieldEntry* sex = nullptr;
    ASSERT_EQ(d.FindSourceField("SEX", &sex), STATUS_OK);
    EXPECT_EQ(Codes(sex->codeFile).size(), static_cast<std::size_t>(kCount));
  }
  EXPECT_NE(serials[0], serials[1]);
}

TEST_F(SubsetTest, FailuresAndCancelLeaveNoFile) {
  const std::vector<std::string> before = testenv::FilesIn(dir_);
  bool cut = false;
  EXPECT_EQ(GBld_SaveExtractSubset(&job_, &def_, "", &fields_, {0}, false, &cut), STATUS_FAILURE);
  EXPECT_EQ(GBld_SaveExtractSubset(&job_, &def_, dir_ + "/n.qxx", &fields_, {}, false, &cut), STATUS_FAILURE);
  // Cancel in the selection, in the first field and in the last.
  Constrain();
  for (int at : {1, 2, 3}) {
    SCOPED_TRACE(at);
    CancelIn cancel(at);
    EXPECT_EQ(GBld_SaveExtractSubset(&cancel, &def_, dir_ + "/c.qxx", &fields_, {0, 5}, true, &cut), STATUS_CANCELLED);
    EXPECT_EQ(testenv::FilesIn(dir_), before);
  }
  // A file the user agreed to replace comes back after a cancel, and goes once a subset is written.
  testenv::WriteFile(dir_ + "/c.qxx", "mine");
  const std::vector<std::string> withMine = testenv::FilesIn(dir_);
  {
    CancelIn cancel(2);
    EXPECT_EQ(GBld_SaveExtractSubset(&cancel, &def_, dir_ + "/c.qxx", &fields_, {0, 5}, true, &cut), STATUS_CANCELLED);
  }
  EXPECT_EQ(testenv::FilesIn(dir_), withMine);
  EXPECT_EQ(testenv::ReadFile(dir_ + "/c.qxx"), "mine");
  ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, dir_ + "/c.qxx", &fields_, {0}, false, &cut), STATUS_OK);
  EXPECT_NE(testenv::ReadFile(dir_ + "/c.qxx").find("[Summary]"), std::string::npos);
  EXPECT_EQ(testenv::FilesIn(dir_).size(), withMine.size() + 1);  // the one new field data file
  // A field data file shorter than the others.
  SourceFieldEntry* age = nullptr;
  ASSERT_EQ(def_.FindSourceField("AGE", &age), STATUS_OK);
  const std::string shorter = dir_ + "/short.qxd";
  ASSERT_EQ(extractfix::WriteCoded(shorter, {"0"}, {0, 0}, def_.GetSerialId(), def_.GetProcessId()), STATUS_OK);
  const std::string old = age->codeFile;
  age->codeFile = shorter;
  const std::vector<std::string> withShort = testenv::FilesIn(dir_);
  EXPECT_EQ(GBld_SaveExtractSubset(&job_, &def_, dir_ + "/s.qxx", &fields_, {0, 2}, false, &cut), STATUS_FAILURE);
  EXPECT_EQ(testenv::FilesIn(dir_), withShort);
  age->codeFile = old;
}

// Saving over an extract: a failed save leaves it whole; once the new one is written, the
// replaced one's field data files go and the new extract reads back whole.
TEST_F(SubsetTest, ReplacingAnExtractRemovesTheReplacedFieldDataFiles) {
  const std::string target = dir_ + "/r.qxx";
  bool cut = false;
  ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, target, &fields_, {0, 2}, false, &cut), STATUS_OK);
  const std::vector<std::string> old = DataFiles(target);
  ASSERT_EQ(old.size(), 2u);
  const std::vector<std::string> withOld = testenv::FilesIn(dir_);
  const std::string oldDefinition = testenv::ReadFile(target);
  {
    CancelIn cancel(2);  // in the second field, the first one written
    EXPECT_EQ(GBld_SaveExtractSubset(&cancel, &def_, target, &fields_, {1, 5}, false, &cut), STATUS_CANCELLED);
  }
  EXPECT_EQ(testenv::FilesIn(dir_), withOld);
  EXPECT_EQ(testenv::ReadFile(target), oldDefinition);
  EXPECT_EQ(DataFiles(target), old);

  // The new extract keeps one of the old field names: its file is a new one all the same.
  ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, target, &fields_, {0, 1}, false, &cut), STATUS_OK);
  for (const std::string& file : old) EXPECT_FALSE(testenv::FileExists(file)) << file;
  const std::vector<std::string> now = DataFiles(target);
  ASSERT_EQ(now.size(), 2u);
  for (const std::string& file : now) EXPECT_TRUE(testenv::FileExists(file)) << file;
  EXPECT_EQ(testenv::FilesIn(dir_).size(), withOld.size());
  bool valid = false;
  ASSERT_EQ(GLdqxx_CheckFieldDataFiles(target, &valid, ""), STATUS_OK);
  EXPECT_TRUE(valid);
}

// What a replaced definition names but does not own by itself stays: a copy of the source's
// definition names the source's files (with the source's identity), a definition written by hand
// names another extract's file (with that extract's identity).
TEST_F(SubsetTest, ReplacingAnExtractKeepsFilesOfTheSourceAndOfOtherExtracts) {
  const std::string other = dir_ + "/other.qxx";
  bool cut = false;
  ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, other, &fields_, {1}, false, &cut), STATUS_OK);
  const std::string otherFile = DataFiles(other).at(0);
  // The source's definition as a file of its own.
  const std::string copy = dir_ + "/copy.qxx";
  ASSERT_EQ(GLdqxx_SaveDefinition(copy, &def_), STATUS_OK);
  const std::string copied = testenv::ReadFile(copy);
  const std::vector<std::string> sourceFiles = DataFiles(copy);
  ASSERT_EQ(sourceFiles.size(), 6u);
  struct Case {
    const char* name;
    std::string definition;
  };
  const Case cases[] = {
      {"copy.qxx", copied},
      {"hand.qxx", "[Summary]\r\nSerialID=1\r\nProcessID=1\r\nFields=1\r\n\r\n[Fields]\r\nField1=SEX," + otherFile +
                       ",Sex,Coded,Sex\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::WriteFile(dir_ + "/" + c.name, c.definition);
    std::vector<std::string> before = testenv::FilesIn(dir_);
    ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, dir_ + "/" + c.name, &fields_, {0}, false, &cut), STATUS_OK);
    const std::vector<std::string> after = testenv::FilesIn(dir_);
    for (const std::string& name : before) EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << name;
    EXPECT_EQ(after.size(), before.size() + 1);  // the new field data file
    for (const std::string& file : sourceFiles) EXPECT_TRUE(testenv::FileExists(file)) << file;
    EXPECT_EQ(DataFiles(other), std::vector<std::string>{otherFile});
  }
}

// --- Stops --------------------------------------------------------------------------------------

// Every write after the first `after` fails as on a full disk.
class FullDiskIo : public NodexIo {
 public:
  explicit FullDiskIo(int after) : after_(after) {}
  ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    if (writes_ >= after_) {
      errno = ENOSPC;
      return -1;
    }
    ++writes_;
    return NodexIo::Pwrite(fd, data, length, offset);
  }

 private:
  int after_;
  int writes_ = 0;
};

// A subset saved over an extract in a folder of its own (the source's folder is another), with
// the selection: stopped anywhere, the target holds the old extract or the whole new one, the
// source's folder is untouched, and what the stop left goes with the next save in the folder.
class SubsetStopTest : public SubsetTest {
 protected:
  void SetUp() override {
    SubsetTest::SetUp();
    target_ = testenv::NewDir("target");
    path_ = target_ + "/pick.qxx";
    bool cut = false;
    ASSERT_EQ(GBld_SaveExtractSubset(&job_, &def_, path_, &fields_, {0, 2}, false, &cut), STATUS_OK);
    Constrain();
    source_ = Snapshot(dir_);
  }
  void TearDown() override {
    GBld_SetSubsetStopHookForTest(nullptr);
    SubsetTest::TearDown();
  }

  static std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const std::string& name : testenv::FilesIn(folder)) out[name] = testenv::ReadFile(folder + "/" + name);
    return out;
  }
  Status Save(bool useSelection = true) {
    bool cut = false;
    return GBld_SaveExtractSubset(&job_, &def_, path_, &fields_, {1, 5}, useSelection, &cut);
  }
  // Runs the save in a child process, which the hook (or the caller) may kill; true when the child
  // was killed.
  template <class Parent>
  bool SaveInChild(Parent parent) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(Save() == STATUS_OK ? 0 : 1);
    parent(pid);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return WIFSIGNALED(status);
  }
  // What a stop leaves is stale once nobody holds it and a while has passed.
  void Age() {
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const std::string& name : testenv::FilesIn(target_)) std::filesystem::last_write_time(target_ + "/" + name, old);
  }
  // The target holds the extract it held before or the whole new one (true), the source's folder
  // is as it was, and the target's folder holds the target's extract and nothing else (once the
  // next save has removed what a killed one left).
  bool CheckAfterStop(const std::string& before, bool removeLeftovers) {
    const std::string now = testenv::ReadFile(path_);
    const bool isNew = now != before;
    GBuildDefinition d;
    EXPECT_EQ(GLdqxx_LoadDefinition(path_, &d), STATUS_OK);
    bool valid = false;
    EXPECT_EQ(GLdqxx_CheckFieldDataFiles(path_, &valid, ""), STATUS_OK);
    EXPECT_TRUE(valid);
    if (isNew) {
      EXPECT_EQ(d.GetSourceFieldCount(), 2);
      SourceFieldEntry* f = nullptr;
      EXPECT_EQ(d.FindSourceField("INCOME", &f), STATUS_OK);
    }
    EXPECT_TRUE(Snapshot(dir_) == source_);
    if (removeLeftovers) {
      // The next save in the folder: the subset's leftovers go first, the engine's copies of a
      // stopped compaction with the first field data file committed.
      Age();
      EXPECT_EQ(Save(), STATUS_OK);
    }
    std::set<std::string> expected{"pick.qxx"};
    for (const std::string& file : DataFiles(path_)) {
      EXPECT_EQ(file.substr(0, target_.size() + 1), target_ + "/");
      expected.insert(file.substr(target_.size() + 1));
    }
    const std::vector<std::string> names = testenv::FilesIn(target_);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    return isNew;
  }

  testenv::LogScope log_;
  std::string target_, path_;
  std::map<std::string, std::string> source_;
};

// A fault at each stop point ends the save with nothing changed; past the rename the save has
// succeeded. Killed at each stop point, the save leaves the old or the new extract and leftovers
// that the next save removes.
TEST_F(SubsetStopTest, AStopAtEachPointLeavesTheOldOrTheNewExtract) {
  for (const bool kill : {false, true}) {
    int points = 0;
    for (int at = 0;; ++at) {
      SCOPED_TRACE((kill ? "kill at " : "fault at ") + std::to_string(at));
      const std::string before = testenv::ReadFile(path_);
      const std::vector<std::string> names = testenv::FilesIn(target_);
      bool stopped = false;
      GBld_SetSubsetStopHookForTest([&](int point) -> Status {
        if (point != at) return STATUS_OK;
        stopped = true;
        if (kill) ::raise(SIGKILL);
        return STATUS_FAILURE;
      });
      if (kill) {
        stopped = SaveInChild([](pid_t) {});
        GBld_SetSubsetStopHookForTest(nullptr);
        CheckAfterStop(before, true);
      } else {
        const Status st = Save();
        const bool isNew = CheckAfterStop(before, false);
        EXPECT_EQ(st == STATUS_OK, isNew);
        if (!isNew) {
          EXPECT_EQ(testenv::FilesIn(target_), names);
        }
      }
      GBld_SetSubsetStopHookForTest(nullptr);
      if (!stopped) break;
      ++points;
    }
    EXPECT_GE(points, 12);  // start, copy, 3 per field, the new text, the old extract noted, rename, removal
    std::cout << (kill ? "killed" : "failed") << " at each of " << points << " stop points\n";
  }
}

// Killed at random moments, each save leaves the old or the new extract; after the leftovers are
// removed the folder holds the target's extract alone.
TEST_F(SubsetStopTest, RandomKillsLeaveTheOldOrTheNewExtract) {
  // The kills are spread over the time of a save: the quickest of three, so that a first save
  // slowed by cold caches does not spread them past the end of every save that follows.
  auto took = std::chrono::microseconds::max();
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Save(), STATUS_OK);
    took = std::min(took, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
  }
  std::mt19937 random(62);
  std::uniform_int_distribution<long> moment(0, took.count() * 3 / 2);
  int keptOld = 0, gotNew = 0, finished = 0;
  // Thirty saves; should no kill have come before a commit, up to thirty more killed sooner.
  for (int i = 0; i < 30 || (keptOld == 0 && i < 60); ++i) {
    SCOPED_TRACE(i);
    if (i == 30) moment = std::uniform_int_distribution<long>(0, took.count() / 4);
    const std::string before = testenv::ReadFile(path_);
    const bool killed = SaveInChild([&](pid_t pid) {
      ::usleep(static_cast<useconds_t>(moment(random)));
      ::kill(pid, SIGKILL);
    });
    const bool isNew = CheckAfterStop(before, true);
    if (!killed) ++finished;
    else if (isNew) ++gotNew;
    else ++keptOld;
    EXPECT_TRUE(isNew || killed);
  }
  std::cout << keptOld + gotNew + finished << " saves killed at random: " << keptOld << " kept the old extract, " << gotNew
            << " left the new one, " << finished << " finished first\n";
  EXPECT_GT(keptOld, 0);
}

// A full disk met anywhere in the field data files, or a folder that takes no new file, fails
// with a message naming the target and the reason, and leaves the folder as it was. (Without the
// selection: its writer is the query evaluator's, whose failures are its own.)
TEST_F(SubsetStopTest, AFullDiskOrAClosedFolderIsNamedAndLeavesNothing) {
  // The names of the folder but the engine's copies of a compaction that met the full disk, which
  // its next compaction in the folder removes.
  auto names = [&] {
    std::vector<std::string> out;
    for (const std::string& name : testenv::FilesIn(target_))
      if (!GNfile_IsTempName(name, "~qx", "tmp")) out.push_back(name);
    return out;
  };
  const std::vector<std::string> before = names();
  const std::string target = testenv::ReadFile(path_);
  auto pending = [] {
    std::string message;
    EXPECT_EQ(GLog_GetMessage(&message), STATUS_OK);
    return message;
  };
  for (int after = 0;; after = after * 2 + 1) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 1 << 20);
    (void)GLog_Clear();
    (void)GLog_SetMessage("");
    FullDiskIo io(after);
    NodexIo* previous = GNodex_SetIoForTest(&io);
    const Status st = Save(false);
    GNodex_SetIoForTest(previous);
    if (st == STATUS_OK) break;
    EXPECT_EQ(st, STATUS_NFILE_DISK_FULL);
    EXPECT_EQ(pending(), path_ + ": No space left on device");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(testenv::ReadFile(path_), target);
  }
  for (const std::string& name : testenv::FilesIn(target_)) EXPECT_NE(name[0], '~') << name;
  GBld_SetSubsetStopHookForTest([](int point) { return point == 0 ? STATUS_NFILE_ACCESS_DENIED : STATUS_OK; });
  const std::map<std::string, std::string> now = Snapshot(target_);
  EXPECT_EQ(Save(), STATUS_NFILE_ACCESS_DENIED);
  EXPECT_EQ(pending(), path_ + ": Permission denied");
  EXPECT_TRUE(Snapshot(target_) == now);
  GBld_SetSubsetStopHookForTest(nullptr);
  // A folder that is not there, or a file in the folder's place.
  testenv::WriteFile(target_ + "/plain", "not a folder");
  for (const char* name : {"/none/new.qxx", "/plain/new.qxx"}) {
    SCOPED_TRACE(name);
    (void)GLog_SetMessage("");
    const std::string missing = target_ + name;
    bool cut = false;
    EXPECT_NE(GBld_SaveExtractSubset(&job_, &def_, missing, &fields_, {1, 5}, true, &cut), STATUS_OK);
    EXPECT_EQ(pending(), missing + (name[1] == 'n' ? ": No such file or directory" : ": Not a directory"));
  }
}

// The target holds a copy of the source's definition, which names the source's field data files
// in their own folder and carries the source's identity. A subset of another extract saved over
// it leaves the source's files alone: a replaced definition's files go only in its own folder.
TEST_F(SubsetStopTest, ReplacingACopyOfTheSourceLeavesTheSourcesFiles) {
  GBuildDefinition other;
  ASSERT_EQ(GLdqxx_LoadDefinition(path_, &other), STATUS_OK);
  GAllSourceFields otherFields;
  ASSERT_EQ(otherFields.AttachEx(&other, GLANG_ENGLISH, GLANG_ENGLISH, GSRCFLD_CODE_FILE_TEXTS), STATUS_OK);
  const std::string copy = target_ + "/copy.qxx";
  ASSERT_EQ(GLdqxx_SaveDefinition(copy, &def_), STATUS_OK);
  bool cut = false;
  ASSERT_EQ(GBld_SaveExtractSubset(&job_, &other, copy, &otherFields, {0}, false, &cut), STATUS_OK);
  EXPECT_TRUE(Snapshot(dir_) == source_);
  EXPECT_EQ(DataFiles(copy).size(), 1u);
}

}  // namespace
