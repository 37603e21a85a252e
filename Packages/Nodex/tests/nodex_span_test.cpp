// The spans in use of a file open for update: touching is not overlapping, a second claim on the
// same bytes contests both, and contested bytes are never given up or handed out.
#include <gtest/gtest.h>

#include "Nodex/nodexspan_p.h"

namespace {

TEST(NodexSpansTest, OverlapIsDecidedByTheBytesThemselves) {
  NodexSpans spans;
  spans.Register(1000, 50);
  spans.Register(1050, 50);  // touches the first: no clash
  EXPECT_FALSE(spans.anyContested());
  struct Case {
    std::uint64_t offset, size;
    bool unused;
  };
  for (const Case& c : {Case{990, 10, true}, Case{990, 11, false}, Case{1049, 2, false}, Case{1100, 5, true},
                        Case{1020, 0, true}, Case{900, 400, false}}) {
    EXPECT_EQ(spans.IsUnused(c.offset, c.size), c.unused) << c.offset << "+" << c.size;
  }
  // Only a span known just so may be given up.
  EXPECT_FALSE(spans.Release(1000, 20));
  EXPECT_FALSE(spans.Release(1000, 60));
  EXPECT_FALSE(spans.Release(5000, 10));
  EXPECT_TRUE(spans.IsLive(1000, 50));
  EXPECT_FALSE(spans.IsLive(1000, 49));
  EXPECT_TRUE(spans.Release(1000, 50));
  EXPECT_FALSE(spans.IsLive(1000, 50));
  EXPECT_TRUE(spans.IsUnused(1000, 50));
  EXPECT_EQ(spans.liveCount(), 1u);
}

TEST(NodexSpansTest, ASecondClaimContestsBothClaimants) {
  NodexSpans spans;
  spans.Register(1000, 50);
  spans.Register(1050, 50);
  spans.Register(2000, 10);
  spans.Register(1040, 20);  // over the end of one and the start of the other
  EXPECT_TRUE(spans.anyContested());
  EXPECT_TRUE(spans.IsContested(1000, 1));
  EXPECT_TRUE(spans.IsContested(1099, 1));
  EXPECT_FALSE(spans.IsContested(1100, 900));
  EXPECT_FALSE(spans.Release(1000, 50));
  EXPECT_FALSE(spans.IsLive(1000, 50));
  EXPECT_FALSE(spans.Release(1040, 20));
  EXPECT_FALSE(spans.IsUnused(1045, 2));
  EXPECT_TRUE(spans.Release(2000, 10));

  // The very same bytes claimed twice; the contested space grows to cover both claims.
  spans.Register(3000, 30);
  spans.Register(3000, 30);
  EXPECT_TRUE(spans.IsContested(3029, 1));
  EXPECT_FALSE(spans.IsContested(3030, 1));
  spans.Register(3020, 40);
  EXPECT_TRUE(spans.IsContested(3059, 1));
  EXPECT_FALSE(spans.Release(3000, 30));
}

}  // namespace
