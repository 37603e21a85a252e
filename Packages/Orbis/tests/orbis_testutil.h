// Shared fixture of the engine's tests: a started engine with the language bundles loaded, a
// fresh folder per test, and helpers that read and write components of a closed table file
// directly, to build fixtures and damaged files from the byte tables of the layout.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Nodex/nodexio_p.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfmt.h"
#include "support/testenv.h"

namespace orbistest {

class OrbisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("orbis");
  }
  void TearDown() override {
    for (int i = 0; i < ORBIS_MAX_TABLES; ++i) {
      TableHandle h = i;
      if (GOrbis_ContextAt(i) != nullptr) (void)GOrbis_CloseTable(&h);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A closed table file made by the engine: file type 0 (no dimension) or 1 (one dimension).
  std::string MakeTable(const std::string& name, std::int32_t fileType = ORBIS_FILE_TABLE,
                        std::int32_t format = ORBIS_FORMAT_LONG) {
    const std::string path = Path(name);
    TableHandle h = ORBIS_NO_TABLE;
    const Status st = fileType == ORBIS_FILE_TABLE ? GOrbis_CreateTable(path, &h, format)
                                                   : GOrbis_CreateTableWithoutData(path, &h, format);
    EXPECT_EQ(st, STATUS_OK);
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    return path;
  }

  static TableContext* Ctx(TableHandle h) {
    TableContext* ctx = nullptr;
    EXPECT_EQ(GOrbis_GetContext(h, &ctx), STATUS_OK);
    return ctx;
  }

  static int SlotsInUse() {
    int n = 0;
    for (int i = 0; i < ORBIS_MAX_TABLES; ++i) n += GOrbis_ContextAt(i) != nullptr ? 1 : 0;
    return n;
  }

  static std::string PendingMessage() {
    std::string text;
    EXPECT_EQ(GLog_GetMessage(&text), STATUS_OK);
    return text;
  }

  testenv::LogScope log_;
  std::string dir_;
};

// --- Components of a closed file ------------------------------------------------------------

inline NodexComponent Bytes(const std::vector<std::uint8_t>& bytes) {
  NodexComponent c;
  EXPECT_EQ(GNodex_MakeComponent(&c, 1, 1, static_cast<std::int32_t>(bytes.size()), 0), STATUS_OK);
  if (!bytes.empty()) std::memcpy(c.elements, bytes.data(), bytes.size());
  return c;
}

inline NodexComponent Matrix(std::int32_t rows, std::int32_t width, const std::vector<std::uint8_t>& bytes = {}) {
  NodexComponent c;
  EXPECT_EQ(GNodex_MakeComponent(&c, 1, 2, rows, width), STATUS_OK);
  if (!bytes.empty()) std::memcpy(c.elements, bytes.data(), std::min<std::size_t>(bytes.size(), c.size - 6));
  return c;
}

inline NodexComponent Ints(const std::vector<std::int32_t>& values) {
  NodexComponent c;
  EXPECT_EQ(GNodex_MakeComponent(&c, 4, 1, static_cast<std::int32_t>(values.size()), 0), STATUS_OK);
  for (std::size_t i = 0; i < values.size(); ++i) OrbisPut32(c.elements + i * 4, values[i]);
  return c;
}

inline NodexComponent Empty() {
  NodexComponent c;
  EXPECT_EQ(GNodex_MakeComponent(&c, 2, 1, 0, 0), STATUS_OK);
  return c;
}

// Opens the closed file with the record-file layer, lets edit change it, closes it.
template <class Edit>
void EditFile(const std::string& path, Edit edit) {
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  edit(h);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

inline void Write(NodexHandle h, int subfile, std::int32_t component, const NodexComponent& c) {
  ASSERT_EQ(GNodex_WriteComponent(h, subfile, component, c), STATUS_OK);
}

inline NodexComponent Read(NodexHandle h, int subfile, std::int32_t component) {
  NodexComponent c;
  EXPECT_EQ(GNodex_ReadComponent(h, subfile, component, &c), STATUS_OK);
  return c;
}

inline std::int32_t Count(NodexHandle h, int subfile) {
  std::int32_t n = -1;
  EXPECT_EQ(GNodex_GetComponentCount(h, subfile, &n), STATUS_OK);
  return n;
}

// An Id of the given form with a title.
inline NodexComponent Id(bool longForm, const std::string& title = {}, const std::string& author = {}) {
  std::vector<std::uint8_t> b(longForm ? ORBIS_ID_LONG_SIZE : ORBIS_ID_SHORT_SIZE, 0);
  std::memcpy(b.data(), longForm ? "FACET02" : "FACET01", 7);
  std::memcpy(b.data() + 7, title.data(), title.size());
  std::memcpy(b.data() + (longForm ? ORBIS_ID_LONG_AUTHOR_OFFSET : ORBIS_ID_SHORT_AUTHOR_OFFSET), author.data(),
              author.size());
  return Bytes(b);
}

// Record-file I/O whose writes (with writeError) and syncs (with EIO) fail while `failing` is set.
class FailingIo : public NodexIo {
 public:
  bool failing = false;
  int writeError = EIO;
  ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    if (failing) {
      errno = writeError;
      return -1;
    }
    return NodexIo::Pwrite(fd, data, length, offset);
  }
  int Fsync(int fd) override {
    if (failing) {
      errno = EIO;
      return -1;
    }
    return NodexIo::Fsync(fd);
  }
};

}  // namespace orbistest
