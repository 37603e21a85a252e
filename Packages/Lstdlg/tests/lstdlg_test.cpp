// The pick list without its window: filling from the enumerator, the check box, the user's
// selection and what OK answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lstdlg/lstdlg.h"
#include "support/testenv.h"

namespace {

// A test enumerator over a vector. Reset rewinds to the first item, which Fill relies on when it
// is called again.
class Listed : public GListEnumerator {
 public:
  explicit Listed(std::vector<GListChoice::Item> items) : items_(std::move(items)) {}
  Status Next(int* id, std::string* text, bool* more) override {
    *more = next_ < items_.size();
    if (*more) {
      *id = items_[next_].id;
      *text = items_[next_].text;
      ++next_;
    }
    return STATUS_OK;
  }
  Status Reset() override {
    next_ = 0;
    return STATUS_OK;
  }

 private:
  std::vector<GListChoice::Item> items_;
  std::size_t next_ = 0;
};

// Ids 4, 7 and 9 sit at indexes 0, 1 and 2.
const std::vector<GListChoice::Item> kThree = {{4, "WEIGHT"}, {7, "INCOME"}, {9, "AGE"}};

// Worked case "selection kept across uncheck": id 4 gives kept index 0. Select(1) moves it to 1,
// unchecking shows -1, and checking again restores index 1, so Accept answers id 7.
TEST(ListChoiceTest, OpensWithTheCurrentChoiceAndAnswersOk) {
  struct Case {
    const char* what;
    bool chosen;
    int id;
    // user actions: -1 unchecks, -2 checks, an index selects
    std::vector<int> actions;
    Status accept;
    bool chosenOut;
    int idOut;
  };
  const std::vector<Case> cases = {
      {"no choice: checking selects the first", false, 0, {-2}, STATUS_OK, true, 4},
      {"current id selected", true, 9, {}, STATUS_OK, true, 9},
      {"unchecked gives none", true, 7, {-1}, STATUS_OK, false, 7},
      {"selection kept across uncheck", true, 4, {1, -1, -2}, STATUS_OK, true, 7},
      {"left unchecked", false, 3, {}, STATUS_OK, false, 3},
  };
  testenv::LogScope log;
  for (const Case& c : cases) {
    Listed items(kThree);
    GListChoice choice;
    ASSERT_EQ(choice.Fill(&items, c.chosen, c.id), STATUS_OK) << c.what;
    EXPECT_EQ(choice.Items().size(), 3u);
    EXPECT_EQ(choice.Checked(), c.chosen) << c.what;
    EXPECT_EQ(choice.ListEnabled(), c.chosen) << c.what;
    for (const int a : c.actions) {
      if (a == -1 || a == -2) {
        choice.SetChecked(a == -2);
        if (a == -1) {
          EXPECT_EQ(choice.Selection(), -1) << c.what;
        }
      } else {
        ASSERT_EQ(choice.Select(a), STATUS_OK) << c.what;
      }
    }
    // chosen starts opposite to the expected answer to prove Accept writes it. id starts as the
    // input id, so the unchecked cases show it untouched.
    bool chosen = !c.chosenOut;
    int id = c.id;
    EXPECT_EQ(choice.Accept(&chosen, &id), c.accept) << c.what;
    EXPECT_EQ(chosen, c.chosenOut) << c.what;
    EXPECT_EQ(id, c.idOut) << c.what;
  }
}

// With an empty list, checking the box still leaves nothing selected, and Accept fails.
TEST(ListChoiceTest, EmptyListsAndUnknownIds) {
  testenv::LogScope log;
  Listed none({});
  GListChoice choice;
  ASSERT_EQ(choice.Fill(&none, false, 0), STATUS_OK);
  EXPECT_TRUE(choice.Items().empty());
  choice.SetChecked(true);
  EXPECT_EQ(choice.Selection(), -1);
  bool chosen = false;
  int id = 0;
  EXPECT_EQ(choice.Accept(&chosen, &id), STATUS_FAILURE);  // on, but nothing to choose
  // A current id the list lacks cannot be shown.
  Listed three(kThree);
  // Id 5 is not among 4, 7 and 9, and index 3 is one past the last item.
  EXPECT_EQ(choice.Fill(&three, true, 5), STATUS_FAILURE);
  EXPECT_EQ(choice.Select(3), STATUS_FAILURE);
  // Filling again starts from the enumerator's first item.
  ASSERT_EQ(choice.Fill(&three, true, 4), STATUS_OK);
  EXPECT_EQ(choice.Items().size(), 3u);
  // Id 4 is the first item, so the selection is index 0.
  EXPECT_EQ(choice.Selection(), 0);
}

}  // namespace
