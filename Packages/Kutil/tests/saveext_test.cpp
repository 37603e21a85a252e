// The save-extract command without its windows, on the sample extract behind a view: the field
// dialog's answer, each kind's writer, and the cases that write nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Bld/bldsubset.h"
#include "Kutil/saveext.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Ldqxx/ldqxx.h"
#include "Nfile/nfile.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Samples/extractgen.h"
#include "Srcfld/srcfld.h"
#include "support/testenv.h"

namespace {

class SaveExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("saveext");
    ASSERT_EQ(GSamples_MakeExtract(dir_, 50), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/work.qxt", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
  }
  void TearDown() override {
    (void)GOrbis_StopEngine();
    (void)GLangm_Unload();
  }
  bool Exists(const std::string& path) {
    bool exists = false;
    EXPECT_EQ(GNfile_Exists(path, &exists), STATUS_OK);
    return exists;
  }
  // A field dialog that answers with the fields and remembers what it was asked.
  GExtractFieldDialog Answer(std::vector<std::int32_t> fields, Status status = STATUS_OK) {
    return [this, fields, status](GSourceFieldList*, bool, bool* check, std::vector<std::int32_t>* chosen) {
      askedCheck_ = *check;
      ++asked_;
      if (status == STATUS_OK) *chosen = fields;
      return status;
    };
  }

  testenv::LogScope log_;
  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  GNullJobStatus job_;
  bool askedCheck_ = true;
  int asked_ = 0;
};

TEST_F(SaveExtractTest, EachKindWritesItsFiles) {
  ASSERT_EQ(vm_.LoadBuildDefinition(dir_ + "/person.qxx"), STATUS_OK);
  bool changed = true;
  ASSERT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/p.sps", FILEKIND_SPSS, dir_ + "/p.txt", &job_, Answer({5, 0}),
                               &changed),
            STATUS_OK);
  EXPECT_FALSE(askedCheck_);  // the sample has no record constraint
  EXPECT_TRUE(Exists(dir_ + "/p.sps"));
  EXPECT_TRUE(Exists(dir_ + "/p.txt"));
  ASSERT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/p.sas", FILEKIND_SAS, dir_ + "/s.txt", &job_, Answer({1}), &changed),
            STATUS_OK);
  EXPECT_TRUE(Exists(dir_ + "/p.sas"));
  ASSERT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/p.dat", FILEKIND_TEXT, "", &job_, Answer({1}), &changed), STATUS_OK);
  EXPECT_TRUE(Exists(dir_ + "/p.dat"));
  ASSERT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/p.dbf", FILEKIND_DBASE, "", &job_, Answer({1, 2}), &changed),
            STATUS_OK);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(Exists(dir_ + "/p.dbf"));
  ASSERT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/sub.qxx", FILEKIND_EXTRACT, "", &job_, Answer({3}), &changed),
            STATUS_OK);
  GBuildDefinition subset;
  ASSERT_EQ(GLdqxx_LoadDefinition(dir_ + "/sub.qxx", &subset), STATUS_OK);
  EXPECT_EQ(subset.GetSourceFieldCount(), 1);
  EXPECT_EQ(asked_, 5);
}

TEST_F(SaveExtractTest, NothingChosenCancelAndNoExtractWriteNothing) {
  bool changed = false;
  // No definition behind the view.
  EXPECT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/n.txt", FILEKIND_TEXT, "", &job_, Answer({0}), &changed),
            STATUS_FAILURE);
  ASSERT_EQ(vm_.LoadBuildDefinition(dir_ + "/person.qxx"), STATUS_OK);
  EXPECT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/n.txt", FILEKIND_TEXT, "", &job_, Answer({}), &changed), STATUS_OK);
  EXPECT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/n.txt", FILEKIND_TEXT, "", &job_, Answer({0}, STATUS_CANCELLED),
                               &changed),
            STATUS_CANCELLED);
  EXPECT_EQ(GKutil_SaveExtract(&vm_, dir_ + "/n.xyz", 99, "", &job_, Answer({0}), &changed), STATUS_FAILURE);
  EXPECT_FALSE(Exists(dir_ + "/n.txt"));
  EXPECT_FALSE(Exists(dir_ + "/n.xyz"));
}

// Saving the view's own extract over its definition, under any spelling of its name, is refused
// before anything is asked or written: the view would go on with a definition its file no longer
// holds, and a failed save would take the file away.
TEST_F(SaveExtractTest, TheViewsOwnDefinitionIsNotReplacedByAPartOfItself) {
  const std::string qxx = dir_ + "/person.qxx";
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  };
  const std::string before = bytes(qxx);
  ASSERT_EQ(vm_.LoadBuildDefinition(qxx), STATUS_OK);
  bool changed = false;
  for (const std::string& path : {qxx, dir_ + "/./person.qxx"}) {
    EXPECT_EQ(GKutil_SaveExtract(&vm_, path, FILEKIND_EXTRACT, "", &job_, Answer({3}), &changed), STATUS_FAILURE);
    std::string why;
    ASSERT_EQ(GLog_GetMessage(&why), STATUS_OK);
    EXPECT_NE(why.find("cannot be replaced by a part of itself"), std::string::npos) << why;
    (void)GLog_Clear();
  }
  EXPECT_EQ(asked_, 0);
  // The subset writer refuses it as well, whoever calls it.
  GBuildDefinition* definition = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&definition), STATUS_OK);
  GAllSourceFields fields;
  ASSERT_EQ(fields.AttachEx(definition, 0, 0, GSRCFLD_CODE_FILE_TEXTS), STATUS_OK);
  bool cut = false;
  EXPECT_EQ(GBld_SaveExtractSubset(&job_, definition, qxx, &fields, {3}, false, &cut), STATUS_NFILE_EXISTS);
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&definition), STATUS_OK);
  (void)GLog_Clear();
  EXPECT_EQ(bytes(qxx), before);
}

}  // namespace

namespace {

// The windows that show an extract are found by the definition file behind them, under any
// spelling of its name; views without an extract and other files are not.
TEST_F(SaveExtractTest, AnotherViewOfTheExtractIsFoundByItsDefinitionFile) {
  const std::string qxx = dir_ + "/person.qxx";
  GViewModel other;
  TableHandle otherTable = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(dir_ + "/other.qxt", &otherTable, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(other.AttachTable(otherTable), STATUS_OK);
  bool found = true;
  EXPECT_EQ(GKutil_FindViewOfExtract({&vm_, &other, nullptr}, qxx, &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(other.LoadBuildDefinition(qxx), STATUS_OK);
  const struct {
    std::string path;
    bool found;
  } cases[] = {{qxx, true}, {dir_ + "/./person.qxx", true}, {dir_ + "/person2.qxx", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(GKutil_FindViewOfExtract({&vm_, &other}, c.path, &found), STATUS_OK);
    EXPECT_EQ(found, c.found) << c.path;
  }
  // The definition was only lent: the view still has it to lend again.
  GBuildDefinition* definition = nullptr;
  ASSERT_EQ(other.GetBuildDefinition(&definition), STATUS_OK);
  ASSERT_EQ(other.ReleaseBuildDefinition(&definition), STATUS_OK);
}

}  // namespace

namespace {

// The proposed name is a new one beside the extract: never the extract's own file, the first
// number whose file does not exist; nothing without an extract definition.
TEST_F(SaveExtractTest, TheProposedNameIsANewFileBesideTheExtract) {
  std::string proposed = "x";
  ASSERT_EQ(GKutil_ProposeExtractName(&vm_, &proposed), STATUS_OK);
  EXPECT_EQ(proposed, "");
  ASSERT_EQ(vm_.LoadBuildDefinition(dir_ + "/person.qxx"), STATUS_OK);
  ASSERT_EQ(GKutil_ProposeExtractName(&vm_, &proposed), STATUS_OK);
  EXPECT_EQ(proposed, dir_ + "/person1.qxx");
  testenv::WriteFile(dir_ + "/person1.qxx", "taken");
  testenv::WriteFile(dir_ + "/person2.qxx", "taken");
  ASSERT_EQ(GKutil_ProposeExtractName(&vm_, &proposed), STATUS_OK);
  EXPECT_EQ(proposed, dir_ + "/person3.qxx");
  EXPECT_EQ(GKutil_ProposeExtractName(nullptr, &proposed), STATUS_NULL_POINTER);
}

}  // namespace
