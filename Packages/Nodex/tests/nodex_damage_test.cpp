// Damaged record files: every kind of damage gets a status and a pending message, leaves no slot
// in use and is never written to; truncations and flipped bytes anywhere never crash.
#include <unistd.h>

#include <functional>

#include "Nodex/tests/nodex_testutil.h"

namespace {

using namespace nodextest;

// Offsets in the fixture that the damage cases aim at.
struct Layout {
  std::uint32_t index5 = 0;      // one-level index table of subfile 5
  std::uint32_t packed = 0;      // component 5/0 (packed)
  std::uint32_t plain = 0;       // component 5/1 (plain)
  std::uint32_t top20 = 0;       // top table of subfile 20 (two-level)
};

class NodexDamageTest : public NodexTest {
 protected:
  void SetUp() override {
    NodexTest::SetUp();
    fixture_ = Path("fixture.qxt");
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Create(fixture_, &h), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 0, 0, Bytes(195)), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 5, 0, Vector<std::int32_t>({0, 5, 0, 0, 7})), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 5, 1, Bytes(50)), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 5, 2, Vector<double>({1.5, 0.0, -2.0})), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 20, 0, Bytes(20)), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 20, 4100, Bytes(30)), STATUS_OK);
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
    // The rewrite of 5/3 happens in a second session, after the first commit, so the fixture also
    // carries a free-list hole left by a later session.
    ASSERT_EQ(GNodex_Open(fixture_, 0, &h), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 5, 3, Bytes(10)), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 5, 3, Bytes(400)), STATUS_OK);  // a hole in the free list
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
    bytes_ = testenv::ReadFile(fixture_);
    // Offsets are taken from the bytes as written rather than assumed, so the damage cases keep
    // aiming at the right fields if the fixture's layout shifts.
    layout_.index5 = DirOf(bytes_, 5).indexOffset;
    // Index entries are 8 bytes apart and start with a 32-bit offset, so entry 0 at index5 gives
    // where 5/0 is stored, and entry 1 at index5 + 8 gives 5/1.
    layout_.packed = Le32(bytes_, layout_.index5);
    layout_.plain = Le32(bytes_, layout_.index5 + 8);
    // Subfile 20 holds component 4100, so its index offset points at a top table rather than a
    // one-level table.
    layout_.top20 = DirOf(bytes_, 20).indexOffset;
  }

  // Reads every component of every subfile; the first failure.
  static Status ReadAll(NodexHandle h) {
    NodexComponent c;
    // Walks subfiles 0 to NODEX_SUBFILE_COUNT - 1 and every component up to each reported count,
    // so a damaged index entry anywhere is reached; components beyond the count are never asked
    // for.
    for (int s = 0; s < NODEX_SUBFILE_COUNT; ++s) {
      std::int32_t count = 0;
      const Status st = GNodex_GetComponentCount(h, s, &count);
      if (st != STATUS_OK) return st;
      for (std::int32_t i = 0; i < count; ++i) {
        const Status r = GNodex_ReadComponent(h, s, i, &c);
        if (r != STATUS_OK) return r;
      }
    }
    return STATUS_OK;
  }

  // Opens the damaged bytes read-only and for update and reads everything; checks the outcome and
  // that nothing was written.
  void Expect(const std::string& name, const std::string& damaged, Status openStatus, Status readStatus) {
    const std::string path = Path("damaged.qxt");
    testenv::WriteFile(path, damaged);
    for (int mode : {NODEX_OPEN_READ_ONLY, 0}) {
      (void)GLog_Clear();
      // Starts from a nonzero handle so that a refused open is seen to reset it to NODEX_NO_FILE
      // rather than leave it as it was.
      NodexHandle h = 7;
      EXPECT_EQ(GNodex_Open(path, mode, &h), openStatus) << name << " mode " << mode;
      // When the open is refused, readStatus is never used, which is why the refused cases below
      // pass 0 for it.
      if (openStatus != STATUS_OK) {
        EXPECT_EQ(h, NODEX_NO_FILE) << name;
        EXPECT_EQ(OpenSlots(), 0) << name;
      } else {
        EXPECT_EQ(ReadAll(h), readStatus) << name << " mode " << mode;
        ASSERT_EQ(GNodex_Close(&h), STATUS_OK) << name;
      }
      // A damage status, whether from the open or from a later read, must come with a pending
      // message naming the damage; other statuses such as 5013 are not checked for a message.
      if (openStatus == NODEX_NOT_RECORD_FILE || readStatus == NODEX_NOT_RECORD_FILE) {
        EXPECT_NE(PendingMessage().find("is damaged"), std::string::npos) << name;
      }
      // Both modes are run against the same file, so this also shows that an open for update of
      // damaged bytes writes nothing, not even on close.
      EXPECT_EQ(testenv::ReadFile(path), damaged) << name << ": the damaged file was written to";
    }
  }

  std::string fixture_;
  std::string bytes_;
  Layout layout_;
};

TEST_F(NodexDamageTest, TheFixtureIsSound) { Expect("fixture", bytes_, STATUS_OK, STATUS_OK); }

TEST_F(NodexDamageTest, EachKindOfDamageHasItsStatus) {
  const Layout L = layout_;
  // The size lets cases aim offsets at or just before the end of the file.
  const std::uint32_t size = static_cast<std::uint32_t>(bytes_.size());
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
    Status open;
    Status read;
  };
  // dir5 is 544 + 70 = 614 and dir20 is 544 + 280 = 824; the cases write the index offset at +0,
  // the capacity at +4 and the count at +8 of these.
  const std::uint32_t dir5 = 544 + 14 * 5;
  const std::uint32_t dir20 = 544 + 14 * 20;
  // Each case damages a fresh copy of the fixture and states the status wanted at the open and,
  // when the open succeeds, at the first failing read.
  const Case cases[] = {
      {"empty file", [](std::string* b) { b->clear(); }, NODEX_NOT_RECORD_FILE, 0},
      {"31 bytes", [](std::string* b) { b->resize(31); }, NODEX_NOT_RECORD_FILE, 0},
      {"header only", [](std::string* b) { b->resize(32); }, 5013, 0},
      {"directory cut short", [](std::string* b) { b->resize(900); }, 5013, 0},
      {"data area cut off", [](std::string* b) { b->resize(992); }, NODEX_NOT_RECORD_FILE, 0},
      {"index in the header", [&](std::string* b) { SetLe32(b, dir5, 100); }, NODEX_NOT_RECORD_FILE, 0},
      {"index past the end", [&](std::string* b) { SetLe32(b, dir5, size - 8); }, NODEX_NOT_RECORD_FILE, 0},
      {"capacity not a power of two", [&](std::string* b) { SetLe32(b, dir5 + 4, 6); }, NODEX_NOT_RECORD_FILE, 0},
      {"capacity too large", [&](std::string* b) { SetLe32(b, dir5 + 4, 0x80000000u); }, NODEX_NOT_RECORD_FILE, 0},
      {"count above capacity", [&](std::string* b) { SetLe32(b, dir5 + 8, 9); }, NODEX_NOT_RECORD_FILE, 0},
      {"count out of range", [&](std::string* b) { SetLe32(b, dir5 + 8, 0xFFFFFFFFu); }, NODEX_NOT_RECORD_FILE, 0},
      {"two-level capacity 5000", [&](std::string* b) { SetLe32(b, dir20 + 4, 5000); }, NODEX_NOT_RECORD_FILE, 0},
      {"two-level index larger than the file",
       [&](std::string* b) { SetLe32(b, dir20 + 4, 4096 * 64); }, NODEX_NOT_RECORD_FILE, 0},
      {"index block past the end", [&](std::string* b) { SetLe32(b, L.top20 + 4, size - 100); },
       NODEX_NOT_RECORD_FILE, 0},
      {"index block in the header", [&](std::string* b) { SetLe32(b, L.top20, 40); }, STATUS_OK, NODEX_NOT_RECORD_FILE},
      {"component past the end", [&](std::string* b) { SetLe32(b, L.index5 + 8, size - 10); }, NODEX_NOT_RECORD_FILE,
       0},
      // Where the next write would go: refused before anything could be written over it.
      {"component just past the end",
       [&](std::string* b) {
         // Entry 2 of subfile 5 is pointed at exactly the file size, the first byte past the end,
         // with both 16-bit length fields set, so the claim begins where the file ends.
         SetLe32(b, L.index5 + 16, size);
         SetLe16(b, L.index5 + 16 + 4, 54);
         SetLe16(b, L.index5 + 16 + 6, 70);
       },
       NODEX_NOT_RECORD_FILE, 0},
      {"component in the directory", [&](std::string* b) { SetLe32(b, L.index5 + 8, 600); }, STATUS_OK,
       NODEX_NOT_RECORD_FILE},
      {"stored above allocated", [&](std::string* b) { SetLe16(b, L.index5 + 8 + 4, 200); }, STATUS_OK,
       NODEX_NOT_RECORD_FILE},
      {"stored length 1", [&](std::string* b) { SetLe16(b, L.index5 + 8 + 4, 1); }, STATUS_OK, NODEX_NOT_RECORD_FILE},
      {"stored shorter than its dimensions", [&](std::string* b) { SetLe16(b, L.index5 + 8 + 4, 30); }, STATUS_OK,
       NODEX_NOT_RECORD_FILE},
      {"rank 3", [&](std::string* b) { (*b)[L.plain + 1] = 3; }, STATUS_OK, NODEX_NOT_RECORD_FILE},
      {"element size 3", [&](std::string* b) { (*b)[L.plain] = 3; }, STATUS_OK, NODEX_NOT_RECORD_FILE},
      {"packed element size 5", [&](std::string* b) { (*b)[L.packed] = static_cast<char>(0x85); }, STATUS_OK,
       NODEX_NOT_RECORD_FILE},
      {"impossible size",
       [&](std::string* b) {
         (*b)[L.plain] = 8;
         (*b)[L.plain + 1] = 2;
         // With element size 8, rank 2 and dimensions 300 by 300 the data would need 8 × 300 × 300
         // = 720000 bytes, more than any 16-bit length field in an entry can hold.
         SetLe16(b, L.plain + 2, 300);
         SetLe16(b, L.plain + 4, 300);
       },
       STATUS_OK, NODEX_NOT_RECORD_FILE},
      {"packed bitmap claims too much", [&](std::string* b) { SetLe16(b, L.packed + 4, 0xF800); }, STATUS_OK,
       NODEX_NOT_RECORD_FILE},
      {"packed bitmap past the elements", [&](std::string* b) { SetLe16(b, L.packed + 4, 0x4804); }, STATUS_OK,
       NODEX_NOT_RECORD_FILE},
      {"packed dimension grown", [&](std::string* b) { SetLe16(b, L.packed + 2, 40); }, STATUS_OK, NODEX_NOT_RECORD_FILE},
  };
  // Cases share nothing: each starts from bytes_ again, so one damage never hides behind another.
  for (const Case& c : cases) {
    std::string damaged = bytes_;
    c.damage(&damaged);
    Expect(c.name, damaged, c.open, c.read);
  }
}

TEST_F(NodexDamageTest, HolesOutsideTheDataAreaAreNeverUsed) {
  std::string damaged = bytes_;
  // Two holes that would hand out the header and the directory, one past the end of the file.
  SetLe32(&damaged, 32, 0);
  SetLe32(&damaged, 36, 600);
  SetLe32(&damaged, 40, 500);
  SetLe32(&damaged, 44, 600);
  // The third hole starts at the file size, 5000 bytes past the end.
  SetLe32(&damaged, 48, static_cast<std::uint32_t>(damaged.size()));
  SetLe32(&damaged, 52, 5000);
  const std::string path = Path("holes.qxt");
  testenv::WriteFile(path, damaged);
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  // Eight components of 100 to 380 bytes give the allocator several chances to take any of the
  // planted holes.
  for (int c = 0; c < 8; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 9, c, Bytes(100 + 40 * c, c)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  const std::string after = testenv::ReadFile(path);
  // The first 32 bytes come through the writes unchanged, so no component was written over the
  // start of the file.
  EXPECT_EQ(after.substr(0, 32), damaged.substr(0, 32));
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(ReadAll(h), STATUS_OK);
  NodexComponent c;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(GNodex_ReadComponent(h, 9, i, &c), STATUS_OK);
    // Each component reads back its own bytes, so none was placed over another or over the
    // directory.
    EXPECT_TRUE(SameBytes(c, Bytes(100 + 40 * i, i))) << i;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Index entries that claim the same bytes (a component and another component, or an index): the
// file still reads, but nothing that would free or overwrite those bytes is done; the write-back
// fails with 6473 and writes nothing, and the file can then be given up with GNodex_Discard.
TEST_F(NodexDamageTest, PartsClaimingTheSameBytesAreNeitherFreedNorOverwritten) {
  const Layout L = layout_;
  // entry1 and entry2 are the 8-byte index entries of 5/1 and 5/2.
  const std::uint32_t entry1 = L.index5 + 8;
  const std::uint32_t entry2 = L.index5 + 16;
  // The first word of the top table is taken as the offset of index block 0; its first 8 bytes are
  // the entry of 20/0.
  const std::uint32_t block20 = Le32(bytes_, L.top20);  // index block 0 of subfile 20; entry 0 is 20/0
  struct Key {
    int subfile;
    std::int32_t component;
  };
  enum class Action { kWrite, kEmpty, kDeleteSubfile };
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
    std::vector<Key> readFirst;
    Action action;
    Key target;
    int length;  // of the component written
  };
  // Copies the entry of 5/1 over the entry of 5/2, so both components claim the same offset and
  // lengths.
  auto sameAs1 = [&](std::string* b) { b->replace(entry2, 8, bytes_.substr(entry1, 8)); };
  const Case cases[] = {
      {"same bytes, the other one moves", sameAs1, {{5, 1}, {5, 2}}, Action::kWrite, {5, 2}, 300},
      {"same bytes, rewritten in place", sameAs1, {{5, 1}, {5, 2}}, Action::kWrite, {5, 1}, 50},
      {"same bytes, shorter in place", sameAs1, {{5, 2}}, Action::kWrite, {5, 2}, 10},
      {"same bytes, emptied", sameAs1, {{5, 2}}, Action::kEmpty, {5, 2}, 0},
      {"same bytes, subfile deleted", sameAs1, {{5, 0}}, Action::kDeleteSubfile, {5, 0}, 0},
      {"a longer claim over the same start",
       [&](std::string* b) {
         sameAs1(b);
         // The copy keeps the same start but its 16-bit field at +6 grows by 6, so the second
         // claim runs past the first.
         SetLe16(b, entry2 + 6, static_cast<std::uint16_t>(Le16(bytes_, entry1 + 6) + 6));
       },
       {{5, 1}, {5, 2}}, Action::kWrite, {5, 1}, 300},
      {"a component in its own index", [&](std::string* b) { SetLe32(b, entry2, L.index5); SetLe16(b, entry2 + 4, 8); SetLe16(b, entry2 + 6, 8); },
       {{5, 0}}, Action::kWrite, {5, 1}, 20},
      {"a component of another subfile",
       [&](std::string* b) { b->replace(block20, 8, bytes_.substr(entry1, 8)); },
       {{5, 1}, {20, 0}}, Action::kWrite, {5, 1}, 300},
  };
  const std::string path = Path("overlap.qxt");
  for (const Case& c : cases) {
    std::string damaged = bytes_;
    c.damage(&damaged);
    ::unlink(path.c_str());
    testenv::WriteFile(path, damaged);
    (void)GLog_Clear();
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK) << c.name;
    NodexComponent read;
    // Reading the claimants first shows the shared bytes still read; it also makes the session
    // load those entries before the change.
    for (const Key& k : c.readFirst) EXPECT_EQ(GNodex_ReadComponent(h, k.subfile, k.component, &read), STATUS_OK) << c.name;
    Status st = STATUS_OK;
    // Each action would free or overwrite the shared bytes: a write moves or rewrites in place,
    // emptying frees, and deleting the subfile frees all its components.
    switch (c.action) {
      case Action::kWrite:
        ASSERT_EQ(GNodex_WriteComponent(h, c.target.subfile, c.target.component, Bytes(c.length, 99)), STATUS_OK);
        st = GNodex_Close(&h);
        break;
      case Action::kEmpty:
        ASSERT_EQ(GNodex_WriteComponent(h, c.target.subfile, c.target.component, Vector<std::int16_t>({})), STATUS_OK);
        st = GNodex_Close(&h);
        break;
      case Action::kDeleteSubfile:
        st = GNodex_DeleteSubfile(h, c.target.subfile);
        // The damage may be reported at the delete itself or only at the close; either way st ends
        // as the damage status.
        if (st == STATUS_OK) st = GNodex_Close(&h);
        break;
    }
    EXPECT_EQ(st, NODEX_NOT_RECORD_FILE) << c.name;
    EXPECT_NE(PendingMessage().find("is damaged"), std::string::npos) << c.name;
    // A failed close leaves the handle open, so the test must give the session up with
    // GNodex_Discard and then check the file.
    ASSERT_NE(h, NODEX_NO_FILE) << c.name;
    ASSERT_EQ(GNodex_Discard(&h), STATUS_OK) << c.name;
    // Byte-for-byte equality shows the refused session wrote nothing to the file.
    EXPECT_EQ(testenv::ReadFile(path), damaged) << c.name << ": the damaged file was written to";
    ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK) << c.name;
    // Whatever the case, 5/1 still reads its original 50 bytes.
    ASSERT_EQ(GNodex_ReadComponent(h, 5, 1, &read), STATUS_OK) << c.name;
    EXPECT_TRUE(SameBytes(read, Bytes(50))) << c.name;
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  }
}

// A file cut anywhere past its directory is refused at the open, in both modes, with a message
// that says so; the bytes of the file stay as they are.
TEST_F(NodexDamageTest, AFileCutShortIsRefusedAtOpen) {
  // Every cut length is tried within about 100 bytes of either end (from 992 up to 1100 and near
  // the full size); between those, every 37th.
  for (std::size_t n = 992; n < bytes_.size(); n += (n < 1100 || n + 100 > bytes_.size() ? 1 : 37)) {
    Expect("cut at " + std::to_string(n), bytes_.substr(0, n), NODEX_NOT_RECORD_FILE, 0);
    // Expect leaves the last pending message in place, so it can be checked for its wording here.
    const std::string why = PendingMessage();
    EXPECT_TRUE(why.find("cut short") != std::string::npos || why.find("outside the file") != std::string::npos) << n;
  }
}

// What does not touch the shared bytes goes on as usual, and a free hole over bytes in use is
// forgotten instead of handed out.
TEST_F(NodexDamageTest, AroundSharedBytesTheFileStaysWritable) {
  const std::uint32_t entry1 = layout_.index5 + 8;
  std::string damaged = bytes_;
  // As in sameAs1, 5/2's entry now claims 5/1's bytes.
  damaged.replace(layout_.index5 + 16, 8, bytes_.substr(entry1, 8));
  std::uint32_t freeHole = 0;
  while (Le32(damaged, 32 + 8 * freeHole + 4) != 0) ++freeHole;
  const std::uint32_t holeAt = 32 + 8 * freeHole;
  // Plants a 200-byte hole starting at 5/1's data, over bytes that two entries still claim.
  SetLe32(&damaged, holeAt, layout_.plain);
  SetLe32(&damaged, holeAt + 4, 200);
  const std::string path = Path("around.qxt");
  testenv::WriteFile(path, damaged);
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  EXPECT_EQ(ReadAll(h), STATUS_OK);
  // 120 bytes would fit the planted hole, so this write is the one that would hand it out.
  ASSERT_EQ(GNodex_WriteComponent(h, 9, 0, Bytes(120, 3)), STATUS_OK);   // would fit the hole
  ASSERT_EQ(GNodex_WriteComponent(h, 5, 3, Bytes(400, 5)), STATUS_OK);   // in place
  ASSERT_EQ(GNodex_WriteComponent(h, 5, 0, Bytes(30, 6)), STATUS_OK);    // moves
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  const std::string after = testenv::ReadFile(path);
  // None of the first 64 free-list slots still starts at 5/1's data.
  for (std::uint32_t i = 0; i < 64; ++i) EXPECT_NE(Le32(after, 32 + 8 * i), layout_.plain) << "the hole was kept";
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  NodexComponent c;
  struct Want {
    int subfile, component, length, seed;
  };
  // 5/2 shares 5/1's entry, so it too must read as the original 50 bytes; the three new writes
  // read back with their own seeds.
  for (const Want& w : {Want{5, 1, 50, 0}, Want{5, 2, 50, 0}, Want{9, 0, 120, 3}, Want{5, 3, 400, 5}, Want{5, 0, 30, 6}}) {
    ASSERT_EQ(GNodex_ReadComponent(h, w.subfile, w.component, &c), STATUS_OK);
    EXPECT_TRUE(SameBytes(c, Bytes(w.length, w.seed))) << w.subfile << "/" << w.component;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Every prefix of the file, and every byte of the header, directory and index regions flipped:
// a status each time, never a crash, an out-of-bounds read (under the sanitizers), a slot left in
// use or a write.
TEST_F(NodexDamageTest, TruncatedAndFlippedFilesNeverCrash) {
  const std::string path = Path("sweep.qxt");
  auto attempt = [&](const std::string& damaged, int mode) {
    ::unlink(path.c_str());  // a fresh file each time: rewriting one in place makes the system flush it
    testenv::WriteFile(path, damaged);
    NodexHandle h = NODEX_NO_FILE;
    Status st = GNodex_Open(path, mode, &h);
    if (st == STATUS_OK) {
      st = ReadAll(h);
      EXPECT_EQ(GNodex_Close(&h), STATUS_OK);
    }
    // Only these three statuses are allowed; 5013 is the status the refused cases above also give
    // for the shortest cuts.
    EXPECT_TRUE(st == STATUS_OK || st == NODEX_NOT_RECORD_FILE || st == 5013) << st;
    EXPECT_EQ(OpenSlots(), 0);
    EXPECT_EQ(testenv::ReadFile(path), damaged);
  };
  std::vector<std::size_t> cuts;
  // Every prefix up to 1200 bytes, then every 61st length.
  for (std::size_t n = 0; n < bytes_.size(); n += (n < 1200 ? 1 : 61)) cuts.push_back(n);
  for (std::size_t n : cuts) attempt(bytes_.substr(0, n), NODEX_OPEN_READ_ONLY);
  std::vector<std::size_t> flips;
  // Every byte below offset 992 is flipped, then 40 bytes from each recorded offset, stopping at
  // the end of the file.
  for (std::size_t i = 0; i < 992; ++i) flips.push_back(i);
  for (std::uint32_t base : {layout_.index5, layout_.top20, layout_.packed, layout_.plain}) {
    for (std::uint32_t i = 0; i < 40 && base + i < bytes_.size(); ++i) flips.push_back(base + i);
  }
  for (std::size_t i : flips) {
    // Three masks per byte: the lowest bit, the highest bit and all eight bits.
    for (unsigned char mask : {0x01, 0x80, 0xFF}) {
      std::string damaged = bytes_;
      damaged[i] = static_cast<char>(damaged[i] ^ mask);
      // Even offsets are opened read-only and odd ones for update, so both modes see flips across
      // the whole range.
      attempt(damaged, i % 2 == 0 ? NODEX_OPEN_READ_ONLY : 0);
    }
  }
}

}  // namespace
