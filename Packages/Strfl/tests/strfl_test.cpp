/*
 * Tests GStringFile, which reads a file of numbered sections holding one text per language code
 * and answers GetText by (language number, id). Each test writes its bytes to a file through
 * Write, opens it with OpenText and reads through Text. Text turns any failing status into
 * "<number>", so a single string comparison checks either the text or the error. Format faults are
 * checked twice: by the status of the open and by the message the open leaves pending in the log.
 * The read-only file interface is checked call by call, with the file closed and then open.
 */
#include "Strfl/strfl.h"

#include <gtest/gtest.h>

#include <string>

#include "Linef/linef.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace {

class StrflTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = testenv::NewDir("strfl") + "/xrsc.ini";
    testenv::WriteFile(path, bytes);
    return path;
  }
  Status OpenText(const std::string& bytes) { return file_.OpenRead(Write(bytes)); }
  std::string Text(LanguageNumber language, std::int32_t id) {
    std::string out = "<none>";
    const Status st = file_.GetText(language, TextId(id), &out);
    return st == STATUS_OK ? out : "<" + std::to_string(st) + ">";
  }
  // The EXPECT fails the test when no message is pending, yet the call still returns the empty
  // string, so the caller's comparison runs as well.
  std::string PendingMessage() {
    std::string message;
    EXPECT_EQ(GLog_GetMessage(&message), STATUS_OK);
    return message;
  }

  testenv::LogScope log_;
  GStringFile file_;
};

TEST_F(StrflTest, TextsByIdAndLanguage) {
  // Lines starting with ';' are skipped both before and inside sections, and a section header
  // holds a numeric id. The "deu=Lang +" line and the indented line after it read back as one
  // text.
  ASSERT_EQ(OpenText("; texts the bundles lack\n"
                     "[12]\n"
                     "eng=Twelve\n"
                     "FRA=Douze\n"
                     "[7]\n"
                     "; a comment inside a section\n"
                     "eng=  a=b  \n"
                     "deu=Lang +\n"
                     "  fortgesetzt\n"
                     "[-1]\n"
                     "eng=minus one\n"),
            STATUS_OK);
  EXPECT_EQ(Text(1, 12), "Twelve");
  // Language codes match regardless of case: "FRA" is stored as language 2.
  EXPECT_EQ(Text(2, 12), "Douze");
  EXPECT_EQ(Text(1, 7), "  a=b");  // blanks after '=' and a second '=' stay; trailing blanks go
  EXPECT_EQ(Text(3, 7), "Lang fortgesetzt");
  EXPECT_EQ(Text(1, -1), "minus one");  // ids compare as unsigned numbers
  EXPECT_EQ(Text(2, 7), "<6970>");      // the section lacks French
  EXPECT_EQ(Text(1, 8), "<6970>");
  // Language 13 finds no text even though the section exists.
  EXPECT_EQ(Text(13, 12), "<6970>");
}

TEST_F(StrflTest, FormatErrorsNameTheFault) {
  // The cases fail for these reasons: a text before any section, ids that are not numbers or are
  // empty, and 99999999999, which exceeds 4294967295 and so fits no 32-bit id. Id 5 repeated even
  // with [6] between the two counts as a duplicate. So do "Eng" and "eng" in one section. Codes of
  // two or four letters, an empty code, a line without '=' and the unknown "xyz" are all rejected.
  struct Case {
    const char* bytes;
    const char* message;
  } cases[] = {
      {"eng=before any section\n[1]\n", "First string id in string file is missing"},
      {"[abc]\neng=x\n", "String file contains invalid string id"},
      {"[]\n", "String file contains invalid string id"},
      {"[99999999999]\n", "String file contains invalid string id"},
      {"[5]\neng=a\n[6]\n[5]\n", "String file contains duplicate string ids"},
      {"[5]\neng=a\nEng=b\n", "String file section contains duplicate language"},
      {"[5]\nen=a\n", "String file contains invalid language code"},
      {"[5]\nengl=a\n", "String file contains invalid language code"},
      {"[5]\n=a\n", "String file contains invalid language code"},
      {"[5]\nno equals sign\n", "String file contains invalid language code"},
      {"[5]\nxyz=a\n", "String file contains invalid language code"},
  };
  for (const Case& c : cases) {
    // Setting the message to null before each open means the message read afterwards belongs to
    // this case.
    ASSERT_EQ(GLog_SetMessage(nullptr), STATUS_OK);
    EXPECT_EQ(OpenText(c.bytes), STATUS_FAILURE) << c.bytes;
    EXPECT_EQ(PendingMessage(), c.message) << c.bytes;
    bool open = true;
    ASSERT_EQ(file_.IsOpen(&open), STATUS_OK);
    EXPECT_FALSE(open) << c.bytes;
  }
  // A failed open leaves the object ready for another.
  ASSERT_EQ(OpenText("[1]\neng=one\n"), STATUS_OK);
  EXPECT_EQ(Text(1, 1), "one");
}

// A file with no sections, or with no bytes at all, opens as a store that answers no id. Close
// must come between the two opens, because OpenRead on an open file answers STATUS_ALREADY_OPEN.
TEST_F(StrflTest, FileWithoutSectionsIsAnEmptyStore) {
  ASSERT_EQ(OpenText("; nothing yet\n"), STATUS_OK);
  EXPECT_EQ(Text(1, 1), "<6970>");
  ASSERT_EQ(file_.Close(), STATUS_OK);
  ASSERT_EQ(OpenText(""), STATUS_OK);
  EXPECT_EQ(Text(1, 1), "<6970>");
}

TEST_F(StrflTest, OverLongLineFailsTheOpen) {
  // The text after "eng=" alone is GLINEF_MAX_LINE characters long. The line reader's status
  // reaches the caller unchanged, and the file stays closed.
  EXPECT_EQ(OpenText("[1]\neng=" + std::string(GLINEF_MAX_LINE, 'x') + "\n"), STATUS_LINEF_TOO_LONG);
  bool open = true;
  ASSERT_EQ(file_.IsOpen(&open), STATUS_OK);
  EXPECT_FALSE(open);
}

TEST_F(StrflTest, ReadOnlyFileInterface) {
  int flag = -1;
  bool open = true;
  std::string path;
  // Closed.
  EXPECT_EQ(file_.IsOpen(&open), STATUS_OK);
  EXPECT_FALSE(open);
  EXPECT_EQ(file_.Close(), STATUS_NOT_OPEN);
  EXPECT_EQ(file_.Remove(), STATUS_NOT_OPEN);
  EXPECT_EQ(file_.Flush(), STATUS_NOT_OPEN);
  EXPECT_EQ(file_.GetPath(&path), STATUS_NOT_OPEN);
  EXPECT_EQ(file_.IsNotReadable(&flag), STATUS_NOT_OPEN);
  EXPECT_EQ(file_.GetText(1, TextId(1), &path), STATUS_NOT_OPEN);
  EXPECT_EQ(file_.Create("x", 0), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(file_.Open("x", 0, true), STATUS_NOT_SUPPORTED);
  // Opening an absent path fails with status 6242.
  EXPECT_EQ(file_.OpenRead(testenv::NewDir("strfl") + "/missing.ini"), 6242);
  // Open.
  const std::string where = Write("[1]\neng=one\n");
  ASSERT_EQ(file_.OpenRead(where), STATUS_OK);
  EXPECT_EQ(file_.OpenRead(where), STATUS_ALREADY_OPEN);
  // Once the file is open, Create and Open answer ALREADY_OPEN rather than NOT_SUPPORTED, so the
  // open state is tested first.
  EXPECT_EQ(file_.Create("x", 0), STATUS_ALREADY_OPEN);
  EXPECT_EQ(file_.Open("x", 0, true), STATUS_ALREADY_OPEN);
  // An open file is read-only: Remove and Flush are refused with ACCESS_DENIED, not NOT_OPEN.
  EXPECT_EQ(file_.Remove(), STATUS_ACCESS_DENIED);
  EXPECT_EQ(file_.Flush(), STATUS_ACCESS_DENIED);
  EXPECT_EQ(file_.GetPath(&path), STATUS_OK);
  EXPECT_EQ(path, where);
  // Each entry pairs a flag query, called through a member pointer, with the value it must write
  // while the file is open.
  const struct {
    Status (GStringFile::*query)(int*);
    int answer;
  } queries[] = {{&GStringFile::IsNotReadable, 0},
                 {&GStringFile::IsNotWritable, 1},
                 {&GStringFile::IsOpenForReading, 1},
                 {&GStringFile::IsExtendedMode, 0}};
  for (const auto& q : queries) {
    EXPECT_EQ((file_.*q.query)(&flag), STATUS_OK);
    EXPECT_EQ(flag, q.answer);
  }
  EXPECT_EQ(file_.Close(), STATUS_OK);
  EXPECT_EQ(file_.Close(), STATUS_NOT_OPEN);
}

}  // namespace
