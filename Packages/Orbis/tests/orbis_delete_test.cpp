// Closing and deleting a table whose record file cannot be written back: a plain close reports the
// failure and keeps the table open with its changes; close-and-delete gives the file up unwritten,
// frees the handle and deletes the file.
#include <cerrno>
#include <functional>

#include "Nodex/nodexio_p.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

constexpr int kSpareSubfile = 9;  // a subfile the table layout leaves alone


class OrbisDeleteTest : public OrbisTest {
 protected:
  void TearDown() override {
    GNodex_SetIoForTest(nullptr);
    OrbisTest::TearDown();
  }
  static int RecordFilesOpen() {
    int n = 0;
    for (NodexHandle h = 0; h < NODEX_MAX_FILES; ++h) {
      std::int32_t count = 0;
      n += GNodex_GetComponentCount(h, 0, &count) == STATUS_OK ? 1 : 0;
    }
    return n;
  }
};

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

TEST_F(OrbisDeleteTest, CloseAndDeleteLetsGoOfAFileThatCannotBeWrittenBack) {
  FailingIo io;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> prepare;  // on the closed table file
    std::function<void()> breakWrites;                      // once the table is open and changed
    Status closeFails;
  };
  const Case cases[] = {
      {"writes fail", [](const std::string&) {}, [&] { io.failing = true; }, 5005},
      {"two components claim the same bytes",
       [](const std::string& path) {
         EditFile(path, [](NodexHandle h) {
           Write(h, kSpareSubfile, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
           Write(h, kSpareSubfile, 1, Bytes({9, 9, 9}));
         });
         // Component 1's index entry made a copy of component 0's.
         std::string bytes = testenv::ReadFile(path);
         const std::uint32_t index = Le32(bytes, 544 + 14 * kSpareSubfile);
         bytes.replace(index + 8, 8, bytes.substr(index, 8));
         testenv::WriteFile(path, bytes);
       },
       [] {}, NODEX_NOT_RECORD_FILE},
  };
  GNodex_SetIoForTest(&io);
  for (const Case& c : cases) {
    io.failing = false;
    const std::string path = MakeTable(std::string("broken") + std::to_string(&c - cases) + ".qxt", ORBIS_FILE_STRUCTURE_ONLY);
    c.prepare(path);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK) << c.name;
    const NodexHandle file = Ctx(h)->file;
    NodexComponent read;
    if (std::int32_t count = 0; GNodex_GetComponentCount(file, kSpareSubfile, &count) == STATUS_OK && count == 2) {
      ASSERT_EQ(GNodex_ReadComponent(file, kSpareSubfile, 0, &read), STATUS_OK);
      ASSERT_EQ(GNodex_ReadComponent(file, kSpareSubfile, 1, &read), STATUS_OK);
    }
    ASSERT_EQ(GNodex_WriteComponent(file, kSpareSubfile, 1, Bytes(std::vector<std::uint8_t>(40, 7))), STATUS_OK);
    c.breakWrites();

    // A plain close keeps the table, its changes and its file.
    const TableHandle before = h;
    EXPECT_EQ(GOrbis_CloseTable(&h), c.closeFails) << c.name;
    EXPECT_EQ(h, before) << c.name;
    ASSERT_NE(GOrbis_ContextAt(h), nullptr) << c.name;
    EXPECT_EQ(RecordFilesOpen(), 1) << c.name;

    // Close-and-delete frees the handle, the record file's slot and its lock, and deletes it.
    EXPECT_EQ(GOrbis_CloseAndDeleteTable(&h), STATUS_OK) << c.name;
    EXPECT_EQ(h, ORBIS_NO_TABLE) << c.name;
    EXPECT_EQ(SlotsInUse(), 0) << c.name;
    EXPECT_EQ(RecordFilesOpen(), 0) << c.name;
    EXPECT_FALSE(testenv::FileExists(path)) << c.name;

    // The name is free for a new table.
    io.failing = false;
    ASSERT_EQ(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG), STATUS_OK) << c.name;
    ASSERT_EQ(GOrbis_CloseAndDeleteTable(&h), STATUS_OK) << c.name;
  }
}

}  // namespace
