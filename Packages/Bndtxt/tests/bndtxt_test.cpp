// Band texts in both notations: the worked numbers, the readings that must fail, and round trips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bndtxt/bndtxt.h"
#include "Str/str.h"

namespace {

// Uses EXPECT rather than ASSERT so a refused bound is reported while the helper still returns a
// band for its case.
BandRangeDouble Band(std::int32_t lk, double l, std::int32_t uk, double u) {
  BandRangeDouble b;
  if (lk != BAND_NONE) {
    EXPECT_EQ(b.SetLower(lk, l), STATUS_OK);
  }
  if (uk != BAND_NONE) {
    EXPECT_EQ(b.SetUpper(uk, u), STATUS_OK);
  }
  return b;
}

TEST(BndtxtTest, FormatsBothNotations) {
  struct Case {
    BandRangeDouble band;
    const char* interval;
    const char* relational;
  };
  // The missing-values band cannot be built by Band, so it is made here and told apart in the loop
  // by IsMissing.
  BandRangeDouble missing;
  missing.SetMissing(0.0);
  const std::vector<Case> cases = {
      {Band(BAND_CLOSED, 0.000012345678, BAND_CLOSED, 123456789012.0), "[0.000012345678,123456789012]",
       "[0.000012345678,123456789012]"},
      {Band(BAND_CLOSED, 3, BAND_CLOSED, 3), "[3,3]", "=3"},
      {Band(BAND_CLOSED, 1234.5, BAND_NONE, 0), "[1234.5,)", ">=1234.5"},
      {Band(BAND_OPEN, 0.05, BAND_NONE, 0), "(0.05,)", ">0.05"},
      {Band(BAND_NONE, 0, BAND_CLOSED, -2.5), "(,-2.5]", "<=-2.5"},
      {Band(BAND_NONE, 0, BAND_OPEN, 12345678901.0), "(,12345678901)", "<12345678901"},
      {Band(BAND_CLOSED, 10, BAND_OPEN, 20), "[10,20)", "[10,20)"},
      {BandRangeDouble(), "(,)", "(,)"},
      {missing, "[-]", "(0,0)"},
  };
  // Each band is written in both notations, and its relational text is read back and written again
  // in interval notation, so every case checks formatting and a round trip together.
  for (const Case& c : cases) {
    std::string text;
    ASSERT_EQ(GBndtxt_FormatBand(c.band, GBNDTXT_INTERVAL, &text), STATUS_OK);
    EXPECT_EQ(text, c.interval);
    ASSERT_EQ(GBndtxt_FormatBand(c.band, GBNDTXT_RELATIONAL, &text), STATUS_OK);
    EXPECT_EQ(text, c.relational);
    // The missing-values band has no relational text of its own: "(0,0)" does not read back.
    BandRangeDouble back;
    EXPECT_EQ(GBndtxt_ParseBand(c.relational, GBNDTXT_RELATIONAL, &back), c.band.IsMissing() ? 6810 : STATUS_OK)
        << c.relational;
    if (!c.band.IsMissing()) {
      ASSERT_EQ(GBndtxt_FormatBand(back, GBNDTXT_INTERVAL, &text), STATUS_OK);
      EXPECT_EQ(text, c.interval);
    }
  }
  std::string text;
  // Notation 2 is neither interval nor relational and must be refused.
  EXPECT_EQ(GBndtxt_FormatBand(BandRangeDouble(), 2, &text), STATUS_FAILURE);
}

TEST(BndtxtTest, ParsesAndRefuses) {
  struct Case {
    const char* text;
    std::int32_t notation;
    Status status;
    const char* interval;  // the band read, written in interval notation
    bool missing;
  };
  // Readings that fail stop at the status check; the others are written back in interval notation,
  // so a wrong end shows up as a different text, as "[a,b]" reads to "[0,0]".
  const std::vector<Case> cases = {
      {"[-]", 0, STATUS_OK, "[-]", true},
      {"[MISSING VALUES]", 0, STATUS_OK, "[-]", true},
      {"[Missing values]", 1, STATUS_OK, "[-]", true},
      {" [-]", 0, 6052, "", false},
      {"[1, 2 ]", 0, STATUS_OK, "[1,2]", false},
      {"[1,2]x", 0, STATUS_FAILURE, "", false},
      {"(3,3)", 0, 6810, "", false},
      {"[a,b]", 0, STATUS_OK, "[0,0]", false},
      {"[1,2,3]", 0, 9345, "", false},
      {"1,2]", 0, STATUS_FAILURE, "", false},
      {">= 5", 1, STATUS_OK, "[5,)", false},
      {"> 5x", 1, STATUS_FAILURE, "", false},
      {" >5", 1, STATUS_FAILURE, "", false},
      {"<9", 1, STATUS_OK, "(,9)", false},
      {"=7.25", 1, STATUS_OK, "[7.25,7.25]", false},
      {"(,)", 1, STATUS_OK, "(,)", false},
      {"[1,2]", 3, STATUS_FAILURE, "", false},
  };
  for (const Case& c : cases) {
    BandRangeDouble band;
    // Starts as the opposite of the expected flag, so a reading that leaves missing unwritten
    // fails the check below.
    bool missing = !c.missing;
    EXPECT_EQ(GBndtxt_ParseBand(c.text, c.notation, &band, &missing), c.status) << c.text;
    // A failed reading may leave one end set, so only successful ones are formatted.
    if (c.status != STATUS_OK) continue;
    EXPECT_EQ(missing, c.missing) << c.text;
    std::string text;
    ASSERT_EQ(GBndtxt_FormatBand(band, GBNDTXT_INTERVAL, &text), STATUS_OK);
    EXPECT_EQ(text, c.interval) << c.text;
  }
}

}  // namespace
