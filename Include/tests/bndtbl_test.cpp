/*
 * Tests BandTable, which keeps bands ordered by their ends under keys handed out in rising order,
 * and BandTableSub, which also keeps its bands touching with no gaps or overlaps. Text and Make
 * convert between a band and its written form such as "[0,10)", so a table's contents can be
 * compared as one string. Walk builds that string by calling GetFirstBand and then GetNextBand
 * until found is false. Add and Find wrap AddBand and FindValue. The tests cover ordering, key
 * numbering, search by value, moves under SetBand, walk and cursor positions, copying, and how a
 * sub table splits, stretches and hands over ranges.
 */
#include "bndtbl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A band written as "[0,10)"; absent ends as "(-inf" and "+inf)".
std::string Text(const BandRangeDouble& band) {
  // 32 characters hold any %g form of a double, which has at most six significant digits plus sign
  // and exponent.
  char number[32];
  std::string text;
  double v = 0;
  // An absent end has no value, so HasLower and HasUpper decide first. The getter statuses are
  // dropped because the end was just shown to be present.
  if (!band.HasLower()) {
    text = "(-inf";
  } else {
    (void)band.GetLower(&v);
    std::snprintf(number, sizeof number, "%g", v);
    text = std::string(band.GetLowerKind() == BAND_CLOSED ? "[" : "(") + number;
  }
  if (!band.HasUpper()) return text + ",+inf)";
  (void)band.GetUpper(&v);
  std::snprintf(number, sizeof number, "%g", v);
  return text + "," + number + (band.GetUpperKind() == BAND_CLOSED ? "]" : ")");
}

// Builds a band from its text form, e.g. "[0,10)" or "(-inf,0)".
template <class B = Band>
B Make(const std::string& text, const std::string& label = "") {
  B band;
  const auto comma = text.find(',');
  // For "[0,10)" the comma is at 2, so lower = substr(1, 1) = "0" and upper = substr(3, 6 - 2 - 2)
  // = "10". An end written as -inf or +inf is simply not set.
  const std::string lower = text.substr(1, comma - 1);
  const std::string upper = text.substr(comma + 1, text.size() - comma - 2);
  if (lower != "-inf") {
    EXPECT_EQ(band.SetLower(text.front() == '[' ? BAND_CLOSED : BAND_OPEN, std::stod(lower)), STATUS_OK);
  }
  if (upper != "+inf") {
    EXPECT_EQ(band.SetUpper(text.back() == ']' ? BAND_CLOSED : BAND_OPEN, std::stod(upper)), STATUS_OK);
  }
  // Only Band has a label, so range-only tables skip SetLabel at compile time.
  if constexpr (std::is_same_v<B, Band>) {
    EXPECT_EQ(band.SetLabel(label), STATUS_OK);
  }
  return band;
}

// The table's own walk, as text: "[0,10) [10,20)".
template <class B>
std::string Walk(BandTable<B>& table, std::vector<std::uint32_t>* keys = nullptr) {
  std::string text;
  B band;
  std::uint32_t key = 0;
  bool found = false;
  // The walk's position is kept in the table itself, between GetFirstBand and the GetNextBand
  // calls, as WalkPositions shows.
  EXPECT_EQ(table.GetFirstBand(&found, &band, &key), STATUS_OK);
  while (found) {
    text += (text.empty() ? "" : " ") + Text(band);
    if (keys != nullptr) keys->push_back(key);
    EXPECT_EQ(table.GetNextBand(&found, &band, &key), STATUS_OK);
  }
  return text;
}

template <class B>
std::uint32_t Add(BandTable<B>& table, const std::string& text, const std::string& label = "") {
  // Starts at 99, so a failed AddBand shows as a wrong key.
  std::uint32_t key = 99;
  EXPECT_EQ(table.AddBand(Make<B>(text, label), &key), STATUS_OK) << text;
  return key;
}

// The band holding v, as text, or "none".
template <class B>
std::string Find(const BandTable<B>& table, double v) {
  bool found = false;
  B band;
  std::uint32_t key = 0;
  EXPECT_EQ(table.FindValue(v, &found, &band, &key), STATUS_OK) << v;
  return found ? Text(band) : "none";
}

TEST(BandTableTest, AddKeepsOrder) {
  BandTable<BandRangeDouble> table;
  // Keys follow the order of adding, 0 then 1, while the walk follows the ends.
  EXPECT_EQ(Add(table, "[10,20)"), 0u);
  EXPECT_EQ(Add(table, "[0,10)"), 1u);
  EXPECT_EQ(Walk(table), "[0,10) [10,20)");
  Add(table, "(-inf,0)");
  Add(table, "[30,+inf)");
  EXPECT_EQ(Walk(table), "(-inf,0) [0,10) [10,20) [30,+inf)");
  Add(table, "(0,5]");
  Add(table, "[0,5]");
  Add(table, "[0,5)");
  // Bands with the same lower value of 0 put closed lowers before open ones. Among closed lowers
  // the smaller upper comes first, and at an equal upper the open end comes first: [0,5) [0,5]
  // [0,10), then (0,5].
  EXPECT_EQ(Walk(table), "(-inf,0) [0,5) [0,5] [0,10) (0,5] [10,20) [30,+inf)");
  // Appended where it arrives: a later band above an unbounded one comes after it.
  Add(table, "[40,50)");
  EXPECT_EQ(Walk(table), "(-inf,0) [0,5) [0,5] [0,10) (0,5] [10,20) [30,+inf) [40,50)");
  std::int32_t count = 0;
  ASSERT_EQ(table.GetCount(&count), STATUS_OK);
  EXPECT_EQ(count, 8);
}

TEST(BandTableTest, EqualBandGoesFirstWithTheGreaterKey) {
  BandTable<Band> table;
  Add(table, "[0,10)", "first");
  Add(table, "[0,10)", "second");
  std::vector<std::uint32_t> keys;
  EXPECT_EQ(Walk(table, &keys), "[0,10) [0,10)");
  // Of two equal bands, the one added later (key 1) is walked first.
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{1, 0}));
}

TEST(BandTableTest, KeysOnlyGrow) {
  BandTable<BandRangeDouble> table;
  EXPECT_EQ(Add(table, "[0,1)"), 0u);
  EXPECT_EQ(Add(table, "[1,2)"), 1u);
  // Neither RemoveAll nor RemoveBand resets the key counter, so the next keys are 2 and then 3.
  // Removing the same key twice gives BANDTABLE_NO_KEY.
  ASSERT_EQ(table.RemoveAll(), STATUS_OK);
  EXPECT_EQ(Walk(table), "");
  EXPECT_EQ(Add(table, "[0,1)"), 2u);
  ASSERT_EQ(table.RemoveBand(2), STATUS_OK);
  EXPECT_EQ(table.RemoveBand(2), BANDTABLE_NO_KEY);
  EXPECT_EQ(Add(table, "[0,1)"), 3u);
}

TEST(BandTableTest, FindValueByBinarySearch) {
  BandTable<BandRangeDouble> table;
  EXPECT_EQ(Find(table, 1), "none");
  Add(table, "[0,10)");
  Add(table, "[10,20)");
  // At 10 the open upper end of [0,10) hands the value to [10,20). At 20 the open upper end leaves
  // it in no band.
  EXPECT_EQ(Find(table, 10), "[10,20)");
  EXPECT_EQ(Find(table, 9.99), "[0,10)");
  EXPECT_EQ(Find(table, 20), "none");
  EXPECT_EQ(Find(table, -1), "none");

  BandTable<BandRangeDouble> touching;
  Add(touching, "[0,10]");
  Add(touching, "[10,20]");
  Add(touching, "[20,30]");
  EXPECT_EQ(Find(touching, 10), "[10,20]");  // the middle band is probed first
  // 20 is held by both [10,20] and [20,30], and the search answers with the middle band it probes
  // first.
  EXPECT_EQ(Find(touching, 20), "[10,20]");
  EXPECT_EQ(Find(touching, 30), "[20,30]");
}

TEST(BandTableTest, FindValueInManyBandsWithGaps) {
  BandTable<Band> table;
  std::vector<int> starts;
  for (int i = 0; i < 300; ++i) starts.push_back(i * 3);  // [3i, 3i+2): a gap [3i+2, 3i+3)
  // A fixed seed scatters the order of adding yet repeats it on every run, so the table must sort
  // the bands as they arrive.
  std::shuffle(starts.begin(), starts.end(), std::mt19937(5));
  for (int s : starts) Add(table, "[" + std::to_string(s) + "," + std::to_string(s + 2) + ")");
  // Half steps from -1.5 to 904.5 reach every band, every gap and both outer sides. For example, v
  // = 4.5 gives i = 1, inside [3,5), while v = 5 is in the gap and gives none.
  for (double v = -1.5; v < 905; v += 0.5) {
    const int i = static_cast<int>(std::floor(v / 3));
    const bool inBand = v >= 0 && i < 300 && v < i * 3 + 2;
    const std::string expected =
        inBand ? "[" + std::to_string(i * 3) + "," + std::to_string(i * 3 + 2) + ")" : "none";
    ASSERT_EQ(Find(table, v), expected) << v;
    // found starts opposite to the expected answer, so HasValue must write it for the check to
    // pass.
    bool found = !inBand;
    ASSERT_EQ(table.HasValue(v, &found), STATUS_OK);
    EXPECT_EQ(found, inBand);
  }
}

TEST(BandTableTest, NotANumberIsInNoBandAndNeverHangs) {
  BandTable<BandRangeDouble> table;
  Add(table, "(-inf,0)");
  Add(table, "[0,10)");
  Add(table, "[10,+inf)");
  // NaN lies in none of three bands that between them cover every number.
  EXPECT_EQ(Find(table, kNaN), "none");

  // A band with a bound that is not a number narrows nothing: the search gives up unfound.
  BandTable<BandRangeDouble> broken;
  for (int i = 0; i < 20; ++i) Add(broken, "[" + std::to_string(i) + "," + std::to_string(i + 1) + ")");
  BandRangeDouble nanBand;
  ASSERT_EQ(nanBand.SetLower(BAND_CLOSED, kNaN), STATUS_OK);
  ASSERT_EQ(nanBand.SetUpper(BAND_CLOSED, kNaN), STATUS_OK);
  bool found = false;
  // FindKey gives a cursor and a pointer to the stored band. Writing through that pointer skips
  // the table's ordering and leaves a band with NaN ends among the 20 sorted ones.
  BandTable<BandRangeDouble>::Cursor at;
  BandRangeDouble* band = nullptr;
  ASSERT_EQ(broken.FindKey(9, &found, at, &band), STATUS_OK);
  ASSERT_TRUE(found);
  *band = nanBand;  // through the pointer into the table: no re-placing
  // Only the status is checked: each search must end and return STATUS_OK, whatever it finds.
  for (double v : {-1.0, 0.5, 9.5, 12.5, 19.5, 25.0}) {
    ASSERT_EQ(broken.HasValue(v, &found), STATUS_OK);
  }
}

TEST(BandTableTest, SetBandMovesAnEntryWhoseBoundsChange) {
  BandTable<Band> table;
  const std::uint32_t low = Add(table, "[0,10)", "low");
  Add(table, "[10,20)", "mid");
  Add(table, "[20,30)", "high");
  // The entry with key low leaves the front and is placed after [20,30), so 5 now lies in no band.
  ASSERT_EQ(table.SetBand(low, Make("[40,50)", "top")), STATUS_OK);
  std::vector<std::uint32_t> keys;
  EXPECT_EQ(Walk(table, &keys), "[10,20) [20,30) [40,50)");
  EXPECT_EQ(keys.back(), low);  // the entry keeps its key
  EXPECT_EQ(Find(table, 45), "[40,50)");
  EXPECT_EQ(Find(table, 15), "[10,20)");
  EXPECT_EQ(Find(table, 5), "none");

  // Giving the same entry an unbounded lower end moves it to the front.
  ASSERT_EQ(table.SetBand(low, Make("(-inf,5)", "bottom")), STATUS_OK);
  EXPECT_EQ(Walk(table), "(-inf,5) [10,20) [20,30)");
  EXPECT_EQ(Find(table, -100), "(-inf,5)");

  // Same bounds, new label: the entry stays where it is, even among equal bands.
  BandTable<Band> equal;
  const std::uint32_t a = Add(equal, "[0,1)", "a");
  Add(equal, "[0,1)", "b");
  ASSERT_EQ(equal.SetBand(a, Make("[0,1)", "A")), STATUS_OK);
  std::vector<std::uint32_t> order;
  Walk(equal, &order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 0}));
  Band band;
  ASSERT_EQ(equal.GetBand(a, &band), STATUS_OK);
  std::string label;
  ASSERT_EQ(band.GetLabel(&label), STATUS_OK);
  EXPECT_EQ(label, "A");
  // An unknown key is refused by SetBand and GetBand alike.
  EXPECT_EQ(equal.SetBand(77, band), BANDTABLE_NO_KEY);
  EXPECT_EQ(equal.GetBand(77, &band), BANDTABLE_NO_KEY);
}

TEST(BandTableTest, WalkPositions) {
  BandTable<BandRangeDouble> table;
  bool found = true;
  BandRangeDouble band;
  std::uint32_t key = 0;
  // Before any GetFirstBand there is no walk position. An empty table then gives OK with found
  // false.
  EXPECT_EQ(table.GetNextBand(&found, &band, &key), BANDTABLE_NO_POSITION);
  EXPECT_EQ(table.GetFirstBand(&found, &band, &key), STATUS_OK);
  EXPECT_FALSE(found);
  Add(table, "[0,1)");
  const std::uint32_t second = Add(table, "[1,2)");
  Add(table, "[2,3)");
  ASSERT_EQ(table.GetFirstBand(&found, &band, &key), STATUS_OK);
  ASSERT_EQ(table.GetNextBand(&found, &band, &key), STATUS_OK);
  ASSERT_EQ(key, second);
  ASSERT_EQ(table.RemoveBand(second), STATUS_OK);
  // After the band the walk stands on is removed, GetNextBand returns STATUS_DLLIST_NOT_LINKED.
  // RemoveAll clears the position again.
  EXPECT_EQ(table.GetNextBand(&found, &band, &key), STATUS_DLLIST_NOT_LINKED);
  ASSERT_EQ(table.RemoveAll(), STATUS_OK);
  EXPECT_EQ(table.GetNextBand(&found, &band, &key), BANDTABLE_NO_POSITION);
}

TEST(BandTableTest, CursorsFindKeyAndStep) {
  BandTable<Band> table;
  Add(table, "[0,1)", "a");
  const std::uint32_t b = Add(table, "[1,2)", "b");
  Add(table, "[2,3)", "c");
  BandTable<Band>::Cursor at;
  bool found = false;
  Band* band = nullptr;
  std::uint32_t key = 0;
  ASSERT_EQ(table.FindKey(b, &found, at, &band), STATUS_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(Text(*band), "[1,2)");
  // StepCursor moves a given count forward or backward. From [2,3), one more step forward fails,
  // and two steps back reach [0,1).
  ASSERT_EQ(table.StepCursor(1, true, at, &band, &key), STATUS_OK);
  EXPECT_EQ(Text(*band), "[2,3)");
  EXPECT_EQ(table.StepCursor(1, true, at, &band, &key), STATUS_FAILURE);
  ASSERT_EQ(table.StepCursor(2, false, at, &band, &key), STATUS_OK);
  EXPECT_EQ(Text(*band), "[0,1)");
  ASSERT_EQ(table.FindKey(42, &found, at, &band), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(table.StepCursor(0, true, at, &band, &key), STATUS_OK);
  EXPECT_EQ(Text(*band), "[2,3)");  // a missing key leaves the cursor on the last entry

  // A band found by value stays readable through its cursor after the table drops it.
  ASSERT_EQ(table.LocateValue(1.5, &found, at, &band, &key), STATUS_OK);
  ASSERT_TRUE(found);
  ASSERT_EQ(table.RemoveAll(), STATUS_OK);
  std::string label;
  ASSERT_EQ(band->GetLabel(&label), STATUS_OK);
  EXPECT_EQ(label, "b");
}

TEST(BandTableTest, CopyKeepsBandsKeysAndNextKey) {
  BandTable<Band> source;
  Add(source, "[0,1)", "a");
  const std::uint32_t b = Add(source, "[1,2)", "b");
  ASSERT_EQ(source.RemoveBand(0), STATUS_OK);
  BandTable<Band> copy;
  Add(copy, "[5,6)");
  // The source has dropped key 0 but keeps its counter at 2. The copy takes the source's bands,
  // keys and counter and loses its own [5,6), so its next Add also gets key 2.
  copy = source;
  std::vector<std::uint32_t> keys;
  EXPECT_EQ(Walk(copy, &keys), "[1,2)");
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{b}));
  EXPECT_EQ(Add(copy, "[2,3)"), 2u);
  EXPECT_EQ(Walk(source), "[1,2)");  // the source is untouched
}

// BandTableSub ----------------------------------------------------------------------------------

TEST(BandTableSubTest, AddSplitsStretchesAndCovers) {
  // Each row gives the starting bands, the band added and the walk that results. A band inside
  // another splits it, with ends flipped so the pieces touch: [3,5] in [0,10) leaves [0,3) and
  // (5,10). A band past the last one stretches it up to meet, and a band below the first pulls
  // that band's lower end down. Bands the new one covers are dropped, and an equal band changes
  // nothing. (10,20] over [10,20) leaves the point [10,10].
  const struct {
    std::vector<const char*> start;
    const char* added;
    const char* result;
  } cases[] = {
      {{"[0,10)"}, "[3,5]", "[0,3) [3,5] (5,10)"},
      {{"[0,10)"}, "[20,30)", "[0,20) [20,30)"},
      {{"[0,10)"}, "[-5,-1]", "[-5,-1] (-1,10)"},
      {{"[0,10)", "[10,20)"}, "[-100,100]", "[-100,100]"},
      {{"[0,10)", "[10,20)"}, "[0,10)", "[0,10) [10,20)"},
      {{"[0,10)", "[10,20)", "[20,30)"}, "[5,25)", "[0,5) [5,25) [25,30)"},
      {{"[0,10)", "[10,20)", "[20,30)"}, "(10,20]", "[0,10) [10,10] (10,20] (20,30)"},
      {{"[0,10)", "[10,20)"}, "(-inf,5)", "(-inf,5) [5,10) [10,20)"},
      {{"[0,10)", "[10,20)"}, "[15,+inf)", "[0,10) [10,15) [15,+inf)"},
      {{}, "[1,2)", "[1,2)"},
      // A first band without a lower bound reaches below every start: the new band lies past
      // the end, and the last band stretches to meet it.
      {{"(-inf,0)", "[0,10)"}, "[20,30)", "(-inf,0) [0,20) [20,30)"},
      {{"(-inf,0)", "[0,10)", "[10,+inf)"}, "(20,30)", "(-inf,0) [0,10) [10,20] (20,30) [30,+inf)"},
      {{"[0,10)", "[10,+inf)"}, "[-5,-1)", "[-5,-1) [-1,10) [10,+inf)"},
  };
  for (const auto& c : cases) {
    BandTableSub<Band> table;
    // Each case starts from a fresh table, so rows do not affect one another.
    for (const char* band : c.start) Add(table, band);
    Add(table, c.added);
    EXPECT_EQ(Walk(table), c.result) << "adding " << c.added;
  }
}

TEST(BandTableSubTest, SplitPieceKeepsLabelAndGetsANewKey) {
  BandTableSub<Band> table;
  // The right-hand piece (5,10) of the split is a new entry with a key of its own, carrying the
  // label "whole".
  const std::uint32_t whole = Add(table, "[0,10)", "whole");
  const std::uint32_t inner = Add(table, "[3,5]", "inner");
  std::vector<std::uint32_t> keys;
  ASSERT_EQ(Walk(table, &keys), "[0,3) [3,5] (5,10)");
  EXPECT_EQ(keys[0], whole);
  EXPECT_EQ(keys[1], inner);
  EXPECT_NE(keys[2], whole);
  EXPECT_NE(keys[2], inner);
  Band piece;
  ASSERT_EQ(table.GetBand(keys[2], &piece), STATUS_OK);
  std::string label;
  ASSERT_EQ(piece.GetLabel(&label), STATUS_OK);
  EXPECT_EQ(label, "whole");
}

TEST(BandTableSubTest, RemoveHandsTheRangeToANeighbour) {
  BandTableSub<Band> table;
  Add(table, "[0,10)");
  const std::uint32_t mid = Add(table, "[10,20)");
  Add(table, "[20,30)");
  // Removing the middle band stretches the band below it, [0,10), up to 20. Removing the first
  // band stretches [10,20) down to 0.
  ASSERT_EQ(table.RemoveBand(mid), STATUS_OK);
  EXPECT_EQ(Walk(table), "[0,20) [20,30)");

  BandTableSub<Band> two;
  const std::uint32_t first = Add(two, "[0,10)");
  Add(two, "[10,20)");
  ASSERT_EQ(two.RemoveBand(first), STATUS_OK);
  EXPECT_EQ(Walk(two), "[0,20)");
  EXPECT_EQ(two.RemoveBand(first), BANDTABLE_NO_KEY);

  BandTableSub<Band> open;
  Add(open, "[0,10)");
  const std::uint32_t last = Add(open, "[10,+inf)");
  // Removing the last band when its upper end is unbounded is refused with BAND_UNBOUNDED, and the
  // table stays as it was.
  EXPECT_EQ(open.RemoveBand(last), BAND_UNBOUNDED);
  EXPECT_EQ(Walk(open), "[0,10) [10,+inf)");
}

// Random bands keep a sub table gapless and free of overlaps, and every value in its range is
// found in exactly the band that holds it.
TEST(BandTableSubTest, RandomBandsStayGaplessAndSearchable) {
  // A fixed seed gives the same 150 bands on every run, with random end kinds, lowers from 0 to
  // 199 and widths from 1 to 30.
  std::mt19937 random(11);
  BandTableSub<Band> table;
  double low = 1e9, high = -1e9;
  for (int i = 0; i < 150; ++i) {
    const int a = static_cast<int>(random() % 200);
    const int b = a + 1 + static_cast<int>(random() % 30);
    const std::string text = std::string(random() % 2 ? "[" : "(") + std::to_string(a) + "," +
                             std::to_string(b) + (random() % 2 ? "]" : ")");
    Add(table, text);
    low = std::min<double>(low, a);
    high = std::max<double>(high, b);
  }
  std::vector<Band> bands;
  Band band;
  std::uint32_t key = 0;
  bool found = false;
  ASSERT_EQ(table.GetFirstBand(&found, &band, &key), STATUS_OK);
  while (found) {
    bands.push_back(band);
    ASSERT_EQ(table.GetNextBand(&found, &band, &key), STATUS_OK);
  }
  // Each pair of neighbours meets at one value, with one end closed and the other open, so the
  // shared point belongs to exactly one of them.
  for (std::size_t i = 1; i < bands.size(); ++i) {
    double u = 0, l = 0;
    ASSERT_EQ(bands[i - 1].GetUpper(&u), STATUS_OK);
    ASSERT_EQ(bands[i].GetLower(&l), STATUS_OK);
    EXPECT_EQ(u, l) << Text(bands[i - 1]) << " " << Text(bands[i]);
    EXPECT_NE(bands[i - 1].GetUpperKind(), bands[i].GetLowerKind()) << Text(bands[i - 1]) << " " << Text(bands[i]);
  }
  // Each quarter step across the range is checked by hand against every band. When one band holds
  // the value, FindValue must return that band; otherwise no band may hold it and the search must
  // find none.
  for (double v = low; v <= high; v += 0.25) {
    int holders = 0;
    std::string holder;
    for (const Band& b : bands) {
      bool in = false;
      ASSERT_EQ(b.Contains(v, &in), STATUS_OK);
      if (in) {
        ++holders;
        holder = Text(b);
      }
    }
    const std::string located = Find(table, v);
    if (holders == 1) {
      EXPECT_EQ(located, holder) << v;
    } else {
      EXPECT_EQ(holders, 0) << v;
      EXPECT_EQ(located, "none") << v;
    }
  }
}

}  // namespace
