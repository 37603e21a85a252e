// The bytes of record files: the empty file, header checks, stored forms, index growth, and the
// index state surviving close and reopen.
#include <cmath>

#include "Nodex/tests/nodex_testutil.h"

namespace {

using namespace nodextest;

class NodexFormatTest : public NodexTest {
 protected:
  // Writes one component into a new file, closes it, and gives the stored bytes from the file.
  std::string StoredBytes(const NodexComponent& c, const std::string& name) {
    // Opens a new file and writes the component to subfile 3, slot 0; each later step uses the
    // same path and slot. The checks use EXPECT rather than ASSERT because gtest's ASSERT macros
    // can only be used in functions returning void, and this helper returns a string.
    const std::string path = Path(name);
    NodexHandle h = NODEX_NO_FILE;
    EXPECT_EQ(GNodex_Create(path, &h), STATUS_OK);
    EXPECT_EQ(GNodex_WriteComponent(h, 3, 0, c), STATUS_OK);
    EXPECT_EQ(GNodex_Close(&h), STATUS_OK);
    // Reopens read-only after closing, so the index entry and the component both come from what
    // was written to disk, not from state left over from the write.
    EXPECT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
    nodexfmt::IndexEntry e;
    // The entry's offset and stored length locate the component's bytes in the raw file read
    // below.
    EXPECT_EQ(GNodex_IndexEntryForTest(h, 3, 0, &e), STATUS_OK);
    NodexComponent back;
    EXPECT_EQ(GNodex_ReadComponent(h, 3, 0, &back), STATUS_OK);
    EXPECT_TRUE(SameBytes(back, c)) << name << ": the component does not read back as written";
    EXPECT_EQ(GNodex_Close(&h), STATUS_OK);
    // The file is read only after the second close, so the returned slice is taken from the bytes
    // on disk.
    const std::string file = testenv::ReadFile(path);
    // An offset of 0 marks a slot with no stored data (see the emptied slot in the test below), so
    // the helper then returns an empty string instead of slicing from the header.
    return e.offset == 0 ? std::string() : file.substr(e.offset, e.stored);
  }
};

TEST_F(NodexFormatTest, NewFileIsTheEmptyLayoutAndReopensEmpty) {
  const std::string path = Path("new.qxt");
  NodexHandle h = NODEX_NO_FILE;
  // Create followed at once by Close must produce the fixed empty layout checked byte for byte
  // below.
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  // Close resets the caller's handle to NODEX_NO_FILE.
  EXPECT_EQ(h, NODEX_NO_FILE);
  const std::string file = testenv::ReadFile(path);
  // 992 bytes: the 32-byte header compared next plus 960 bytes that must all be zero.
  ASSERT_EQ(file.size(), 992u);
  const std::string header("\x02\x00\x20\x00\x20\x00\x00\x00\x40\x00\x08\x00\x20\x02\x00\x00"
                           "\x20\x00\x0E\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                           32);
  EXPECT_EQ(file.substr(0, 32), header);
  EXPECT_EQ(file.substr(32), std::string(960, '\0'));

  bool isRecordFile = false;
  ASSERT_EQ(GNodex_IsRecordFile(path, &isRecordFile), STATUS_OK);
  EXPECT_TRUE(isRecordFile);
  // Opened with flags 0, not read-only, so the final check shows that a writable open and close
  // with no changes still leaves every byte as it was.
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  // Every subfile of a fresh file reports a count of 0; count starts at -1 so an unset value
  // cannot pass.
  for (int s = 0; s < NODEX_SUBFILE_COUNT; ++s) {
    std::int32_t count = -1;
    ASSERT_EQ(GNodex_GetComponentCount(h, s, &count), STATUS_OK);
    EXPECT_EQ(count, 0);
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), file) << "closing an unchanged file rewrote it";
}

// Each case gives the exact stored bytes StoredBytes must return. For instance, the matrix and the
// positive scalar have no zero elements to drop, and their expectations hold the raw element
// bytes.
TEST_F(NodexFormatTest, StoredFormIsPackedOnlyWhenShorter) {
  NodexComponent negZero = Vector<double>({-0.0, 0.0});
  NodexComponent matrix;
  ASSERT_EQ(GNodex_MakeComponent(&matrix, 1, 2, 2, 3), STATUS_OK);
  // All six bytes of the 2-by-3 matrix are the letters a to f, none zero.
  for (int i = 0; i < 6; ++i) matrix.elements[i] = static_cast<std::uint8_t>('a' + i);
  NodexComponent scalarZero;
  // A rank-0 component of element size 8; MakeComponent's buffer is expected to hold zeros, so
  // this scalar is 0.
  ASSERT_EQ(GNodex_MakeComponent(&scalarZero, 8, 0, 0, 0), STATUS_OK);
  NodexComponent scalarOneHalf;
  ASSERT_EQ(GNodex_MakeComponent(&scalarOneHalf, 8, 0, 0, 0), STATUS_OK);
  const double oneHalf = 1.5;
  std::memcpy(scalarOneHalf.elements, &oneHalf, 8);
  // Seventeen doubles with only the first and last non-zero, so the values span more than one
  // group of 16.
  std::vector<double> seventeen(17, 0.0);
  seventeen.front() = 1.0;
  seventeen.back() = 2.0;

  struct Case {
    const char* name;
    NodexComponent component;
    std::string stored;
  };
  const double one = 1.0, two = 2.0;
  // The expected bytes end with the eight bytes of 1.0 and then of 2.0, the only two non-zero
  // elements.
  std::string seventeenStored("\x88\x01\x11\x00\x00\x80\x00\x80", 8);
  seventeenStored.append(reinterpret_cast<const char*>(&one), 8).append(reinterpret_cast<const char*>(&two), 8);
  std::vector<Case> cases;
  cases.push_back({"ints", Vector<std::int32_t>({0, 5, 0, 0, 7}),
                   std::string("\x84\x01\x05\x00\x00\x48\x05\x00\x00\x00\x07\x00\x00\x00", 14)});
  cases.push_back({"seventeen doubles", Vector<double>(seventeen), seventeenStored});
  cases.push_back({"scalar 0", std::move(scalarZero), std::string("\x88\x00\x00\x00", 4)});
  cases.push_back({"scalar 1.5", std::move(scalarOneHalf),
                   std::string("\x08\x00", 2) + std::string(reinterpret_cast<const char*>(&oneHalf), 8)});
  cases.push_back({"empty int32 vector", Vector<std::int32_t>({}), std::string("\x04\x01\x00\x00", 4)});
  cases.push_back({"matrix", std::move(matrix), std::string("\x01\x02\x02\x00\x03\x00" "abcdef", 12)});
  // Negative zero has a non-zero byte, so it is kept (packed: 2 + 2 + 2 + 8 = 14 < 20).
  std::string negZeroStored("\x88\x01\x02\x00\x00\x80", 6);
  const double nz = -0.0;
  negZeroStored.append(reinterpret_cast<const char*>(&nz), 8);
  cases.push_back({"negative zero", std::move(negZero), negZeroStored});
  // Each case writes to its own file, f0.qxt to f6.qxt, so no case sees space left by another.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(StoredBytes(cases[i].component, "f" + std::to_string(i) + ".qxt"), cases[i].stored) << cases[i].name;
  }
}

TEST_F(NodexFormatTest, ComponentSizeLimit) {
  NodexComponent largest;
  // Element size 1, rank 1, 65496 elements gives a size of 65500, so this shape adds 4 bytes to
  // the elements. 65500 is the largest size accepted here.
  ASSERT_EQ(GNodex_MakeComponent(&largest, 1, 1, 65496, 0), STATUS_OK);
  EXPECT_EQ(largest.size, 65500);
  // Values 1 to 7, never zero, so the packed form cannot be shorter and the stored length equals
  // the full 65500.
  for (int i = 0; i < 65496; ++i) largest.elements[i] = static_cast<std::uint8_t>(i % 7 + 1);
  EXPECT_EQ(StoredBytes(largest, "largest.qxt").size(), 65500u);

  NodexComponent tooLarge;
  // One more element makes 65501, which MakeComponent refuses and leaves the buffer null.
  EXPECT_EQ(GNodex_MakeComponent(&tooLarge, 1, 1, 65497, 0), NODEX_BAD_COMPONENT);
  EXPECT_EQ(tooLarge.buffer, nullptr);
  // A hand-made component of 65,501 bytes is refused by a write.
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(Path("limit.qxt"), &h), STATUS_OK);
  NodexComponent forged;
  // Four one-byte elements give a valid size of 8; size and shape are then altered by hand to test
  // the checks in WriteComponent itself.
  ASSERT_EQ(GNodex_MakeComponent(&forged, 1, 1, 4, 0), STATUS_OK);
  forged.size = 65501;
  EXPECT_EQ(GNodex_WriteComponent(h, 1, 0, forged), NODEX_BAD_COMPONENT);
  // Size is set back to the valid 8 so that only the wrong dimension causes the next refusal.
  forged.size = 8;
  // Shape fields that disagree with the buffer's header are refused too.
  forged.dimension1 = 3;
  EXPECT_EQ(GNodex_WriteComponent(h, 1, 0, forged), NODEX_BAD_COMPONENT);
  // Each pair is an element size and a rank that MakeComponent must refuse, with both dimensions
  // 1.
  for (const auto& [e, r] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 1}, {16, 0}, {2, 3}}) {
    NodexComponent bad;
    EXPECT_EQ(GNodex_MakeComponent(&bad, e, r, 1, 1), NODEX_BAD_COMPONENT) << e << "," << r;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFormatTest, EmptyVectorOfShortsEmptiesTheSlotAndFreesItsSpace) {
  const std::string path = Path("empty.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  // 100 bytes are written and the file closed, so the slot has real space on disk before it is
  // emptied.
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 0, Bytes(100)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  nodexfmt::IndexEntry before;
  ASSERT_EQ(GNodex_IndexEntryForTest(h, 2, 0, &before), STATUS_OK);
  ASSERT_NE(before.offset, 0u);
  // A zero-length int16 vector leaves no stored data: the slot's offset becomes 0 and its old
  // space, the allocated size and not just the stored length, must be listed as a hole.
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 0, Vector<std::int16_t>({})), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  nodexfmt::IndexEntry after;
  ASSERT_EQ(GNodex_IndexEntryForTest(h, 2, 0, &after), STATUS_OK);
  EXPECT_EQ(after.offset, 0u);
  // The free list is loaded into freeList only by this call, so it must come before the holes are
  // inspected.
  ASSERT_EQ(GNodex_LoadFreeListForTest(h), STATUS_OK);
  const auto& holes = GNodex_FileForTest(h)->freeList;
  EXPECT_TRUE(std::any_of(holes.begin(), holes.end(), [&](const nodexfmt::Hole& x) {
    return x.offset == before.offset && x.size == before.allocated;
  }));
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 2, 0, &c), STATUS_OK);
  // The emptied slot still reads back with the written shape: element size 2, rank 1, length 0.
  EXPECT_EQ(c.elementSize, 2u);
  EXPECT_EQ(c.rank, 1u);
  EXPECT_EQ(c.dimension1, 0);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFormatTest, HeaderChecksAtOpen) {
  const std::string good = Path("good.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(good, &h), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  const std::string bytes = testenv::ReadFile(good);
  struct Case {
    const char* name;
    std::size_t at;
    int width;
    std::uint32_t value;
    Status expected;
  };
  // Each case writes value over width bytes at offset at in a copy of the empty file. Version 3
  // and set reserved words are accepted; every other change must make Open fail.
  const Case cases[] = {
      {"version 3", 0, 2, 3, STATUS_OK},
      {"version 1", 0, 2, 1, NODEX_NOT_RECORD_FILE},
      {"version 4", 0, 2, 4, NODEX_NOT_RECORD_FILE},
      {"header size 30", 2, 2, 30, NODEX_NOT_RECORD_FILE},
      {"63 free-list entries", 8, 2, 63, NODEX_NOT_RECORD_FILE},
      {"free-list entry size 16", 10, 2, 16, NODEX_NOT_RECORD_FILE},
      {"31 subfiles", 16, 2, 31, NODEX_NOT_RECORD_FILE},
      {"directory entry size 16", 18, 2, 16, NODEX_NOT_RECORD_FILE},
      {"2048 slots per block", 20, 2, 2048, NODEX_NOT_RECORD_FILE},
      {"reserved words set", 24, 4, 0xFFFFFFFF, STATUS_OK},
      {"directory in the data area", 12, 4, 992, NODEX_NOT_RECORD_FILE},
      {"free list over the directory", 4, 4, 300, NODEX_NOT_RECORD_FILE},
      {"subfile 0 two-level, 8192 slots", 544 + 4, 4, 8192, NODEX_NOT_RECORD_FILE},
  };
  for (const Case& c : cases) {
    std::string damaged = bytes;
    // Fields are written little-endian, 16 or 32 bits wide as the case says.
    if (c.width == 2) SetLe16(&damaged, c.at, static_cast<std::uint16_t>(c.value));
    else SetLe32(&damaged, c.at, c.value);
    // For the subfile-0 case, two more fields of its directory entry at 544 are set: the index
    // offset (992, the length of the empty file) and the word at 544+12 to 1, the value the
    // two-level index below has in its flags.
    if (c.at == 544 + 4) {
      SetLe32(&damaged, 544, 992);  // index offset
      SetLe16(&damaged, 544 + 12, 1);
    }
    const std::string path = Path("header.qxt");
    // The same path is rewritten for every case, so each open sees only that case's damage.
    testenv::WriteFile(path, damaged);
    EXPECT_EQ(GNodex_Open(path, 0, &h), c.expected) << c.name;
    bool isRecordFile = false;
    ASSERT_EQ(GNodex_IsRecordFile(path, &isRecordFile), STATUS_OK);
    // IsRecordFile must agree with Open on every case.
    EXPECT_EQ(isRecordFile, c.expected == STATUS_OK) << c.name;
    if (c.expected == STATUS_OK) {
      // An accepted file must also take a write and a close.
      ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, Bytes(10)), STATUS_OK);
      ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
      // The header of an existing file is never rewritten: a version-3 file stays version 3.
      EXPECT_EQ(testenv::ReadFile(path).substr(0, 32), damaged.substr(0, 32)) << c.name;
    } else {
      // A refused open leaves the handle unset, holds no open slot, leaves the file unchanged, and
      // leaves a pending message that contains "damaged".
      EXPECT_EQ(h, NODEX_NO_FILE) << c.name;
      EXPECT_EQ(OpenSlots(), 0) << c.name;
      EXPECT_EQ(testenv::ReadFile(path), damaged) << c.name;
      EXPECT_NE(PendingMessage().find("damaged"), std::string::npos) << c.name;
    }
  }
}

TEST_F(NodexFormatTest, IndexGrowsByPowersOfTwoThenByBlocks) {
  const std::string path = Path("grow.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  struct Step {
    int subfile;
    std::int32_t component;
    std::uint32_t capacity;
    bool twoLevel;
  };
  // Capacity is the smallest power of two above the highest slot, starting at 2: slot 2 needs 3
  // slots and gets 4, slot 5 needs 6 and gets 8, and slot 4095 gets 4096. From slot 4096 the index
  // is two-level and grows in blocks of 4096: slot 8192 needs a third block, so 12288.
  const Step steps[] = {
      {5, 0, 2, false},    {5, 1, 2, false},     {5, 2, 4, false},     {6, 5, 8, false},
      {7, 4095, 4096, false}, {8, 4096, 8192, true}, {8, 8191, 8192, true}, {8, 8192, 12288, true},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(GNodex_WriteComponent(h, s.subfile, s.component, Bytes(3, s.component)), STATUS_OK);
    // The budget differs at every step because it includes the component number; the call is what
    // writes the index back, so the directory read next reflects the write.
    ASSERT_EQ(GNodex_SetCacheBudget(NODEX_CACHE_START_BUDGET + 1 + s.component), STATUS_OK);  // writes back
    const nodexfmt::DirEntry d = GNodex_FileForTest(h)->directory[s.subfile];
    EXPECT_EQ(d.capacity, s.capacity) << s.subfile << "/" << s.component;
    EXPECT_EQ(d.TwoLevel(), s.twoLevel) << s.subfile << "/" << s.component;
    // Each step writes a slot above every earlier slot in its subfile, so count is that slot plus
    // 1.
    EXPECT_EQ(d.count, static_cast<std::uint32_t>(s.component) + 1);
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexFormatTest, OneAndTwoLevelIndexesRoundTripThroughCloseAndReopen) {
  const std::string path = Path("round.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  // 100 components, then component 4096: the first 100 end up in block 0 of a two-level index.
  for (int c = 0; c < 100; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 20, c, Bytes(40 + c, c)), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 20, 4096, Bytes(9, 4096)), STATUS_OK);
  // Slot 12 alone gives subfile 21 a one-level index of 16 slots.
  ASSERT_EQ(GNodex_WriteComponent(h, 21, 12, Vector<double>({1.0, 0.0, 0.0, 3.0})), STATUS_OK);
  // Holes for the free list: a component moved to a larger place leaves its old space.
  ASSERT_EQ(GNodex_WriteComponent(h, 22, 0, Bytes(10)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  nodexfmt::IndexEntry moved;
  ASSERT_EQ(GNodex_IndexEntryForTest(h, 22, 0, &moved), STATUS_OK);
  ASSERT_NE(moved.offset, 0u);
  // The 500-byte rewrite cannot fit the space of the earlier 10 bytes, so it moves, and the old
  // offset and allocated size must appear as a hole after reopening.
  ASSERT_EQ(GNodex_WriteComponent(h, 22, 0, Bytes(500)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  const std::string file = testenv::ReadFile(path);
  // The directory is read from the raw bytes after close: two-level shows as flags 1 with capacity
  // 8192, and count 4097 covers slot 4096.
  const nodexfmt::DirEntry d20 = DirOf(file, 20);
  EXPECT_EQ(d20.capacity, 8192u);
  EXPECT_EQ(d20.flags, 1u);
  EXPECT_EQ(d20.count, 4097u);
  EXPECT_EQ(DirOf(file, 21).capacity, 16u);
  EXPECT_EQ(DirOf(file, 21).flags, 0u);

  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  ASSERT_EQ(GNodex_LoadFreeListForTest(h), STATUS_OK);
  const auto& holes = GNodex_FileForTest(h)->freeList;
  EXPECT_TRUE(std::any_of(holes.begin(), holes.end(), [&](const nodexfmt::Hole& x) {
    return x.offset == moved.offset && x.size == moved.allocated;
  })) << "the space of the moved component is not in the free list";
  for (int c = 0; c < 100; ++c) {
    NodexComponent back;
    ASSERT_EQ(GNodex_ReadComponent(h, 20, c, &back), STATUS_OK);
    EXPECT_TRUE(SameBytes(back, Bytes(40 + c, c))) << c;
  }
  NodexComponent back;
  // Slots 100, 1097, 2094, 3091 and 4088 were never written; they read as length 0.
  for (int c = 100; c < 4096; c += 997) {
    ASSERT_EQ(GNodex_ReadComponent(h, 20, c, &back), STATUS_OK);
    EXPECT_EQ(back.dimension1, 0) << c;
  }
  ASSERT_EQ(GNodex_ReadComponent(h, 20, 4096, &back), STATUS_OK);
  EXPECT_TRUE(SameBytes(back, Bytes(9, 4096)));
  ASSERT_EQ(GNodex_ReadComponent(h, 21, 12, &back), STATUS_OK);
  EXPECT_EQ(Values<double>(back), (std::vector<double>{1.0, 0.0, 0.0, 3.0}));
  ASSERT_EQ(GNodex_ReadComponent(h, 22, 0, &back), STATUS_OK);
  EXPECT_TRUE(SameBytes(back, Bytes(500)));
  // Slot 4097 is past count, so it reads as NODEX_NO_SUCH_COMPONENT.
  EXPECT_EQ(GNodex_ReadComponent(h, 20, 4097, &back), NODEX_NO_SUCH_COMPONENT);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Switching back and forth between the blocks of a two-level index while components move, with
// the cache too small to hold them: every entry written before a switch is found after it.
TEST_F(NodexFormatTest, SwitchesBetweenIndexBlocksKeepEveryChange) {
  const std::string path = Path("switch.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  const int kPairs = 60;
  // Even i gives slot i in block 0, odd i gives slot 4096 + i in block 1, so consecutive writes
  // switch blocks.
  auto slot = [](int i) { return (i % 2 == 0 ? 0 : 4096) + i; };  // alternate blocks 0 and 1
  // Slot 4156 is written first, so the index is two-level from the start and every slot read in
  // the loop is within count.
  ASSERT_EQ(GNodex_WriteComponent(h, 5, 4096 + kPairs, Bytes(5)), STATUS_OK);  // every slot below exists
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kPairs; ++i) {
      // Sizes grow by 50 each round, so each rewrite needs a larger place than before and its
      // entry changes.
      ASSERT_EQ(GNodex_WriteComponent(h, 5, slot(i), Bytes(30 + 50 * round + i, round * 7 + i)), STATUS_OK);
      NodexComponent back;
      // Reads go from the other end of the list, switching blocks again between writes.
      ASSERT_EQ(GNodex_ReadComponent(h, 5, slot(kPairs - 1 - i), &back), STATUS_OK);
    }
    // A distinct budget each round, so each call is a change, writing everything back before the
    // next round.
    ASSERT_EQ(GNodex_SetCacheBudget(100001 + round), STATUS_OK);  // everything written back
  }
  for (int i = 0; i < kPairs; ++i) {
    NodexComponent back;
    ASSERT_EQ(GNodex_ReadComponent(h, 5, slot(i), &back), STATUS_OK);
    // Round 2 is the last, so slot i holds 130 + i bytes from Bytes with 14 + i as its second
    // argument.
    EXPECT_TRUE(SameBytes(back, Bytes(130 + i, 14 + i))) << i;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  // After reopening, the slots are read in reverse order.
  for (int i = kPairs; i-- > 0;) {
    NodexComponent back;
    ASSERT_EQ(GNodex_ReadComponent(h, 5, slot(i), &back), STATUS_OK);
    EXPECT_TRUE(SameBytes(back, Bytes(130 + i, 14 + i))) << i;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Packed components of every element size read back exactly: empty, full and sparse groups of 16,
// runs inside a group, at its start and up to its end, and a last group cut short. Each non-zero
// element has one non-zero byte, in turn at each of its places.
TEST_F(NodexFormatTest, PackedComponentsReadBackExactly) {
  const std::string path = Path("packed.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  // 149 elements: nine full groups of 16 and a last group of 5.
  const int n = 16 * 9 + 5;
  // Group 1 (16 to 31) is full; i % 37 == 3 gives the isolated 3, 40, 77 and 114; 53 to 57 is a
  // run inside group 3; 76 to 79 runs to the end of group 4; 96 to 98 starts group 6; 148 is in
  // the short last group. Elements not matched stay 0.
  auto nonZero = [](int i) {
    return (i >= 16 && i < 32) || i % 37 == 3 || (i >= 53 && i < 58) || (i >= 76 && i < 80) ||
           (i >= 96 && i < 99) || i == n - 1;
  };
  std::vector<NodexComponent> written;
  for (const std::uint32_t size : {1u, 2u, 4u, 8u}) {
    NodexComponent c;
    ASSERT_EQ(GNodex_MakeComponent(&c, size, 1, n, 0), STATUS_OK);
    for (int i = 0; i < n; ++i) {
      // Byte i % size of element i is set, so the non-zero byte moves through every position in
      // the element; i % 250 + 1 is never 0.
      if (nonZero(i)) c.elements[static_cast<std::size_t>(i) * size + static_cast<std::size_t>(i) % size] = static_cast<std::uint8_t>(i % 250 + 1);
    }
    // The four element sizes go to slots 0 to 3 of subfile 6, in the order of the written vector.
    ASSERT_EQ(GNodex_WriteComponent(h, 6, static_cast<std::int32_t>(written.size()), c), STATUS_OK);
    written.push_back(std::move(c));
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  for (std::size_t k = 0; k < written.size(); ++k) {
    nodexfmt::IndexEntry e;
    ASSERT_EQ(GNodex_IndexEntryForTest(h, 6, static_cast<std::uint32_t>(k), &e), STATUS_OK);
    // A stored length under the full size shows the packed form was used.
    EXPECT_LT(e.stored, written[k].size) << "stored plain";
    NodexComponent back;
    ASSERT_EQ(GNodex_ReadComponent(h, 6, static_cast<std::int32_t>(k), &back), STATUS_OK);
    EXPECT_TRUE(SameBytes(back, written[k])) << "element size " << written[k].elementSize;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

}  // namespace
