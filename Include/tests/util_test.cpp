/*
 * Tests GUtil_New and GUtil_Delete on success, on a nothrow allocation that yields null, and on a
 * constructor that throws a status, then GUtil_IsLetterDigitName on a table of texts.
 */
#include "util.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "tests/trail.h"

namespace {

using containers_test::Trail;

class UtilTest : public containers_test::TrailTest {};

struct NoMemory {
  // GUtil_New's new (std::nothrow) T finds this class operator, so it gets null and reports
  // STATUS_NO_MEMORY.
  static void* operator new(std::size_t, const std::nothrow_t&) noexcept { return nullptr; }
  static void operator delete(void* p) noexcept { ::operator delete(p); }
};

struct Throws {
  // The thrown status becomes GUtil_New's result.
  Throws() { throw ThrownStatus{6080}; }
};

struct Counted {
  Counted() { ++live; }
  ~Counted() { --live; }
  std::string text = "x";
  static inline int live = 0;
};

TEST_F(UtilTest, NewAndDelete) {
  // Starting non-null proves that GUtil_New writes *out.
  Counted* c = reinterpret_cast<Counted*>(1);
  ASSERT_EQ(GUtil_New(&c), STATUS_OK);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->text, "x");
  EXPECT_EQ(Counted::live, 1);
  ASSERT_EQ(GUtil_Delete(&c), STATUS_OK);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(GUtil_Delete(&c), STATUS_OK) << "null: nothing to do";

  NoMemory* n = reinterpret_cast<NoMemory*>(1);
  EXPECT_EQ(GUtil_New(&n), STATUS_NO_MEMORY);
  EXPECT_EQ(n, nullptr);
  Throws* t = reinterpret_cast<Throws*>(1);
  EXPECT_EQ(GUtil_New(&t), 6080);
  EXPECT_EQ(t, nullptr);
  // The two failures each record one trail entry.
  ASSERT_EQ(Trail().size(), 2u);
  EXPECT_EQ(Trail()[0].path, "Include/util.h");

  GUtilPair* pair = nullptr;
  ASSERT_EQ(GUtil_NewPair(&pair), STATUS_OK);
  ASSERT_EQ(GUtil_DeletePair(&pair), STATUS_OK);
  EXPECT_EQ(pair, nullptr);
}

TEST_F(UtilTest, LetterDigitNames) {
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"", true},     {"7", false},        {"a123", true}, {"Total2", true}, {"a b", false},
      {"a_b", false}, {"2abc", false},     {"Z", true},    {"a-", false},
      {"caf\xE9", false},  // letters are ASCII
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    // Starting with the opposite answer proves that the function writes ok.
    bool ok = !c.ok;
    ASSERT_EQ(GUtil_IsLetterDigitName(c.text, &ok), STATUS_OK);
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

}  // namespace
