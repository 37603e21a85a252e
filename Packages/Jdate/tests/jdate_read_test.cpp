/*
 * Exercises the reading side of the calendar package: the format table and its lookups, the choice
 * of a picture, GJdate_ParseDate over every picture, periodicity guessing and month names. Most
 * cases are rows fed to CheckReads, which parses each text and compares the day number with one
 * Day builds from the expected fields. For an expected failure, it checks only the status and that
 * the output kept its seed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Jdate/jdate.h"

namespace {

// A failing conversion is reported, but the 0 the value started with is still returned.
JulianDay Day(std::int32_t year, std::int32_t month, std::int32_t day) {
  JulianDay j = 0;
  EXPECT_EQ(GJdate_ToDayNumber(&j, year, month, day), STATUS_OK);
  return j;
}

TEST(JdateFormats, TableRowsAndLookups) {
  // Every row is found by its picture, case ignored; the ids are those of the first row with the
  // picture, and id 405 stands for both "yyyymm" and "mmyyyy".
  std::set<DateFormatId> ids;
  for (int row = 0; row < GJDATE_FORMAT_COUNT; ++row) {
    GJdateFormat f{};
    ASSERT_EQ(GJdate_GetFormatRow(row, &f), STATUS_OK);
    ids.insert(f.id);
    DateFormatId found = 0;
    ASSERT_EQ(GJdate_FindFormatByPicture(f.picture, &found), STATUS_OK) << f.picture;
    EXPECT_EQ(found, f.id) << f.picture;
    std::string picture;
    Periodicity p = -1;
    ASSERT_EQ(GJdate_GetFormat(f.id, &picture, &p), STATUS_OK);
    EXPECT_EQ(p, f.periodicity);
    // GJdate_GetFormat(405) answers with the first 405 row, "yyyymm", so the "mmyyyy" row's
    // picture cannot match.
    if (f.id != 405) {
      EXPECT_EQ(picture, f.picture);
    }
  }
  // Forty-two rows carry 41 distinct ids because 405 appears twice; row 41 is the last one and 42
  // is out of range.
  EXPECT_EQ(ids.size(), 41u);
  GJdateFormat f{};
  ASSERT_EQ(GJdate_GetFormatRow(0, &f), STATUS_OK);
  EXPECT_EQ(f.id, 999);
  ASSERT_EQ(GJdate_GetFormatRow(41, &f), STATUS_OK);
  EXPECT_EQ(f.id, 518);
  EXPECT_EQ(GJdate_GetFormatRow(42, &f), STATUS_INDEX_RANGE);
  EXPECT_EQ(GJdate_GetFormatRow(-1, &f), STATUS_INDEX_RANGE);

  std::string picture;
  Periodicity p = 0;
  ASSERT_EQ(GJdate_GetFormat(405, &picture, &p), STATUS_OK);
  EXPECT_EQ(picture, "yyyymm");
  ASSERT_EQ(GJdate_GetFormat(201, &picture, nullptr), STATUS_OK);
  EXPECT_EQ(picture, "p\"H\"yyyy$S");
  // The picture keeps its quotes and its '$' letter, so it has 10 characters, and no 6-character
  // text matches it by length.
  EXPECT_EQ(picture.size(), 10u);
  ASSERT_EQ(GJdate_GetFormat(302, nullptr, &p), STATUS_OK);
  EXPECT_EQ(p, 4);
  ASSERT_EQ(GJdate_GetFormat(999, &picture, &p), STATUS_OK);
  EXPECT_EQ(picture, "(Default)");
  EXPECT_EQ(p, 0);
  EXPECT_EQ(GJdate_GetFormat(100, &picture, &p), STATUS_JDATE_NO_FORMAT);

  DateFormatId id = 0;
  EXPECT_EQ(GJdate_FindFormatByPicture("MMYYYY", &id), STATUS_OK);
  EXPECT_EQ(id, 405);
  EXPECT_EQ(GJdate_FindFormatByPicture("(default)", &id), STATUS_OK);
  EXPECT_EQ(id, 999);
  // Only whole pictures match: "mmm yy" is absent though "mmm yyyy" is present, and an empty
  // picture matches nothing.
  EXPECT_EQ(GJdate_FindFormatByPicture("mmm yy", &id), STATUS_JDATE_NO_PICTURE);
  EXPECT_EQ(GJdate_FindFormatByPicture("", &id), STATUS_JDATE_NO_PICTURE);
}

TEST(JdateFormats, DefaultPictures) {
  struct Case {
    Periodicity p;
    const char* picture;
  } cases[] = {{1, "yyyy"}, {2, "p\"H\"yyyy$S"}, {4, "p\"Q\"yyyy$Q"}, {12, "mmmyyyy"}};
  for (const Case& c : cases) {
    std::string picture;
    ASSERT_EQ(GJdate_GetDefaultPicture(c.p, &picture), STATUS_OK);
    EXPECT_EQ(picture, c.picture);
  }
  std::string picture;
  EXPECT_EQ(GJdate_GetDefaultPicture(52, &picture), STATUS_OK);
  EXPECT_EQ(GJdate_GetDefaultPicture(365, &picture), STATUS_OK);
  EXPECT_EQ(GJdate_GetDefaultPicture(0, &picture), STATUS_JDATE_BAD_PERIODICITY);
  EXPECT_EQ(GJdate_GetDefaultPicture(3, &picture), STATUS_JDATE_BAD_PERIODICITY);
}

TEST(JdateFormats, PictureSelection) {
  struct Case {
    const char* text;
    DateFormatId id;
    Periodicity p;
    const char* picture;
    DateFormatId selected;
  } cases[] = {
      {"5Jan1999", 999, 365, "d/m/yyyy", 503},      // the first daily picture of 8 characters
      {"15Jan1999", 999, 365, "ddmmmyyyy", 501},
      {"1H1999", 999, 2, "p\"H\"yyyy$S", 201},      // no half-year picture of 6: the first one
      {"121999", 999, 12, "mmmmyy", 404},           // "yyyymm" and "mmyyyy" are never chosen by length
      {"x", 999, 12, "mmmyyyy", 401},
      {"19990101", 405, 1, "yyyymm", 405},          // an id is taken whatever the periodicity
  };
  // The id is both input and output: 999 asks for a choice and receives the id of the chosen row.
  for (const Case& c : cases) {
    std::string picture;
    DateFormatId id = c.id;
    ASSERT_EQ(GJdate_SelectPicture(c.text, &picture, &id, c.p), STATUS_OK) << c.text;
    EXPECT_EQ(picture, c.picture) << c.text;
    EXPECT_EQ(id, c.selected) << c.text;
  }
  std::string picture;
  DateFormatId id = 999;
  EXPECT_EQ(GJdate_SelectPicture("1999", &picture, &id, 52), STATUS_JDATE_NO_FORMAT);  // no weekly rows
  id = 100;
  // An unknown explicit id is refused rather than answered with a choice by length.
  EXPECT_EQ(GJdate_SelectPicture("1999", &picture, &id, 1), STATUS_JDATE_NO_FORMAT);
}

// One parse: the text, the id (999 lets the code choose), the periodicity, the language (1 for
// English, 2 for French in these rows) and the expected status, with the expected date for a
// success.
struct ReadCase {
  const char* text;
  DateFormatId id;
  Periodicity p;
  LanguageNumber language;
  Status status;
  std::int32_t year = 0, month = 0, day = 0;  // when status is 0
};

void CheckReads(const ReadCase* begin, const ReadCase* end) {
  for (const ReadCase* c = begin; c != end; ++c) {
    // Seeded with -7 so that a failing parse can be seen to leave the output alone.
    JulianDay j = -7;
    EXPECT_EQ(GJdate_ParseDate(c->p, c->text, c->id, c->language, &j), c->status)
        << "'" << c->text << "' id " << c->id << " P" << c->p;
    if (c->status == STATUS_OK) {
      EXPECT_EQ(j, Day(c->year, c->month, c->day)) << "'" << c->text << "' id " << c->id;
    } else {
      EXPECT_EQ(j, -7) << "'" << c->text << "': out written on failure";
    }
  }
}

TEST(JdateRead, EveryPicture) {
  // Every format id is read with its own picture. Results for periodicities up to 12 always fall
  // on day 1, and "5Jan99 " passes only because its trailing blank makes it as long as ddmmmyy.
  const ReadCase cases[] = {
      {"1999", 101, 1, 1, 0, 1999, 1, 1},
      {"05", 102, 1, 1, 0, 2005, 1, 1},
      {"49", 102, 1, 1, 0, 2049, 1, 1},
      {"50", 102, 1, 1, 0, 1950, 1, 1},
      {"2H1999", 201, 2, 1, 0, 1999, 7, 1},
      {"1H99", 202, 2, 1, 0, 1999, 1, 1},
      {"199902", 203, 2, 1, STATUS_JDATE_BAD_TEXT},  // "pp" is no element
      {"3Q1999", 301, 4, 1, 0, 1999, 7, 1},
      {"4Q05", 302, 4, 1, 0, 2005, 10, 1},
      {"199902", 303, 4, 1, STATUS_JDATE_BAD_TEXT},
      {"Jan1999", 401, 12, 1, 0, 1999, 1, 1},
      {"mAR99", 402, 12, 1, 0, 1999, 3, 1},
      {"September1999", 403, 12, 1, 0, 1999, 9, 1},
      {"juil1999", 403, 12, 2, 0, 1999, 7, 1},
      {"March05", 404, 12, 1, 0, 2005, 3, 1},
      {"199912", 405, 12, 1, 0, 1999, 12, 1},
      {"9912", 406, 12, 1, 0, 1999, 12, 1},
      {"1299", 407, 12, 1, 0, 1999, 12, 1},
      {"1999-7", 408, 12, 1, 0, 1999, 7, 1},
      {"1999-12", 408, 12, 1, 0, 1999, 12, 1},
      {"99-7", 409, 12, 1, 0, 1999, 7, 1},
      {"Jul 1999", 410, 12, 1, 0, 1999, 7, 1},
      {"99-Jul", 411, 12, 1, 0, 1999, 7, 1},
      {"Jul-99", 412, 12, 1, 0, 1999, 7, 1},
      {"Jul-1999", 413, 12, 1, 0, 1999, 7, 1},
      {"99 07", 414, 12, 1, 0, 1999, 7, 1},
      {"15Jan1999", 501, 365, 1, 0, 1999, 1, 15},
      {"05Jan99", 502, 365, 1, 0, 1999, 1, 5},
      {"5Jan99 ", 502, 365, 1, 0, 1999, 1, 5},
      {"15f\xE9v99", 502, 365, 2, 0, 1999, 2, 15},
      {"5/3/1999", 503, 365, 1, 0, 1999, 3, 5},
      {"31/12/1999", 503, 365, 1, 0, 1999, 12, 31},
      {"5/3/99", 504, 365, 1, 0, 1999, 3, 5},
      {"3/5/1999", 505, 365, 1, 0, 1999, 3, 5},
      {"12/31/99", 506, 365, 1, 0, 1999, 12, 31},
      {"19990305", 507, 365, 1, 0, 1999, 3, 5},
      {"990305", 508, 365, 1, 0, 1999, 3, 5},
      {"1999/3/5", 509, 365, 1, 0, 1999, 3, 5},
      {"99/3/5", 510, 365, 1, 0, 1999, 3, 5},
      {"Mar 5, 1999", 511, 365, 1, 0, 1999, 3, 5},
      {"Mar 25, 99", 512, 365, 1, 0, 1999, 3, 25},
      {"5-3-99", 513, 365, 1, 0, 1999, 3, 5},
      {"5-3-1999", 514, 365, 1, 0, 1999, 3, 5},
      {"030599", 515, 365, 1, 0, 1999, 3, 5},
      {"050399", 516, 365, 1, 0, 1999, 3, 5},
      {"05031999", 517, 365, 1, 0, 1999, 3, 5},
      {"03051999", 518, 365, 1, 0, 1999, 3, 5},
      // Weekly data is read as the day given.
      {"05031999", 517, 52, 1, 0, 1999, 3, 5},
  };
  CheckReads(std::begin(cases), std::end(cases));
}

// With id 999 the picture follows the text's length. "5Jan1999" has 8 characters and gets
// d/m/yyyy, whose '/' does not match 'J'. "121999" gets mmmmyy, whose name element finds no
// letters.
TEST(JdateRead, PicturesChosenByLength) {
  const ReadCase cases[] = {
      {"1999", 999, 1, 1, 0, 1999, 1, 1},
      {"1999  ", 999, 1, 1, 0, 1999, 1, 1},  // trailing blanks are skipped
      {"1H1999", 999, 2, 1, 0, 1999, 1, 1},
      {"2H1999", 999, 2, 1, 0, 1999, 7, 1},
      {"3Q1999", 999, 4, 1, 0, 1999, 7, 1},
      {"1S1999", 999, 2, 2, STATUS_JDATE_BAD_TEXT},  // the half-year pictures quote the English letter
      {"Jan1999", 999, 12, 1, 0, 1999, 1, 1},
      {"juil1999", 999, 12, 2, 0, 1999, 7, 1},
      {"5Jan1999", 999, 365, 1, STATUS_JDATE_BAD_TEXT},  // read with "d/m/yyyy"
      {"15Jan1999", 999, 365, 1, 0, 1999, 1, 15},
      {"121999", 999, 12, 1, STATUS_JDATE_NO_MONTH_NAME},  // read with "mmmmyy"
  };
  CheckReads(std::begin(cases), std::end(cases));
}

// For annual to monthly data the read date moves to its period's first day: 15 May read quarterly
// gives 1 April, and 15 November read half-yearly gives 1 July.
TEST(JdateRead, PeriodsAreMovedToTheirFirstDay) {
  const ReadCase cases[] = {
      {"19990315", 507, 12, 1, 0, 1999, 3, 1},
      {"19990515", 507, 4, 1, 0, 1999, 4, 1},
      {"19991115", 507, 2, 1, 0, 1999, 7, 1},
      {"19991115", 507, 1, 1, 0, 1999, 1, 1},
      {"19990231", 507, 12, 1, 0, 1999, 2, 1},  // the day is dropped before the date is checked
  };
  CheckReads(std::begin(cases), std::end(cases));
}

TEST(JdateRead, Refusals) {
  // One character over GJDATE_MAX_TEXT is refused before any picture is chosen, while a year
  // padded with blanks to exactly that length still reads.
  const std::string longText(GJDATE_MAX_TEXT + 1, '1');
  const std::string longest = "1999" + std::string(GJDATE_MAX_TEXT - 4, ' ');
  // Each case stops at a different step. "3H1999" yields month (3 - 1) * 6 + 1 = 13, which the
  // date check rejects with STATUS_FAILURE. "1H1999" at periodicity 52 carries a period mark
  // outside 1 to 12. "1999" at periodicity 7 is read but matches no periodicity. "11/11/19" has
  // the picture's length but runs out before the four-digit year.
  const ReadCase cases[] = {
      {"00/05/2000", 503, 365, 1, STATUS_JDATE_BAD_TEXT},  // day 0
      {"31/04/1999", 503, 365, 1, STATUS_JDATE_BAD_TEXT},
      {"29021900", 517, 365, 1, STATUS_JDATE_BAD_TEXT},
      {"29022000", 517, 365, 1, 0, 2000, 2, 29},
      {"3H1999", 999, 2, 1, STATUS_FAILURE},  // month 13
      {"0H1999", 201, 2, 1, STATUS_JDATE_BAD_TEXT},
      {"1X1999", 201, 2, 1, STATUS_JDATE_BAD_TEXT},
      {"1h1999", 201, 2, 1, STATUS_JDATE_BAD_TEXT},  // quoted text is case-sensitive
      {"1H1999", 201, 52, 1, STATUS_NOT_SUPPORTED},  // a period number in weekly data
      {"1999", 101, 7, 1, STATUS_NOT_SUPPORTED},
      {"1999", 999, 7, 1, STATUS_JDATE_NO_FORMAT},
      {"1999", 100, 1, 1, STATUS_JDATE_NO_FORMAT},
      {"Xyz1999", 401, 12, 1, STATUS_JDATE_NO_MONTH_NAME},
      {"mar1999", 401, 12, 2, STATUS_JDATE_NO_MONTH_NAME},  // French "mars" has four letters
      {"Sept1999", 403, 12, 1, STATUS_JDATE_NO_MONTH_NAME},
      {"1399", 407, 12, 1, STATUS_JDATE_BAD_MONTH},
      {"0099", 407, 12, 1, STATUS_JDATE_BAD_MONTH},
      {"1999x", 999, 1, 1, STATUS_JDATE_BAD_TEXT},
      {"1/1/99", 503, 365, 1, STATUS_JDATE_BAD_TEXT},  // shorter than the picture needs
      {"5Jan99", 502, 365, 1, STATUS_JDATE_BAD_TEXT},  // shorter than the picture, though "dd" takes one digit
      {"May05", 404, 12, 1, STATUS_JDATE_BAD_TEXT},
      {"11/11/19", 503, 365, 1, STATUS_JDATE_BAD_TEXT},  // the year runs out of characters
      {"0000", 101, 1, 1, STATUS_JDATE_BAD_TEXT},        // year 0
      {"19a9", 101, 1, 1, STATUS_JDATE_BAD_TEXT},
      {"  ", 102, 1, 1, STATUS_JDATE_BAD_TEXT},  // a blank year is no year
      {"-5", 102, 1, 1, STATUS_JDATE_BAD_TEXT},
      {"", 101, 1, 1, STATUS_JDATE_BAD_TEXT},
      {longText.c_str(), 101, 1, 1, STATUS_JDATE_BAD_TEXT},
      {longest.c_str(), 101, 1, 1, 0, 1999, 1, 1},
  };
  CheckReads(std::begin(cases), std::end(cases));
}

// Half and quarter letters follow the language, H and Q in English and S and T in French, with
// case ignored. "1999/00" has 7 characters but starts with a digit, and "15juil1999" has 10, so
// neither fits any shape.
TEST(JdateRead, GuessPeriodicity) {
  struct Case {
    const char* text;
    LanguageNumber language;
    Status status;
    Periodicity p;
  } cases[] = {
      {"1999", 1, 0, 1},      {"1H1999", 1, 0, 2},  {"1h1999", 1, 0, 2},  {"1S1999", 2, 0, 2},
      {"1Q1999", 1, 0, 4},    {"1T1999", 2, 0, 4},  {"1T1999", 1, STATUS_JDATE_BAD_TEXT, 0},
      {"Jan1999", 1, 0, 12},  {"juil1999", 2, 0, 12}, {"5Jan1999", 1, 0, 365}, {"15Jan1999", 1, 0, 365},
      {"1999/00", 1, STATUS_JDATE_BAD_TEXT, 0}, {"", 1, STATUS_JDATE_BAD_TEXT, 0},
      {"15juil1999", 2, STATUS_JDATE_BAD_TEXT, 0},
  };
  for (const Case& c : cases) {
    Periodicity p = 0;
    EXPECT_EQ(GJdate_GuessPeriodicity(c.text, c.language, &p), c.status) << c.text;
    if (c.status == STATUS_OK) {
      EXPECT_EQ(p, c.p) << c.text;
    }
  }
  JulianDay j = 0;
  // The guess and the choice of picture chain together: "4Q1999" is taken as quarterly and reads
  // as 1 October.
  ASSERT_EQ(GJdate_ParseDateAuto("4Q1999", 1, &j), STATUS_OK);
  EXPECT_EQ(j, Day(1999, 10, 1));
  EXPECT_EQ(GJdate_ParseDateAuto("1999/00", 1, &j), STATUS_JDATE_BAD_TEXT);
}

// Names are matched whole and with case ignored. An abbreviation lookup does not accept a full
// name, and language 7 is answered in English.
TEST(JdateRead, MonthNames) {
  std::int32_t month = 0;
  ASSERT_EQ(GJdate_MonthFromAbbrev("DEC", 1, &month), STATUS_OK);
  EXPECT_EQ(month, 12);
  ASSERT_EQ(GJdate_MonthFromAbbrev("ao\xFBt", 2, &month), STATUS_OK);
  EXPECT_EQ(month, 8);
  ASSERT_EQ(GJdate_MonthFromName("february", 7, &month), STATUS_OK);
  EXPECT_EQ(month, 2);
  ASSERT_EQ(GJdate_MonthFromName("D\xE9" "CEMBRE", 2, &month), STATUS_OK);  // ASCII letters only change case
  EXPECT_EQ(month, 12);
  EXPECT_EQ(GJdate_MonthFromName("D\xC9" "CEMBRE", 2, &month), STATUS_JDATE_NO_MONTH_NAME);
  EXPECT_EQ(GJdate_MonthFromAbbrev("January", 1, &month), STATUS_JDATE_NO_MONTH_NAME);
  EXPECT_EQ(GJdate_MonthFromName("", 1, &month), STATUS_JDATE_NO_MONTH_NAME);
}

}  // namespace
