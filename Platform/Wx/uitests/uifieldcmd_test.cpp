// The builder's field commands on the real program: person.qxx opened, Region recoded into two new
// codes and Income banded through their dialogs (driven like a user would, control by control), and the
// new fields found in the extract definition, both in the open view and in the file written again.
#include <cstdlib>
#include <string>

#include <wx/init.h>

#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

class FieldCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("uifieldcmd");
    ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, dir_));
  }
  void TearDown() override {
    QuitProgram(program_);
  }
  bool Enabled(int id) { return HasWord(Field(program_.Request("dump"), "enabled"), std::to_string(id)); }
  std::string Control(int id) { return DialogControl(program_, id); }
  // Picks the field whose text starts with name in the field choice (7290) as a user would, entry by entry.
  bool PickField(const std::string& name) {
    const int count = std::atoi(Word(Control(7290), "count").c_str());
    for (int n = 0; n < count; ++n) {
      if (program_.Request("choose 7290 " + std::to_string(n)) != "ok") return false;
      if (Control(7290).find(" value=" + name) != std::string::npos) return true;
    }
    return false;
  }
  // Runs a command that opens a dialog and waits for the dialog.
  std::string Open(int command, const std::string& dialog) {
    EXPECT_EQ(program_.Request("command " + std::to_string(command)), "ok");
    return WaitForDialog(program_, dialog);
  }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string dir_;
};

TEST_F(FieldCommandTest, RecodeAndBandAddFieldsToTheDefinition) {
  for (int id : {31602, 31603}) EXPECT_TRUE(Enabled(id)) << id;

  // Region: codes 0 and 1 under "N", the rest under "S".
  std::string d = Open(31602, "5600");
  ASSERT_EQ(d.rfind("dialog: 5600", 0), 0u) << d;
  ASSERT_TRUE(PickField("Region")) << d;
  ASSERT_EQ(program_.Request("type 7291 REGION2"), "ok");
  ASSERT_EQ(program_.Request("type 5600 N"), "ok");
  ASSERT_EQ(program_.Request("choose 5601 0 1"), "ok");
  const int before = std::atoi(Word(Control(5601), "count").c_str());
  ASSERT_GT(before, 2);
  ASSERT_EQ(program_.Request("click 5603"), "ok");
  int left = before;
  for (int i = 0; i < 100 && left == before; ++i) {
    std::this_thread::sleep_for(50ms);
    left = std::atoi(Word(Control(5601), "count").c_str());
  }
  ASSERT_EQ(left, before - 2);
  ASSERT_EQ(program_.Request("type 5600 S"), "ok");
  std::string all;
  for (int i = 0; i < left; ++i) all += " " + std::to_string(i);
  ASSERT_EQ(program_.Request("choose 5601" + all), "ok");
  ASSERT_EQ(program_.Request("click 5603"), "ok");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(program_.Request("answers ok"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  d = WaitForNoDialog(program_);
  ASSERT_EQ(d.rfind("dialog: none", 0), 0u) << d;

  // Income (Age is a coded field here) banded with the automatic bands the dialog offers.
  d = Open(31603, "6600");
  ASSERT_EQ(d.rfind("dialog: 6600", 0), 0u) << d;
  ASSERT_TRUE(PickField("Income")) << program_.Request("dialogstate");
  ASSERT_EQ(program_.Request("type 7291 INCBAND"), "ok");
  // A new script (the same one again would go on after its used answer).
  EXPECT_EQ(program_.Request("answers ok,ok"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  d = WaitForNoDialog(program_);
  ASSERT_EQ(d.rfind("dialog: none", 0), 0u) << d;

  std::string def;
  for (int i = 0; i < 100; ++i) {
    def = program_.Request("definition");
    if (def.find(": INCBAND ") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(def.find(": REGION2 "), std::string::npos) << def;
  EXPECT_NE(def.find(": INCBAND "), std::string::npos) << def;
  // The definition file was written again with the new fields.
  const std::string file = testenv::ReadFile(dir_ + "/person.qxx");
  EXPECT_NE(file.find("REGION2"), std::string::npos);
  EXPECT_NE(file.find("INCBAND"), std::string::npos);
}

// Bands typed by hand: the second band shares values with the first and is refused with a box
// naming the first; the dialog stays open with the first band alone. The proposed field name is a
// whole name ("INCOME_1"), never a cut label.
TEST_F(FieldCommandTest, AnOverlappingBandIsRefusedNamingTheOther) {
  std::string d = Open(31603, "6600");
  ASSERT_EQ(d.rfind("dialog: 6600", 0), 0u) << d;
  ASSERT_TRUE(PickField("Income")) << program_.Request("dialogstate");
  EXPECT_NE(Control(7291).find(" text=INCOME_1"), std::string::npos) << Control(7291);
  // The band area opened; [1,500] typed with both bounds included takes the place of the band set
  // up for the whole range.
  ASSERT_EQ(program_.Request("click 6618"), "ok");
  for (int i = 0; i < 100 && Control(6619).find(" hidden") != std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program_.Request("check 6611 1"), "ok");
  ASSERT_EQ(program_.Request("check 6612 1"), "ok");
  ASSERT_EQ(program_.Request("type 6608 1"), "ok");
  ASSERT_EQ(program_.Request("type 6609 500"), "ok");
  ASSERT_EQ(program_.Request("click 6617"), "ok");
  for (int i = 0; i < 100 && Control(6619).find("[1,500]") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_NE(Control(6619).find("[1,500]"), std::string::npos) << Control(6619);
  const int first = std::atoi(Word(Control(6619), "count").c_str());
  // (100,300) lies inside it: refused with a box naming that band; the list keeps the first alone.
  EXPECT_EQ(program_.Request("answers ok"), "ok");
  ASSERT_EQ(program_.Request("check 6611 0"), "ok");
  ASSERT_EQ(program_.Request("check 6612 0"), "ok");
  ASSERT_EQ(program_.Request("type 6608 100"), "ok");
  ASSERT_EQ(program_.Request("type 6609 300"), "ok");
  ASSERT_EQ(program_.Request("click 6617"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("overlaps") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  const std::string boxes = program_.BoxLog();
  EXPECT_NE(boxes.find("The band overlaps the band 1 [1,500]"), std::string::npos) << boxes;
  d = program_.Request("dialogstate");
  EXPECT_EQ(d.rfind("dialog: 6600", 0), 0u) << d;
  EXPECT_EQ(std::atoi(Word(Control(6619), "count").c_str()), first) << Control(6619);
  EXPECT_EQ(Control(6619).find("(100,300)"), std::string::npos) << Control(6619);
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  EXPECT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
}

}  // namespace
