// Shared fixture and helpers of the record-file container's tests.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Nodex/nodex_p.h"
#include "support/testenv.h"

namespace nodextest {

// I/O that counts and, when told, fails: pwrite after a number of successful calls (or short),
// fsync, rename.
class FaultyIo : public NodexIo {
 public:
  int reads = 0;
  int writes = 0;
  int syncs = 0;
  long long bytesRead = 0;
  int failWritesAfter = -1;  // -1: never
  bool shortWrite = false;   // a failing write writes half and returns that, then fails
  int writeErrno = EIO;
  bool failSync = false;
  bool failRename = false;
  int failUnlinks = 0;  // so many deletes fail (with unlinkErrno) before they work again
  int unlinkErrno = EIO;

  ssize_t Pread(int fd, void* buffer, std::size_t length, off_t offset) override {
    ++reads;
    const ssize_t n = NodexIo::Pread(fd, buffer, length, offset);
    if (n > 0) bytesRead += n;
    return n;
  }
  ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    if (failWritesAfter >= 0 && writes >= failWritesAfter) {
      if (shortWrite && length > 1) {
        shortWrite = false;
        return NodexIo::Pwrite(fd, data, length / 2, offset);
      }
      errno = writeErrno;
      return -1;
    }
    ++writes;
    return NodexIo::Pwrite(fd, data, length, offset);
  }
  int Fsync(int fd) override {
    ++syncs;
    if (failSync) {
      errno = EIO;
      return -1;
    }
    return NodexIo::Fsync(fd);
  }
  int Rename(const char* from, const char* to) override {
    if (failRename) {
      errno = EXDEV;
      return -1;
    }
    return NodexIo::Rename(from, to);
  }
  int Unlink(const char* path) override {
    if (failUnlinks > 0) {
      --failUnlinks;
      errno = unlinkErrno;
      return -1;
    }
    return NodexIo::Unlink(path);
  }
};

// Installs an I/O seam for the life of the object.
class IoScope {
 public:
  explicit IoScope(NodexIo* io) { GNodex_SetIoForTest(io); }
  ~IoScope() { GNodex_SetIoForTest(nullptr); }
  IoScope(const IoScope&) = delete;
  IoScope& operator=(const IoScope&) = delete;
};

inline int OpenSlots() {
  int n = 0;
  for (int h = 0; h < NODEX_MAX_FILES; ++h) n += GNodex_FileForTest(h) != nullptr ? 1 : 0;
  return n;
}

inline std::string PendingMessage() {
  std::string m;
  EXPECT_EQ(GLog_GetMessage(&m), STATUS_OK);
  return m;
}

// A fresh folder and a started layer for every test; the layer is stopped again at the end and
// must find every file closed.
class NodexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("nodex");
    ASSERT_EQ(GNodex_Init(), STATUS_OK);
  }
  void TearDown() override {
    GNodex_SetIoForTest(nullptr);
    EXPECT_EQ(OpenSlots(), 0) << "a test left a file open";
    for (NodexHandle h = 0; h < NODEX_MAX_FILES; ++h) {
      if (GNodex_FileForTest(h) != nullptr) GNodex_Abandon(&h);
    }
    EXPECT_EQ(GNodex_Shutdown(), STATUS_OK);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  testenv::LogScope log_;
};

template <class T>
NodexComponent Vector(const std::vector<T>& values) {
  NodexComponent c;
  EXPECT_EQ(GNodex_MakeComponent(&c, sizeof(T), 1, static_cast<std::int32_t>(values.size()), 0), STATUS_OK);
  if (!values.empty()) std::memcpy(c.elements, values.data(), values.size() * sizeof(T));
  return c;
}

// A vector of n bytes, each (seed + i) % 251 + 1, so none is zero and the component stays plain.
inline NodexComponent Bytes(int n, int seed = 0) {
  NodexComponent c;
  EXPECT_EQ(GNodex_MakeComponent(&c, 1, 1, n, 0), STATUS_OK);
  for (int i = 0; i < n; ++i) c.elements[i] = static_cast<std::uint8_t>((seed + i) % 251 + 1);
  return c;
}

template <class T>
std::vector<T> Values(const NodexComponent& c) {
  const std::size_t n = c.rank == 0 ? 1 : c.rank == 1 ? c.dimension1 : static_cast<std::size_t>(c.dimension1) * c.dimension2;
  std::vector<T> v(n);
  if (n != 0) std::memcpy(v.data(), c.elements, n * sizeof(T));
  return v;
}

inline bool SameBytes(const NodexComponent& a, const NodexComponent& b) {
  return a.size == b.size && std::memcmp(a.buffer, b.buffer, static_cast<std::size_t>(a.size)) == 0;
}

inline std::uint16_t Le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8));
}
inline std::uint32_t Le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(s, at)) | (static_cast<std::uint32_t>(Le16(s, at + 2)) << 16);
}
inline void SetLe16(std::string* s, std::size_t at, std::uint16_t v) {
  (*s)[at] = static_cast<char>(v & 0xFF);
  (*s)[at + 1] = static_cast<char>(v >> 8);
}
inline void SetLe32(std::string* s, std::size_t at, std::uint32_t v) {
  SetLe16(s, at, static_cast<std::uint16_t>(v));
  SetLe16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Directory entry s of a file's bytes.
inline nodexfmt::DirEntry DirOf(const std::string& file, int s) {
  const std::size_t at = 544 + 14 * static_cast<std::size_t>(s);
  return {Le32(file, at), Le32(file, at + 4), Le32(file, at + 8), Le16(file, at + 12)};
}

}  // namespace nodextest
