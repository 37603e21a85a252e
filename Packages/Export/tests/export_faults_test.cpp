// Saving a view as a table or a dimension file, and the text exports, under bad targets, a full
// disk and the temporary files of writers that stopped part-way.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Export/export.h"
#include "Export/exptable.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Nodex/nodexio_p.h"
#include "export_fixture.h"

namespace exporttest {
namespace {

// Every write after the first `after` fails as on a full disk.
class FullDiskIo : public NodexIo {
 public:
  explicit FullDiskIo(int after) : after_(after) {}
  ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    if (writes_ >= after_) {
      errno = ENOSPC;
      return -1;
    }
    ++writes_;
    return NodexIo::Pwrite(fd, data, length, offset);
  }

 private:
  int after_;
  int writes_ = 0;
};

class ExportFaults : public ExportTest {
 protected:
  testenv::LogScope log_;
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
      }
      ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The names that a save leaves when it fails: its temporary files or its target.
  std::vector<std::string> Leftovers(const std::string& target) const {
    std::vector<std::string> out;
    for (const std::string& name : Names())
      if (name.rfind("~mx", 0) == 0 || name.rfind(target, 0) == 0) out.push_back(name);
    return out;
  }
  static std::string Pending() {
    std::string message;
    EXPECT_EQ(GLog_GetMessage(&message), STATUS_OK);
    return message;
  }
  // A path of exactly `length` bytes in the folder.
  std::string PathOfLength(std::size_t length, const std::string& extension) const {
    const std::size_t room = length - dir_.size() - 1 - extension.size();
    return dir_ + "/" + std::string(room, 'n') + extension;
  }
};

// A target longer than any table file may be named is refused before anything is made: no open
// could reach it. The longest name an open takes is saved and opens.
TEST_F(ExportFaults, ATargetNoOpenCanReachIsRefusedFirst) {
  const std::string tooLong = PathOfLength(271, ".qxt");
  EXPECT_EQ(GExport_SaveViewAsTable(&vm_, tooLong, GSaveTableOptions{}), STATUS_NFILE_PATH_TOO_LONG);
  EXPECT_EQ(GExport_SaveDimensionFile(&vm_, 2, PathOfLength(271, ".qxd")), STATUS_NFILE_PATH_TOO_LONG);
  EXPECT_NE(GExport_WriteDelimitedText(&vm_, PathOfLength(271, ".csv")), STATUS_OK);
  EXPECT_TRUE(Leftovers("n").empty());
  const std::string longest = PathOfLength(259, ".qxt");
  ASSERT_EQ(GExport_SaveViewAsTable(&vm_, longest, GSaveTableOptions{}), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(longest, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// A full disk at any point of a save says so, leaves no temporary file and no target, and leaves
// the view's own table as it was.
TEST_F(ExportFaults, AFullDiskIsReportedAsSuchAndLeavesNothing) {
  // The view's table has nothing waiting to be written: only the save meets the full disk.
  ASSERT_EQ(GOrbis_CommitTable(table_), STATUS_OK);
  bool finished = false;
  for (int after = 0; !finished; after = after * 2 + 1) {
    SCOPED_TRACE(after);
    (void)GLog_SetMessage("");
    FullDiskIo io(after);
    NodexIo* before = GNodex_SetIoForTest(&io);
    const Status st = GExport_SaveViewAsTable(&vm_, Path("full.qxt"), GSaveTableOptions{});
    GNodex_SetIoForTest(before);
    if (st == STATUS_OK) {
      finished = true;
      EXPECT_GT(after, 0);
      continue;
    }
    const std::string message = Pending();
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    // The file named is the one the user chose, never the temporary one beside it.
    EXPECT_EQ(message.rfind(Path("full.qxt") + ": ", 0), 0u) << message;
    EXPECT_EQ(message.find("stopped"), std::string::npos) << message;
    EXPECT_TRUE(Leftovers("full").empty()) << (Leftovers("full").empty() ? "" : Leftovers("full")[0]);
    ASSERT_LT(after, 1 << 20);
  }
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path("full.qxt"), ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// A target whose folder is missing, or is a file, fails with a message naming the target the user
// chose and the reason, for the table and the dimension file as for the text writers.
TEST_F(ExportFaults, ATargetInAFolderThatCannotHoldItIsNamedWithTheReason) {
  testenv::WriteFile(Path("plain"), "not a folder");
  struct Case {
    const char* target;
    const char* reason;
  };
  for (const Case& c : {Case{"none/t.qxt", "No such file or directory"}, Case{"plain/t.qxt", "Not a directory"},
                        Case{"none/d.qxd", "No such file or directory"}}) {
    SCOPED_TRACE(c.target);
    (void)GLog_SetMessage("");
    const std::string target = Path(c.target);
    const bool table = target.size() > 4 && target.compare(target.size() - 4, 4, ".qxt") == 0;
    const Status st = table ? GExport_SaveViewAsTable(&vm_, target, GSaveTableOptions{})
                            : GExport_SaveDimensionFile(&vm_, 2, target);
    EXPECT_NE(st, STATUS_OK);
    EXPECT_NE(st, STATUS_CANCELLED);
    EXPECT_EQ(Pending(), target + ": " + c.reason);
  }
  EXPECT_TRUE(Leftovers("none").empty());
  EXPECT_TRUE(Leftovers("~").empty());
}

// The temporary files of a writer that was killed are removed by the next run of the same writer
// in the folder: those nobody holds and that have not changed for a while, with their journals.
// A file some writer holds, a fresh one and the files of other writers stay.
TEST_F(ExportFaults, TemporaryFilesOfAStoppedWriterAreRemovedByTheNextRun) {
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  auto make = [&](const std::string& name, bool stale) {
    testenv::WriteFile(Path(name), "left");
    if (stale) std::filesystem::last_write_time(Path(name), old);
  };
  make("~mx123.tmp", true);
  make("~mx124.tmp", true);
  make("~mx125.tmp", false);
  make("~mx9.qxt", true);
  make("~mx9.qxt-journal", true);
  make("~mx8.qxd", true);
  make("~mxa.tmp", true);
  make("notes.tmp", true);
  // A writer in the middle of its work holds its file.
  const int held = ::open(Path("~mx124.tmp").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &fl), 0);

  ASSERT_EQ(GExport_WriteDelimitedText(&vm_, Path("out.csv")), STATUS_OK);
  std::vector<std::string> names = Leftovers("~");
  EXPECT_EQ(names, (std::vector<std::string>{"~mx124.tmp", "~mx125.tmp", "~mx8.qxd", "~mx9.qxt", "~mx9.qxt-journal",
                                             "~mxa.tmp"}));
  ASSERT_EQ(GExport_SaveViewAsTable(&vm_, Path("t.qxt"), GSaveTableOptions{}), STATUS_OK);
  ASSERT_EQ(GExport_SaveDimensionFile(&vm_, 2, Path("d.qxd")), STATUS_OK);
  names = Leftovers("~");
  EXPECT_EQ(names, (std::vector<std::string>{"~mx124.tmp", "~mx125.tmp", "~mxa.tmp"}));
  EXPECT_TRUE(std::filesystem::exists(Path("notes.tmp")));
  ::close(held);
}

}  // namespace
}  // namespace exporttest
