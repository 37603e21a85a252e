/*
 * Tests the drag manager and drag object against FakeHost, whose screen is one row of x ranges
 * mapped to the addresses of three chars and which records every message sent and every cursor row
 * shown. The fixture hands the host to GDragManager::Create, keeps a raw pointer to steer answers
 * and the pointer, and MoveTo moves the pointer and reports a move from the source. Each test sets
 * answers, begins a drag, then compares what was recorded.
 */
#include "Drgobj/drgobj.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Windows are the addresses of these; the fake host's screen maps x ranges to them.
const char kSource = 's', kWindowA = 'a', kWindowB = 'b';

// One message as the host received it; the defaulted == lets whole vectors be compared in
// EXPECT_EQ.
struct Sent {
  GDragWindow target;
  GDragMessage message;
  friend bool operator==(const Sent&, const Sent&) = default;
};

class FakeHost : public GDragHost {
 public:
  // LoadCursors returns this, so a non-OK value makes Create fail.
  Status loadStatus = STATUS_OK;
  // When false, PointerPosition still writes the position but reports failure.
  bool pointerReadable = true;
  int x = 0;
  std::map<GDragWindow, int> moveAnswers;  // each window's answer to MouseMove
  std::map<GDragWindow, int> dropAnswers;
  Status nonClientAnswer = 0;
  std::vector<Sent> sent;
  std::vector<int> cursors;

  Status LoadCursors() override { return loadStatus; }
  bool PointerPosition(int* px, int* py) override {
    *px = x;
    *py = 0;
    return pointerReadable;
  }
  // x 0-99 the source, 100-199 window A, 200-299 window B, beyond nothing.
  GDragWindow WindowAt(int px, int) override {
    if (px < 100) return &kSource;
    if (px < 200) return &kWindowA;
    if (px < 300) return &kWindowB;
    return nullptr;
  }
  std::int32_t Send(GDragWindow target, GDragMessage message, GDragObject*) override {
    sent.push_back({target, message});
    switch (message) {
      // std::map's operator[] answers 0 for a window with no entry set.
      case GDragMessage::MouseMove: return moveAnswers[target];
      case GDragMessage::ButtonUp: return dropAnswers[target];
      case GDragMessage::NonClient: return nonClientAnswer;
    }
    return 0;
  }
  void ShowCursor(int row) override { cursors.push_back(row); }
};

class DragManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager owns the host from here on; the raw pointer stays valid while the manager lives.
    auto owned = std::make_unique<FakeHost>();
    host = owned.get();
    ASSERT_EQ(GDragManager::Create(std::move(owned), &manager), STATUS_OK);
    // The object needs a payload, since BeginDrag refuses an unset one.
    ASSERT_EQ(object.SetName("Region"), STATUS_OK);
  }
  int MoveTo(int x) {
    host->x = x;
    // Starts at -1 so a call that never writes the code shows in the result.
    int code = -1;
    EXPECT_EQ(manager->OnMouseMove(&kSource, &code), STATUS_OK);
    return code;
  }

  FakeHost* host = nullptr;
  std::unique_ptr<GDragManager> manager;
  GDragObject object;
};

TEST(DragCursorTest, CodesFindTheirRowAndCodesWithoutARowTheProhibitCursor) {
  const struct {
    int code;
    int row;
  } cases[] = {{0, 0}, {1, 1}, {4, 4}, {8, 8}, {9, 0}, {10, 9}, {17, 16}, {19, 18}, {20, 0}, {21, 19},
               {22, 20}, {23, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(GDrag_CursorRow(c.code), c.row) << c.code;
  EXPECT_STREQ(GDRAG_CURSORS[20].name, "GIDS_CURSOR_SELECT");
}

TEST(DragObjectTest, GettersAnswerOnlyForThePayloadTheyMatch) {
  GDragObject object;
  int kind = -1;
  std::string text;
  int number = 0;
  // A fresh object has no kind, and every payload getter reports the wrong kind.
  EXPECT_EQ(object.GetKind(&kind), GDRGOBJ_NOT_SET);
  EXPECT_EQ(object.GetName(&text), GDRGOBJ_WRONG_KIND);
  EXPECT_EQ(object.GetNumber(&number), GDRGOBJ_WRONG_KIND);

  ASSERT_EQ(object.SetName("Sex"), STATUS_OK);
  EXPECT_EQ(object.GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, GDRAG_KIND_NAME);
  EXPECT_EQ(object.GetName(&text), STATUS_OK);
  EXPECT_EQ(text, "Sex");
  // Each setter replaces the payload, so the previous kind's getter fails afterwards.
  EXPECT_EQ(object.GetText(&text), GDRGOBJ_WRONG_KIND);

  ASSERT_EQ(object.SetText("AGE"), STATUS_OK);
  EXPECT_EQ(object.GetText(&text), STATUS_OK);
  EXPECT_EQ(text, "AGE");
  EXPECT_EQ(object.GetName(&text), GDRGOBJ_WRONG_KIND);

  ASSERT_EQ(object.SetNumber(7), STATUS_OK);
  EXPECT_EQ(object.GetNumber(&number), STATUS_OK);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(object.GetText(&text), GDRGOBJ_WRONG_KIND);

  ASSERT_EQ(object.SetEmpty(), STATUS_OK);
  EXPECT_EQ(object.GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, GDRAG_KIND_EMPTY);
  EXPECT_EQ(object.GetNumber(&number), GDRGOBJ_WRONG_KIND);

  // Only the address is used here, as a distinct non-null value to store and read back.
  wxDocument* document = reinterpret_cast<wxDocument*>(&object);
  wxDocument* read = nullptr;
  // The source document is kept apart from the payload and starts null.
  EXPECT_EQ(object.GetSourceDocument(&read), STATUS_OK);
  EXPECT_EQ(read, nullptr);
  ASSERT_EQ(object.SetSourceDocument(document), STATUS_OK);
  EXPECT_EQ(object.GetSourceDocument(&read), STATUS_OK);
  EXPECT_EQ(read, document);
}

TEST(DragManagerCreateTest, AMissingCursorFailsTheManager) {
  auto host = std::make_unique<FakeHost>();
  host->loadStatus = 5572;
  std::unique_ptr<GDragManager> manager;
  // Create passes out the host's load status unchanged and leaves the manager null.
  EXPECT_EQ(GDragManager::Create(std::move(host), &manager), 5572);
  EXPECT_EQ(manager, nullptr);
}

TEST_F(DragManagerTest, BeginRefusesAnEmptyObjectNoSourceAndASecondDrag) {
  GDragObject unset;
  EXPECT_EQ(manager->BeginDrag(&kSource, &unset), GDRGOBJ_NOT_SET);
  EXPECT_EQ(manager->BeginDrag(nullptr, &object), STATUS_FAILURE);
  EXPECT_FALSE(manager->IsActive());

  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);
  GDragObject other;
  ASSERT_EQ(other.SetNumber(1), STATUS_OK);
  // Refused with GDRGOBJ_ACTIVE; the second object does not replace the first.
  EXPECT_EQ(manager->BeginDrag(&kWindowA, &other), GDRGOBJ_ACTIVE);
  // The first drag goes on: its source still drives it.
  host->moveAnswers[&kWindowA] = GDRAG_DIM_ADD;
  EXPECT_EQ(MoveTo(150), GDRAG_DIM_ADD);
}

TEST_F(DragManagerTest, LeavingAWindowTellsItOnceBeforeTheNextGetsItsFirstMove) {
  host->moveAnswers[&kSource] = GDRAG_DIM_INFO;
  host->moveAnswers[&kWindowA] = GDRAG_DIM_DROP;
  host->moveAnswers[&kWindowB] = 9;  // a code without a cursor row
  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);

  EXPECT_EQ(MoveTo(10), GDRAG_DIM_INFO);  // the source is a target like any other
  EXPECT_EQ(MoveTo(150), GDRAG_DIM_DROP);
  EXPECT_EQ(MoveTo(160), GDRAG_DIM_DROP);
  EXPECT_EQ(MoveTo(250), 9);
  EXPECT_EQ(manager->ShownCursorRow(), 0);  // prohibit
  EXPECT_EQ(MoveTo(400), GDRAG_PROHIBIT);   // over no window: nothing is asked

  // A window gets NonClient only when the pointer leaves it, just before the next window's first
  // move; 150 to 160 stays in A and sends nothing extra, and 400 tells B it was left without
  // asking anyone else.
  const std::vector<Sent> want = {
      {&kSource, GDragMessage::MouseMove},  {&kSource, GDragMessage::NonClient},
      {&kWindowA, GDragMessage::MouseMove}, {&kWindowA, GDragMessage::MouseMove},
      {&kWindowA, GDragMessage::NonClient}, {&kWindowB, GDragMessage::MouseMove},
      {&kWindowB, GDragMessage::NonClient},
  };
  EXPECT_EQ(host->sent, want);
  // Rows 1 for the source's answer, 3 for A's answer twice, 0 for B's rowless 9 and 0 again past x
  // 300.
  EXPECT_EQ(host->cursors, (std::vector<int>{1, 3, 3, 0, 0}));
}

TEST_F(DragManagerTest, AFailedLeaveIsTheMovesStatusAndKeepsTheLastTarget) {
  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);
  MoveTo(150);
  host->nonClientAnswer = 5000;
  host->x = 250;
  int code = -1;
  // The leave of A fails, and OnMouseMove returns that failing status.
  EXPECT_EQ(manager->OnMouseMove(&kSource, &code), 5000);
  host->nonClientAnswer = 0;
  host->sent.clear();
  MoveTo(260);  // window A is still the last target and is told now
  // Only the first message is checked: A is told it was left before anything else.
  EXPECT_EQ(host->sent.front(), (Sent{&kWindowA, GDragMessage::NonClient}));
}

TEST_F(DragManagerTest, TheDropGoesToTheWindowUnderThePointerAndEndsTheDrag) {
  host->dropAnswers[&kWindowB] = GDRAG_DIM_DELETE;
  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);
  MoveTo(150);
  host->x = 250;
  host->sent.clear();
  int answer = -1;
  // The pointer is over B at the button-up although the last move reached A, so B gets the drop.
  EXPECT_EQ(manager->OnButtonUp(&kSource, &answer), STATUS_OK);
  EXPECT_EQ(answer, GDRAG_DIM_DELETE);
  // No leave message on the drop: the drop itself removes the target's feedback.
  EXPECT_EQ(host->sent, (std::vector<Sent>{{&kWindowB, GDragMessage::ButtonUp}}));
  EXPECT_FALSE(manager->IsActive());
  EXPECT_EQ(host->cursors.back(), -1);
  // A new drag starts clean: the window of the old one is not told anything.
  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);
  host->sent.clear();
  MoveTo(10);
  EXPECT_EQ(host->sent, (std::vector<Sent>{{&kSource, GDragMessage::MouseMove}}));
}

TEST_F(DragManagerTest, CallsWithoutADragOrFromAnotherWindowFailAndReleaseOrCancelStillEndIt) {
  int value = -1;
  EXPECT_EQ(manager->OnMouseMove(&kSource, &value), GDRGOBJ_NOT_ACTIVE);
  // With no drag the out value is still written, as 0.
  EXPECT_EQ(value, 0);
  EXPECT_EQ(manager->OnButtonUp(&kSource, &value), GDRGOBJ_NOT_ACTIVE);
  EXPECT_EQ(host->cursors, (std::vector<int>{-1}));  // the arrow all the same
  EXPECT_EQ(manager->CancelDrag(&kSource), GDRGOBJ_NOT_ACTIVE);

  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);
  // A move reported by a window other than the source fails and leaves the drag running.
  EXPECT_EQ(manager->OnMouseMove(&kWindowA, &value), STATUS_FAILURE);
  EXPECT_TRUE(manager->IsActive());
  host->pointerReadable = false;
  // An unreadable pointer fails a move but the drag survives; the same failure on ButtonUp ends
  // the drag.
  EXPECT_EQ(manager->OnMouseMove(&kSource, &value), STATUS_FAILURE);
  EXPECT_EQ(manager->OnButtonUp(&kSource, &value), STATUS_FAILURE);
  EXPECT_FALSE(manager->IsActive());
  host->pointerReadable = true;

  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);
  // ButtonUp from the wrong window also ends the drag, unlike a move from it.
  EXPECT_EQ(manager->OnButtonUp(&kWindowA, &value), STATUS_FAILURE);
  EXPECT_FALSE(manager->IsActive());
}

TEST_F(DragManagerTest, CancelTellsTheLastTargetAndPassesOnItsFailure) {
  ASSERT_EQ(manager->BeginDrag(&kSource, &object), STATUS_OK);
  MoveTo(150);
  host->sent.clear();
  host->nonClientAnswer = 5823;
  // CancelDrag sends NonClient to the last target, returns its non-zero answer as the status, and
  // still ends the drag and restores the cursor.
  EXPECT_EQ(manager->CancelDrag(&kSource), 5823);
  EXPECT_EQ(host->sent, (std::vector<Sent>{{&kWindowA, GDragMessage::NonClient}}));
  EXPECT_FALSE(manager->IsActive());
  EXPECT_EQ(host->cursors.back(), -1);
}

}  // namespace
