/*
 * Tests for GConfigFile, covering both lookups and writes. Each test gets a fresh folder from
 * testenv and writes the file's bytes there. It then opens the file through the fixture and either
 * checks lookups, walks and status codes, or closes the file and compares the exact bytes left on
 * disk. The writing tests also check that a refused or failed write leaves the bytes unchanged and
 * no temporary file behind.
 */
#include "Cfgfl/cfgfl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/testenv.h"

namespace {

// Each test gets its own folder and a single GConfigFile object, file_, which every helper shares.
class CfgflTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("cfgfl");
    path_ = dir_ + "/profile.ini";
  }
  // Closes file_ only when it is still open, so tests that closed it themselves, or stopped at a
  // failed assertion, end the same way.
  void TearDown() override {
    bool open = false;
    if (file_.IsOpen(&open) == STATUS_OK && open) {
      EXPECT_EQ(file_.Close(), STATUS_OK);
    }
  }
  void Write(const std::string& bytes) { testenv::WriteFile(path_, bytes); }
  std::string Read() { return testenv::ReadFile(path_); }
  // An ASSERT inside a void helper returns only from the helper, so a failed open here does not
  // stop the calling test by itself.
  void OpenRead(const std::string& bytes) {
    Write(bytes);
    ASSERT_EQ(file_.OpenRead(path_), STATUS_OK);
  }
  // Opens the file for writing, so SetValue and RemoveSection pass the writable check.
  void OpenWrite(const std::string& bytes) {
    Write(bytes);
    ASSERT_EQ(file_.Open(path_, 1, true), STATUS_OK);
  }
  // Gives either the value or the status number in angle brackets, so a failed lookup can be
  // compared as a string, for example "<5732>".
  std::string Get(std::string_view section, const GConfigKey& key) {
    std::string value = "<none>";
    const Status st = file_.GetValue(section, key, &value);
    return st == STATUS_OK ? value : "<" + std::to_string(st) + ">";
  }
  // Closes before reading, so the comparison sees the bytes on disk once the object has let go of
  // the file.
  std::string CloseAndRead() {
    EXPECT_EQ(file_.Close(), STATUS_OK);
    return Read();
  }
  // Used after rewrites to show that no temporary file from the rename step is left in the folder.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  std::string dir_;
  std::string path_;
  GConfigFile file_;
};

// ---- reading ----

TEST_F(CfgflTest, SectionHeaders) {
  // The blanks inside the brackets are trimmed and the text after ']' is ignored. Names compare
  // without case, and 32 characters is accepted.
  OpenRead("[ Sec One ] ignored\r\nk=1\r\n[" + std::string(32, 's') + "]\r\nk=2\r\n");
  EXPECT_EQ(Get("sec one", "k"), "1");
  EXPECT_EQ(Get(std::string(32, 'S'), "K"), "2");
  ASSERT_EQ(file_.Close(), STATUS_OK);

  // Each bad header (unclosed, empty, blank, or 33 characters, one past the 32 accepted above)
  // makes the lookup fail rather than report not found.
  for (const std::string& bad : std::vector<std::string>{"[abc", "[]", "[   ]", "[" + std::string(33, 's') + "]"}) {
    OpenRead("[ok]\r\n" + bad + "\r\n");
    bool found = true;
    EXPECT_EQ(file_.HasSection("other", &found), STATUS_CFGFL_BAD_SECTION) << bad;
    ASSERT_EQ(file_.Close(), STATUS_OK);
  }
}

TEST_F(CfgflTest, EntryLinesAndContinuations) {
  OpenRead(
      "[s]\r\n"
      "joined=first+\r\n"
      " second+\r\n"
      "[not a header]\r\n"
      "blank=a +\r\n"
      "b\r\n"
      "after=a+   \t\r\n"
      "b\r\n"
      "spaced = value\r\n"
      " ;x=1\r\n"
      "trail=v  \t\r\n"
      "empty=\r\n");
  // The line after a final '+' is added as it stands, leading blank included. A continuation that
  // looks like a header is still value text.
  EXPECT_EQ(Get("s", "joined"), "first second[not a header]");
  // The blank before the '+' is kept, and only the '+' itself is removed.
  EXPECT_EQ(Get("s", "blank"), "a b");
  // Trailing white space is removed first, so the '+' is last on the line and still continues it.
  EXPECT_EQ(Get("s", "after"), "ab");
  // The value starts key length plus 1 characters into the line. "spaced" is 6 characters, so 7 go
  // and "= value" is left.
  EXPECT_EQ(Get("s", "spaced"), "= value");
  EXPECT_EQ(Get("s", ";x"), "=1");  // the leading blank counts: key length + 1 characters go
  EXPECT_EQ(Get("s", "trail"), "v");
  EXPECT_EQ(Get("s", "EMPTY"), "");
}

// In each case HasKey returns the status of the malformed line, while GetValue gives NO_KEY for
// the same file.
TEST_F(CfgflTest, MalformedLinesStopTheLookup) {
  struct Case {
    const char* text;
    Status status;
  };
  // The three cases are a line starting with a blank that holds no '=', an entry with an empty
  // key, and a final '+' with no line after it.
  const Case cases[] = {
      {"[s]\r\n ;comment\r\nk=1\r\n", STATUS_CFGFL_BAD_KEY},
      {"[s]\r\n=1\r\nk=1\r\n", STATUS_CFGFL_BAD_KEY},
      {"[s]\r\nk=1+\r\n", STATUS_FAILURE},
  };
  for (const Case& c : cases) {
    OpenRead(c.text);
    bool found = false;
    EXPECT_EQ(file_.HasKey("s", "k", &found), c.status) << c.text;
    std::string value;
    EXPECT_EQ(file_.GetValue("s", "k", &value), STATUS_CFGFL_NO_KEY) << c.text;
    ASSERT_EQ(file_.Close(), STATUS_OK);
  }
}

// The entry before any header belongs to no section, so HasSection("orphan") reports false below.
TEST_F(CfgflTest, LookupsAndMissingSections) {
  OpenRead(
      "orphan=0\r\n"
      "; comment\r\n"
      "[A]\r\n"
      "Key=first\r\n"
      "key=second\r\n"
      "[b]\r\n"
      "k=b1\r\n"
      "[a]\r\n"
      "other=never\r\n");
  EXPECT_EQ(Get("a", "KEY"), "first");
  EXPECT_EQ(Get("a", "other"), "<5732>");  // only the first section of a name counts
  EXPECT_EQ(Get("missing", "k"), "<5732>");
  std::string value = "x";
  // GetValueOr falls back to the default only for a missing key. A missing section is still an
  // error.
  EXPECT_EQ(file_.GetValueOr("missing", "k", "dflt", &value), STATUS_CFGFL_NO_SECTION);
  ASSERT_EQ(file_.GetValueOr("b", "nokey", "dflt", &value), STATUS_OK);
  EXPECT_EQ(value, "dflt");
  bool found = true;
  EXPECT_EQ(file_.HasKey("missing", "k", &found), STATUS_CFGFL_NO_SECTION);
  ASSERT_EQ(file_.HasKey("b", "K", &found), STATUS_OK);
  EXPECT_TRUE(found);
  ASSERT_EQ(file_.HasSection("B", &found), STATUS_OK);
  EXPECT_TRUE(found);
  ASSERT_EQ(file_.HasSection("orphan", &found), STATUS_OK);
  EXPECT_FALSE(found);

  // With kind 1 the entry's value must match too, without case. "SECOND" therefore skips
  // "Key=first" and picks the second entry.
  GConfigKey byValue("key");
  byValue.kind = 1;
  byValue.value = "SECOND";
  EXPECT_EQ(Get("a", byValue), "second");
  std::string out;
  EXPECT_EQ(byValue.GetValue(&out), STATUS_OK);
  // A key built from a name alone gives STATUS_FAILURE from GetValue, unlike the one given a value
  // above.
  EXPECT_EQ(GConfigKey("k").GetValue(&out), STATUS_FAILURE);
}

// An empty file is a valid file with no sections. Once it is closed, lookups give STATUS_NOT_OPEN.
TEST_F(CfgflTest, EmptyAndClosedFiles) {
  OpenRead("");
  bool found = true;
  ASSERT_EQ(file_.HasSection("any", &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(file_.Close(), STATUS_OK);
  EXPECT_EQ(file_.HasSection("any", &found), STATUS_NOT_OPEN);
}

TEST_F(CfgflTest, LineEndStylesAreRead) {
  // LF, CR and CR LF files all read the same, continuation included. int(end[0]) labels a failing
  // case by its character code.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    OpenRead(std::string("[s]") + end + "k=a+" + end + "b" + end);
    EXPECT_EQ(Get("s", "k"), "ab") << int(end[0]);
    ASSERT_EQ(file_.Close(), STATUS_OK);
  }
}

// Shared state for the C-style callbacks, passed through the void* user argument. nested starts at
// -1, so a callback that never ran can be told apart from one that got STATUS_OK.
struct Collected {
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> sections;
  std::string stopAt;
  GConfigFile* file = nullptr;
  Status nested = -1;
};

// Stops after recording the entry named stopAt, so that entry itself is among those collected.
Status CollectKey(std::string* key, std::string* value, void* user, bool* stop) {
  auto* c = static_cast<Collected*>(user);
  c->entries.emplace_back(*key, *value);
  if (*key == c->stopAt) *stop = true;
  return STATUS_OK;
}

Status CollectSection(std::string* name, void* user, bool* stop) {
  auto* c = static_cast<Collected*>(user);
  c->sections.push_back(*name);
  if (c->file != nullptr) {
    // A section walk's callback may read the same file.
    std::string value;
    c->nested = c->file->GetValue(*name, "k", &value);
  }
  if (*name == c->stopAt) *stop = true;
  return STATUS_OK;
}

// The walk of [one] skips the comment ";c" and stops at "j", so "l=3" is never visited and *stop
// comes back true.
TEST_F(CfgflTest, Walks) {
  OpenRead("[one]\r\nk=1\r\n;c\r\nj=2\r\nl=3\r\n[two]\r\nk=2\r\n[three]\r\nk=3\r\n");
  Collected keys;
  keys.stopAt = "j";
  bool stop = false;
  ASSERT_EQ(file_.ForEachKey("one", CollectKey, &keys, &stop), STATUS_OK);
  EXPECT_TRUE(stop);
  EXPECT_EQ(keys.entries, (std::vector<std::pair<std::string, std::string>>{{"k", "1"}, {"j", "2"}}));
  EXPECT_EQ(file_.ForEachKey("one", nullptr, &keys, &stop), STATUS_NULL_POINTER);
  EXPECT_EQ(file_.ForEachKey("none", CollectKey, &keys, &stop), STATUS_CFGFL_NO_SECTION);

  // After a lookup that stopped in [two], a section walk reports [two] first.
  EXPECT_EQ(Get("two", "k"), "2");
  // stopAt stays empty and no section is named "", so this walk runs to the end and *stop stays
  // false.
  Collected sections;
  sections.file = &file_;
  ASSERT_EQ(file_.ForEachSection(CollectSection, &sections, &stop), STATUS_OK);
  EXPECT_FALSE(stop);
  EXPECT_EQ(sections.sections, (std::vector<std::string>{"two", "one", "three"}));
  EXPECT_EQ(sections.nested, STATUS_OK);
  EXPECT_EQ(file_.ForEachSection(nullptr, &sections, &stop), STATUS_NULL_POINTER);
}

// ---- writing ----

TEST_F(CfgflTest, SettingAKeyOfANewFile) {
  // The first SetValue writes the header. The second finds the reader still in [Summary] and
  // appends only the entry.
  ASSERT_EQ(file_.Create(path_, 1), STATUS_OK);
  ASSERT_EQ(file_.SetValue("Summary", "Dimension", "Region"), STATUS_OK);
  ASSERT_EQ(file_.SetValue("Summary", "Count", "3"), STATUS_OK);
  EXPECT_EQ(Get("summary", "dimension"), "Region");
  EXPECT_EQ(CloseAndRead(), "[Summary]\r\nDimension=Region\r\nCount=3\r\n");
  // With 0 as the second argument, Create fails.
  EXPECT_EQ(file_.Create(path_ + "2", 0), STATUS_FAILURE);
}

// The matched range runs from "k=old+" through its continuation "still old", so both lines go. The
// key is written as given ("K").
TEST_F(CfgflTest, ReplacingAnEntryKeepsWhatFollowsIt) {
  OpenWrite(
      "; profile file   \r\n"
      "[a]\r\n"
      "k=old+\r\n"
      "still old\r\n"
      "; note on k\r\n"
      "x=1   \r\n"
      "\r\n"
      "[b]\r\n"
      "k=b\r\n");
  ASSERT_EQ(file_.SetValue("A", "K", "new"), STATUS_OK);
  // The lines around the entry are copied as the reader trimmed them, so trailing blanks on the
  // comment and on "x=1" disappear.
  EXPECT_EQ(CloseAndRead(),
            "; profile file\r\n"
            "[a]\r\n"
            "K=new\r\n"
            "; note on k\r\n"
            "x=1\r\n"
            "\r\n"
            "[b]\r\n"
            "k=b\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"profile.ini"});
}

// An added key goes at the end of its section: after the comment and blank line of [a], just
// before the header of [b].
TEST_F(CfgflTest, AddingEntries) {
  OpenWrite("[a]\r\nk=1\r\n; end of a\r\n\r\n[b]\r\nk=2\r\n");
  ASSERT_EQ(file_.SetValue("a", "new", "n"), STATUS_OK);
  GConfigKey byValue("k");
  byValue.kind = 1;
  byValue.value = "nomatch";
  // No entry has value "nomatch", so a second "k" is added to [b] rather than replacing "k=2".
  ASSERT_EQ(file_.SetValue("b", byValue, "3"), STATUS_OK);
  ASSERT_EQ(file_.SetValue("c", "k", "4"), STATUS_OK);
  EXPECT_EQ(Get("c", "k"), "4");
  EXPECT_EQ(CloseAndRead(), "[a]\r\nk=1\r\n; end of a\r\n\r\nnew=n\r\n[b]\r\nk=2\r\nk=3\r\n[c]\r\nk=4\r\n");
}

// The 79-character value stays on one line. The 200-character value is cut into 80, 80 and 40
// characters, joined by "+" and the line end.
TEST_F(CfgflTest, LongValuesAreCutIntoContinuedLines) {
  ASSERT_EQ(file_.Create(path_, 1), STATUS_OK);
  const std::string v79(79, 'a');
  std::string v200;
  for (int i = 0; i < 200; ++i) v200 += static_cast<char>('a' + i % 26);
  ASSERT_EQ(file_.SetValue("s", "short", v79), STATUS_OK);
  ASSERT_EQ(file_.SetValue("s", "long", v200), STATUS_OK);
  EXPECT_EQ(Get("s", "long"), v200);
  EXPECT_EQ(CloseAndRead(), "[s]\r\nshort=" + v79 + "\r\nlong=" + v200.substr(0, 80) + "+\r\n" +
                                v200.substr(80, 80) + "+\r\n" + v200.substr(160) + "\r\n");
}

// Everything the writer accepts reads back exactly; everything that would not is refused before
// the file changes.
TEST_F(CfgflTest, ValuesRoundTripOrAreRefused) {
  // A 25000-character value with '+', '=', ';' and brackets inside it. Its last character is set
  // to 'z', since a value ending in a blank or '+' is refused.
  std::string words;
  while (words.size() < 25000) words += "word + = ; [x] ";
  words.resize(25000);
  words.back() = 'z';
  const std::string accepted[] = {
      "",
      " leading blanks",
      "a+b",
      "=equals=",
      "; not a comment",
      "[not a header]",
      std::string(80, 'b'),
      std::string(79, 'c') + " " + std::string(100, 'd'),
      words,
      "caf\xE9",
  };
  ASSERT_EQ(file_.Create(path_, 1), STATUS_OK);
  int i = 0;
  for (const std::string& value : accepted) {
    const std::string key = "k" + std::to_string(i++);
    ASSERT_EQ(file_.SetValue("s", key, value), STATUS_OK) << value;
    EXPECT_EQ(Get("s", key), value);
    // The first SetValue appends the entry and the second replaces it, so each value goes through
    // both writing paths.
    ASSERT_EQ(file_.SetValue("s", key, value + "!"), STATUS_OK);  // the rewrite path too
    EXPECT_EQ(Get("s", key), value + "!");
  }
  ASSERT_EQ(file_.Close(), STATUS_OK);
  // Reopened for writing, so the refusals below are for their own reasons and not for a read-only
  // file.
  ASSERT_EQ(file_.Open(path_, 1, true), STATUS_OK);
  const std::string before = Read();

  struct Refused {
    std::string section;
    std::string key;
    std::string value;
    Status status;
  };
  // The 33-character key and section are one past the 32 accepted elsewhere. 30000 characters is
  // past the value limit.
  const Refused refused[] = {
      {"s", "k", "ends in +", STATUS_CFGFL_BAD_VALUE},
      {"s", "k", "+", STATUS_CFGFL_BAD_VALUE},
      {"s", "k", "trailing blank ", STATUS_CFGFL_BAD_VALUE},
      {"s", "k", "tab\there", STATUS_CFGFL_BAD_VALUE},
      {"s", "k", "cr\rhere", STATUS_CFGFL_BAD_VALUE},
      {"s", "k", "lf\nhere", STATUS_CFGFL_BAD_VALUE},
      {"s", "k", std::string(30000, 'v'), STATUS_CFGFL_BAD_VALUE},
      {"s", "", "v", STATUS_CFGFL_BAD_KEY},
      {"s", std::string(33, 'k'), "v", STATUS_CFGFL_BAD_KEY},
      {"s", "a=b", "v", STATUS_CFGFL_BAD_KEY},
      {"s", " k", "v", STATUS_CFGFL_BAD_KEY},
      {"s", "k ", "v", STATUS_CFGFL_BAD_KEY},
      {"s", ";k", "v", STATUS_CFGFL_BAD_KEY},
      {"s", "[k", "v", STATUS_CFGFL_BAD_KEY},
      {"s", "k\tx", "v", STATUS_CFGFL_BAD_KEY},
      {"", "k", "v", STATUS_CFGFL_BAD_SECTION},
      {std::string(33, 's'), "k", "v", STATUS_CFGFL_BAD_SECTION},
      {"a]b", "k", "v", STATUS_CFGFL_BAD_SECTION},
      {" new", "k", "v", STATUS_CFGFL_BAD_SECTION},
      {"new ", "k", "v", STATUS_CFGFL_BAD_SECTION},
      {"new\nx", "k", "v", STATUS_CFGFL_BAD_SECTION},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(file_.SetValue(r.section, r.key, r.value), r.status) << r.section << "/" << r.key;
  }
  // Every refusal happens before the file is touched, so its bytes are exactly those read before.
  EXPECT_EQ(Read(), before);

  // A value needing more than 375 pieces is refused whole, never shortened.
  std::string pieces;
  // Each repetition is 70 'p', a blank and 9 'q' (80 characters), then a blank. With 80-character
  // pieces that makes 376 pieces, and "end" makes 377, past the 375 allowed.
  for (int p = 0; p < 376; ++p) pieces += std::string(70, 'p') + " " + std::string(9, 'q') + " ";
  pieces += "end";
  EXPECT_EQ(file_.SetValue("s", "k", pieces), STATUS_CFGFL_BAD_VALUE);
  EXPECT_EQ(Read(), before);
}

// Records SetValue's status, then overwrites it with RemoveSection's only when that is not
// WALK_ACTIVE. nested therefore ends as WALK_ACTIVE only if SetValue gave it and RemoveSection was
// refused the same way.
Status TryToWrite(std::string* name, void* user, bool* stop) {
  auto* c = static_cast<Collected*>(user);
  c->nested = c->file->SetValue(*name, "k", "v");
  Status removed = c->file->RemoveSection(*name);
  if (removed != STATUS_CFGFL_WALK_ACTIVE) c->nested = removed;
  return STATUS_OK;
}

TEST_F(CfgflTest, WritingNeedsAWritableFileAndNoWalk) {
  OpenWrite("[a]\r\nk=1\r\n");
  Collected c;
  c.file = &file_;
  bool stop = false;
  ASSERT_EQ(file_.ForEachSection(TryToWrite, &c, &stop), STATUS_OK);
  EXPECT_EQ(c.nested, STATUS_CFGFL_WALK_ACTIVE);
  ASSERT_EQ(file_.Close(), STATUS_OK);

  // Opened for reading only, both writes are refused with ACCESS_DENIED and the bytes stay as they
  // were.
  ASSERT_EQ(file_.OpenRead(path_), STATUS_OK);
  EXPECT_EQ(file_.SetValue("a", "k", "2"), STATUS_ACCESS_DENIED);
  EXPECT_EQ(file_.RemoveSection("a"), STATUS_ACCESS_DENIED);
  EXPECT_EQ(CloseAndRead(), "[a]\r\nk=1\r\n");
}

TEST_F(CfgflTest, RemovingSections) {
  OpenWrite("; head\r\n[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n; tail of b\r\n[c]\r\nk=3\r\n");
  // Removing [b] takes everything from its header up to [c], "; tail of b" included. Removing [c],
  // the last section, takes everything to the end of the file.
  ASSERT_EQ(file_.RemoveSection("B"), STATUS_OK);
  ASSERT_EQ(file_.RemoveSection("c"), STATUS_OK);
  EXPECT_EQ(file_.RemoveSection("zzz"), STATUS_CFGFL_NO_SECTION);
  EXPECT_EQ(Get("a", "k"), "1");
  // The blank line after "k=1" belongs to [a] and stays.
  EXPECT_EQ(CloseAndRead(), "; head\r\n[a]\r\nk=1\r\n\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"profile.ini"});
}

// A rewrite writes CR LF everywhere, the new entry included, so a file with other line ends never
// ends up with two kinds of line end.
TEST_F(CfgflTest, RewritesUseOneLineEnd) {
  // The rewrite turns every LF of this LF file into CR LF, the new entry's continuation included.
  OpenWrite("[a]\nk=1\nlong=x\n[b]\nk=2\n");
  ASSERT_EQ(file_.SetValue("a", "long", std::string(100, 'L')), STATUS_OK);
  EXPECT_EQ(Get("a", "long"), std::string(100, 'L'));
  EXPECT_EQ(Get("b", "k"), "2");
  EXPECT_EQ(CloseAndRead(),
            "[a]\r\nk=1\r\nlong=" + std::string(80, 'L') + "+\r\n" + std::string(20, 'L') + "\r\n[b]\r\nk=2\r\n");

  // An append keeps the file's own line end.
  OpenWrite("[a]\nk=1\n");
  ASSERT_EQ(file_.SetValue("b", "k", "2"), STATUS_OK);
  EXPECT_EQ(CloseAndRead(), "[a]\nk=1\n[b]\nk=2\n");
}

TEST_F(CfgflTest, AppendingAfterALastLineWithoutLineEnd) {
  // The last line lacks a line end, so the append first writes one and the new header starts on
  // its own line.
  OpenWrite("[a]\r\nk=1");
  ASSERT_EQ(file_.SetValue("b", "k", "2"), STATUS_OK);
  EXPECT_EQ(Get("a", "k"), "1");
  EXPECT_EQ(Get("b", "k"), "2");
  EXPECT_EQ(CloseAndRead(), "[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
}

// Only the file's own line end ends its last line: a lone LF at the end of a CR LF file, or a lone
// CR, is not one, and what is appended must start on a line of its own.
TEST_F(CfgflTest, AppendingAfterALastLineEndingInAnotherLineEnd) {
  const struct {
    std::string bytes;
    std::string written;
  } cases[] = {
      {"[a]\r\nk=1\n", "[a]\r\nk=1\n\r\n[b]\r\nk=2\r\n"},
      {"[a]\r\nk=1\r", "[a]\r\nk=1\r\r\n[b]\r\nk=2\r\n"},
      {"\r\n\n", "\r\n\n\r\n[b]\r\nk=2\r\n"},
  };
  for (const auto& c : cases) {
    OpenWrite(c.bytes);
    ASSERT_EQ(file_.SetValue("b", "k", "2"), STATUS_OK);
    EXPECT_EQ(Get("b", "k"), "2");
    // The third case has no [a], so its lookup is skipped.
    if (c.bytes[0] == '[') {
      EXPECT_EQ(Get("a", "k"), "1");
    }
    EXPECT_EQ(CloseAndRead(), c.written);
  }
}

// A line of a CR LF file may hold a lone LF (here in the text after a header). When a rewrite
// makes it the first line, the new file must still read as a CR LF file.
TEST_F(CfgflTest, ARewriteKeepsTheLineEndOfALineWithALoneLf) {
  // Removing [a] makes "[b] note\nmore" the first line. Because it holds a lone LF, the copy
  // writes an empty CR LF line before it, and the expected bytes start with "\r\n".
  OpenWrite("[a]\r\nk=1\r\n[b] note\nmore\r\nk=2\r\n");
  ASSERT_EQ(file_.RemoveSection("a"), STATUS_OK);
  EXPECT_EQ(Get("b", "k"), "2");
  EXPECT_EQ(CloseAndRead(), "\r\n[b] note\nmore\r\nk=2\r\n");
}

TEST_F(CfgflTest, AFailedRewriteLeavesTheFileAsItWas) {
  // A folder so deep that no temporary name fits beside the file.
  std::string deep = dir_;
  while (deep.size() < 256) deep += "/dddddddddddddddddddddddddddddd";
  std::filesystem::create_directories(deep);
  path_ = deep + "/p.ini";
  const std::string content = "[a]\r\nk=1\r\n";
  OpenWrite(content);
  // Any failure status is accepted. The lookup after it shows the object still has the file open
  // for reading.
  EXPECT_NE(file_.SetValue("a", "k", "2"), STATUS_OK);
  EXPECT_EQ(Get("a", "k"), "1");
  EXPECT_EQ(CloseAndRead(), content);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(deep)) ++entries;
  // Only p.ini is left in the deep folder, so no temporary file remains.
  EXPECT_EQ(entries, 1u);
}

TEST_F(CfgflTest, ARewriteKeepsTheFilesPermissions) {
  OpenWrite("[a]\r\nk=1\r\n");
  // These permissions are set before the rewrite. The checks after it show the renamed file
  // carries the same bits, and masking with perms::all compares only those bits.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  ASSERT_EQ(file_.SetValue("a", "k", "2"), STATUS_OK);
  ASSERT_EQ(file_.Close(), STATUS_OK);
  EXPECT_EQ(std::filesystem::status(path_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

}  // namespace
