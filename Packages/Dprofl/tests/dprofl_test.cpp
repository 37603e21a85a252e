/*
 * Tests GDimProfileFile by writing profiles, reopening the file and checking the codes and exact
 * bytes that come back. They also cover refused and failed writes that must leave the bytes
 * unchanged, hand-written files with odd keys, quotes and damage, a section repeated under two
 * spellings, and the profile walk. The fixture gives each test a fresh folder and a path, and
 * TearDown closes the file and checks the folder, so a write copy left behind fails the test.
 * FileSizeLimit makes a write fail part-way, and Codes turns a profile back into an ordered list
 * for comparison.
 */
#include "Dprofl/dprofl.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testenv.h"

namespace {

// Collects codes in the order ForEachCode gives them, so comparisons check order as well as
// content; a failing walk is flagged through EXPECT, but the partial list is still returned.
std::vector<std::string> Codes(const GDimProfile& p) {
  std::vector<std::string> out;
  bool stop = false;
  EXPECT_EQ(p.ForEachCode(
                [](const std::string& code, void* user, bool*) -> Status {
                  static_cast<std::vector<std::string>*>(user)->push_back(code);
                  return STATUS_OK;
                },
                &out, &stop),
            STATUS_OK);
  return out;
}

// Limits the size of files this process writes; writes past it fail (EFBIG) instead of raising
// SIGXFSZ.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered so that a write past the limit returns EFBIG
  // instead of killing the test process; only the soft limit changes, so the old value can be put
  // back.
  explicit FileSizeLimit(std::size_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
    rlimit now = old_;
    now.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &now), 0);
  }
  // The limit is restored before the handler, so there is no moment when the default handler is
  // back while writes can still pass the lowered limit.
  ~FileSizeLimit() {
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &old_), 0);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

class DimProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("dprofl");
    path_ = dir_ + "/region.qxp";
  }
  void TearDown() override {
    bool open = false;
    // The open flag is trusted only when IsOpen succeeds; some tests close the file themselves and
    // a second Close is avoided.
    if (file_.IsOpen(&open) == STATUS_OK && open) {
      EXPECT_EQ(file_.Close(), STATUS_OK);
    }
    // Nothing but the profile file is ever left in its folder.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      EXPECT_EQ(e.path().filename().string(), "region.qxp");
    }
  }
  // A new file for the dimension, open for writing.
  void NewFile(const std::string& dimension) {
    ASSERT_EQ(file_.CreateNew(path_), STATUS_OK);
    ASSERT_EQ(file_.WriteDimensionName(dimension), STATUS_OK);
  }
  // Clearing first keeps descriptions and codes of the previous Fill from carrying over; the
  // default dimension matches the one NewFile writes.
  void Fill(GDimProfile* p, const std::string& name, const std::vector<std::string>& codes,
            const std::string& dimension = "Region") {
    ASSERT_EQ(p->Clear(), STATUS_OK);
    ASSERT_EQ(p->SetName(name), STATUS_OK);
    ASSERT_EQ(p->SetDimensionName(dimension), STATUS_OK);
    ASSERT_EQ(p->AddCodes(codes), STATUS_OK);
  }
  std::string Bytes() { return testenv::ReadFile(path_); }
  // Close comes first because the open functions expect a closed file.
  void Reopen(bool writable) {
    ASSERT_EQ(file_.Close(), STATUS_OK);
    ASSERT_EQ(writable ? file_.OpenForWriting(path_) : file_.OpenForReadOnly(path_), STATUS_OK);
  }

  std::string dir_;
  std::string path_;
  GDimProfileFile file_;
};

TEST_F(DimProfileFileTest, CodesRoundTrip) {
  std::vector<std::string> many;
  // Forty codes fill Code1 and Code2 with 16 each and put the last 8 in Code3.
  for (int i = 1; i <= 40; ++i) many.push_back("C" + std::to_string(i));
  // The first case holds one code for each quoting rule of the format; the others test an enclosed
  // code at the end, an empty code alone, an empty code before another, a long code ending in
  // blank and '+', and codes spread over three keys.
  const std::vector<std::vector<std::string>> cases = {
      {"a,b", "plain", "x+", "+", "a+b", " lead", "trail ", "in side", "q\"uote", "\"start", "\"\"", "",
       "end,", ",", "\"a,b\"", "last+"},
      {"only+"},
      {""},
      {"", "x"},
      {std::string(90, 'w') + " +", "then"},
      many,
  };
  NewFile("Region");
  GDimProfile p, back;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Fill(&p, "P" + std::to_string(i), cases[i]);
    ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  }
  Reopen(false);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Sections are looked up by lowercase names, so this also checks that the lookup ignores
    // letter case.
    ASSERT_EQ(file_.ReadProfile("p" + std::to_string(i), &back), STATUS_OK);
    EXPECT_EQ(Codes(back), cases[i]);
  }
}

TEST_F(DimProfileFileTest, FileLayout) {
  NewFile("Region");
  GDimProfile p;
  std::vector<std::string> codes;
  // Seventeen codes give Code1 with 16 codes and Code2 with the last one.
  for (int i = 1; i <= 17; ++i) codes.push_back("R" + std::to_string(i));
  Fill(&p, "North", codes);
  ASSERT_EQ(p.SetDescription("Northern regions", GLANG_ENGLISH), STATUS_OK);
  ASSERT_EQ(p.SetDescription("", 10), STATUS_OK);  // no key for an empty description
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  Fill(&p, "Empty", {});
  ASSERT_EQ(p.SetDescription("Nothing", GLANG_FRENCH), STATUS_OK);
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  Fill(&p, "Odd", {"a,b", "q\"uote", "x+", " lead", "a+b"});
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  ASSERT_EQ(file_.Close(), STATUS_OK);
  // Sections appear in the order written and lines end in CR LF; Empty has a description but no
  // Code key; in Odd, "a,b", "x+" and " lead" are enclosed, the inner quote is doubled, and "a+b"
  // stays bare because its '+' is not at the end.
  EXPECT_EQ(Bytes(),
            "[_Summary]\r\nDimension=Region\r\n"
            "[North]\r\nDesc-eng=Northern regions\r\n"
            "Code1=R1,R2,R3,R4,R5,R6,R7,R8,R9,R10,R11,R12,R13,R14,R15,R16\r\nCode2=R17\r\n"
            "[Empty]\r\nDesc-fra=Nothing\r\n"
            "[Odd]\r\nCode1=\"a,b\",q\"\"uote,\"x+\",\" lead\",a+b\r\n");

  ASSERT_EQ(file_.OpenForReadOnly(path_), STATUS_OK);
  GDimProfile back;
  // The name read back is the spelling asked for, "NORTH", not the section's spelling, and the
  // dimension comes from "_Summary".
  ASSERT_EQ(file_.ReadProfile("NORTH", &back), STATUS_OK);
  std::string text;
  ASSERT_EQ(back.GetName(&text), STATUS_OK);
  EXPECT_EQ(text, "NORTH");
  ASSERT_EQ(back.GetDimensionName(&text), STATUS_OK);
  EXPECT_EQ(text, "Region");
  ASSERT_EQ(back.GetDescription(&text, 0), STATUS_OK);
  EXPECT_EQ(text, "Northern regions");
  ASSERT_EQ(back.GetDescription(&text, 10), STATUS_OK);
  EXPECT_EQ(text, "");
  EXPECT_EQ(Codes(back), codes);
  ASSERT_EQ(file_.GetProfileDescription("empty", &text, GLANG_FRENCH), STATUS_OK);
  EXPECT_EQ(text, "Nothing");
  ASSERT_EQ(file_.GetProfileDescription("empty", &text, GLANG_ENGLISH), STATUS_OK);
  EXPECT_EQ(text, "");
  // A missing profile gives 6212 and leaves back empty, even though it held North's codes just
  // before.
  EXPECT_EQ(file_.ReadProfile("South", &back), STATUS_DPROF_NO_PROFILE);
  EXPECT_TRUE(Codes(back).empty());
}

TEST_F(DimProfileFileTest, RefusedWritesLeaveTheFileAsItWas) {
  // The file's dimension is upper case while Fill uses "Region", so the successful write shows the
  // dimension check ignores letter case.
  NewFile("REGION");
  GDimProfile p;
  Fill(&p, "North", {"R1", "R2", "R3"});  // dimension Region: letter case aside, the file's
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  const std::string before = Bytes();

  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> codes;
    std::string dimension;
    Status status;
  };
  const std::vector<Case> cases = {
      {"other dimension", "North", {"R1"}, "Area", STATUS_DPROF_OTHER_DIMENSION},
      // The old section is removed on the copy before the bad value is met.
      {"code with a line end", "North", {"R1", "bad\nline"}, "Region", STATUS_CFGFL_BAD_VALUE},
      {"bad section name", "No]rth", {"R1"}, "Region", STATUS_CFGFL_BAD_SECTION},
      {"summary section", "_SUMMARY", {"R1"}, "Region", STATUS_FAILURE},
  };
  // Each refusal is followed by a byte comparison, which shows the copy was thrown away, even in
  // the case where the old section had already been removed from it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(&p, c.name, c.codes, c.dimension);
    EXPECT_EQ(file_.WriteProfile(p), c.status);
    EXPECT_EQ(Bytes(), before);
  }
  // The summary name is refused whatever its letter case, and removing a section that does not
  // exist passes on the configuration file's status.
  EXPECT_EQ(file_.RemoveProfile("_summary"), STATUS_FAILURE);
  EXPECT_EQ(file_.RemoveProfile("South"), STATUS_CFGFL_NO_SECTION);
  EXPECT_EQ(Bytes(), before);

  // The file stays usable after a refusal.
  Fill(&p, "North", {"R2"});
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  GDimProfile back;
  ASSERT_EQ(file_.ReadProfile("North", &back), STATUS_OK);
  EXPECT_EQ(Codes(back), std::vector<std::string>{"R2"});  // the whole section was replaced

  // Read-only: no writing operation.
  Reopen(false);
  const std::string now = Bytes();
  // In read-only mode all three writing operations are refused with access denied, before any copy
  // is made.
  EXPECT_EQ(file_.WriteProfile(p), STATUS_ACCESS_DENIED);
  EXPECT_EQ(file_.RemoveProfile("North"), STATUS_ACCESS_DENIED);
  EXPECT_EQ(file_.WriteDimensionName("Area"), STATUS_ACCESS_DENIED);
  EXPECT_EQ(Bytes(), now);
}

TEST_F(DimProfileFileTest, FailedWriteLeavesTheFile) {
  NewFile("Region");
  GDimProfile p;
  Fill(&p, "North", {"R1"});
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  const std::string before = Bytes();
  // Files may not grow past their present size: the copy can be made, the longer profile cannot
  // be written into it.
  std::vector<std::string> codes;
  for (int i = 0; i < 40; ++i) codes.push_back("R" + std::to_string(i));
  Fill(&p, "North", codes);
  Status st = STATUS_OK;
  {
    // The limit equals the current size, so a same-size copy can be written but the longer North
    // section cannot; the scope lifts the limit again before the file is read back.
    FileSizeLimit limit(before.size());
    st = file_.WriteProfile(p);
  }
  // Only failure is required, because which step meets EFBIG, and so which status comes back, is
  // left open.
  EXPECT_NE(st, STATUS_OK);
  EXPECT_EQ(Bytes(), before);
  GDimProfile back;
  // Reading through the same open file returns the old codes, so the handle was not moved to the
  // failed copy.
  ASSERT_EQ(file_.ReadProfile("North", &back), STATUS_OK);
  EXPECT_EQ(Codes(back), std::vector<std::string>{"R1"});
  // The file is still open for writing.
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  ASSERT_EQ(file_.ReadProfile("North", &back), STATUS_OK);
  EXPECT_EQ(Codes(back), codes);
}

TEST_F(DimProfileFileTest, ReadingHandWrittenAndDamagedFiles) {
  // In Keys, "Codes", "code9" and "CODE" count because their first four characters are "Code" in
  // some case, and "Cod1" does not; "CODE=D," ends in a comma and so yields a last empty code.
  testenv::WriteFile(path_,
                     "[_Summary]\r\nDimension=Region\r\n"
                     "[Keys]\r\nCodes=A,B\r\ncode9=C\r\nCod1=X\r\nCODE=D,\r\n"
                     "[Quotes]\r\nCode1=\"abc,\"a\"b,c,a\"b,\"x\"\"y\"\r\n"
                     "[Repeat]\r\nCode1=A,B\r\nCode2=B,C\r\n"
                     "[Broken]\r\nCode1=A\r\nthis line has no equals sign\r\n");
  ASSERT_EQ(file_.OpenForReadOnly(path_), STATUS_OK);
  GDimProfile p;
  ASSERT_EQ(file_.ReadProfile("Keys", &p), STATUS_OK);
  EXPECT_EQ(Codes(p), (std::vector<std::string>{"A", "B", "C", "D", ""}));
  // Quotes that do not enclose a whole piece are kept as they stand.
  ASSERT_EQ(file_.ReadProfile("Quotes", &p), STATUS_OK);
  // Only the last piece is enclosed, and its doubled quote becomes one; the quotes in the other
  // pieces stay as they are.
  EXPECT_EQ(Codes(p), (std::vector<std::string>{"\"abc", "\"a\"b", "c", "a\"b", "x\"y"}));

  // A repeated code fails and leaves the profile empty; merging takes each code once.
  EXPECT_EQ(file_.ReadProfile("Repeat", &p), STATUS_FAILURE);
  EXPECT_TRUE(Codes(p).empty());
  ASSERT_EQ(p.AddCode("C"), STATUS_OK);
  // The merge adds A and then B after the C already held, skipping the B that repeats, so a
  // duplicate is not an error here.
  ASSERT_EQ(file_.MergeProfile("Repeat", &p), STATUS_OK);
  EXPECT_EQ(Codes(p), (std::vector<std::string>{"C", "A", "B"}));

  // A damaged section: a clear status, the profile empty, the merge adds nothing.
  EXPECT_NE(file_.ReadProfile("Broken", &p), STATUS_OK);
  EXPECT_TRUE(Codes(p).empty());
  ASSERT_EQ(p.AddCode("Z"), STATUS_OK);
  // The damaged line makes the merge fail as a whole, so the Z added before stays the only code.
  EXPECT_NE(file_.MergeProfile("Broken", &p), STATUS_OK);
  EXPECT_EQ(Codes(p), std::vector<std::string>{"Z"});

  // Writing into the damaged file fails before anything changes.
  const std::string before = Bytes();
  Reopen(true);
  ASSERT_EQ(p.SetName("Broken"), STATUS_OK);
  ASSERT_EQ(p.SetDimensionName("Region"), STATUS_OK);
  // WriteProfile has to read the damaged file, so it fails on the read, before any change reaches
  // the disk.
  EXPECT_NE(file_.WriteProfile(p), STATUS_OK);
  EXPECT_EQ(Bytes(), before);
}

// Found by the fuzzer: a file that repeats a profile's section. Writing the profile replaced only
// the first section and wrote into the second, so the profile read back with that section's old
// codes as well; removing it brought the second one to light.
TEST_F(DimProfileFileTest, ARepeatedSectionIsReplacedAndRemovedWhole) {
  // "[North]" and "[north]" name the same profile because section names are compared without
  // regard to case; "[Other]" between them must survive both operations.
  const std::string twice =
      "[_Summary]\r\nDimension=Region\r\n[North]\r\nCode1=A\r\n[Other]\r\nCode1=X\r\n"
      "[north]\r\nCode1=B\r\nCode2=C\r\n";
  testenv::WriteFile(path_, twice);
  ASSERT_EQ(file_.OpenForWriting(path_), STATUS_OK);
  GDimProfile p;
  Fill(&p, "North", {"D"});
  ASSERT_EQ(file_.WriteProfile(p), STATUS_OK);
  GDimProfile again;
  ASSERT_EQ(file_.ReadProfile("North", &again), STATUS_OK);
  // Only D comes back, which shows both old sections, with codes A, B and C, were replaced and
  // none were kept alongside.
  EXPECT_EQ(Codes(again), std::vector<std::string>{"D"});
  ASSERT_EQ(file_.ReadProfile("Other", &again), STATUS_OK);
  EXPECT_EQ(Codes(again), std::vector<std::string>{"X"});

  ASSERT_EQ(file_.Close(), STATUS_OK);
  testenv::WriteFile(path_, twice);
  ASSERT_EQ(file_.OpenForWriting(path_), STATUS_OK);
  // RemoveProfile drops both spellings of the section, so a later FindSection finds neither.
  ASSERT_EQ(file_.RemoveProfile("North"), STATUS_OK);
  bool found = true;
  ASSERT_EQ(file_.FindSection("North", &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(file_.FindSection("Other", &found), STATUS_OK);
  EXPECT_TRUE(found);
}

TEST_F(DimProfileFileTest, SummaryAndWalk) {
  // A profile section comes before "_Summary", which has no Dimension key, and "[Third]" holds no
  // keys at all.
  testenv::WriteFile(path_, "[First]\r\nCode1=A\r\n[_Summary]\r\n[Second]\r\nCode1=B\r\n[Third]\r\n");
  ASSERT_EQ(file_.OpenForWriting(path_), STATUS_OK);
  std::string name;
  EXPECT_EQ(file_.ReadDimensionName(&name), STATUS_DPROF_BAD_FILE);
  GDimProfile p;
  // A profile read needs the file's dimension, so a missing Dimension key fails the read with 6210
  // even though the section exists.
  EXPECT_EQ(file_.ReadProfile("First", &p), STATUS_DPROF_BAD_FILE);
  EXPECT_EQ(file_.WriteProfile(p), STATUS_CFGFL_NO_KEY);
  // Writing the dimension adds the missing key, after which reads of the dimension and of the
  // profiles succeed.
  ASSERT_EQ(file_.WriteDimensionName("Age"), STATUS_OK);
  ASSERT_EQ(file_.ReadDimensionName(&name), STATUS_OK);
  EXPECT_EQ(name, "Age");
  ASSERT_EQ(file_.ReadProfile("Second", &p), STATUS_OK);  // the reader now stands in [Second]
  EXPECT_EQ(file_.MergeProfile("Missing", &p), STATUS_DPROF_NO_PROFILE);

  std::vector<std::string> seen;
  bool stop = false;
  ASSERT_EQ(file_.ForEachProfile(
                [](const std::string& section, void* user, bool*) -> Status {
                  static_cast<std::vector<std::string>*>(user)->push_back(section);
                  return STATUS_OK;
                },
                &seen, &stop),
            STATUS_OK);
  // The walk follows file order, leaves out "_Summary" even though it is not the first section,
  // and includes Third even though it has no codes.
  EXPECT_EQ(seen, (std::vector<std::string>{"First", "Second", "Third"}));

  // The lowercase name removes "[Second]", while "[Third]" is still found afterwards by its
  // lowercase name.
  ASSERT_EQ(file_.RemoveProfile("second"), STATUS_OK);
  bool found = true;
  ASSERT_EQ(file_.FindSection("Second", &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(file_.FindSection("third", &found), STATUS_OK);
  EXPECT_TRUE(found);

  // Creating the file anew empties it.
  ASSERT_EQ(file_.Close(), STATUS_OK);
  // CreateNew over an existing file leaves it empty: not even a "_Summary" section is written
  // until WriteDimensionName is called.
  ASSERT_EQ(file_.CreateNew(path_), STATUS_OK);
  ASSERT_EQ(file_.Close(), STATUS_OK);
  EXPECT_EQ(Bytes(), "");
}

}  // namespace
