/*
 * Tests for the GNfile layer, run against the real file system. Each fixture test gets a fresh
 * folder from testenv::NewDir and a log scope, sets up its case with plain POSIX calls (chmod,
 * link, symlink, mkfifo, umask, setrlimit, inotify), then checks the returned statuses, the
 * pending log message and the files left on disk. The tests check the header's promises: sharing
 * locks, read-only bits, temporary names and their number ranges, path lengths, and that failed or
 * refused operations leave existing contents unchanged.
 */
#include "Nfile/nfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>

#include "Date/date.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace {

namespace fs = std::filesystem;

// Root is not stopped by permission bits, so the read-only folder case is run only for other
// users.
bool IsRoot() { return ::geteuid() == 0; }

// Each test gets a new folder of its own in dir_, and log_ holds a log scope for the length of the
// test.
class NfileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testenv::NewDir("nfile"); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
  testenv::LogScope log_;
};

// Several errno values share one status: ENOTDIR is reported as missing, EROFS and EPERM as access
// denied, EDQUOT as a full disk. EIO and EFBIG are not in the table, so both fall through to 6240.
TEST(NfileErrno, TableAndPlatformEquivalents) {
  const struct {
    int error;
    Status status;
  } cases[] = {
      {ENOENT, 6242}, {EACCES, 6246}, {EEXIST, 5010}, {EXDEV, 6251}, {EINVAL, 6247},
      {ENOSPC, 5024}, {ENOTDIR, 6242}, {EROFS, 6246}, {EPERM, 6246}, {EDQUOT, 5024},
      {EIO, 6240},    {EFBIG, 6240},
  };
  for (const auto& c : cases) EXPECT_EQ(GNfile_ErrnoToStatus(c.error), c.status) << c.error;
}

// The language texts are reloaded so that text 6240 can be formatted. The test needs only the
// error number to appear in the message, not any exact wording.
TEST(NfileErrno, AnUnnamedErrorLeavesTheSystemErrorTextPending) {
  testenv::LogScope log;
  ASSERT_EQ(GLangm_Unload(), STATUS_OK);
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  EXPECT_EQ(GNfile_ErrnoToStatus(EIO), STATUS_NFILE_SYSTEM_ERROR);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find(std::to_string(EIO)), std::string::npos) << message;
  EXPECT_EQ(GLangm_Unload(), STATUS_OK);
}

TEST_F(NfileTest, OnlyPlainFilesOpen) {
  // f starts as a non-null value, so the check below shows that a failed open writes null to *out.
  std::FILE* f = reinterpret_cast<std::FILE*>(1);
  EXPECT_EQ(GNfile_OpenRead(Path("none"), &f), STATUS_NFILE_NOT_FOUND);
  EXPECT_EQ(f, nullptr);
  // A folder is refused as access denied, not reported as missing.
  EXPECT_EQ(GNfile_OpenRead(dir_, &f), STATUS_NFILE_ACCESS_DENIED);
  // A folder in place of the file is named as one, for reading and for update.
  for (auto open : {&GNfile_OpenRead, &GNfile_OpenUpdate}) {
    // The log is cleared before each call, so the message read back comes from that open alone.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    EXPECT_EQ(open(dir_, &f), STATUS_NFILE_ACCESS_DENIED);
    std::string message;
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_EQ(message, dir_ + " is a folder, not a file.");
  }
  // A named pipe is neither a file nor a folder, and is refused with the same 6246. A plain open
  // of a pipe for reading would wait for a writer, so this call must return without waiting.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  EXPECT_EQ(GNfile_OpenRead(Path("pipe"), &f), STATUS_NFILE_ACCESS_DENIED);
  EXPECT_EQ(f, nullptr);
}

// The link points at an existing file. Both names are refused with 5010, and the target keeps its
// bytes, so nothing was truncated through the link. A missing folder gives 5002 rather than 6242.
TEST_F(NfileTest, CreateNewRefusesAnExistingNameAndALink) {
  testenv::WriteFile(Path("target"), "precious");
  ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
  std::FILE* f = nullptr;
  EXPECT_EQ(GNfile_CreateNew(Path("target"), &f), STATUS_NFILE_EXISTS);
  EXPECT_EQ(GNfile_CreateNew(Path("link"), &f), STATUS_NFILE_EXISTS);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(testenv::ReadFile(Path("target")), "precious");
  EXPECT_EQ(GNfile_CreateNew(Path("nofolder/x"), &f), STATUS_NFILE_CANNOT_CREATE);
}

// Create truncates and rewrites an existing file. Once chmod 0444 leaves no write bit at all,
// Create, OpenUpdate and Delete each give 6246, and the content stays "new" because Create's
// delete step fails before anything is opened.
TEST_F(NfileTest, CreateReplacesButNotAReadOnlyFile) {
  testenv::WriteFile(Path("a"), "old content");
  std::FILE* f = nullptr;
  ASSERT_EQ(GNfile_Create(Path("a"), &f), STATUS_OK);
  ASSERT_EQ(GNfile_AppendText(f, "new"), STATUS_OK);
  ASSERT_EQ(GNfile_Close(&f), STATUS_OK);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(testenv::ReadFile(Path("a")), "new");

  ASSERT_EQ(::chmod(Path("a").c_str(), 0444), 0);
  EXPECT_EQ(GNfile_Create(Path("a"), &f), STATUS_NFILE_ACCESS_DENIED);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(testenv::ReadFile(Path("a")), "new");
  EXPECT_EQ(GNfile_OpenUpdate(Path("a"), &f), STATUS_NFILE_ACCESS_DENIED);
  EXPECT_EQ(GNfile_Delete(Path("a")), STATUS_NFILE_ACCESS_DENIED);
}

// While writer holds its write lock, a second update, a Create (through its delete step) and a
// Delete are all refused. CanWrite answers false with STATUS_OK rather than failing, and OpenRead
// takes no lock, so it still succeeds.
TEST_F(NfileTest, AWriterRefusesOtherWritersAndDeletionUntilClosed) {
  testenv::WriteFile(Path("t"), "0123456789");
  std::FILE* writer = nullptr;
  ASSERT_EQ(GNfile_OpenUpdate(Path("t"), &writer), STATUS_OK);

  std::FILE* other = nullptr;
  EXPECT_EQ(GNfile_OpenUpdate(Path("t"), &other), STATUS_NFILE_ACCESS_DENIED);
  EXPECT_EQ(GNfile_Create(Path("t"), &other), STATUS_NFILE_ACCESS_DENIED);
  EXPECT_EQ(GNfile_Delete(Path("t")), STATUS_NFILE_ACCESS_DENIED);
  bool canWrite = true;
  ASSERT_EQ(GNfile_CanWrite(Path("t"), &canWrite), STATUS_OK);
  EXPECT_FALSE(canWrite);

  std::FILE* reader = nullptr;
  ASSERT_EQ(GNfile_OpenRead(Path("t"), &reader), STATUS_OK);
  ASSERT_EQ(GNfile_Close(&reader), STATUS_OK);

  // Once the writer is closed, its lock is gone and both the write check and the delete succeed.
  ASSERT_EQ(GNfile_Close(&writer), STATUS_OK);
  ASSERT_EQ(GNfile_CanWrite(Path("t"), &canWrite), STATUS_OK);
  EXPECT_TRUE(canWrite);
  EXPECT_EQ(GNfile_Delete(Path("t")), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(Path("t")));
}

// Trace: Append gives "abcdef", WriteAt 2 gives "abXYef", and AppendText adds "gh" at the end, not
// after the last write, giving "abXYefgh" of size 8. ReadAt(1, 4) then yields "bXYe".
TEST_F(NfileTest, ReadWriteAppendAndSize) {
  std::FILE* f = nullptr;
  ASSERT_EQ(GNfile_CreateNew(Path("rw"), &f), STATUS_OK);
  ASSERT_EQ(GNfile_Append(f, 6, "abcdef"), STATUS_OK);
  ASSERT_EQ(GNfile_WriteAt(f, 2, 2, "XY"), STATUS_OK);
  ASSERT_EQ(GNfile_AppendText(f, "gh"), STATUS_OK);
  std::uint32_t size = 0;
  ASSERT_EQ(GNfile_GetSize(f, &size), STATUS_OK);
  EXPECT_EQ(size, 8u);

  char buf[16] = {};
  ASSERT_EQ(GNfile_ReadAt(f, 1, 4, buf), STATUS_OK);
  EXPECT_EQ(std::string(buf, 4), "bXYe");
  // Length 0 at the very end of the file is allowed and reads nothing.
  EXPECT_EQ(GNfile_ReadAt(f, 8, 0, buf), STATUS_OK);
  // Ten bytes from four before the end.
  EXPECT_EQ(GNfile_ReadAt(f, 4, 10, buf), STATUS_NFILE_SHORT_READ);
  ASSERT_EQ(GNfile_Close(&f), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(Path("rw")), "abXYefgh");
}

// UINT32_MAX is refused with STATUS_FAILURE. 3,000,000,000 is above 2,147,483,647, so SEEK_END is
// ignored and the offset is taken from the start, past the 3-byte end. SEEK_SET 1 followed by
// SEEK_CUR 1 lands at 2, and origin 99 gives 6247.
TEST_F(NfileTest, SeekRefusesTheLastOffsetAndTakesLargeOnesFromTheStart) {
  testenv::WriteFile(Path("s"), "abc");
  std::FILE* f = nullptr;
  ASSERT_EQ(GNfile_OpenRead(Path("s"), &f), STATUS_OK);
  EXPECT_EQ(GNfile_Seek(f, UINT32_MAX, SEEK_SET), STATUS_FAILURE);
  ASSERT_EQ(GNfile_Seek(f, 3000000000u, SEEK_END), STATUS_OK);
  EXPECT_EQ(::ftello(f), 3000000000);
  ASSERT_EQ(GNfile_Seek(f, 1, SEEK_SET), STATUS_OK);
  ASSERT_EQ(GNfile_Seek(f, 1, SEEK_CUR), STATUS_OK);
  EXPECT_EQ(::ftello(f), 2);
  EXPECT_EQ(GNfile_Seek(f, 1, 99), STATUS_NFILE_INVALID_ARGUMENT);
  ASSERT_EQ(GNfile_Close(&f), STATUS_OK);
  // The first close set f to null, so a second close meets a null stream.
  EXPECT_EQ(GNfile_Close(&f), STATUS_NULL_POINTER);
}

// A file written through a private temporary (made 0600) and renamed over its target keeps the
// target's mode, and a new file gets the mode any new file of the user's gets, not owner-only.
TEST_F(NfileTest, AReplacementTakesTheTargetsModeOrTheUsersDefault) {
  // With umask 022, a new file of the user's gets 0666 less 022, which is 0644. The existing
  // target is set to 0640 first, and the 0600 temporary must take whichever mode applies before it
  // is renamed over the target.
  const mode_t saved = ::umask(022);
  for (const bool existing : {true, false}) {
    const std::string target = Path(existing ? "old.qxx" : "new.qxx");
    if (existing) {
      testenv::WriteFile(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    }
    std::string temp;
    ASSERT_EQ(GNfile_MakeTempName(&temp, GNFILE_MAX_PATH, dir_, "~t", "tmp"), STATUS_OK);
    GNfile_TakeTargetMode(temp, target);
    ASSERT_EQ(GNfile_Rename(temp, target), STATUS_OK);
    struct stat sb {};
    ASSERT_EQ(::stat(target.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, existing ? 0640u : 0644u) << target;
  }
  ::umask(saved);
}

// Each byte is i*7 truncated to a char, so the 40000 bytes vary and include zeros (byte 0 is 0). A
// copy from an empty source must truncate the three-byte destination to nothing.
TEST_F(NfileTest, CopyReplacesTheDestination) {
  std::string big(40000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  testenv::WriteFile(Path("src"), big);
  testenv::WriteFile(Path("dst"), "old");
  ASSERT_EQ(GNfile_Copy(Path("src"), Path("dst")), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(Path("dst")), big);

  testenv::WriteFile(Path("empty"), "");
  ASSERT_EQ(GNfile_Copy(Path("empty"), Path("dst")), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(Path("dst")), "");
}

// The source is named three ways: the same name, a hard link, and a path with "/./". All three are
// refused with 5010, and the text survives; a copy that truncated its destination first would have
// emptied the only copy.
TEST_F(NfileTest, CopyOntoItselfIsRefusedAndLosesNothing) {
  testenv::WriteFile(Path("one"), "only copy");
  ASSERT_EQ(::link(Path("one").c_str(), Path("alias").c_str()), 0);
  EXPECT_EQ(GNfile_Copy(Path("one"), Path("one")), STATUS_NFILE_EXISTS);
  EXPECT_EQ(GNfile_Copy(Path("one"), Path("alias")), STATUS_NFILE_EXISTS);
  EXPECT_EQ(GNfile_Copy(dir_ + "/./one", Path("one")), STATUS_NFILE_EXISTS);
  EXPECT_EQ(testenv::ReadFile(Path("one")), "only copy");
}

// A missing source gives 6242 and makes no destination file.
TEST_F(NfileTest, FailedCopyLeavesNoDestination) {
  EXPECT_EQ(GNfile_Copy(Path("missing"), Path("d1")), STATUS_NFILE_NOT_FOUND);
  EXPECT_FALSE(testenv::FileExists(Path("d1")));

  // A file-size limit makes the writes fail half-way.
  testenv::WriteFile(Path("src"), std::string(100000, 'x'));
  testenv::WriteFile(Path("d2"), "old");
  // RLIMIT_FSIZE at 20000 bytes stops the 100000-byte copy part way. SIGXFSZ is ignored so that
  // the write fails with EFBIG instead of ending the process. EFBIG has no table entry, so the
  // result is 6240.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both limits are restored right after the call, before any check, so the remaining tests run
  // without them.
  const Status st = GNfile_Copy(Path("src"), Path("d2"));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(st, STATUS_NFILE_SYSTEM_ERROR);
  // The destination, which held "old" before, is gone after the failed copy, and the source
  // remains.
  EXPECT_FALSE(testenv::FileExists(Path("d2")));
  EXPECT_TRUE(testenv::FileExists(Path("src")));
}

// Trace of "/a/./b/../c//d.qxt": "." is dropped, "b/.." cancels out and "//" collapses, giving
// "/a/c/d.qxt". ".." at the root stays at "/", and a relative name is prefixed with the current
// folder.
TEST_F(NfileTest, FullPath) {
  char cwdBuf[4096];
  ASSERT_NE(::getcwd(cwdBuf, sizeof cwdBuf), nullptr);
  const std::string cwd = cwdBuf;
  const struct {
    std::string in;
    bool trailing;
    std::string out;
  } cases[] = {
      {"", false, ""},
      {"/", false, "/"},
      {"/", true, "/"},
      {"/data/", false, "/data"},
      {"/data", true, "/data/"},
      {"/a/./b/../c//d.qxt", false, "/a/c/d.qxt"},
      {"/..", false, "/"},
      {"x.qxt", false, cwd + "/x.qxt"},
  };
  for (const auto& c : cases) {
    std::string p = c.in;
    ASSERT_EQ(GNfile_FullPath(&p, c.trailing), STATUS_OK) << c.in;
    EXPECT_EQ(p, c.out) << c.in;
  }
  // This path is 261 characters, one over the limit of 260. It must give 6244 and leave the text
  // unchanged.
  std::string tooLong = "/" + std::string(260, 'a');
  EXPECT_EQ(GNfile_FullPath(&tooLong, false), STATUS_NFILE_FULL_PATH);
  EXPECT_EQ(tooLong, "/" + std::string(260, 'a'));
}

// A null variable name means the program's own folder, and so does an unset variable. A size equal
// to the folder's length is refused, since the length must be below size.
TEST_F(NfileTest, TempFolderPrefersTheNamedVariable) {
  std::string out;
  ASSERT_EQ(GNfile_GetTempFolder(&out, 260, nullptr), STATUS_OK);
  EXPECT_EQ(out, testenv::TempDir());
  ::setenv("MARVIX_NFILE_TMP", "/some/where", 1);
  ASSERT_EQ(GNfile_GetTempFolder(&out, 260, "MARVIX_NFILE_TMP"), STATUS_OK);
  EXPECT_EQ(out, "/some/where");
  ::unsetenv("MARVIX_NFILE_TMP");
  ASSERT_EQ(GNfile_GetTempFolder(&out, 260, "MARVIX_NFILE_TMP"), STATUS_OK);
  EXPECT_EQ(out, testenv::TempDir());
  EXPECT_EQ(GNfile_GetTempFolder(&out, testenv::TempDir().size(), nullptr),
            STATUS_NFILE_BUFFER_TOO_SMALL);
}

// A folder given with a trailing '/' must not double the separator, as the pattern allows only
// one. The pattern escapes dir_'s special characters. The prefix "~qx" is three characters,
// leaving 8 - 3 = 5 digits with no leading zero.
TEST_F(NfileTest, MakeTempNameCreatesAFreshPrivateFile) {
  std::string a, b;
  ASSERT_EQ(GNfile_MakeTempName(&a, 260, dir_, "~qx", "qxt"), STATUS_OK);
  ASSERT_EQ(GNfile_MakeTempName(&b, 260, dir_ + "/", "~qx", "qxt"), STATUS_OK);
  EXPECT_NE(a, b);
  const std::regex name(std::regex_replace(dir_, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        R"(/~qx(0|[1-9][0-9]{0,4})\.qxt)");
  EXPECT_TRUE(std::regex_match(a, name)) << a;
  EXPECT_TRUE(std::regex_match(b, name)) << b;
  struct stat sb {};
  ASSERT_EQ(::stat(a.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISREG(sb.st_mode));
  EXPECT_EQ(sb.st_size, 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  // The caller writes it by opening it for update.
  std::FILE* f = nullptr;
  ASSERT_EQ(GNfile_OpenUpdate(a, &f), STATUS_OK);
  ASSERT_EQ(GNfile_Close(&f), STATUS_OK);
}

// "ABCDEFGH" is 8 characters, which gives 6245, and "html" is 4, which gives 6249. size
// dir_.size()+8 cannot hold even the shortest name, "/~qx0.qxt", which adds 9 characters. The
// missing folder maps ENOENT to 6242. Every refusal leaves out unchanged and the folder empty.
TEST_F(NfileTest, MakeTempNameRefusals) {
  std::string out = "unchanged";
  EXPECT_EQ(GNfile_MakeTempName(&out, 260, dir_, "ABCDEFGH", "qxt"), STATUS_NFILE_PREFIX_TOO_LONG);
  EXPECT_EQ(GNfile_MakeTempName(&out, 260, dir_, "~qx", "html"), STATUS_NFILE_EXTENSION_TOO_LONG);
  EXPECT_EQ(GNfile_MakeTempName(&out, dir_.size() + 8, dir_, "~qx", "qxt"),
            STATUS_NFILE_BUFFER_TOO_SMALL);
  EXPECT_EQ(GNfile_MakeTempName(&out, 260, dir_ + "/none", "~qx", "qxt"), STATUS_NFILE_NOT_FOUND);
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Digits 0 to 8 are taken, so whatever number the clock picks first, only 9 is free. The second
// call then finds all ten names taken and gives STATUS_FAILURE.
TEST_F(NfileTest, MakeTempNameSkipsTakenNamesAndReportsAFullRange) {
  // A seven-character prefix leaves one digit: ten names.
  for (int i = 0; i < 9; ++i) testenv::WriteFile(Path("~qxabcd" + std::to_string(i) + ".tmp"), "");
  std::string out;
  ASSERT_EQ(GNfile_MakeTempName(&out, 260, dir_, "~qxabcd", "tmp"), STATUS_OK);
  EXPECT_EQ(out, Path("~qxabcd9.tmp"));
  EXPECT_EQ(GNfile_MakeTempName(&out, 260, dir_, "~qxabcd", "tmp"), STATUS_FAILURE);
}

// The probe leaves nothing behind: the folder is still empty afterwards.
TEST_F(NfileTest, FolderReadOnlyProbe) {
  bool readOnly = true;
  ASSERT_EQ(GNfile_IsFolderReadOnly(Path("file.qxt"), &readOnly), STATUS_OK);
  EXPECT_FALSE(readOnly);
  EXPECT_TRUE(fs::is_empty(dir_));
  // A probe file left behind by an earlier run does not disturb the answer.
  testenv::WriteFile(Path("~qx0000~.tmp"), "");
  ASSERT_EQ(GNfile_IsFolderReadOnly(Path("file.qxt"), &readOnly), STATUS_OK);
  EXPECT_FALSE(readOnly);

  // A missing folder is reported as read-only with STATUS_OK rather than as an error. The path "/"
  // plus 259 characters is exactly 260 long, which is enough for 5015.
  ASSERT_EQ(GNfile_IsFolderReadOnly(Path("none/file.qxt"), &readOnly), STATUS_OK);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(GNfile_IsFolderReadOnly("/" + std::string(259, 'a'), &readOnly),
            STATUS_NFILE_PATH_TOO_LONG);
  if (!IsRoot()) {
    const std::string locked = testenv::NewDir("locked");
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(GNfile_IsFolderReadOnly(locked + "/x", &readOnly), STATUS_OK);
    EXPECT_TRUE(readOnly);
    ::chmod(locked.c_str(), 0755);
  }
}

// ProbeWrite answers false for a missing file. CanWrite answers true when the file could be
// created, without making it, and false for a missing folder or a 300-character name, each with
// STATUS_OK. IsWritable needs the file to exist, so a missing one gives 6242.
TEST_F(NfileTest, WritabilityQuestions) {
  testenv::WriteFile(Path("w"), "x");
  testenv::WriteFile(Path("ro"), "x");
  ASSERT_EQ(::chmod(Path("ro").c_str(), 0444), 0);
  bool canWrite = false, exists = false;

  ASSERT_EQ(GNfile_ProbeWrite(Path("w"), &canWrite, &exists), STATUS_OK);
  EXPECT_TRUE(canWrite);
  EXPECT_TRUE(exists);
  ASSERT_EQ(GNfile_ProbeWrite(Path("ro"), &canWrite, &exists), STATUS_OK);
  EXPECT_FALSE(canWrite);
  EXPECT_TRUE(exists);
  ASSERT_EQ(GNfile_ProbeWrite(Path("new"), &canWrite, &exists), STATUS_OK);
  EXPECT_FALSE(canWrite);
  EXPECT_FALSE(exists);

  ASSERT_EQ(GNfile_CanWrite(Path("new"), &canWrite), STATUS_OK);
  EXPECT_TRUE(canWrite);
  EXPECT_FALSE(testenv::FileExists(Path("new")));
  ASSERT_EQ(GNfile_CanWrite(Path("none/new"), &canWrite), STATUS_OK);
  EXPECT_FALSE(canWrite);
  ASSERT_EQ(GNfile_CanWrite(Path(std::string(300, 'n')), &canWrite), STATUS_OK);
  EXPECT_FALSE(canWrite);

  ASSERT_EQ(GNfile_IsWritable(Path("w"), &canWrite), STATUS_OK);
  EXPECT_TRUE(canWrite);
  EXPECT_EQ(GNfile_IsWritable(Path("new"), &canWrite), STATUS_NFILE_NOT_FOUND);
}

// Asking whether a missing file can be made puts no name in the folder even for a moment: a
// program killed in between would leave an empty file taking the name (a field data file that
// cannot be opened, never removed).
TEST_F(NfileTest, AskingAboutAMissingFileMakesNoEntry) {
  // Unnamed temporary files are opened here only to learn whether this file system supports them;
  // the test is skipped where it does not.
  const int probe = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "the test folder's file system has no unnamed files";
  ::close(probe);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_DELETE), 0);
  bool canWrite = false;
  ASSERT_EQ(GNfile_CanWrite(Path("new.qxd"), &canWrite), STATUS_OK);
  EXPECT_TRUE(canWrite);
  // The watch is nonblocking, so with no create or delete event queued the read returns -1 at once
  // instead of waiting.
  alignas(inotify_event) char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "an entry was made and removed";
  ::close(watch);
}

// Exists is true for a folder as well as for a file. A missing name gives STATUS_FAILURE for its
// size and for its time.
TEST_F(NfileTest, DirectoryEntryFacts) {
  testenv::WriteFile(Path("f"), "12345");
  bool exists = false;
  ASSERT_EQ(GNfile_Exists(Path("f"), &exists), STATUS_OK);
  EXPECT_TRUE(exists);
  ASSERT_EQ(GNfile_Exists(dir_, &exists), STATUS_OK);
  EXPECT_TRUE(exists);
  ASSERT_EQ(GNfile_Exists(Path("g"), &exists), STATUS_OK);
  EXPECT_FALSE(exists);

  std::uint32_t size = 0;
  ASSERT_EQ(GNfile_GetPathSize(Path("f"), &size), STATUS_OK);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(GNfile_GetPathSize(Path("g"), &size), STATUS_FAILURE);

  // 2024-03-05 14:07:09 UTC.
  struct utimbuf times {1709647629, 1709647629};
  ASSERT_EQ(::utime(Path("f").c_str(), &times), 0);
  GDateTime when;
  ASSERT_EQ(GNfile_GetModifiedTime(Path("f"), &when), STATUS_OK);
  std::string text;
  ASSERT_EQ(when.FormatText(&text), STATUS_OK);
  // The text must match the UTC time set above, so the modified time is not moved into local time.
  EXPECT_EQ(text, "2024/03/05 14:07:09");
  EXPECT_EQ(GNfile_GetModifiedTime(Path("g"), &when), STATUS_FAILURE);
}

// Renaming replaces b and removes a. Renaming the now-missing a gives 6242.
TEST_F(NfileTest, RenameMovesAndReplaces) {
  testenv::WriteFile(Path("a"), "A");
  testenv::WriteFile(Path("b"), "B");
  ASSERT_EQ(GNfile_Rename(Path("a"), Path("b")), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(Path("b")), "A");
  EXPECT_FALSE(testenv::FileExists(Path("a")));
  EXPECT_EQ(GNfile_Rename(Path("a"), Path("c")), STATUS_NFILE_NOT_FOUND);
}

// The test needs /dev/shm to be writable and on a different device from the test folder; otherwise
// it is skipped.
TEST_F(NfileTest, RenameAcrossFileSystemsIs6251) {
  struct stat here {}, shm {};
  if (::stat(dir_.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system";
  testenv::WriteFile(Path("a"), "A");
  const std::string there = "/dev/shm/marvix-nfile-" + std::to_string(::getpid());
  // EXDEV maps to 6251, and the source stays in place, so no copy is made in place of the rename.
  // The unlink below clears any leftover at the target.
  EXPECT_EQ(GNfile_Rename(Path("a"), there), STATUS_NFILE_CROSS_DEVICE);
  EXPECT_TRUE(testenv::FileExists(Path("a")));
  ::unlink(there.c_str());
}

}  // namespace
