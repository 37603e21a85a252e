// Open files and their components: slots and handles, counts, placement of stored components,
// the free list, subfile deletion and move, conversions, share modes, rename.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "Nodex/tests/nodex_testutil.h"

namespace {

using namespace nodextest;

class NodexFileTest : public NodexTest {
 protected:
  NodexHandle CreateFile(const std::string& name) {
    NodexHandle h = NODEX_NO_FILE;
    EXPECT_EQ(GNodex_Create(Path(name), &h), STATUS_OK);
    return h;
  }
  // Writes back everything the cache holds (raising the budget does that).
  void Flush() { ASSERT_EQ(GNodex_SetCacheBudget(GNodex_Cache()->budget() + 1), STATUS_OK); }
  nodexfmt::IndexEntry Entry(NodexHandle h, int s, std::uint32_t c) {
    nodexfmt::IndexEntry e;
    EXPECT_EQ(GNodex_IndexEntryForTest(h, s, c, &e), STATUS_OK);
    return e;
  }
};

// Fills every slot. The handles come back in order from 0 to 31, so the table holds
// NODEX_MAX_FILES entries, numbered from zero.
TEST_F(NodexFileTest, SlotsAndHandles) {
  std::vector<NodexHandle> handles;
  for (int i = 0; i < NODEX_MAX_FILES; ++i) handles.push_back(CreateFile("f" + std::to_string(i) + ".qxt"));
  EXPECT_EQ(handles.front(), 0);
  EXPECT_EQ(handles.back(), 31);
  NodexHandle extra = 5;
  // With the table full, the open is refused. It also overwrites the caller's handle 5 with
  // NODEX_NO_FILE, so a stale value is never mistaken for a fresh one.
  EXPECT_EQ(GNodex_Open(Path("f0.qxt"), NODEX_OPEN_READ_ONLY, &extra), NODEX_NO_FREE_SLOT);
  EXPECT_EQ(extra, NODEX_NO_FILE);
  EXPECT_EQ(GNodex_Create(Path("more.qxt"), &extra), NODEX_NO_FREE_SLOT);
  // A refused create leaves nothing on disk.
  EXPECT_FALSE(testenv::FileExists(Path("more.qxt")));
  std::int32_t count = 0;
  EXPECT_EQ(GNodex_GetComponentCount(32, 0, &count), NODEX_BAD_HANDLE);
  EXPECT_EQ(GNodex_GetComponentCount(-1, 0, &count), NODEX_BAD_HANDLE);
  // The handle is valid here and only the subfile number 32 is out of range, so the status is
  // STATUS_FAILURE rather than NODEX_BAD_HANDLE.
  EXPECT_EQ(GNodex_GetComponentCount(0, 32, &count), STATUS_FAILURE);
  for (NodexHandle& h : handles) ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  // Slot 3 was closed by the loop above, so it now names nothing.
  NodexHandle closed = 3;
  EXPECT_EQ(GNodex_Close(&closed), NODEX_BAD_HANDLE);
  NodexComponent c;
  EXPECT_EQ(GNodex_ReadComponent(3, 0, 0, &c), NODEX_BAD_HANDLE);
}

TEST_F(NodexFileTest, ComponentCountsAndEmptySlots) {
  NodexHandle h = CreateFile("counts.qxt");
  // Writing component 10 alone raises the count to 11, and components 0 to 9 exist as empty slots.
  ASSERT_EQ(GNodex_WriteComponent(h, 4, 10, Bytes(5)), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(GNodex_GetComponentCount(h, 4, &count), STATUS_OK);
  EXPECT_EQ(count, 11);
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 4, 5, &c), STATUS_OK);
  // An empty slot reads as an element size of 2, rank 1 and a first dimension of 0. This is the
  // same shape that writing an empty int16 vector produces.
  EXPECT_EQ(c.elementSize, 2u);
  EXPECT_EQ(c.rank, 1u);
  EXPECT_EQ(c.dimension1, 0);
  // Numbers at or past the count, and negative numbers, are refused, not read as empty.
  EXPECT_EQ(GNodex_ReadComponent(h, 4, 11, &c), NODEX_NO_SUCH_COMPONENT);
  EXPECT_EQ(GNodex_ReadComponent(h, 4, -1, &c), NODEX_NO_SUCH_COMPONENT);
  bool flag = false;
  ASSERT_EQ(GNodex_ComponentExists(h, 4, 10, &flag), STATUS_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(GNodex_ComponentExists(h, 4, 11, &flag), STATUS_OK);
  EXPECT_FALSE(flag);
  // A write still in the cache counts: component 10 is not empty although the file has no data yet.
  ASSERT_EQ(GNodex_IsComponentEmpty(h, 4, 10, &flag), STATUS_OK);
  EXPECT_FALSE(flag);
  ASSERT_EQ(GNodex_IsComponentEmpty(h, 4, 5, &flag), STATUS_OK);
  EXPECT_TRUE(flag);
  EXPECT_EQ(GNodex_IsComponentEmpty(h, 4, 11, &flag), NODEX_NO_SUCH_COMPONENT);
  // An empty int16 vector empties the component. The check after Flush shows the file agrees with
  // the cache.
  ASSERT_EQ(GNodex_WriteComponent(h, 4, 10, Vector<std::int16_t>({})), STATUS_OK);
  ASSERT_EQ(GNodex_IsComponentEmpty(h, 4, 10, &flag), STATUS_OK);
  EXPECT_TRUE(flag);
  Flush();
  ASSERT_EQ(GNodex_IsComponentEmpty(h, 4, 10, &flag), STATUS_OK);
  EXPECT_TRUE(flag);

  for (int i = 0; i < 3; ++i) ASSERT_EQ(GNodex_WriteComponent(h, 6, i, Bytes(4)), STATUS_OK);
  std::int32_t number = -1;
  // An append takes the number equal to the old count: 3 here, making the count 4.
  ASSERT_EQ(GNodex_AppendComponent(h, 6, Bytes(4), &number), STATUS_OK);
  EXPECT_EQ(number, 3);
  ASSERT_EQ(GNodex_GetComponentCount(h, 6, &count), STATUS_OK);
  EXPECT_EQ(count, 4);
  // Subfile 0 keeps a one-level index, which an open accepts only up to 4096 slots.
  EXPECT_EQ(GNodex_WriteComponent(h, 0, 4096, Bytes(4)), NODEX_BAD_COMPONENT);
  EXPECT_EQ(GNodex_WriteComponent(h, 0, 4095, Bytes(4)), STATUS_OK);
  // A number far past the count is a damaged reference: refused, the count and the file unchanged.
  EXPECT_EQ(GNodex_WriteComponent(h, 6, 4 + NODEX_COMPONENT_REACH, Bytes(4)), NODEX_BAD_COMPONENT);
  EXPECT_EQ(GNodex_WriteComponent(h, 6, 570359809, Bytes(4)), NODEX_BAD_COMPONENT);
  ASSERT_EQ(GNodex_GetComponentCount(h, 6, &count), STATUS_OK);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  // The file stays under 1 MiB, so none of the refused far-off numbers grew it.
  struct stat sb {};
  ASSERT_EQ(::stat(Path("counts.qxt").c_str(), &sb), 0);
  EXPECT_LT(sb.st_size, 1 << 20);
  ASSERT_EQ(GNodex_Open(Path("counts.qxt"), 0, &h), STATUS_OK);
  ASSERT_EQ(GNodex_GetComponentCount(h, 4, &count), STATUS_OK);
  EXPECT_EQ(count, 11) << "emptying a component does not lower the count";
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFileTest, RewriteStaysInPlaceUpToItsAllocatedLengthElseMoves) {
  NodexHandle h = CreateFile("place.qxt");
  // Component 3 is written first so that the index already has room for 0 to 2. The later rewrites
  // of 0 then change only its data, not the index.
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 3, Bytes(1)), STATUS_OK);  // the index holds 4 slots from now on
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 0, Bytes(100)), STATUS_OK);
  Flush();
  const nodexfmt::IndexEntry first = Entry(h, 2, 0);
  // The stored length is the element bytes plus 4: 100 bytes give 104, and 50 give 54 below.
  EXPECT_EQ(first.stored, 104);
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 0, Bytes(50)), STATUS_OK);
  Flush();
  const nodexfmt::IndexEntry smaller = Entry(h, 2, 0);
  EXPECT_EQ(smaller.offset, first.offset);
  EXPECT_EQ(smaller.stored, 54);
  // A shorter rewrite keeps both the offset and the allocated length, so the unused tail of the
  // place stays reserved for this component.
  EXPECT_EQ(smaller.allocated, first.allocated);
  // This takes allocated minus 4 plus 1 element bytes, so the stored length is one more than the
  // place holds, which forces a move.
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 0, Bytes(first.allocated - 4 + 1)), STATUS_OK);
  Flush();
  const nodexfmt::IndexEntry moved = Entry(h, 2, 0);
  EXPECT_NE(moved.offset, first.offset);
  EXPECT_EQ(moved.stored, first.allocated + 1);
  // The free list is read from the file before inspection. The old place should now appear as a
  // hole with the same offset and size.
  ASSERT_EQ(GNodex_LoadFreeListForTest(h), STATUS_OK);
  const auto& holes = GNodex_FileForTest(h)->freeList;
  EXPECT_TRUE(std::any_of(holes.begin(), holes.end(), [&](const nodexfmt::Hole& x) {
    return x.offset == first.offset && x.size == first.allocated;
  }));
  // A later component of fewer bytes takes that hole whole (a hole must be strictly larger).
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 1, Bytes(first.allocated - 4)), STATUS_OK);
  Flush();
  EXPECT_NE(Entry(h, 2, 1).offset, first.offset) << "a hole of exactly the length was taken";
  // One byte fewer (stored length allocated minus 1) fits. That component takes the hole and keeps
  // its full size as its allocated length.
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 2, Bytes(first.allocated - 5)), STATUS_OK);
  Flush();
  EXPECT_EQ(Entry(h, 2, 2).offset, first.offset);
  EXPECT_EQ(Entry(h, 2, 2).allocated, first.allocated);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFileTest, FullFreeListForgetsItsSmallestHole) {
  NodexHandle h = CreateFile("holes.qxt");
  constexpr int kComponents = 90;
  // The lengths 200 + 3c differ for each component, so every hole freed below has its own size and
  // "smallest" is unique.
  for (int c = 0; c < kComponents; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 7, c, Bytes(200 + 3 * c, c)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(Path("holes.qxt"), 0, &h), STATUS_OK);
  ASSERT_EQ(GNodex_LoadFreeListForTest(h), STATUS_OK);
  const NodexFile* f = GNodex_FileForTest(h);
  // Zero-size entries are unused places in the list, so only entries with a size count as holes.
  auto used = [&] {
    return std::count_if(f->freeList.begin(), f->freeList.end(), [](const nodexfmt::Hole& x) { return x.size != 0; });
  };
  int c = kComponents - 1;
  // Empties components from the last one downward until 64 holes are held, which the test treats
  // as a full list. The ASSERT_GE keeps the number from running below zero.
  while (used() < 64) {
    ASSERT_GE(c, 1);
    ASSERT_EQ(GNodex_WriteComponent(h, 7, c--, Vector<std::int16_t>({})), STATUS_OK);
    Flush();
  }
  const auto smallest = std::min_element(f->freeList.begin(), f->freeList.end(),
                                         [](const nodexfmt::Hole& a, const nodexfmt::Hole& b) { return a.size < b.size; });
  const std::size_t at = static_cast<std::size_t>(smallest - f->freeList.begin());
  // The entry is read before emptying, because emptying the component changes where its index
  // entry points.
  const nodexfmt::IndexEntry victim = Entry(h, 7, static_cast<std::uint32_t>(c));
  ASSERT_EQ(GNodex_WriteComponent(h, 7, c, Vector<std::int16_t>({})), STATUS_OK);
  Flush();
  // The new hole replaces the smallest one in that same list position, rather than being dropped
  // or appended.
  EXPECT_EQ(f->freeList[at].offset, victim.offset);
  EXPECT_EQ(f->freeList[at].size, victim.allocated);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFileTest, DeleteAndMoveSubfiles) {
  const std::string path = Path("subfiles.qxt");
  NodexHandle h = CreateFile("subfiles.qxt");
  for (int c = 0; c < 20; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 20, c, Bytes(30, c)), STATUS_OK);
  // Component 4100 lies past the 4096 slots of a one-level index, so subfile 21 gets a two-level
  // one that the deletion must free as well.
  ASSERT_EQ(GNodex_WriteComponent(h, 21, 4100, Bytes(30, 99)), STATUS_OK);  // two-level
  ASSERT_EQ(GNodex_WriteComponent(h, 24, 0, Bytes(12, 7)), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 25, 3, Bytes(13, 8)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);

  ASSERT_EQ(GNodex_DeleteSubfile(h, 20), STATUS_OK);
  ASSERT_EQ(GNodex_DeleteSubfile(h, 21), STATUS_OK);
  std::int32_t count = -1;
  ASSERT_EQ(GNodex_GetComponentCount(h, 21, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(GNodex_WriteComponent(h, 20, 0, Bytes(5)), STATUS_OK);
  Flush();
  // After deletion, a write of component 0 builds a fresh index with capacity 2. It does not reuse
  // the old 20-slot one.
  EXPECT_EQ(GNodex_FileForTest(h)->directory[20].capacity, 2u);

  // The first subfile is the target and the second the source. The reads below find 25's data
  // under 24.
  ASSERT_EQ(GNodex_MoveSubfile(h, 24, 25), STATUS_OK);
  // A move of a subfile onto itself succeeds and changes nothing, whether or not the subfile holds
  // data.
  ASSERT_EQ(GNodex_MoveSubfile(h, 26, 26), STATUS_OK);
  ASSERT_EQ(GNodex_MoveSubfile(h, 20, 20), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  const std::string file = testenv::ReadFile(path);
  for (int s : {21, 25}) {
    const nodexfmt::DirEntry d = DirOf(file, s);
    // The fields adding up to zero shows that the directory entries of the deleted 21 and the
    // moved-away 25 are cleared in the file.
    EXPECT_EQ(d.indexOffset + d.capacity + d.count + d.flags, 0u) << s;
  }
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  NodexComponent c;
  ASSERT_EQ(GNodex_GetComponentCount(h, 24, &count), STATUS_OK);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(GNodex_ReadComponent(h, 24, 3, &c), STATUS_OK);
  EXPECT_TRUE(SameBytes(c, Bytes(13, 8)));
  ASSERT_EQ(GNodex_ReadComponent(h, 24, 0, &c), STATUS_OK);
  // The target's earlier 12-byte component 0 is replaced by the source's empty slot, not merged
  // with it.
  EXPECT_EQ(c.dimension1, 0) << "the target's old component survived the move";
  ASSERT_EQ(GNodex_ReadComponent(h, 20, 0, &c), STATUS_OK);
  EXPECT_TRUE(SameBytes(c, Bytes(5)));
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFileTest, ReadOnlyFilesRefuseChanges) {
  const std::string path = Path("ro.qxt");
  NodexHandle h = CreateFile("ro.qxt");
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, Bytes(8)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  const std::string before = testenv::ReadFile(path);
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  std::int32_t number = 0;
  EXPECT_EQ(GNodex_WriteComponent(h, 1, 1, Bytes(8)), NODEX_READ_ONLY);
  // The append is refused with 5005, not NODEX_READ_ONLY like the other changes. Either way, the
  // file bytes stay as they were.
  EXPECT_EQ(GNodex_AppendComponent(h, 1, Bytes(8), &number), 5005);
  EXPECT_EQ(GNodex_DeleteSubfile(h, 1), NODEX_READ_ONLY);
  EXPECT_EQ(GNodex_MoveSubfile(h, 2, 1), NODEX_READ_ONLY);
  EXPECT_EQ(GNodex_Compact(&h), NODEX_READ_ONLY);
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 1, 0, &c), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), before);
}

TEST_F(NodexFileTest, ConvertingElementSizes) {
  struct Case {
    const char* name;
    NodexComponent from;
    std::uint32_t to;
    std::vector<std::uint8_t> expected;  // the element bytes after conversion
  };
  auto bytesOf = [](auto values) {
    std::vector<std::uint8_t> b(values.size() * sizeof(values[0]));
    std::memcpy(b.data(), values.data(), b.size());
    return b;
  };
  std::vector<Case> cases;
  // Doubles become integers by truncation toward zero: 2.7 gives 2, and -2.7 gives -2.
  cases.push_back({"doubles to shorts", Vector<double>({2.7, -2.7}), 2, bytesOf(std::vector<std::int16_t>{2, -2})});
  // 3e9 does not fit 32 bits and wraps to 3000000000 - 4294967296 = -1294967296. -1.9 truncates to
  // -1, and NaN becomes 0.
  cases.push_back({"doubles to longs", Vector<double>({3e9, -1.9, std::nan("")}), 4,
                   bytesOf(std::vector<std::int32_t>{static_cast<std::int32_t>(3000000000u - 4294967296ll), -1, 0})});
  // Narrowing keeps the low 16 bits: 70000 - 65536 = 4464. Values already in range pass unchanged.
  cases.push_back({"longs to shorts", Vector<std::int32_t>({70000, -1, -32768}), 2,
                   bytesOf(std::vector<std::int16_t>{4464, -1, -32768})});
  cases.push_back({"shorts to longs", Vector<std::int16_t>({-5, 32767}), 4, bytesOf(std::vector<std::int32_t>{-5, 32767})});
  cases.push_back({"longs to doubles", Vector<std::int32_t>({-7, 2147483647}), 8,
                   bytesOf(std::vector<double>{-7.0, 2147483647.0})});
  cases.push_back({"shorts to doubles", Vector<std::int16_t>({-1}), 8, bytesOf(std::vector<double>{-1.0})});
  for (Case& c : cases) {
    ASSERT_EQ(GNodex_ConvertComponent(&c.from, c.to), STATUS_OK) << c.name;
    EXPECT_EQ(c.from.elementSize, c.to) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(c.from.elements, c.from.elements + c.expected.size()), c.expected) << c.name;
    EXPECT_EQ(GNodex_CheckComponent(c.from), STATUS_OK) << c.name;
  }
  NodexComponent bytes = Bytes(3);
  // Byte components cannot be converted, and nothing converts to element size 1. Converting to the
  // same size succeeds.
  EXPECT_EQ(GNodex_ConvertComponent(&bytes, 2), STATUS_NOT_SUPPORTED);
  NodexComponent shorts = Vector<std::int16_t>({1});
  EXPECT_EQ(GNodex_ConvertComponent(&shorts, 1), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(GNodex_ConvertComponent(&shorts, 2), STATUS_OK);
  NodexComponent big;
  ASSERT_EQ(GNodex_MakeComponent(&big, 2, 1, 20000, 0), STATUS_OK);
  // 20000 shorts widened to 4 bytes give 80,000 element bytes, 80,004 with the 4 extra bytes,
  // which is past the limit. The refusal leaves the element size as it was.
  EXPECT_EQ(GNodex_ConvertComponent(&big, 4), NODEX_BAD_COMPONENT) << "80,004 bytes is no component";
  EXPECT_EQ(big.elementSize, 2u);
}

TEST_F(NodexFileTest, ResizingKeepsLeadingBytes) {
  NodexComponent c = Vector<std::int32_t>({1, 2, 3});
  // Growing pads with zeros after the kept values, and shrinking keeps the leading ones.
  ASSERT_EQ(GNodex_ResizeComponent(&c, 5, 0), STATUS_OK);
  EXPECT_EQ(Values<std::int32_t>(c), (std::vector<std::int32_t>{1, 2, 3, 0, 0}));
  EXPECT_EQ(GNodex_CheckComponent(c), STATUS_OK);
  ASSERT_EQ(GNodex_ResizeComponent(&c, 2, 0), STATUS_OK);
  EXPECT_EQ(Values<std::int32_t>(c), (std::vector<std::int32_t>{1, 2}));
  // Sizes from 65,501 up are refused and change nothing.
  for (std::int32_t d1 : {16375, 16384, 70000}) {
    EXPECT_EQ(GNodex_ResizeComponent(&c, d1, 0), NODEX_BAD_COMPONENT) << d1;
    EXPECT_EQ(c.dimension1, 2);
    // The size 12 is 2 int32 elements (8 bytes) plus 4, unchanged after each refusal.
    EXPECT_EQ(c.size, 12);
  }
  NodexComponent m;
  // A 2 by 4 matrix of 1-byte elements, filled with 8 letters.
  ASSERT_EQ(GNodex_MakeComponent(&m, 1, 2, 2, 4), STATUS_OK);
  std::memcpy(m.elements, "abcdefgh", 8);
  // Changing the second dimension from 4 to 5 is refused. Growing the first from 2 to 3 keeps the
  // 8 bytes in front and adds 4 zero bytes.
  EXPECT_EQ(GNodex_ResizeComponent(&m, 3, 5), STATUS_FAILURE);
  ASSERT_EQ(GNodex_ResizeComponent(&m, 3, 4), STATUS_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.elements), 12), std::string("abcdefgh\0\0\0\0", 12));
  NodexComponent copy;
  ASSERT_EQ(GNodex_CopyComponent(&copy, m), STATUS_OK);
  EXPECT_TRUE(SameBytes(copy, m));
  // The copy has its own buffer, so changing one component cannot touch the other.
  EXPECT_NE(copy.buffer, m.buffer);
  NodexComponent none;
  // A default-constructed component is refused as a source.
  EXPECT_EQ(GNodex_CopyComponent(&copy, none), NODEX_BAD_COMPONENT);
}

TEST_F(NodexFileTest, ASecondWriterIsKeptOut) {
  const std::string path = Path("shared.qxt");
  NodexHandle writer = CreateFile("shared.qxt");
  ASSERT_EQ(GNodex_Close(&writer), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, 0, &writer), STATUS_OK);
  NodexHandle second = NODEX_NO_FILE;
  // A second writable open of the same file in this process is refused, and its handle stays
  // NODEX_NO_FILE.
  EXPECT_EQ(GNodex_Open(path, 0, &second), NODEX_NOT_WRITABLE);
  EXPECT_EQ(second, NODEX_NO_FILE);
  // Another process is kept out too; the lock belongs to the open file, not to the process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NodexHandle h = NODEX_NO_FILE;
    // The child reports success only if its writable open is refused. It leaves by _exit so that
    // it skips the test framework's teardown and exit handlers.
    const Status st = GNodex_Open(path, 0, &h);
    ::_exit(st == NODEX_NOT_WRITABLE ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "another process opened the file for writing";
  // Readers are welcome while someone writes.
  NodexHandle reader = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &reader), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&reader), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&writer), STATUS_OK);
  // After both handles are closed, a writable open succeeds again, so the close released the lock.
  ASSERT_EQ(GNodex_Open(path, 0, &second), STATUS_OK) << "closing did not release the lock";
  ASSERT_EQ(GNodex_Close(&second), STATUS_OK);

  // A file nobody may write, and a missing one.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // With mode 0444, a writable open is refused but a read-only one works.
  EXPECT_EQ(GNodex_Open(path, 0, &second), NODEX_NOT_WRITABLE);
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &second), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&second), STATUS_OK);
  // Each failure has its own status: a missing file, a folder, an over-long name, and a create
  // over an existing file. OpenSlots then shows that none of them kept a slot.
  EXPECT_EQ(GNodex_Open(Path("missing.qxt"), 0, &second), 6242);
  EXPECT_EQ(GNodex_Open(dir_, NODEX_OPEN_READ_ONLY, &second), 6246);
  EXPECT_EQ(GNodex_Open(dir_ + "/" + std::string(260, 'x'), 0, &second), 5015);
  EXPECT_EQ(GNodex_Create(path, &second), 5010);
  EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(NodexFileTest, SameFileIsDecidedByDeviceAndInode) {
  const std::string path = Path("Table.qxt");
  NodexHandle h = CreateFile("Table.qxt");
  // A hard link, a symbolic link and a path through "." all reach the same device and inode as the
  // open file.
  ASSERT_EQ(::link(path.c_str(), Path("alias.qxt").c_str()), 0);
  ASSERT_EQ(::symlink(path.c_str(), Path("link.qxt").c_str()), 0);
  // This relies on a case-sensitive file system, where the name differing only in case creates a
  // second file.
  NodexHandle other = CreateFile("table.qxt");  // differs only in letter case: another file
  struct Case {
    std::string path;
    bool same;
  };
  const Case cases[] = {{path, true},          {Path("alias.qxt"), true}, {Path("link.qxt"), true},
                        {dir_ + "/./Table.qxt", true}, {Path("table.qxt"), false}, {Path("none.qxt"), false}};
  for (const Case& c : cases) {
    bool same = !c.same;
    ASSERT_EQ(GNodex_IsSameFile(h, c.path, &same), STATUS_OK) << c.path;
    EXPECT_EQ(same, c.same) << c.path;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&other), STATUS_OK);
}

TEST_F(NodexFileTest, RenameMovesTheFileAndReopensIt) {
  NodexHandle h = CreateFile("old.qxt");
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, Bytes(33)), STATUS_OK);
  ASSERT_EQ(GNodex_Rename(&h, Path("new.qxt")), STATUS_OK);
  // The handle names the reopened file under its new name, and writing works on it.
  ASSERT_NE(h, NODEX_NO_FILE);
  EXPECT_FALSE(testenv::FileExists(Path("old.qxt")));
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 1, 0, &c), STATUS_OK);
  EXPECT_TRUE(SameBytes(c, Bytes(33)));
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 1, Bytes(2)), STATUS_OK) << "not reopened for writing";

  // A rename never replaces another file.
  testenv::WriteFile(Path("taken.qxt"), "precious");
  // Renaming onto an existing file fails with 5010 and leaves that file untouched. The handle
  // becomes NODEX_NO_FILE, but the file is still under its earlier name with component 1 intact.
  EXPECT_EQ(GNodex_Rename(&h, Path("taken.qxt")), 5010);
  EXPECT_EQ(h, NODEX_NO_FILE);
  EXPECT_EQ(testenv::ReadFile(Path("taken.qxt")), "precious");
  ASSERT_EQ(GNodex_Open(Path("new.qxt"), 0, &h), STATUS_OK);
  ASSERT_EQ(GNodex_ReadComponent(h, 1, 1, &c), STATUS_OK);
  EXPECT_TRUE(SameBytes(c, Bytes(2)));
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Rewrites, empties, growth to a two-level index, subfile deletion and moves over several sessions,
// with a cache small enough to write back all the time: every step succeeds, the file reads as the
// model says, and what is known to be in use never clashes with itself or with the free holes.
TEST_F(NodexFileTest, ChurnNeverTakesASoundFileForADamagedOne) {
  const std::string path = Path("churn.qxt");
  NodexHandle h = CreateFile("churn.qxt");
  // A fixed seed makes each run take the same steps, so a failing session/step pair can be
  // repeated.
  std::mt19937 rng(20240611);
  struct Stored {
    // An emptied component is recorded with length 0. Reads then expect a first dimension of 0
    // instead of comparing bytes.
    int length;  // 0: emptied
    int seed;
  };
  // The model keys are subfile and component number. It holds only components written since their
  // subfile was last deleted or moved away.
  std::map<std::pair<int, std::int32_t>, Stored> model;
  std::map<int, std::int32_t> counts;
  const int subfiles[] = {1, 2, 7, 20};
  NodexComponent c;
  for (int session = 0; session < 6; ++session) {
    if (session > 0) {
      ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
    }
    // Each step draws a number below 100: 0 and 1 delete a subfile, 2 and 3 move one, 4 to 14 read
    // a random known component when there is one, and the rest write.
    for (int step = 0; step < 300; ++step) {
      const int s = subfiles[rng() % 4];
      const unsigned what = rng() % 100;
      if (what < 2) {
        ASSERT_EQ(GNodex_DeleteSubfile(h, s), STATUS_OK) << session << "/" << step;
        std::erase_if(model, [&](const auto& e) { return e.first.first == s; });
        counts[s] = 0;
      } else if (what < 4) {
        const int t = subfiles[rng() % 4];
        ASSERT_EQ(GNodex_MoveSubfile(h, t, s), STATUS_OK) << session << "/" << step;
        // A move onto itself leaves the model as it is, so the bookkeeping below is skipped.
        if (t == s) continue;
        // The target's old components are dropped first. The source's are then collected under the
        // target's number and merged back without key clashes.
        std::erase_if(model, [&](const auto& e) { return e.first.first == t; });
        std::map<std::pair<int, std::int32_t>, Stored> moved;
        for (auto it = model.begin(); it != model.end();) {
          if (it->first.first == s) {
            moved[{t, it->first.second}] = it->second;
            it = model.erase(it);
          } else {
            ++it;
          }
        }
        model.merge(moved);
        counts[t] = counts[s];
        counts[s] = 0;
      } else if (what < 15 && !model.empty()) {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        ASSERT_EQ(GNodex_ReadComponent(h, it->first.first, it->first.second, &c), STATUS_OK);
        if (it->second.length == 0) {
          EXPECT_EQ(c.dimension1, 0);
        } else {
          EXPECT_TRUE(SameBytes(c, Bytes(it->second.length, it->second.seed)));
        }
      } else {
        // One in ten writes to subfile 20 uses a number from 4096 to 9095, which grows its index
        // to two levels. Other writes use numbers 0 to 39.
        const std::int32_t n = s == 20 && rng() % 10 == 0 ? 4096 + static_cast<std::int32_t>(rng() % 5000)
                                                           : static_cast<std::int32_t>(rng() % 40);
        // One write in eight empties the component instead of storing 1 to 3000 bytes.
        const int length = rng() % 8 == 0 ? 0 : 1 + static_cast<int>(rng() % 3000);
        const int seed = static_cast<int>(rng() % 250);
        ASSERT_EQ(GNodex_WriteComponent(h, s, n, length == 0 ? Vector<std::int16_t>({}) : Bytes(length, seed)),
                  STATUS_OK)
            << session << "/" << step;
        model[{s, n}] = Stored{length, seed};
        // The count only rises with writes. Deletion and move set it directly, as in the branches
        // above.
        counts[s] = std::max(counts[s], n + 1);
      }
    }
    const NodexFile* f = GNodex_FileForTest(h);
    // Before the close, the spans must hold live data with no two overlapping. Each held hole must
    // lie in unused space, checked only while the free list is loaded.
    EXPECT_GT(f->spans.liveCount(), 0u);
    EXPECT_FALSE(f->spans.anyContested()) << "session " << session;
    for (const nodexfmt::Hole& hole : f->freeList) {
      if (f->freeListHeld && hole.size != 0) {
        EXPECT_TRUE(f->spans.IsUnused(hole.offset, hole.size)) << hole.offset;
      }
    }
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

    // A read-only reopen compares every count and every modelled component with the file as it was
    // written back.
    ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
    for (const int s : subfiles) {
      std::int32_t count = -1;
      ASSERT_EQ(GNodex_GetComponentCount(h, s, &count), STATUS_OK);
      EXPECT_EQ(count, counts[s]) << "subfile " << s;
    }
    for (const auto& [key, stored] : model) {
      ASSERT_EQ(GNodex_ReadComponent(h, key.first, key.second, &c), STATUS_OK);
      if (stored.length == 0) {
        EXPECT_EQ(c.dimension1, 0) << key.first << "/" << key.second;
      } else {
        EXPECT_TRUE(SameBytes(c, Bytes(stored.length, stored.seed))) << key.first << "/" << key.second;
      }
    }
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  }
}

}  // namespace
