/*
 * Exercises GLineFile through its public calls against real files: line-end detection and
 * splitting, files larger than the read buffer, the overlong-line failure and its retry, returning
 * to saved positions, write buffering, the line end chosen on create and open, opening failures,
 * mode queries in each state, removal, shared-access locks and destroying an open object. Files
 * are made with testenv::WriteFile and checked with testenv::ReadFile, so the tests see raw bytes
 * rather than lines. Sizes on disk, taken with stat, tell output still held in the write buffer
 * from output already in the file. The loop tests reuse one file name per case.
 */
#include "Lnfile/lnfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "Log/log.h"
#include "Log/log_p.h"
#include "support/testenv.h"

namespace {

std::string NewPath(const std::string& name) { return testenv::NewDir("lnfile") + "/" + name; }

// Collects the lines ReadLine gives up to the end of the file; eof is reset to false before each
// call, so the loop ends only when ReadLine itself sets it.
std::vector<std::string> ReadAll(GLineFile& f) {
  std::vector<std::string> lines;
  for (;;) {
    std::string line;
    bool eof = false;
    EXPECT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
    if (eof) break;
    lines.push_back(line);
  }
  return lines;
}

// Answers -1 when stat fails, so a missing file can be told from an empty one; the size shows only
// what has left the write buffer, not what GetPosition counts.
long long DiskSize(const std::string& path) {
  struct stat sb {};
  return ::stat(path.c_str(), &sb) == 0 ? static_cast<long long>(sb.st_size) : -1;
}

// The expected line ends follow the detection rule: in "a\nb\r\nc" the first LF has no CR before
// it, so LF is chosen and the CR stays in "b\r"; in "a\rb\r\nc" it has, so CR LF is chosen and the
// lone CR stays in "a\rb". "empty" and "none" have neither byte and get CR LF. A final line end
// adds no empty line, a leading LF gives an empty first line, and the last case passes a NUL and a
// high byte through with an explicit length of 6.
TEST(LineFile, DetectsTheLineEndAndSplitsOnlyThere) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* lineEnd;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", "\r\n", {}},
      {"lf", "a\nb\r\nc", "\n", {"a", "b\r", "c"}},
      {"crlf", "a\r\nb\nc", "\r\n", {"a", "b\nc"}},
      {"none", "abc", "\r\n", {"abc"}},
      {"final end", "a\r\nb\r\n", "\r\n", {"a", "b"}},
      {"cr before first lf", "a\rb\r\nc", "\r\n", {"a\rb", "c"}},
      {"cr only", "a\rb\rc\r", "\r", {"a", "b", "c"}},
      {"empty lines", "a\r\n\r\nb", "\r\n", {"a", "", "b"}},
      {"lf first", "\nx", "\n", {"", "x"}},
      {"bytes pass", std::string("f\xE9v\0z\n", 6), "\n", {std::string("f\xE9v\0z", 5)}},
  };
  // Each case writes the same file anew and reads it with a fresh object.
  for (const auto& c : cases) {
    const std::string path = NewPath("read.txt");
    testenv::WriteFile(path, c.bytes);
    GLineFile f;
    ASSERT_EQ(f.OpenRead(path), STATUS_OK) << c.name;
    std::string lineEnd;
    ASSERT_EQ(f.GetLineEnd(&lineEnd), STATUS_OK);
    EXPECT_EQ(lineEnd, c.lineEnd) << c.name;
    EXPECT_EQ(ReadAll(f), c.lines) << c.name;
    // At the end the line is left untouched.
    std::string line = "kept";
    bool eof = false;
    ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
    EXPECT_TRUE(eof);
    EXPECT_EQ(line, "kept");
    ASSERT_EQ(f.Close(), STATUS_OK);
  }
}

// Lines of every length from 0 to 300 bytes: line ends fall on every offset of the 8 KiB reads
// and of the 1 MiB buffer, so a line end cut in two by a read or by the buffer is exercised.
TEST(LineFile, LargeFilesReadWholeAcrossEveryBoundary) {
  // Each line i has i % 301 bytes, so lengths 0 to 300 recur and every 301st line is empty; the
  // file grows past 2,500,000 bytes, more than twice the 1,048,576-byte buffer, so the buffer must
  // be filled again at least twice.
  for (const std::string end : {"\r\n", "\n"}) {
    std::string bytes;
    std::vector<std::string> want;
    for (int i = 0; bytes.size() < 2500000; ++i) {
      std::string line(static_cast<size_t>(i % 301), static_cast<char>('a' + i % 26));
      bytes += line + end;
      want.push_back(line);
    }
    const std::string path = NewPath("large.txt");
    testenv::WriteFile(path, bytes);
    GLineFile f;
    ASSERT_EQ(f.OpenRead(path), STATUS_OK);
    const std::vector<std::string> got = ReadAll(f);
    ASSERT_EQ(got.size(), want.size());
    // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing both vectors of thousands of
    // lines.
    EXPECT_TRUE(got == want);
    ASSERT_EQ(f.Close(), STATUS_OK);
  }
}

// With no LF anywhere the CR kind can be decided only after every byte has been seen; reading the
// 1000th line shows splitting on CR reaches the end.
TEST(LineFile, CrFileIsScannedWholeBeforeItsFirstLine) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "line" + std::to_string(i) + "\r";
  const std::string path = NewPath("cr.txt");
  testenv::WriteFile(path, bytes);
  GLineFile f;
  ASSERT_EQ(f.OpenRead(path), STATUS_OK);
  const std::vector<std::string> lines = ReadAll(f);
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines[999], "line999");
  ASSERT_EQ(f.Close(), STATUS_OK);
}

TEST(LineFile, ALineLongerThanTheBufferFailsAndCanBeRetried) {
  testenv::LogScope log;
  const std::string path = NewPath("long.txt");
  // A first line that fits exactly (1 MiB with its line end), then one that does not.
  std::string fits(GLINEFILE_MAX_READ_BUFFER - 1, 'x');
  // 1,048,576 bytes plus its LF is one byte over the limit, while the first line with its LF is
  // exactly 1,048,576.
  std::string tooLong(GLINEFILE_MAX_READ_BUFFER, 'y');
  testenv::WriteFile(path, fits + "\n" + tooLong + "\nz\n");
  GLineFile f;
  ASSERT_EQ(f.OpenRead(path), STATUS_OK);
  std::string line;
  bool eof = true;
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  EXPECT_EQ(line.size(), fits.size());
  std::uint32_t before = 0;
  // Position of the overlong line, 1,048,576, just after the first line and its LF.
  ASSERT_EQ(f.GetPosition(&before), STATUS_OK);
  EXPECT_EQ(f.ReadLine(&line, &eof), STATUS_LNFILE_LINE_TOO_LONG);
  // The second call meets the same line again, showing the failed read left the position
  // unchanged.
  EXPECT_EQ(f.ReadLine(&line, &eof), STATUS_LNFILE_LINE_TOO_LONG);
  std::uint32_t after = 0;
  ASSERT_EQ(f.GetPosition(&after), STATUS_OK);
  EXPECT_EQ(after, before);
  // Skipping the long line by position reaches the next one.
  ASSERT_EQ(f.SetPosition(before + static_cast<std::uint32_t>(tooLong.size()) + 1), STATUS_OK);
  // The position set is 1,048,576 + 1,048,576 + 1 = 2,097,153, the first byte of "z".
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  EXPECT_EQ(line, "z");
  ASSERT_EQ(f.Close(), STATUS_OK);
}

TEST(LineFile, PositionsLeadBackToLines) {
  testenv::LogScope log;
  const std::string path = NewPath("pos.txt");
  testenv::WriteFile(path, "one\r\ntwo\r\nthree");
  GLineFile f;
  ASSERT_EQ(f.OpenRead(path), STATUS_OK);
  std::string line;
  bool eof = false;
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  std::uint32_t second = 0;
  ASSERT_EQ(f.GetPosition(&second), STATUS_OK);
  // "one\r\n" is 5 bytes, so the second line starts at 5; "two\r\n" ends at 10 and "three" runs to
  // 15.
  EXPECT_EQ(second, 5u);
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  EXPECT_EQ(line, "three");
  ASSERT_EQ(f.SetPosition(second), STATUS_OK);
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  EXPECT_EQ(line, "two");
  ASSERT_EQ(f.SetPosition(0), STATUS_OK);
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  EXPECT_EQ(line, "one");
  // Byte 7 is the o of "two" (t at 5, w at 6), so only "o" is read.
  ASSERT_EQ(f.SetPosition(7), STATUS_OK);  // inside a line: the rest of it
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  EXPECT_EQ(line, "o");
  // 15 is the file's length: the end itself may be set and the next read reports eof, while 16 is
  // one past it.
  ASSERT_EQ(f.SetPosition(15), STATUS_OK);
  ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
  EXPECT_TRUE(eof);
  EXPECT_EQ(f.SetPosition(16), STATUS_LNFILE_PAST_END);
  ASSERT_EQ(f.Close(), STATUS_OK);
}

// Over 3,000,000 bytes, nearly three times the read buffer, so the jumps below land on lines
// before and after whatever part the buffer holds.
TEST(LineFile, PositionsOutsideTheBufferOfALargeFile) {
  std::string bytes;
  std::vector<std::uint32_t> starts;
  for (int i = 0; bytes.size() < 3000000; ++i) {
    starts.push_back(static_cast<std::uint32_t>(bytes.size()));
    bytes += "line " + std::to_string(i) + "\n";
  }
  const std::string path = NewPath("big.txt");
  testenv::WriteFile(path, bytes);
  GLineFile f;
  ASSERT_EQ(f.OpenRead(path), STATUS_OK);
  // The indexes go from the last line back to the first, forward to the middle and back again, so
  // each jump changes direction or distance.
  for (size_t i : {starts.size() - 1, size_t{0}, starts.size() / 2, size_t{7}, starts.size() - 2}) {
    ASSERT_EQ(f.SetPosition(starts[i]), STATUS_OK);
    std::string line;
    bool eof = true;
    ASSERT_EQ(f.ReadLine(&line, &eof), STATUS_OK);
    EXPECT_EQ(line, "line " + std::to_string(i));
  }
  ASSERT_EQ(f.Close(), STATUS_OK);
}

TEST(LineFile, WritingBuffersUpToEightKilobytes) {
  const std::string path = NewPath("w.txt");
  GLineFile f;
  ASSERT_EQ(f.Create(path, 1), STATUS_OK);
  // Exactly 8192 bytes fit the buffer, so nothing reaches the disk yet, while GetPosition already
  // counts them.
  ASSERT_EQ(f.Write(std::string(GLINEFILE_WRITE_BUFFER, 'a')), STATUS_OK);
  EXPECT_EQ(DiskSize(path), 0);
  std::uint32_t length = 0;
  ASSERT_EQ(f.GetPosition(&length), STATUS_OK);
  EXPECT_EQ(length, GLINEFILE_WRITE_BUFFER);
  ASSERT_EQ(f.Write("b"), STATUS_OK);  // does not fit: the buffer goes out first
  // The full buffer went out and "b" waits in the emptied buffer.
  EXPECT_EQ(DiskSize(path), GLINEFILE_WRITE_BUFFER);
  ASSERT_EQ(f.Flush(), STATUS_OK);
  // Flush wrote the pending "b": 8192 + 1 = 8193.
  EXPECT_EQ(DiskSize(path), GLINEFILE_WRITE_BUFFER + 1);
  ASSERT_EQ(f.Write(std::string(GLINEFILE_WRITE_BUFFER + 1, 'c')), STATUS_OK);  // direct
  // 8193 bytes exceed the buffer and go straight to the file: 8193 + 8193 = 16386.
  EXPECT_EQ(DiskSize(path), 2 * GLINEFILE_WRITE_BUFFER + 2);
  ASSERT_EQ(f.WriteLine("end"), STATUS_OK);
  ASSERT_EQ(f.GetPosition(&length), STATUS_OK);
  // Create chose CR LF, so WriteLine("end") holds 5 pending bytes: 16386 + 5 = 16391, which the
  // file has after Close.
  EXPECT_EQ(length, 2 * GLINEFILE_WRITE_BUFFER + 2 + 5);
  ASSERT_EQ(f.Close(), STATUS_OK);
  const std::string content = testenv::ReadFile(path);
  EXPECT_EQ(content.size(), length);
  EXPECT_EQ(content.substr(content.size() - 5), "end\r\n");
}

TEST(LineFile, CreateAndOpenChooseTheLineEnd) {
  testenv::LogScope log;
  const std::string path = NewPath("ends.txt");
  GLineFile f;
  // The LF kind is used for the line written after it.
  ASSERT_EQ(f.CreateWithLineEnd(path, LINEEND_LF), STATUS_OK);
  ASSERT_EQ(f.WriteLine("a"), STATUS_OK);
  ASSERT_EQ(f.Close(), STATUS_OK);
  // Appending keeps the file's own line end.
  ASSERT_EQ(f.Open(path, 1, true), STATUS_OK);
  ASSERT_EQ(f.WriteLine("b"), STATUS_OK);
  ASSERT_EQ(f.Close(), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), "a\nb\n");
  // Opening without keeping empties the file and writes CR LF.
  ASSERT_EQ(f.Open(path, 2, false), STATUS_OK);
  ASSERT_EQ(f.WriteLine("c"), STATUS_OK);
  ASSERT_EQ(f.Close(), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), "c\r\n");

  const std::string other = NewPath("cr.txt");
  ASSERT_EQ(f.CreateWithLineEnd(other, LINEEND_CR), STATUS_OK);
  ASSERT_EQ(f.WriteLine("x"), STATUS_OK);
  ASSERT_EQ(f.Close(), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(other), "x\r");
  // 4 is none of the kinds 0 to 3 and is refused; the object stays closed.
  EXPECT_EQ(f.CreateWithLineEnd(NewPath("bad.txt"), 4), STATUS_FAILURE);
}

// Every failed open leaves the object closed, so each call below starts from the same state.
TEST(LineFile, OpeningFailures) {
  testenv::LogScope log;
  const std::string dir = testenv::NewDir("lnfile");
  const std::string there = dir + "/there.txt";
  testenv::WriteFile(there, "x\r\n");
  GLineFile f;
  EXPECT_EQ(f.Create(there, 1), STATUS_LNFILE_EXISTS);
  EXPECT_EQ(f.OpenRead(dir + "/missing.txt"), STATUS_LNFILE_NOT_FOUND);
  EXPECT_EQ(f.Open(dir + "/missing.txt", 1, true), STATUS_LNFILE_NOT_FOUND);
  // Mode 0 is refused as not supported, whereas mode 2 below is an unknown mode and no file is
  // left behind.
  EXPECT_EQ(f.Create(dir + "/new.txt", 0), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(f.Open(there, 0, true), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(f.Create(dir + "/new.txt", 2), STATUS_FAILURE);
  EXPECT_FALSE(testenv::FileExists(dir + "/new.txt"));
  EXPECT_NE(f.OpenRead(dir), STATUS_OK);  // a folder is not a text file
  // open starts true so that IsOpen must clear it after the failed opens.
  bool open = true;
  ASSERT_EQ(f.IsOpen(&open), STATUS_OK);
  EXPECT_FALSE(open);

  ASSERT_EQ(f.OpenRead(there), STATUS_OK);
  // Opening again fails without closing the open file: the first Close still succeeds and the
  // second finds nothing open.
  EXPECT_EQ(f.OpenRead(there), STATUS_ALREADY_OPEN);
  EXPECT_EQ(f.Create(dir + "/new.txt", 1), STATUS_ALREADY_OPEN);
  ASSERT_EQ(f.Close(), STATUS_OK);
  EXPECT_EQ(f.Close(), STATUS_NOT_OPEN);
}

TEST(LineFile, ModeQueriesAndWrongStateCalls) {
  testenv::LogScope log;
  const std::string path = NewPath("state.txt");
  GLineFile f;
  // Answers {not readable, not writable, open for reading, extended}; each starts at -1 so an
  // unset output shows. Closed gives {1,1,0,0}, writing {1,0,0,0}, reading {0,1,1,0}.
  auto modes = [&f]() {
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_EQ(f.IsNotReadable(&a), STATUS_OK);
    EXPECT_EQ(f.IsNotWritable(&b), STATUS_OK);
    EXPECT_EQ(f.IsOpenForReading(&c), STATUS_OK);
    EXPECT_EQ(f.IsExtendedMode(&d), STATUS_OK);
    return std::vector<int>{a, b, c, d};
  };
  std::string s;
  bool eof = false;
  std::uint32_t pos = 0;
  EXPECT_EQ(modes(), (std::vector<int>{1, 1, 0, 0}));
  // Before any open every line call needs an open file.
  EXPECT_EQ(f.ReadLine(&s, &eof), STATUS_NOT_OPEN);
  EXPECT_EQ(f.Write("x"), STATUS_NOT_OPEN);
  EXPECT_EQ(f.GetLineEnd(&s), STATUS_NOT_OPEN);
  EXPECT_EQ(f.GetPosition(&pos), STATUS_NOT_OPEN);
  EXPECT_EQ(f.SetPosition(0), STATUS_NOT_OPEN);

  ASSERT_EQ(f.Create(path, 1), STATUS_OK);
  EXPECT_EQ(modes(), (std::vector<int>{1, 0, 0, 0}));
  // Calls of the wrong direction on an open file are refused with access denied, not with not
  // open.
  EXPECT_EQ(f.ReadLine(&s, &eof), STATUS_ACCESS_DENIED);
  EXPECT_EQ(f.SetPosition(0), STATUS_ACCESS_DENIED);
  ASSERT_EQ(f.WriteLine("line"), STATUS_OK);
  ASSERT_EQ(f.Close(), STATUS_OK);
  EXPECT_EQ(modes(), (std::vector<int>{1, 1, 0, 0}));
  // The path of the last file opened is still answered after Close.
  ASSERT_EQ(f.GetPath(&s), STATUS_OK);
  EXPECT_EQ(s, path);

  ASSERT_EQ(f.OpenRead(path), STATUS_OK);
  EXPECT_EQ(modes(), (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(f.Write("x"), STATUS_ACCESS_DENIED);
  EXPECT_EQ(f.Flush(), STATUS_ACCESS_DENIED);
  // Remove is refused while reading, and the content checked below shows the file is still there.
  EXPECT_EQ(f.Remove(), STATUS_ACCESS_DENIED);
  ASSERT_EQ(f.Close(), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), "line\r\n");
}

TEST(LineFile, RemoveDeletesTheFileBeingWritten) {
  testenv::LogScope log;
  const std::string path = NewPath("gone.txt");
  GLineFile f;
  ASSERT_EQ(f.Create(path, 1), STATUS_OK);
  // "pending" stays in the write buffer; Remove deletes the file without writing it.
  ASSERT_EQ(f.WriteLine("pending"), STATUS_OK);
  ASSERT_EQ(f.Remove(), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(path));
  std::string s = "x";
  ASSERT_EQ(f.GetPath(&s), STATUS_OK);
  // Unlike after Close, the path is empty after Remove.
  EXPECT_EQ(s, "");
  bool open = true;
  ASSERT_EQ(f.IsOpen(&open), STATUS_OK);
  EXPECT_FALSE(open);
  // With the object closed and the file gone, a second Remove finds nothing.
  EXPECT_EQ(f.Remove(), STATUS_LNFILE_NOT_FOUND);
}

TEST(LineFile, ShareModesKeepWritersOut) {
  testenv::LogScope log;
  const std::string path = NewPath("shared.txt");
  testenv::WriteFile(path, "a\r\n");
  GLineFile reader1, reader2, writer;
  ASSERT_EQ(reader1.OpenRead(path), STATUS_OK);
  // Two readers of one file both hold it.
  ASSERT_EQ(reader2.OpenRead(path), STATUS_OK);  // readers share
  EXPECT_EQ(writer.Open(path, 1, false), 5022);  // a writer is denied, and nothing is emptied
  // Open without keep would empty the file, yet the content is intact: the lock is taken before
  // anything is emptied.
  EXPECT_EQ(testenv::ReadFile(path), "a\r\n");
  ASSERT_EQ(reader1.Close(), STATUS_OK);
  ASSERT_EQ(reader2.Close(), STATUS_OK);

  ASSERT_EQ(writer.Open(path, 1, true), STATUS_OK);
  EXPECT_EQ(reader1.OpenRead(path), 5022);  // nobody shares with a writer
  bool open = true;
  // The failed open left reader1 closed.
  ASSERT_EQ(reader1.IsOpen(&open), STATUS_OK);
  EXPECT_FALSE(open);
  ASSERT_EQ(writer.Close(), STATUS_OK);
  // Once the writer has closed, a reader can open the file again.
  ASSERT_EQ(reader1.OpenRead(path), STATUS_OK);
  ASSERT_EQ(reader1.Close(), STATUS_OK);
}

TEST(LineFile, DestroyingAnOpenFileRecordsAndWritesPendingOutput) {
  testenv::LogScope log;
  (void)GLog_Clear();
  const std::string path = NewPath("dtor.txt");
  {
    // A unique_ptr ends the object at the block's close while its file is still open for writing.
    auto f = std::make_unique<GLineFile>();
    ASSERT_EQ(f->Create(path, 1), STATUS_OK);
    ASSERT_EQ(f->WriteLine("kept"), STATUS_OK);
  }
  // The destructor wrote the pending line before closing.
  EXPECT_EQ(testenv::ReadFile(path), "kept\r\n");
  ASSERT_GE(GLog_EntryCountForTest(), 1);
  // After the log was cleared, the entry GLog_OrderForTest(0) selects holds STATUS_ALREADY_OPEN,
  // the 5770 the destructor records.
  EXPECT_EQ(GLog_EntryForTest(GLog_OrderForTest(0)).status, STATUS_ALREADY_OPEN);
}

// Opening, querying and closing go through GLineFileBase; ReadLine and WriteLine are not part of
// it, so they go through the object.
TEST(LineFile, WorksThroughTheInterface) {
  const std::string path = NewPath("base.txt");
  testenv::WriteFile(path, "a\nb\n");
  GLineFile file;
  GLineFileBase* base = &file;
  ASSERT_EQ(base->OpenRead(path), STATUS_OK);
  int reading = 0;
  ASSERT_EQ(base->IsOpenForReading(&reading), STATUS_OK);
  EXPECT_EQ(reading, 1);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(base->Close(), STATUS_OK);
  ASSERT_EQ(base->Open(path, 1, true), STATUS_OK);
  ASSERT_EQ(file.WriteLine("c"), STATUS_OK);
  ASSERT_EQ(base->Close(), STATUS_OK);
  // Open with keep appended using the file's own LF.
  EXPECT_EQ(testenv::ReadFile(path), "a\nb\nc\n");
}

}  // namespace
