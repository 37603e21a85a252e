// Failed writes, syncs and renames are reported and lose nothing; the final stop writes back what
// is still open; compaction replaces a file only by a rename of a complete, compared copy.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "Nodex/tests/nodex_testutil.h"

namespace {

using namespace nodextest;

class NodexFaultTest : public NodexTest {
 protected:
  NodexHandle CreateWith(const std::string& name, int components, int subfile = 1) {
    NodexHandle h = NODEX_NO_FILE;
    EXPECT_EQ(GNodex_Create(Path(name), &h), STATUS_OK);
    for (int c = 0; c < components; ++c) EXPECT_EQ(GNodex_WriteComponent(h, subfile, c, Bytes(100 + c, c)), STATUS_OK);
    return h;
  }
  // Every component of subfile 1 reads back as CreateWith wrote it.
  void ExpectComponents(const std::string& name, int components) {
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Open(Path(name), NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
    std::int32_t count = 0;
    ASSERT_EQ(GNodex_GetComponentCount(h, 1, &count), STATUS_OK);
    EXPECT_EQ(count, components);
    NodexComponent c;
    for (int i = 0; i < components; ++i) {
      ASSERT_EQ(GNodex_ReadComponent(h, 1, i, &c), STATUS_OK);
      EXPECT_TRUE(SameBytes(c, Bytes(100 + i, i))) << name << " component " << i;
    }
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  }
  std::vector<std::string> Folder() {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(NodexFaultTest, AFailedWriteAtCloseIsReportedAndTheFileStaysOpen) {
  struct Case {
    const char* name;
    int failAfter;
    bool shortWrite;
    int error;
    bool failSync;
    Status expected;
  };
  const Case cases[] = {
      {"first write fails", 0, false, EIO, false, 5005},
      {"a later write fails", 2, false, EIO, false, 5005},
      {"a short write", 1, true, EIO, false, 5005},
      {"disk full", 0, false, ENOSPC, false, 5024},
      {"sync fails", -1, false, EIO, true, 5005},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("close") + std::to_string(&c - cases) + ".qxt";
    NodexHandle h = CreateWith(name, 15);
    FaultyIo io;
    io.failWritesAfter = c.failAfter;
    io.shortWrite = c.shortWrite;
    io.writeErrno = c.error;
    io.failSync = c.failSync;
    {
      IoScope scope(&io);
      const NodexHandle before = h;
      EXPECT_EQ(GNodex_Close(&h), c.expected) << c.name;
      EXPECT_EQ(h, before) << c.name;
      EXPECT_NE(GNodex_FileForTest(h), nullptr) << c.name;
    }
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK) << c.name;
    ExpectComponents(name, 15);
  }
}

// A file whose changes cannot be written is given up by GNodex_Discard: nothing is written, and the
// slot, the lock and the cache entries are free again.
TEST_F(NodexFaultTest, DiscardGivesUpAFileThatCannotBeWrittenBack) {
  NodexHandle h = CreateWith("discard.qxt", 15);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  const std::string path = Path("discard.qxt");
  const std::string before = testenv::ReadFile(path);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  const NodexHandle slot = h;
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 3, Bytes(100 + 3, 77)), STATUS_OK);      // same length: in place
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 4, Bytes(900, 4)), STATUS_OK);           // longer: moves
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 0, Bytes(50, 1)), STATUS_OK);            // a new subfile
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 30, Bytes(20, 1)), STATUS_OK);           // raises the count
  FaultyIo io;
  io.failWritesAfter = 0;
  IoScope scope(&io);
  EXPECT_EQ(GNodex_Close(&h), 5005);
  ASSERT_EQ(h, slot);

  io.failWritesAfter = -1;  // from here a write would succeed: none may happen
  EXPECT_EQ(GNodex_Discard(&h), STATUS_OK);
  EXPECT_EQ(h, NODEX_NO_FILE);
  EXPECT_EQ(io.writes, 0);
  EXPECT_EQ(GNodex_FileForTest(slot), nullptr);
  EXPECT_EQ(GNodex_Cache()->entriesInUse(), 0u);
  EXPECT_EQ(GNodex_Cache()->bytesHeld(), 0u);
  EXPECT_EQ(testenv::ReadFile(path), before);

  // The lock is gone, and the same slot reads the file as it was, not the dropped copies.
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  EXPECT_EQ(h, slot);
  std::int32_t count = 0;
  ASSERT_EQ(GNodex_GetComponentCount(h, 1, &count), STATUS_OK);
  EXPECT_EQ(count, 15);
  ASSERT_EQ(GNodex_GetComponentCount(h, 2, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ExpectComponents("discard.qxt", 15);

  // A read-only file, and handles that name nothing.
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(GNodex_Discard(&h), STATUS_OK);
  EXPECT_EQ(h, NODEX_NO_FILE);
  for (NodexHandle bad : {NODEX_NO_FILE, slot, NODEX_MAX_FILES}) {
    NodexHandle v = bad;
    EXPECT_EQ(GNodex_Discard(&v), NODEX_BAD_HANDLE) << bad;
    EXPECT_EQ(v, bad);
  }
  EXPECT_EQ(GNodex_Discard(nullptr), STATUS_NULL_POINTER);
  EXPECT_EQ(io.writes, 0);
}

TEST_F(NodexFaultTest, AFailedEvictionFailsTheWriteAndKeepsTheCachedData) {
  // Ten changed entries fill the cache; component 0 takes 60,000 of its 100,000 bytes.
  NodexHandle h = CreateWith("evict.qxt", 10);
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, Bytes(59996, 0)), STATUS_OK);
  FaultyIo io;
  io.failWritesAfter = 0;
  {
    IoScope scope(&io);
    // A larger copy of component 3 needs room, and the eviction of component 0 fails: the cached
    // copy of 3 must survive as it was.
    EXPECT_EQ(GNodex_WriteComponent(h, 1, 3, Bytes(44996, 3)), 5005);
    EXPECT_EQ(GNodex_WriteComponent(h, 1, 10, Bytes(110, 10)), 5005);
    std::int32_t count = 0;
    ASSERT_EQ(GNodex_GetComponentCount(h, 1, &count), STATUS_OK);
    EXPECT_EQ(count, 10) << "a failed write raised the count";
    NodexComponent c;
    ASSERT_EQ(GNodex_ReadComponent(h, 1, 3, &c), STATUS_OK);
    EXPECT_TRUE(SameBytes(c, Bytes(103, 3)));
    EXPECT_EQ(GNodex_Cache()->entriesInUse(), 10u);
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(Path("evict.qxt"), NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  NodexComponent c;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(GNodex_ReadComponent(h, 1, i, &c), STATUS_OK);
    EXPECT_TRUE(SameBytes(c, i == 0 ? Bytes(59996, 0) : Bytes(100 + i, i))) << i;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFaultTest, TheFinalStopWritesBackFilesLeftOpen) {
  NodexHandle a = CreateWith("left-a.qxt", 4);
  NodexHandle b = CreateWith("left-b.qxt", 3);
  ASSERT_EQ(GNodex_Init(), STATUS_OK);  // a second start: its stop does nothing
  EXPECT_EQ(GNodex_Shutdown(), STATUS_OK);
  EXPECT_NE(GNodex_FileForTest(a), nullptr);
  EXPECT_EQ(GNodex_Shutdown(), NODEX_FILES_STILL_OPEN);
  EXPECT_NE(PendingMessage().find("left-a.qxt"), std::string::npos);
  EXPECT_EQ(OpenSlots(), 0);
  EXPECT_EQ(GNodex_Cache(), nullptr);
  ASSERT_EQ(GNodex_Init(), STATUS_OK);
  ExpectComponents("left-a.qxt", 4);
  ExpectComponents("left-b.qxt", 3);

  // When writing back fails, the stop says so and names the file.
  NodexHandle c = CreateWith("lost.qxt", 2);
  FaultyIo io;
  io.failWritesAfter = 0;
  {
    IoScope scope(&io);
    EXPECT_EQ(GNodex_Shutdown(), 5005);
  }
  EXPECT_NE(PendingMessage().find("lost.qxt"), std::string::npos);
  EXPECT_EQ(OpenSlots(), 0);
  ASSERT_EQ(GNodex_Init(), STATUS_OK);
  (void)b;
  (void)c;
}

TEST_F(NodexFaultTest, CompactingInPlaceGivesASmallerEqualFile) {
  const std::string name = "compact.qxt";
  NodexHandle h = CreateWith(name, 40);
  ASSERT_EQ(GNodex_WriteComponent(h, 3, 7, Vector<std::int16_t>({})), STATUS_OK);  // trailing empties: count 8
  ASSERT_EQ(GNodex_WriteComponent(h, 21, 4100, Bytes(20)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(Path(name), 0, &h), STATUS_OK);
  // Holes: subfile 2 grows and is deleted, and components move to larger places.
  for (int c = 0; c < 30; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 2, c, Bytes(900, c)), STATUS_OK);
  ASSERT_EQ(GNodex_DeleteSubfile(h, 2), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(::chmod(Path(name).c_str(), 0640), 0);
  const std::size_t before = testenv::ReadFile(Path(name)).size();
  const std::string copy = Path("before.qxt");
  testenv::WriteFile(copy, testenv::ReadFile(Path(name)));

  ASSERT_EQ(GNodex_Open(Path(name), 0, &h), STATUS_OK);
  ASSERT_EQ(GNodex_Compact(&h), STATUS_OK);
  ASSERT_NE(h, NODEX_NO_FILE);
  std::int32_t count = 0;
  ASSERT_EQ(GNodex_GetComponentCount(h, 3, &count), STATUS_OK);
  EXPECT_EQ(count, 8);
  ASSERT_EQ(GNodex_WriteComponent(h, 4, 0, Bytes(3)), STATUS_OK) << "not reopened for writing";
  ASSERT_EQ(GNodex_DeleteSubfile(h, 4), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_LT(testenv::ReadFile(Path(name)).size(), before);
  bool equal = false;
  ASSERT_EQ(GNodex_CompareFiles(Path(name), copy, &equal), STATUS_OK);
  EXPECT_TRUE(equal);
  EXPECT_EQ(Folder(), (std::vector<std::string>{"before.qxt", "compact.qxt"})) << "a temporary file was left";
  struct stat st;
  ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(NodexFaultTest, CompactingIntoATarget) {
  NodexHandle h = CreateWith("source.qxt", 5);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(Path("source.qxt"), NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(GNodex_Compact(&h), NODEX_READ_ONLY);
  ASSERT_EQ(GNodex_Compact(&h, Path("target.qxt")), STATUS_OK);
  EXPECT_NE(GNodex_FileForTest(h), nullptr) << "the source is to stay open";
  testenv::WriteFile(Path("taken.qxt"), "keep me");
  EXPECT_EQ(GNodex_Compact(&h, Path("taken.qxt")), 5010);
  EXPECT_EQ(testenv::ReadFile(Path("taken.qxt")), "keep me");
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ExpectComponents("target.qxt", 5);
  bool equal = false;
  ASSERT_EQ(GNodex_CompareFiles(Path("source.qxt"), Path("target.qxt"), &equal), STATUS_OK);
  EXPECT_TRUE(equal);
}

// A work copy is made without a journal or a sync; its next open without a journal syncs it at
// the close even when nothing more is written, so it is durable before anything renames it.
TEST_F(NodexFaultTest, AWorkCopyIsSyncedByTheCloseOfItsNextOpen) {
  NodexHandle h = CreateWith("source.qxt", 5);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(Path("source.qxt"), NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  {
    FaultyIo io;
    IoScope scope(&io);
    ASSERT_EQ(GNodex_Compact(&h, Path("work.qxt"), NODEX_COMPACT_WORK_COPY), STATUS_OK);
    EXPECT_EQ(io.syncs, 0);
  }
  EXPECT_EQ(Folder(), (std::vector<std::string>{"source.qxt", "work.qxt"})) << "no journal beside the copy";
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  bool equal = false;
  ASSERT_EQ(GNodex_CompareFiles(Path("source.qxt"), Path("work.qxt"), &equal), STATUS_OK);
  EXPECT_TRUE(equal);
  ASSERT_EQ(GNodex_Open(Path("work.qxt"), NODEX_OPEN_NO_JOURNAL, &h), STATUS_OK);
  FaultyIo io;
  IoScope scope(&io);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_EQ(io.syncs, 1);
}

// A file open without a journal writes components written back one after another in one call: what
// it has gathered is in the file before any read of it, and a failed write of it at the close
// keeps it for the next try.
TEST_F(NodexFaultTest, AFileWithoutAJournalWritesWhatItGatheredBeforeReadsAndKeepsItWhenThatFails) {
  NodexHandle h = CreateWith("gathered.qxt", 0);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(Path("gathered.qxt"), NODEX_OPEN_NO_JOURNAL, &h), STATUS_OK);
  // More components than the cache holds: the first ones are written back while the later ones go in.
  constexpr int kComponents = 40;
  for (int c = 0; c < kComponents; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(100 + c, c)), STATUS_OK);
  NodexComponent read;
  for (int c = 0; c < kComponents; ++c) {
    ASSERT_EQ(GNodex_ReadComponent(h, 1, c, &read), STATUS_OK);
    EXPECT_TRUE(SameBytes(read, Bytes(100 + c, c))) << "component " << c;
  }
  for (int c = 0; c < kComponents; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 2, c, Bytes(100 + c, c)), STATUS_OK);
  {
    FaultyIo io;
    io.failWritesAfter = 0;
    IoScope scope(&io);
    EXPECT_EQ(GNodex_Close(&h), 5005);
    EXPECT_NE(GNodex_FileForTest(h), nullptr);
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ExpectComponents("gathered.qxt", kComponents);
  ASSERT_EQ(GNodex_Open(Path("gathered.qxt"), NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  for (int c = 0; c < kComponents; ++c) {
    ASSERT_EQ(GNodex_ReadComponent(h, 2, c, &read), STATUS_OK);
    EXPECT_TRUE(SameBytes(read, Bytes(100 + c, c))) << "subfile 2 component " << c;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFaultTest, ComparisonSeesCountsShapesAndBytes) {
  auto make = [&](const std::string& name, auto&& fill) {
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Create(Path(name), &h), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, Vector<std::int32_t>({1, 2, 3})), STATUS_OK);
    fill(h);
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  };
  make("base.qxt", [](NodexHandle) {});
  make("trailing.qxt", [](NodexHandle h) { ASSERT_EQ(GNodex_WriteComponent(h, 1, 1, Vector<std::int16_t>({})), STATUS_OK); });
  make("shape.qxt", [](NodexHandle h) {
    NodexComponent m;
    ASSERT_EQ(GNodex_MakeComponent(&m, 4, 2, 1, 3), STATUS_OK);
    const std::int32_t v[3] = {1, 2, 3};
    std::memcpy(m.elements, v, sizeof v);
    ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, m), STATUS_OK);
  });
  make("bytes.qxt", [](NodexHandle h) { ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, Vector<std::int32_t>({1, 2, 4})), STATUS_OK); });
  make("same.qxt", [](NodexHandle h) { ASSERT_EQ(GNodex_WriteComponent(h, 9, 0, Vector<std::int16_t>({})), STATUS_OK); });
  const std::pair<const char*, bool> cases[] = {
      {"trailing.qxt", false}, {"shape.qxt", false}, {"bytes.qxt", false}, {"base.qxt", true}};
  for (const auto& [name, expected] : cases) {
    bool equal = !expected;
    ASSERT_EQ(GNodex_CompareFiles(Path("base.qxt"), Path(name), &equal), STATUS_OK) << name;
    EXPECT_EQ(equal, expected) << name;
  }
  bool equal = true;
  ASSERT_EQ(GNodex_CompareFiles(Path("base.qxt"), Path("same.qxt"), &equal), STATUS_OK);
  EXPECT_FALSE(equal) << "subfile 9 has a count of 1 in one file only";
  EXPECT_EQ(GNodex_CompareFiles(Path("base.qxt"), Path("missing.qxt"), &equal), 6242);
  EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(NodexFaultTest, AFailedCompactionLeavesTheOldFileAsItWas) {
  const std::string name = "keep.qxt";
  NodexHandle h = CreateWith(name, 30);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  const std::string original = testenv::ReadFile(Path(name));

  // A write of the copy fails: the copy is deleted, the file stays open and unchanged.
  ASSERT_EQ(GNodex_Open(Path(name), 0, &h), STATUS_OK);
  {
    FaultyIo io;
    io.failWritesAfter = 5;
    IoScope scope(&io);
    EXPECT_EQ(GNodex_Compact(&h), 5005);
  }
  EXPECT_NE(GNodex_FileForTest(h), nullptr);
  EXPECT_EQ(Folder(), std::vector<std::string>{name});
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(Path(name)), original);

  // The rename over the old file fails: the old file is whole, the copy gone, the handle -1.
  ASSERT_EQ(GNodex_Open(Path(name), 0, &h), STATUS_OK);
  {
    FaultyIo io;
    io.failRename = true;
    IoScope scope(&io);
    EXPECT_EQ(GNodex_Compact(&h), 6251);
  }
  EXPECT_EQ(h, NODEX_NO_FILE);
  EXPECT_EQ(Folder(), std::vector<std::string>{name});
  EXPECT_EQ(testenv::ReadFile(Path(name)), original);
  ExpectComponents(name, 30);

  // A copy of a file that fails to sync is not renamed over anything.
  ASSERT_EQ(GNodex_Open(Path(name), 0, &h), STATUS_OK);
  {
    FaultyIo io;
    io.failSync = true;
    IoScope scope(&io);
    EXPECT_EQ(GNodex_Compact(&h), 5005);
  }
  EXPECT_NE(GNodex_FileForTest(h), nullptr);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_EQ(Folder(), std::vector<std::string>{name});
  EXPECT_EQ(testenv::ReadFile(Path(name)), original);
}

}  // namespace

namespace {

using namespace nodextest;

// Copies that compactions stopped part-way left beside the file go at the next compaction there; a
// copy that a compaction still holds stays.
TEST_F(NodexFaultTest, ACompactionRemovesTheCopiesOfStoppedOnes) {
  NodexHandle h = CreateWith("main.qxt", 5);
  testenv::WriteFile(Path("~qx123.tmp"), std::string(992, 0));
  testenv::WriteFile(Path("~qx123.tmp-journal"), "x");
  testenv::WriteFile(Path("~qx9.tmp-journal"), "x");
  testenv::WriteFile(Path("~qx.tmp"), "not ours");
  NodexHandle live = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(Path("~qx77.tmp"), &live), STATUS_OK);
  ASSERT_EQ(GNodex_Compact(&h), STATUS_OK);
  const std::vector<std::string> names = Folder();
  for (const char* gone : {"~qx123.tmp", "~qx123.tmp-journal", "~qx9.tmp-journal"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
  }
  for (const char* kept : {"~qx77.tmp", "~qx.tmp", "main.qxt"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), kept), 1) << kept;
  }
  ASSERT_EQ(GNodex_Close(&live), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

}  // namespace
