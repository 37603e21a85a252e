/*
 * Exercises GDimProfile through its public calls: the name and description limits, language 0 and
 * unknown languages, what Clear empties, the rule that codes never repeat, and how the code and
 * date walks end on a stop or a failure.
 */
#include "Dprof/dprof.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace {

// Collects every code in walk order. The callback never sets stop, so the whole list comes back,
// and a walk that does not return OK fails the calling test.
std::vector<std::string> Codes(const GDimProfile& p) {
  std::vector<std::string> out;
  bool stop = false;
  EXPECT_EQ(p.ForEachCode(
                [](const std::string& code, void* user, bool*) -> Status {
                  static_cast<std::vector<std::string>*>(user)->push_back(code);
                  return STATUS_OK;
                },
                &out, &stop),
            STATUS_OK);
  return out;
}

TEST(DimProfile, NameAndDescriptionLimits) {
  GDimProfile p;
  EXPECT_EQ(p.SetName(std::string(16, 'n')), STATUS_OK);
  // A refused name leaves the 16-character name set just before, which the read below checks.
  EXPECT_EQ(p.SetName(std::string(17, 'x')), STATUS_DPROF_TOO_LONG);
  std::string text;
  ASSERT_EQ(p.GetName(&text), STATUS_OK);
  EXPECT_EQ(text, std::string(16, 'n'));

  EXPECT_EQ(p.SetDescription(std::string(255, 'd'), GLANG_FRENCH), STATUS_OK);
  EXPECT_EQ(p.SetDescription(std::string(256, 'x'), GLANG_FRENCH), STATUS_DPROF_TOO_LONG);
  ASSERT_EQ(p.GetDescription(&text, GLANG_FRENCH), STATUS_OK);
  EXPECT_EQ(text, std::string(255, 'd'));
  // Neither 13 nor -1 is a language of the table, so both calls fail with the language status.
  EXPECT_EQ(p.SetDescription("x", 13), STATUS_LANG_BAD_NUMBER);
  EXPECT_EQ(p.GetDescription(&text, -1), STATUS_LANG_BAD_NUMBER);

  // Language 0 is the first language of the table.
  ASSERT_EQ(p.SetDescription("first", 0), STATUS_OK);
  // Text written under 0 reads back under GLANG_ENGLISH, so English is row 0 of the table loaded
  // here.
  ASSERT_EQ(p.GetDescription(&text, GLANG_ENGLISH), STATUS_OK);
  EXPECT_EQ(text, "first");

  ASSERT_EQ(p.SetDimensionName("Region"), STATUS_OK);
  ASSERT_EQ(p.AddCode("R01"), STATUS_OK);
  ASSERT_EQ(p.Clear(), STATUS_OK);
  for (const LanguageNumber l : {GLANG_ENGLISH, GLANG_FRENCH}) {
    ASSERT_EQ(p.GetDescription(&text, l), STATUS_OK);
    EXPECT_EQ(text, "");
  }
  ASSERT_EQ(p.GetDimensionName(&text), STATUS_OK);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(Codes(p).empty());
}

TEST(DimProfile, CodesStayFreeOfRepeats) {
  testenv::LogScope log;
  // Starts from a fresh load of the GLangm tables before the pending message is read below; they
  // are unloaded again at the end.
  ASSERT_EQ(GLangm_Unload(), STATUS_OK);
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  GDimProfile p;
  ASSERT_EQ(p.AddCode("A"), STATUS_OK);
  EXPECT_EQ(p.AddCode("A"), STATUS_DPROF_CODE_EXISTS);
  EXPECT_EQ(p.AddCode("a"), STATUS_OK);  // letter case counts

  // A repeat within the list or against the profile appends nothing.
  for (const std::vector<std::string>& list : {std::vector<std::string>{"B", "C", "B"}, {"B", "A"}}) {
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    EXPECT_EQ(p.AddCodes(list), STATUS_FAILURE);
    std::string message;
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_NE(message.find("profile file is not valid"), std::string::npos);
    EXPECT_EQ(Codes(p), (std::vector<std::string>{"A", "a"}));
  }
  // The empty string is an ordinary code: it can sit between others, and it is found and counted.
  ASSERT_EQ(p.AddCodes({"B", "", "C"}), STATUS_OK);
  EXPECT_EQ(Codes(p), (std::vector<std::string>{"A", "a", "B", "", "C"}));
  bool has = false;
  ASSERT_EQ(p.HasCode("", &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(p.HasCode("c", &has), STATUS_OK);
  EXPECT_FALSE(has);
  std::int32_t count = 0;
  ASSERT_EQ(p.GetCodeCount(&count), STATUS_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(GLangm_Unload(), STATUS_OK);
}

TEST(DimProfile, WalksStopAndFail) {
  GDimProfile p;
  ASSERT_EQ(p.AddCodes({"2001", "2002", "x2003"}), STATUS_OK);

  struct Seen {
    std::vector<JulianDay> days;
  } seen;
  // stop starts true. The walk must clear it before the first call, or no day would be collected.
  bool stop = true;
  const auto collect = [](JulianDay day, void* user, bool* s) -> Status {
    auto* into = static_cast<Seen*>(user);
    into->days.push_back(day);
    *s = into->days.size() == 2;
    return STATUS_OK;
  };
  ASSERT_EQ(p.ForEachCodeDate(1, collect, &seen, &stop), STATUS_OK);
  EXPECT_TRUE(stop);
  ASSERT_EQ(seen.days.size(), 2u);
  JulianDay day2002 = 0;
  ASSERT_EQ(GJdate_ParseDate(1, "2002", GJDATE_DEFAULT_FORMAT, GLANG_ENGLISH, &day2002), STATUS_OK);
  EXPECT_EQ(seen.days[1], day2002);

  // Without the stop, the code that is no date ends the walk with the date's status.
  seen.days.clear();
  const auto all = [](JulianDay day, void* user, bool*) -> Status {
    static_cast<Seen*>(user)->days.push_back(day);
    return STATUS_OK;
  };
  // stop is still true from the first walk and is cleared again. 2001 and 2002 are collected, then
  // x2003 ends the walk with a status other than OK.
  EXPECT_NE(p.ForEachCodeDate(1, all, &seen, &stop), STATUS_OK);
  EXPECT_EQ(seen.days.size(), 2u);

  // A failing callback ends the walk with its status.
  int calls = 0;
  // The callback fails on the first code, so the walk makes exactly one call and returns that
  // status.
  EXPECT_EQ(p.ForEachCode(
                [](const std::string&, void* user, bool*) -> Status {
                  ++*static_cast<int*>(user);
                  return STATUS_NOT_SUPPORTED;
                },
                &calls, &stop),
            STATUS_NOT_SUPPORTED);
  EXPECT_EQ(calls, 1);
}

}  // namespace
