#include "Tips/tips.h"

#include <gtest/gtest.h>

namespace {

// Every character 7 pixels wide, every line 13 high.
GTipsExtent Fixed(const std::string& text) { return {static_cast<int>(text.size()) * 7, 13}; }

const GTipsArea kArea{0, 0, 203, 100};  // 200 usable after a frame of 3

TEST(TipsLayoutTest, PlacementByWidth) {
  struct Case {
    const char* name;
    std::string text;
    int x, y;
    int wantX, wantY;
    std::string wantText;
  } cases[] = {
      {"fits where asked", "abcdef", 50, 10, 50, 10, "abcdef"},
      {"moved left to end at the edge", std::string(20, 'a'), 100, 10, 200 - 140, 10, std::string(20, 'a')},
      {"preformatted stays put", "ab\ncd", 190, 95, 190, 95, "ab\ncd"},
  };
  for (const Case& c : cases) {
    const GTipsPlacement p = GTips_Layout(c.text, c.x, c.y, kArea, 3, Fixed);
    EXPECT_EQ(p.x, c.wantX) << c.name;
    EXPECT_EQ(p.y, c.wantY) << c.name;
    EXPECT_EQ(p.text, c.wantText) << c.name;
  }
}

TEST(TipsLayoutTest, WiderThanTheAreaWrapsAtBlanks) {
  // 40 characters of words: 280 pixels in a 200-pixel area, so lines of at most 28 characters.
  const std::string text = "alpha beta gamma delta epsilon zeta eta";
  const GTipsPlacement left = GTips_Layout(text, 1, 10, kArea, 3, Fixed);
  EXPECT_EQ(left.text, "alpha beta gamma delta\n epsilon zeta eta");
  EXPECT_EQ(left.x, 0);
  EXPECT_EQ(left.height, 26);
  // Asked for right of the area's left edge: the block ends at the right edge.
  const GTipsPlacement right = GTips_Layout(text, 50, 10, kArea, 3, Fixed);
  EXPECT_EQ(right.x, 200 - right.width);
  // Low in the area: moved up to end at the bottom, but never above the top.
  const GTipsPlacement low = GTips_Layout(text, 50, 90, kArea, 3, Fixed);
  EXPECT_EQ(low.y, 100 - 26);
  const GTipsPlacement tiny = GTips_Layout(text, 50, 5, GTipsArea{0, 10, 203, 20}, 3, Fixed);
  EXPECT_EQ(tiny.y, 10);
}

TEST(TipsLayoutTest, AnAreaNarrowerThanOneCharacterStillWraps) {
  const GTipsPlacement p = GTips_Layout("abc", 5, 0, GTipsArea{0, 0, 5, 50}, 3, Fixed);
  EXPECT_EQ(p.text, "a\nb\nc");
}

TEST(TipsLayoutTest, LettersAboveAsciiArePrintable) {
  EXPECT_TRUE(GTips_IsPlain("f\xE9v"));
  EXPECT_FALSE(GTips_IsPlain("a\tb"));
}

}  // namespace
