// The weight-field command with a scripted pick list: what the list shows, and how the choice
// sets or clears the weight field and the modified mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Wgtfld/wgtfld.h"
#include "support/testenv.h"

namespace {

// The scripted user: sees the list, then answers with the box state and the id (or cancels).
struct Script {
  std::vector<GListChoice::Item> shown;
  bool shownChosen = false;
  int shownId = -1;
  DialogTemplateId templateId = 0;
  Status answer = STATUS_OK;
  bool chosen = false;
  int id = -1;
};
Script* g_script = nullptr;

Status ScriptedChoose(const GResid& ids, GListEnumerator* items, bool* chosen, int* id) {
  GListChoice choice;
  GLOG_CHECK(ids.GetTemplateId(&g_script->templateId));
  GLOG_CHECK(choice.Fill(items, *chosen, *id));
  g_script->shown = choice.Items();
  g_script->shownChosen = *chosen;
  g_script->shownId = *chosen ? *id : -1;
  if (g_script->answer != STATUS_OK) return g_script->answer;
  *chosen = g_script->chosen;
  *id = g_script->id;
  return STATUS_OK;
}

class WgtfldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    g_script = &script_;
  }
  void TearDown() override {
    g_script = nullptr;
    (void)GLangm_Unload();
  }
  // Fields: 0 REGION coded, 1 WEIGHT raw ("Weight" in English), 2 INCOME raw without texts.
  void MakeFields(GBuildDefinition* def) {
    const char* names[] = {"REGION", "WEIGHT", "INCOME"};
    for (int i = 0; i < 3; ++i) {
      SourceFieldEntry* f = nullptr;
      ASSERT_EQ(def->AddSourceField(names[i], i == 0 ? "Coded" : "Raw", "0", "0", "0", "0", "", "", 0, 0, &f, false),
                STATUS_OK);
      if (i == 1) {
        ASSERT_EQ(f->texts->AddLanguage(GLANG_ENGLISH), STATUS_OK);
        ASSERT_EQ(f->texts->SetText(GLANG_ENGLISH, GLNGDAT_DIMENSION_NAME, "Weight"), STATUS_OK);
      }
    }
  }
  Status Choose(GBuildDefinition* def) {
    return GWgtfld_ChooseWeightFieldWith(def, GLANG_FRENCH, GLANG_ENGLISH, ScriptedChoose);
  }

  testenv::LogScope log_;
  Script script_;
};

TEST_F(WgtfldTest, ListsNumericFieldsAndSetsTheChoice) {
  GBuildDefinition def;
  MakeFields(&def);
  script_.chosen = true;
  script_.id = 2;
  ASSERT_EQ(Choose(&def), STATUS_OK);
  EXPECT_EQ(script_.templateId, GWGTFLD_TEMPLATE);
  ASSERT_EQ(script_.shown.size(), 2u);
  EXPECT_EQ(script_.shown[0].id, 1);
  EXPECT_EQ(script_.shown[0].text, "Weight");  // French asked, English given
  EXPECT_EQ(script_.shown[1].id, 2);
  EXPECT_EQ(script_.shown[1].text, "INCOME");
  EXPECT_FALSE(script_.shownChosen);
  EXPECT_EQ(def.GetWeightFieldName(), "INCOME");
  EXPECT_TRUE(def.IsModified());

  // The same choice again changes nothing; the current field is preselected.
  def.ClearModified();
  ASSERT_EQ(Choose(&def), STATUS_OK);
  EXPECT_TRUE(script_.shownChosen);
  EXPECT_EQ(script_.shownId, 2);
  EXPECT_FALSE(def.IsModified());

  // Cancel leaves everything.
  script_.answer = STATUS_CANCELLED;
  script_.chosen = false;
  EXPECT_EQ(Choose(&def), STATUS_CANCELLED);
  EXPECT_EQ(def.GetWeightFieldName(), "INCOME");
  EXPECT_FALSE(def.IsModified());

  // Off clears the field and marks the change.
  script_.answer = STATUS_OK;
  ASSERT_EQ(Choose(&def), STATUS_OK);
  EXPECT_EQ(def.GetWeightFieldName(), "");
  EXPECT_TRUE(def.IsModified());
}

TEST_F(WgtfldTest, WithoutNumericFieldsTheListIsEmptyAndOffIsNoChange) {
  GBuildDefinition def;
  SourceFieldEntry* f = nullptr;
  ASSERT_EQ(def.AddSourceField("REGION", "Coded", "0", "0", "0", "0", "", "", 0, 0, &f, false), STATUS_OK);
  script_.chosen = false;
  ASSERT_EQ(Choose(&def), STATUS_OK);
  EXPECT_TRUE(script_.shown.empty());
  EXPECT_FALSE(def.IsModified());
  // A choice the definition refuses (not numeric) fails and keeps the definition as it was.
  script_.chosen = true;
  script_.id = 0;
  EXPECT_NE(Choose(&def), STATUS_OK);
  EXPECT_EQ(def.GetWeightFieldName(), "");
  EXPECT_FALSE(def.IsModified());
}

}  // namespace
