/*
 * Checks the keyword-file reader against small files written to disk: the cleaning of logical
 * lines, the end state that lasts until a rewind, the refusal of an over-long line, a missing
 * file, a file loaded whole, the section and key matchers, comment blocks and their room, and the
 * profile lookup with its resume rule and its limits. The fixture opens reader_ on the given
 * bytes, gathers lines until the reader gives null, and looks values up with a default that stands
 * out. Tests that load several files in a loop close reader_ between loads.
 */
#include "Linef/linef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Log/log.h"
#include "support/testenv.h"

namespace {

class LinefTest : public ::testing::Test {
 protected:
  // Opens a reader on a file holding bytes.
  void Load(const std::string& bytes) {
    const std::string path = testenv::NewDir("linef") + "/file.ini";
    testenv::WriteFile(path, bytes);
    // An ASSERT in a helper ends only the helper, so a failed open is reported and the test goes
    // on with an empty reader.
    ASSERT_EQ(GLinef_Open(path.c_str(), &reader_), STATUS_OK);
  }
  // Every logical line up to the end.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (;;) {
      char* line = nullptr;
      // A refused line also comes back as null, so a 6782 here is recorded and ends the collection
      // at that line.
      EXPECT_EQ(GLinef_NextLine(&reader_, &line), STATUS_OK);
      if (line == nullptr) break;
      lines.emplace_back(line);
    }
    return lines;
  }
  std::vector<std::string> LinesOf(const std::string& bytes) {
    Load(bytes);
    return Lines();
  }
  std::string Lookup(const char* section, const char* key, unsigned size = 100) {
    std::string value;
    unsigned length = 999;
    // The default "<default>" tells a missing key apart from an empty value, as in the "x=" case;
    // the length output is not checked here.
    EXPECT_EQ(GetProfileText(section, key, "<default>", &value, size, &reader_, &length), STATUS_OK);
    return value;
  }

  testenv::LogScope log_;
  KeywordReader reader_;
  using Lines_ = std::vector<std::string>;
};

TEST_F(LinefTest, LogicalLines) {
  // Worked example for the bytes a, two blanks, '+', blank, tab, CR LF, b: the '+' is the last
  // non-blank, so it and the blank, tab and CR after it go, the two blanks before it stay and "b"
  // follows, giving "a  b". In "abc+" followed only by a comment line nothing continues it, so the
  // '+' is dropped and "abc" stands alone.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"blank and comment lines only", "\r\n   \n\t\n; note\n   ;indented note\n", {}},
      {"leading blanks, trailing blanks cut", "  a = b  \t\n", {"a = b"}},
      {"continuation over a comment and leading blanks",
       "KEY=value +\n; comment\n   more text\n", {"KEY=value more text"}},
      {"blanks before the plus stay, after it go", "a  + \t\r\nb\n", {"a  b"}},
      {"plus followed by text stays", "a+b\n", {"a+b"}},
      {"plus at the very end of the data stays", "abc +", {"abc +"}},
      {"plus then only comments to the end", "abc+\n;x\n", {"abc"}},
      {"tab becomes a blank", "a\tb\n", {"a b"}},
      {"tab right after a plus stays a tab", "a+\tb\n", {"a+\tb"}},
      {"CR alone", "x=1\ry=2\r", {"x=1", "y=2"}},
      {"LF alone", "x=1\ny=2\n", {"x=1", "y=2"}},
      {"CR LF", "x=1\r\ny=2\r\n", {"x=1", "y=2"}},
      {"no line end at the end", "[s]\nx=1", {"[s]", "x=1"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.name;
    ASSERT_EQ(GLinef_Close(&reader_), STATUS_OK);
  }
}

TEST_F(LinefTest, EndStaysUntilRewind) {
  Load("first\nsecond\n");
  EXPECT_EQ(Lines(), (Lines_{"first", "second"}));
  // A non-null start value proves that the call writes null at the end rather than leaving line as
  // it was.
  char* line = reinterpret_cast<char*>(1);
  EXPECT_EQ(GLinef_NextLine(&reader_, &line), STATUS_OK);
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(GLinef_Rewind(&reader_), STATUS_OK);
  ASSERT_EQ(GLinef_NextLine(&reader_, &line), STATUS_OK);
  EXPECT_STREQ(line, "first");
}

TEST_F(LinefTest, OverLongLineIsRefusedAndReadingGoesOn) {
  // With GLINEF_MAX_LINE at 32767 each half is 16383 characters; joined and with the two extra b's
  // the logical line has 32768. The file is larger than 32767 bytes, so the room is the full
  // 32767.
  const std::string fits(GLINEF_MAX_LINE, 'a');
  const std::string tooLong(GLINEF_MAX_LINE / 2, 'b');
  // The second logical line is two halves joined by a continuation: one character too many.
  Load(fits + "\n" + tooLong + "+\n" + tooLong + "bb\nlast\n");
  char* line = nullptr;
  ASSERT_EQ(GLinef_NextLine(&reader_, &line), STATUS_OK);
  EXPECT_EQ(std::string(line), fits);
  EXPECT_EQ(GLinef_NextLine(&reader_, &line), STATUS_LINEF_TOO_LONG);
  EXPECT_EQ(line, nullptr);
  ASSERT_EQ(GLinef_NextLine(&reader_, &line), STATUS_OK);
  EXPECT_STREQ(line, "last");
}

TEST_F(LinefTest, MissingFileLeavesTheReaderEmpty) {
  const std::string path = testenv::NewDir("linef") + "/none.ini";
  EXPECT_EQ(GLinef_Open(path.c_str(), &reader_), 6242);
  EXPECT_EQ(reader_.size, 0u);
  EXPECT_TRUE(reader_.data.empty());
}

TEST_F(LinefTest, LargeFileIsReadWhole) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "key" + std::to_string(i) + "=value\n";
  Load(bytes);
  EXPECT_EQ(reader_.loaded, bytes.size());
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines.back(), "key4999=value");
}

TEST_F(LinefTest, Matchers) {
  const char* const names[] = {"OPTIONS", "Key", nullptr};
  char* value = nullptr;
  {
    char line[] = "key=  some value";
    EXPECT_EQ(GLinef_MatchKey(line, names, &value), 1);
    EXPECT_STREQ(value, "some value");
  }
  {
    char line[] = "key =x";  // the blank belongs to the key
    EXPECT_EQ(GLinef_MatchKey(line, names, &value), -1);
  }
  {
    char line[] = "no equals sign";
    EXPECT_EQ(GLinef_MatchKey(line, names, &value), -1);
    EXPECT_STREQ(line, "no equals sign");
  }
  {
    char line[] = "[options]";
    EXPECT_EQ(GLinef_MatchSection(line, names), 0);
  }
  {
    char line[] = "[OPTIONS";
    EXPECT_EQ(GLinef_MatchSection(line, names), -1);
  }
  {
    char line[] = "[OPTIONS-fra]";
    EXPECT_EQ(GLinef_MatchSection(line, names), -1);
  }
  // A suffix that is no language code still sets found and index and fails with
  // STATUS_LANG_BAD_CODE; a name not in the list gives found false and index -1, as a line that is
  // no section line does; no suffix gives language 0.
  struct Case {
    const char* line;
    Status status;
    bool found;
    int index;
    LanguageNumber language;
  } cases[] = {
      {"[OPTIONS-fra]", STATUS_OK, true, 0, 2},
      {"[Options]", STATUS_OK, true, 0, 0},
      {"[OPTIONS-xyz]", STATUS_LANG_BAD_CODE, true, 0, 0},
      {"[OTHER-fra]", STATUS_OK, false, -1, 0},
      {"[OPTIONS-fra", STATUS_OK, false, -1, 0},
      {"OPTIONS-fra", STATUS_OK, false, -1, 0},
  };
  for (const Case& c : cases) {
    std::string text = c.line;
    bool found = !c.found;
    int index = 99;
    LanguageNumber language = 99;
    EXPECT_EQ(GLinef_MatchSectionWithLanguage(text.data(), names, &found, &index, &language), c.status) << c.line;
    EXPECT_EQ(found, c.found) << c.line;
    EXPECT_EQ(index, c.index) << c.line;
    if (c.status == STATUS_OK) {
      EXPECT_EQ(language, c.language) << c.line;
    }
  }
}

TEST_F(LinefTest, CommentBlock) {
  // Trace: "second +" with blanks after the '+' continues over the empty line into ";joined",
  // keeping the blank before the '+'; the lone ";" gives an empty line; every line, the last too,
  // ends with CR LF; the block stops at "KEY=after", which the line reader then returns.
  Load("NOTE=\n;first line\r\n;second +  \n\n;joined\n;\nKEY=after\n");
  char* line = nullptr;
  ASSERT_EQ(GLinef_NextLine(&reader_, &line), STATUS_OK);
  EXPECT_STREQ(line, "NOTE=");
  std::string text;
  unsigned length = 0;
  ASSERT_EQ(GLinef_ReadCommentBlock(&text, 100, &reader_, &length), STATUS_OK);
  EXPECT_EQ(text, "first line\r\nsecond joined\r\n\r\n");
  EXPECT_EQ(length, text.size() + 1);
  ASSERT_EQ(GLinef_NextLine(&reader_, &line), STATUS_OK);
  EXPECT_STREQ(line, "KEY=after");
}

TEST_F(LinefTest, CommentBlockRoom) {
  // "abcd" then CR LF: six characters. Room for them needs a size of seven.
  for (unsigned size : {7u, 6u, 5u}) {
    Load(";abcd\nX\n");
    std::string text = "unchanged";
    unsigned length = 0;
    const Status st = GLinef_ReadCommentBlock(&text, size, &reader_, &length);
    if (size == 7) {
      EXPECT_EQ(st, STATUS_OK);
      EXPECT_EQ(text, "abcd\r\n");
    } else {
      EXPECT_EQ(st, STATUS_LINEF_TOO_LONG) << size;
      EXPECT_EQ(text, "unchanged");
    }
    ASSERT_EQ(GLinef_Close(&reader_), STATUS_OK);
  }
}

TEST_F(LinefTest, ProfileLookup) {
  Load("[Other]\r\nKey=other\r\n[Summary]\r\nProcessID=12\r\nSerialID= 7 \r\nKey=first\r\nKey=second\r\n"
       "plain line\r\n[Last]\r\nx=\r\n");
  EXPECT_EQ(Lookup("summary", "PROCESSID"), "12");
  EXPECT_EQ(Lookup("Summary", "SerialID"), " 7 ");  // not trimmed, CR dropped
  EXPECT_EQ(Lookup("Summary", "Key"), "first");
  EXPECT_EQ(Lookup("Summary", "Missing"), "<default>");
  EXPECT_EQ(Lookup("Summary", "plain line"), "<default>");  // a line without '=' names no key
  EXPECT_EQ(Lookup("Nowhere", "Key"), "<default>");
  EXPECT_EQ(Lookup("Last", "x"), "");
  EXPECT_EQ(Lookup("Other", "Key"), "other");
}

TEST_F(LinefTest, ProfileLookupResumesAfterTheLastKeyFound) {
  // Trace: the first lookup finds Key on the second line and resumes after it; the second finds
  // Key on the fourth; B lies before that point, so it is found only after going round.
  Load("[S]\nKey=first\nB=b\nKey=second\n");
  EXPECT_EQ(Lookup("S", "Key"), "first");   // fresh reader: the first of two
  EXPECT_EQ(Lookup("S", "Key"), "second");  // resumes after it
  EXPECT_EQ(Lookup("S", "B"), "b");         // found after wrapping: the next lookup starts afresh
  EXPECT_EQ(Lookup("S", "Key"), "first");
}

TEST_F(LinefTest, ProfileLookupLimits) {
  const std::string longName(33, 'n');
  const std::string name32(32, 'n');
  // GLINEF_MAX_NAME is 32: a 33-character section header before [S] fails the lookup of S although
  // it is not the section wanted, while 32 characters pass; a 33-character key text inside S fails
  // too; a five-character value fits a size of 5 and a six-character one does not.
  struct Case {
    std::string bytes;
    unsigned size;
    Status status;
  } cases[] = {
      {"[" + longName + "]\n[S]\nk=v\n", 100, STATUS_FAILURE},
      {"[" + name32 + "]\n[S]\nk=v\n", 100, STATUS_OK},
      {"[S]\n" + longName + "=1\nk=v\n", 100, STATUS_FAILURE},
      {"[S]\nk=12345\n", 5, STATUS_OK},
      {"[S]\nk=123456\n", 5, STATUS_FAILURE},
  };
  for (const Case& c : cases) {
    Load(c.bytes);
    std::string value;
    unsigned length = 0;
    EXPECT_EQ(GetProfileText("S", "k", "d", &value, c.size, &reader_, &length), c.status) << c.bytes;
    ASSERT_EQ(GLinef_Close(&reader_), STATUS_OK);
  }
  KeywordReader* none = nullptr;
  std::string value;
  EXPECT_EQ(GLinef_GetProfileString("S", "k", "d", &value, 10, none), STATUS_FAILURE);
}

}  // namespace
