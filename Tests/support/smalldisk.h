// Runs a writer against a full or a read-only disk: a small file system of its own mounted on a
// folder, in a child process with a mount namespace of its own, so that nothing of it is seen
// outside the child and it goes when the child ends. The writer's status and the pending message
// it left come back to the test.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Log/log.h"

namespace testenv {

enum class SmallDisk { full, readOnly };

struct SmallDiskResult {
  bool ran = false;  // false where the system does not let a test mount a file system
  Status status = STATUS_OK;
  std::string message;
};

// Mounts a file system of the kind on folder (which must exist) and calls write in a child
// process; for a full disk, a filler file takes all its room first.
inline SmallDiskResult RunOnSmallDisk(SmallDisk kind, const std::string& folder,
                                      const std::function<Status()>& write) {
  SmallDiskResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  const pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) {
    ::close(pipeFds[0]);
    auto send = [&](const std::string& text) {
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = ::write(pipeFds[1], text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    };
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", kind == SmallDisk::readOnly ? MS_RDONLY : 0, "size=64k") != 0) {
      ::_exit(2);
    }
    if (kind == SmallDisk::full) {
      const std::string filler = folder + "/filler";
      FILE* f = std::fopen(filler.c_str(), "wb");
      if (f == nullptr) ::_exit(2);
      const std::string block(4096, 'f');
      while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
      }
      std::fclose(f);
    }
    (void)GLog_Register("marvix.log");  // the child's own message slot
    (void)GLog_SetMessage("");
    const Status st = write();
    std::string message;
    (void)GLog_GetMessage(&message);
    send(std::to_string(st) + "\n" + message);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  (void)::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  const std::size_t nl = text.find('\n');
  if (nl == std::string::npos) return result;
  result.ran = true;
  result.status = static_cast<Status>(std::stol(text.substr(0, nl)));
  result.message = text.substr(nl + 1);
  return result;
}

}  // namespace testenv
