// The component cache: its byte budget and entry count, hits served without reading the file,
// least-recently-used eviction, budget raises.
#include "Nodex/tests/nodex_testutil.h"

namespace {

using namespace nodextest;

class NodexCacheTest : public NodexTest {
 protected:
  bool Cached(NodexHandle h, int s, std::int32_t c, bool* changed = nullptr) {
    bool ch = false;
    const bool found = GNodex_Cache()->Find(h, s, c, &ch) != nullptr;
    if (changed != nullptr) *changed = ch;
    return found;
  }
  bool OnDisk(NodexHandle h, int s, std::uint32_t c) {
    nodexfmt::IndexEntry e;
    EXPECT_EQ(GNodex_IndexEntryForTest(h, s, c, &e), STATUS_OK);
    return e.offset != 0;
  }
};

TEST_F(NodexCacheTest, StartBudgetHoldsTenEntriesOfAHundredThousandBytes) {
  NodexCache* cache = GNodex_Cache();
  EXPECT_EQ(cache->budget(), 100000u);
  EXPECT_EQ(cache->entryCount(), 10u);
  FaultyIo io;
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(Path("budget.qxt"), &h), STATUS_OK);
  IoScope scope(&io);
  // Ten components of 5,000 bytes fit; the eleventh finds every entry in use.
  for (int c = 0; c < 10; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(4996, c)), STATUS_OK);
  EXPECT_EQ(io.writes, 0);
  EXPECT_EQ(cache->entriesInUse(), 10u);
  EXPECT_EQ(cache->bytesHeld(), 50000u);
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 10, Bytes(4996, 10)), STATUS_OK);
  EXPECT_TRUE(OnDisk(h, 1, 0));
  EXPECT_FALSE(OnDisk(h, 1, 1));
  EXPECT_FALSE(Cached(h, 1, 0));
  EXPECT_EQ(cache->entriesInUse(), 10u);

  // Two components of 60,000 bytes: the bytes run short, not the entries.
  ASSERT_EQ(GNodex_SetCacheBudget(100001), STATUS_OK);
  NodexComponent big;
  ASSERT_EQ(GNodex_MakeComponent(&big, 1, 1, 59996, 0), STATUS_OK);
  big.elements[0] = 1;
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 0, big), STATUS_OK);
  EXPECT_FALSE(OnDisk(h, 2, 0));
  ASSERT_EQ(GNodex_WriteComponent(h, 2, 1, big), STATUS_OK);
  EXPECT_TRUE(OnDisk(h, 2, 0));
  EXPECT_EQ(cache->entriesInUse(), 1u);
  EXPECT_EQ(cache->bytesHeld(), 60000u);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_EQ(cache->entriesInUse(), 0u);
  EXPECT_EQ(cache->bytesHeld(), 0u);
}

TEST_F(NodexCacheTest, AComponentReadTwiceIsReadFromTheFileOnce) {
  const std::string path = Path("twice.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 3, 0, Bytes(2000)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  FaultyIo io;
  IoScope scope(&io);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  NodexComponent c;
  io.reads = 0;
  io.bytesRead = 0;
  ASSERT_EQ(GNodex_ReadComponent(h, 3, 0, &c), STATUS_OK);
  EXPECT_GT(io.reads, 0);
  EXPECT_GE(io.bytesRead, 2004);
  const int afterFirst = io.reads;
  c.elements[0] = 0;  // the caller's copy is its own
  ASSERT_EQ(GNodex_ReadComponent(h, 3, 0, &c), STATUS_OK);
  EXPECT_EQ(io.reads, afterFirst);
  EXPECT_TRUE(SameBytes(c, Bytes(2000)));
  const NodexHandle before = h;
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  // The same handle number after a close finds nothing of the old file in the cache.
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  ASSERT_EQ(h, before);
  io.reads = 0;
  ASSERT_EQ(GNodex_ReadComponent(h, 3, 0, &c), STATUS_OK);
  EXPECT_GT(io.reads, 0);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexCacheTest, WritingOverAnUnchangedCopyWritesNothing) {
  const std::string path = Path("over.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 3, 0, Bytes(10)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 3, 0, &c), STATUS_OK);
  bool changed = true;
  ASSERT_TRUE(Cached(h, 3, 0, &changed));
  EXPECT_FALSE(changed);
  FaultyIo io;
  IoScope scope(&io);
  ASSERT_EQ(GNodex_WriteComponent(h, 3, 0, Bytes(10, 5)), STATUS_OK);
  EXPECT_EQ(io.writes, 0);
  ASSERT_TRUE(Cached(h, 3, 0, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(GNodex_Cache()->entriesInUse(), 1u);
  ASSERT_EQ(GNodex_ReadComponent(h, 3, 0, &c), STATUS_OK);
  EXPECT_TRUE(SameBytes(c, Bytes(10, 5)));
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_GT(io.writes, 0);
}

TEST_F(NodexCacheTest, TheLeastRecentlyUsedEntryGoesFirst) {
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(Path("lru.qxt"), &h), STATUS_OK);
  for (int c = 0; c < 10; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(100, c)), STATUS_OK);
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 1, 0, &c), STATUS_OK);  // a hit makes 0 the most recent
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 10, Bytes(100, 10)), STATUS_OK);
  EXPECT_TRUE(Cached(h, 1, 0));
  EXPECT_FALSE(Cached(h, 1, 1));
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 11, Bytes(100, 11)), STATUS_OK);
  EXPECT_FALSE(Cached(h, 1, 2));
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

TEST_F(NodexCacheTest, RaisingTheBudgetWritesEverythingBack) {
  NodexCache* cache = GNodex_Cache();
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(Path("raise.qxt"), &h), STATUS_OK);
  for (int c = 0; c < 5; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(300, c)), STATUS_OK);
  ASSERT_EQ(GNodex_SetCacheBudget(50000), STATUS_OK);
  EXPECT_EQ(cache->budget(), 100000u);
  EXPECT_EQ(cache->entriesInUse(), 5u);
  EXPECT_FALSE(OnDisk(h, 1, 0));
  ASSERT_EQ(GNodex_SetCacheBudget(1000000), STATUS_OK);
  EXPECT_EQ(cache->budget(), 1000000u);
  EXPECT_EQ(cache->entryCount(), 100u);
  EXPECT_EQ(cache->entriesInUse(), 0u);
  for (int c = 0; c < 5; ++c) EXPECT_TRUE(OnDisk(h, 1, static_cast<std::uint32_t>(c))) << c;
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

}  // namespace

namespace {

using namespace nodextest;

// A component viewed in place: from the cache when it holds the component (changes not yet written
// included), otherwise from the file; read from the file once it is not kept and pushes nothing out
// of the cache, read again it is kept.
TEST_F(NodexCacheTest, AViewedComponentIsKeptOnlyWhenReadAgain) {
  const std::string path = Path("once.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  NodexComponent sparse;
  ASSERT_EQ(GNodex_MakeComponent(&sparse, 8, 1, 100, 0), STATUS_OK);
  sparse.elements[8 * 17] = 5;
  sparse.elements[8 * 99 + 7] = 1;
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 0, Bytes(3000, 1)), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 1, Bytes(3000, 2)), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 2, sparse), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 4, Bytes(10, 4)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  FaultyIo io;
  IoScope scope(&io);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  NodexCache* cache = GNodex_Cache();
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 1, 1, &c), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 1, 4, Bytes(12, 9)), STATUS_OK);
  const std::uint32_t inUse = cache->entriesInUse();
  const std::uint32_t held = cache->bytesHeld();
  struct Case {
    std::int32_t component;
    NodexComponent expected;
    bool stored;  // in the file and not in the cache
  };
  NodexComponent empty;
  ASSERT_EQ(GNodex_MakeComponent(&empty, 2, 1, 0, 0), STATUS_OK);
  std::vector<Case> cases;
  cases.push_back({0, Bytes(3000, 1), true});    // stored plain
  cases.push_back({1, Bytes(3000, 2), false});   // cached
  cases.push_back({2, std::move(sparse), true});  // stored packed
  cases.push_back({3, std::move(empty), false});  // an empty slot
  cases.push_back({4, Bytes(12, 9), false});     // changed in the cache, not yet written
  std::uint32_t kept = 0;
  for (const Case& k : cases) {
    for (int round = 0; round < 3; ++round) {
      io.reads = 0;
      const NodexComponent* view = nullptr;
      ASSERT_EQ(GNodex_ViewComponent(h, 1, k.component, &view), STATUS_OK) << k.component;
      ASSERT_NE(view, nullptr);
      EXPECT_TRUE(SameBytes(*view, k.expected)) << k.component << ", round " << round;
      EXPECT_EQ(io.reads > 0, k.stored && round < 2) << k.component << ", round " << round;
      if (k.stored && round == 1) ++kept;
      EXPECT_EQ(cache->entriesInUse(), inUse + kept) << k.component << ", round " << round;
    }
  }
  EXPECT_EQ(kept, 2u);
  EXPECT_GT(cache->bytesHeld(), held);
  const NodexComponent* view = nullptr;
  EXPECT_EQ(GNodex_ViewComponent(h, 1, 5, &view), NODEX_NO_SUCH_COMPONENT);
  EXPECT_EQ(GNodex_ViewComponent(h, 32, 0, &view), STATUS_FAILURE);
  EXPECT_EQ(GNodex_ViewComponent(h, 1, 0, nullptr), STATUS_NULL_POINTER);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_EQ(GNodex_ViewComponent(h, 1, 0, &view), NODEX_BAD_HANDLE);
}

// A read never writes, even with changes waiting in the cache and in the index: with every write
// failing (a full disk), reads across index blocks and subfiles all succeed, nothing is noted as a
// failed change, and the changes are all saved once writes work again.
TEST_F(NodexCacheTest, AReadNeverWritesWhatWaits) {
  const std::string path = Path("reads.qxt");
  constexpr int kTwoLevel = 5000;  // subfile 1 needs two index blocks
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  for (int c = 0; c < kTwoLevel; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(40, c)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  // Changes in both index blocks of subfile 1, written back by the later writes; then ten new
  // components of subfile 3, past the saved size, fill every entry of the cache.
  for (int c : {3, 4500, 7, 4900}) ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(60, c + 1)), STATUS_OK);
  for (int c = 0; c < 10; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(4000, c + 2)), STATUS_OK);

  FaultyIo io;
  io.failWritesAfter = 0;
  io.writeErrno = ENOSPC;
  io.failSync = true;
  {
    IoScope scope(&io);
    NodexComponent copy;
    const NodexComponent* view = nullptr;
    for (int round = 0; round < 2; ++round) {
      for (int c : {0, 4500, 1, 4097, 3, 4900, 2, 4098}) {
        ASSERT_EQ(GNodex_ReadComponent(h, 1, c, &copy), STATUS_OK) << c;
        ASSERT_EQ(GNodex_ViewComponent(h, 1, c + 10, &view), STATUS_OK) << c;
      }
    }
    for (int c = 0; c < 10; ++c) {
      ASSERT_EQ(GNodex_ReadComponent(h, 3, c, &copy), STATUS_OK);
      EXPECT_TRUE(SameBytes(copy, Bytes(4000, c + 2))) << c;
    }
    Status failure = STATUS_OK;
    ASSERT_EQ(GNodex_GetChangeFailure(h, &failure), STATUS_OK);
    EXPECT_EQ(failure, STATUS_OK);
    EXPECT_EQ(io.syncs, 0);
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  NodexComponent c;
  for (int i : {0, 3, 7, 4500, 4900, 4999}) {
    ASSERT_EQ(GNodex_ReadComponent(h, 1, i, &c), STATUS_OK);
    const bool changed = i == 3 || i == 7 || i == 4500 || i == 4900;
    EXPECT_TRUE(SameBytes(c, changed ? Bytes(60, i + 1) : Bytes(40, i))) << i;
  }
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(GNodex_ReadComponent(h, 3, i, &c), STATUS_OK);
    EXPECT_TRUE(SameBytes(c, Bytes(4000, i + 2))) << i;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

}  // namespace

namespace {

using namespace nodextest;

class NodexReadAheadTest : public NodexTest {
 protected:
  static constexpr int kSize = 196;  // 200 bytes stored
  // Three read-ahead stretches and a part, so that a walk takes several reads and a walk backwards
  // leaves the buffer.
  static constexpr int kCount = static_cast<int>(NodexFile::kReadAheadBytes) * 7 / 2 / 200;

  // A file of kCount components of kSize bytes, written in order and so laid out in order.
  std::string MakeFile(const char* name) {
    const std::string path = Path(name);
    NodexHandle h = NODEX_NO_FILE;
    EXPECT_EQ(GNodex_Create(path, &h), STATUS_OK);
    for (int c = 0; c < kCount; ++c) EXPECT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(kSize, c)), STATUS_OK);
    EXPECT_EQ(GNodex_Close(&h), STATUS_OK);
    return path;
  }
};

// Components read in the order of the file come from a few large reads; read in another order,
// each is read alone.
TEST_F(NodexReadAheadTest, ReadsInFileOrderShareLargeReads) {
  const std::string path = MakeFile("order.qxt");
  FaultyIo io;
  IoScope scope(&io);
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  const NodexComponent* view = nullptr;
  ASSERT_EQ(GNodex_ViewComponent(h, 1, 0, &view), STATUS_OK);
  io.reads = 0;
  for (int c = 1; c < kCount; ++c) {
    ASSERT_EQ(GNodex_ViewComponent(h, 1, c, &view), STATUS_OK);
    ASSERT_TRUE(SameBytes(*view, Bytes(kSize, c))) << c;
  }
  const int stretch = static_cast<int>(NodexFile::kReadAheadBytes);
  EXPECT_LE(io.reads, (kCount * 200 + stretch - 1) / stretch + 2);
  io.reads = 0;
  NodexComponent copy;
  for (int c = kCount - 1; c >= 0; c -= 2) {
    ASSERT_EQ(GNodex_ReadComponent(h, 1, c, &copy), STATUS_OK);
    ASSERT_TRUE(SameBytes(copy, Bytes(kSize, c))) << c;
  }
  // The last stretch is still in the buffer; below it every read is the component's own.
  EXPECT_GT(io.reads, kCount / 2 - stretch / 400 - 2);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Walks through the file in order keep nothing in the cache, however often they are repeated; a
// component read alone twice is kept, but not across a close.
TEST_F(NodexReadAheadTest, WalksInFileOrderKeepNothing) {
  const std::string path = MakeFile("walk.qxt");
  NodexCache* cache = GNodex_Cache();
  NodexHandle h = NODEX_NO_FILE;
  const NodexComponent* view = nullptr;
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  ASSERT_EQ(GNodex_ViewComponent(h, 1, 0, &view), STATUS_OK);  // read alone
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  ASSERT_EQ(GNodex_SetCacheBudget(20000000), STATUS_OK);  // room for every component
  std::uint32_t kept[4] = {};
  for (int walk = 1; walk <= 3; ++walk) {
    for (int c = 0; c < kCount; ++c) {
      ASSERT_EQ(GNodex_ViewComponent(h, 1, c, &view), STATUS_OK);
      ASSERT_TRUE(SameBytes(*view, Bytes(kSize, c))) << c;
    }
    kept[walk] = cache->entriesInUse();
  }
  // Only the components that do not follow their neighbour in the file (component 0, those put in
  // the holes the growing index left, and the ones after them) are read alone: the second time
  // they are kept.
  EXPECT_EQ(kept[1], 0u);
  EXPECT_GE(kept[2], 1u);
  EXPECT_LE(kept[2], static_cast<std::uint32_t>(kCount / 50));
  EXPECT_EQ(kept[3], kept[2]);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// In a file open for update, reading ahead never writes a save's waiting overwrites before their
// time: a walk over rewritten components that waits for the journal and on into components added
// past the saved size reads them without a sync.
TEST_F(NodexReadAheadTest, ReadingAheadLeavesWaitingOverwritesWaiting) {
  const std::string path = MakeFile("waiting.qxt");
  FaultyIo io;
  IoScope scope(&io);
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  // Ten rewritten in place, then eleven added: the cache of ten entries writes the rewritten ones
  // back (they wait for the journal) and the added ones past the saved size.
  for (int c = kCount - 10; c < kCount + 11; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(kSize, c + 5)), STATUS_OK);
  io.syncs = 0;
  NodexComponent copy;
  for (int c = kCount - 15; c < kCount + 11; ++c) {
    ASSERT_EQ(GNodex_ReadComponent(h, 1, c, &copy), STATUS_OK);
    EXPECT_TRUE(SameBytes(copy, Bytes(kSize, c < kCount - 10 ? c : c + 5))) << c;
  }
  EXPECT_EQ(io.syncs, 0);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Bytes read ahead are never shown once the file has changed under them: components rewritten in
// place and written back are read as they are now.
TEST_F(NodexReadAheadTest, ReadAheadNeverShowsBytesSinceOverwritten) {
  const std::string path = MakeFile("rewrite.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  std::vector<int> seed(kCount);
  for (int c = 0; c < kCount; ++c) seed[static_cast<std::size_t>(c)] = c;
  const NodexComponent* view = nullptr;
  for (int round = 1; round <= 3; ++round) {
    // The first half read in order (its bytes read ahead), then every third component of it
    // rewritten, the same size: all but the last few are pushed out of the cache to their places in
    // the file.
    for (int c = 0; c < kCount / 2; ++c) ASSERT_EQ(GNodex_ViewComponent(h, 1, c, &view), STATUS_OK);
    for (int c = 0; c < kCount / 2; c += 3) {
      seed[static_cast<std::size_t>(c)] = c + 7 * round;
      ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(kSize, c + 7 * round)), STATUS_OK);
    }
    // Read back from the end: no read starts a new read-ahead, so the bytes read before the writes
    // would be shown if they were kept.
    for (int c = kCount - 1; c >= 0; --c) {
      ASSERT_EQ(GNodex_ViewComponent(h, 1, c, &view), STATUS_OK);
      ASSERT_TRUE(SameBytes(*view, Bytes(kSize, seed[static_cast<std::size_t>(c)]))) << "round " << round << ", " << c;
    }
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// A walk in file order through a file open for reading only views its components where they were
// read ahead, and every view held keeps its bytes while the walk reads on, past the file's close;
// in a file open for update every read is a copy of its own.
TEST_F(NodexReadAheadTest, ViewsHeldKeepTheirBytesWhileTheWalkReadsOn) {
  const std::string path = MakeFile("views.qxt");
  const auto same = [](const NodexComponent& c, int seed) {
    const NodexComponent want = Bytes(kSize, seed);
    return c.elementSize == 1 && c.rank == 1 && c.dimension1 == kSize &&
           std::memcmp(c.elements, want.elements, static_cast<std::size_t>(kSize)) == 0;
  };
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  std::vector<NodexComponent> read(static_cast<std::size_t>(kCount));
  std::vector<std::shared_ptr<const void>> keep(static_cast<std::size_t>(kCount));
  int viewed = 0;
  for (int c = 0; c < kCount; ++c) {
    const auto k = static_cast<std::size_t>(c);
    ASSERT_EQ(GNodex_ReadComponentView(h, 1, c, &read[k], &keep[k]), STATUS_OK);
    ASSERT_TRUE(same(read[k], c)) << c;
    if (keep[k] != nullptr) {
      ++viewed;
      EXPECT_EQ(read[k].buffer, nullptr) << c;
    }
  }
  // Component 0 and the first of the components put in the holes the growing index left are read
  // alone.
  EXPECT_GE(viewed, kCount - kCount / 50);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  for (int c = 0; c < kCount; ++c) ASSERT_TRUE(same(read[static_cast<std::size_t>(c)], c)) << c;

  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  for (int c = 0; c < kCount; ++c) {
    const auto k = static_cast<std::size_t>(c);
    ASSERT_EQ(GNodex_ReadComponentView(h, 1, c, &read[k], &keep[k]), STATUS_OK);
    ASSERT_TRUE(same(read[k], c)) << c;
    ASSERT_EQ(keep[k], nullptr) << c;
    ASSERT_NE(read[k].buffer, nullptr) << c;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// A walk in file order that writes each component back grown (so it moves past the end of the
// file) keeps reading a stretch at a time: the writes land outside the bytes read ahead. The
// components read back as last written.
TEST_F(NodexReadAheadTest, WritesElsewhereKeepTheBytesReadAhead) {
  const std::string path = MakeFile("elsewhere.qxt");
  FaultyIo io;
  IoScope scope(&io);
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  const NodexComponent* view = nullptr;
  ASSERT_EQ(GNodex_ViewComponent(h, 1, 0, &view), STATUS_OK);
  io.reads = 0;
  for (int c = 1; c < kCount; ++c) {
    ASSERT_EQ(GNodex_ViewComponent(h, 1, c, &view), STATUS_OK);
    ASSERT_TRUE(SameBytes(*view, Bytes(kSize, c))) << c;
    ASSERT_EQ(GNodex_WriteComponent(h, 1, c, Bytes(kSize * 2, c + 3)), STATUS_OK);
  }
  // A few reads a stretch (the stretch itself, index blocks the writes need), never one a component.
  EXPECT_LE(io.reads, kCount / 100);
  NodexComponent copy;
  for (int c = 1; c < kCount; ++c) {
    ASSERT_EQ(GNodex_ReadComponent(h, 1, c, &copy), STATUS_OK);
    ASSERT_TRUE(SameBytes(copy, Bytes(kSize * 2, c + 3))) << c;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

}  // namespace
