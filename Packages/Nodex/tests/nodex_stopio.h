// A stop-point harness for the record-file layer: an I/O seam that stops the program at its Nth
// write (before it, or after writing half of it), as a crash, a kill or a power cut would, and a
// runner that enumerates every stop point of a change in a child process and checks what the file
// holds afterwards.
//
// A stop is _exit in a forked child, so the parent's state stays as it was. A power cut loses
// writes that no fsync made durable, in any order: with kLoseAll every such write is undone, with
// kKeepStopped those of the file written at the stop stay and those of every other file are undone
// (the disk kept the later writes and lost the earlier ones). Folder entries are taken as durable.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Nodex/nodex.h"
#include "Nodex/nodexio_p.h"
#include "Nodex/nodexjournal_p.h"
#include "support/testenv.h"

namespace nodextest {

class StopIo : public NodexIo {
 public:
  enum class Stop { kBefore, kHalf };

  int writes = 0;     // writes so far
  int stopAt = -1;    // the write to stop at (-1: never)
  Stop how = Stop::kBefore;
  enum class Power { kOn, kLoseAll, kKeepStopped };
  Power power = Power::kOn;
  // Read faults: the readFaultAt-th read fails (EIO) or finds the end of the file (short).
  int reads = 0;
  int readFaultAt = -1;
  bool shortRead = false;

  ssize_t Pread(int fd, void* buffer, std::size_t length, off_t offset) override {
    if (reads++ == readFaultAt) {
      if (shortRead) return 0;
      errno = EIO;
      return -1;
    }
    return NodexIo::Pread(fd, buffer, length, offset);
  }

  ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    if (writes == stopAt) {
      if (how == Stop::kHalf && length > 1) {
        Remember(fd, length / 2, offset);
        (void)NodexIo::Pwrite(fd, data, length / 2, offset);
      }
      Die(fd);
    }
    ++writes;
    Remember(fd, length, offset);
    return NodexIo::Pwrite(fd, data, length, offset);
  }

  int Fsync(int fd) override {
    const int rc = NodexIo::Fsync(fd);
    struct stat st;
    if (rc == 0 && ::fstat(fd, &st) == 0) {
      for (Undo& u : undo_) {
        if (u.device == st.st_dev && u.inode == st.st_ino) u.synced = true;
      }
    }
    return rc;
  }

 private:
  struct Undo {
    int fd;
    dev_t device;
    ino_t inode;
    off_t offset;
    off_t sizeBefore;
    std::vector<char> bytes;
    bool synced = false;
  };

  void Remember(int fd, std::size_t length, off_t offset) {
    if (power == Power::kOn) return;
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    Undo u{ReopenFor(fd, st), st.st_dev, st.st_ino, offset, st.st_size, {}, false};
    if (u.fd < 0) return;
    if (offset < st.st_size) {
      const off_t end = offset + static_cast<off_t>(length) < st.st_size ? offset + static_cast<off_t>(length) : st.st_size;
      u.bytes.resize(static_cast<std::size_t>(end - offset));
      if (::pread(fd, u.bytes.data(), u.bytes.size(), offset) < 0) u.bytes.clear();
    }
    undo_.push_back(std::move(u));
  }

  // A descriptor of the file for undoing writes when the stop comes. It is an open of its own (not
  // a dup, which would share the file's lock and keep it held after the program closes the file),
  // so the program can close and reopen the file before the stop; it follows the file through
  // renames and deletion. One per file.
  int ReopenFor(int fd, const struct stat& st) {
    for (const Undo& u : undo_) {
      if (u.device == st.st_dev && u.inode == st.st_ino) return u.fd;
    }
    return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_CLOEXEC);
  }

  [[noreturn]] void Die(int stoppedFd) {
    struct stat stopped {};
    (void)::fstat(stoppedFd, &stopped);
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      if (it->synced) continue;
      if (power == Power::kKeepStopped && it->device == stopped.st_dev && it->inode == stopped.st_ino) continue;
      if (!it->bytes.empty()) (void)::pwrite(it->fd, it->bytes.data(), it->bytes.size(), it->offset);
      struct stat st;
      if (::fstat(it->fd, &st) == 0 && st.st_size > it->sizeBefore) (void)::ftruncate(it->fd, it->sizeBefore);
    }
    ::_exit(0);
  }

  std::vector<Undo> undo_;
};

// What a file may hold after a stop.
enum class After { kOldOrNew, kRefusedOrNew };

// Runs change (which works on path and returns whether it finished) once to count its writes,
// keeping the result as the new state, then once per stop point and kind in a child process, each
// time from the old state, and checks the file with check(path, stopDescription).
// prepare(path) puts the old state in place (for a create: removes the file).
struct StopPointRun {
  std::function<void(const std::string&)> prepare;
  std::function<bool(const std::string&)> change;
  std::function<void(const std::string&, const std::string&)> check;

  // Returns the number of writes of the change.
  int Run(const std::string& path) const {
    int count = 0;
    {
      prepare(path);
      StopIo io;
      GNodex_SetIoForTest(&io);
      const bool done = change(path);
      GNodex_SetIoForTest(nullptr);
      EXPECT_TRUE(done) << "the change fails without a stop";
      count = io.writes;
    }
    for (int n = 0; n < count; ++n) {
      for (const StopIo::Stop how : {StopIo::Stop::kBefore, StopIo::Stop::kHalf}) {
        for (const StopIo::Power power : {StopIo::Power::kOn, StopIo::Power::kLoseAll, StopIo::Power::kKeepStopped}) {
          prepare(path);
          const std::string what = "stop at write " + std::to_string(n) + (how == StopIo::Stop::kHalf ? " (half)" : "") +
                                   (power == StopIo::Power::kLoseAll       ? " with power loss"
                                    : power == StopIo::Power::kKeepStopped ? " with power loss keeping the last file"
                                                                           : "");
          const pid_t child = ::fork();
          if (child == 0) {
            StopIo io;
            io.stopAt = n;
            io.how = how;
            io.power = power;
            GNodex_SetIoForTest(&io);
            (void)change(path);
            ::_exit(3);  // finished without reaching the stop
          }
          int status = 0;
          EXPECT_EQ(::waitpid(child, &status, 0), child);
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": the child did not stop there";
          check(path, what);
        }
      }
    }
    return count;
  }
};

inline void CopyFile(const std::string& from, const std::string& to) {
  (void)::unlink(nodexio::JournalPath(to).c_str());
  testenv::WriteFile(to, testenv::ReadFile(from));
}

}  // namespace nodextest
