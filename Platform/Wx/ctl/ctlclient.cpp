/*
 * Serves both ends of the per-user instance socket: it finds or creates the private folder, builds
 * per-display socket and lock names, and moves length-prefixed messages over a Unix stream socket.
 * A client connects, sends one framed request and waits for one framed reply. The listening side
 * accepts, checks the peer's uid and reads the request; the caller answers later with
 * GInstance_Reply, which also closes the connection. WriteAll and ReadAll loop because a single
 * send or recv may move fewer bytes than asked.
 */
#include "Wx/ctl/ctlclient.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Log/log.h"

namespace {

// Has no overall deadline: on EAGAIN (the client's non-blocking socket with a full buffer) it
// waits up to a second for room, then tries again. MSG_NOSIGNAL turns a closed peer into a false
// return (EPIPE) instead of a SIGPIPE.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 1000);
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, std::size_t size, int timeoutMs) {
  // The deadline covers this whole call. ReadMessage calls it twice, for the head and then the
  // body, so a reply may take up to twice timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Less than a millisecond left rounds down to 0, so the read gives up here rather than polling
    // with a zero timeout.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A recv of 0 means the peer closed before every byte arrived.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SendMessage(int fd, const std::string& bytes) {
  const auto n = static_cast<std::uint32_t>(bytes.size());
  // Big-endian: a size of 300 gives the bytes 0, 0, 1, 44.
  const char head[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                        static_cast<char>(n)};
  return WriteAll(fd, head, 4) && WriteAll(fd, bytes.data(), bytes.size());
}

bool ReadMessage(int fd, std::string* out, int timeoutMs) {
  unsigned char head[4];
  if (!ReadAll(fd, reinterpret_cast<char*>(head), 4, timeoutMs)) return false;
  const std::uint32_t n = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                          (std::uint32_t{head[2]} << 8) | head[3];
  // Checked before assign, so four stray bytes cannot make it allocate gigabytes.
  if (n > GINSTANCE_MAX_MESSAGE) return false;
  out->assign(n, '\0');
  return n == 0 || ReadAll(fd, out->data(), n, timeoutMs);
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, which the copy below includes (size + 1).
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

Status GInstance_PrivateFolder(std::string* out) {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute $XDG_RUNTIME_DIR is used; anything else falls back to /tmp/marvix-<uid>.
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/marvix";
  } else {
    folder = "/tmp/marvix-" + std::to_string(::getuid());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return GLOG_TRACE_SYSTEM(errno);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link put at the folder's path fails S_ISDIR and is
  // refused.
  if (::lstat(folder.c_str(), &st) != 0) return GLOG_TRACE_SYSTEM(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    const std::string text = "The private folder " + folder + " is not a folder that only this user can open.";
    return GLOG_TRACE_TEXT(text.c_str());
  }
  *out = folder;
  return STATUS_OK;
}

std::string GInstance_DisplayKey() {
  std::string key;
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && x[0] != '\0') {
    key = x;
    // host:display.screen: the screen does not make another display.
    const std::size_t colon = key.rfind(':');
    // The dot is searched only after the last colon, so dots in a host name are kept. For ":0.1",
    // colon is 0 and dot is 2, giving ":0".
    const std::size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) key.resize(dot);
  } else if (const char* w = std::getenv("WAYLAND_DISPLAY"); w != nullptr && w[0] != '\0') {
    key = std::string("wayland-") + w;
  } else {
    key = "none";
  }
  // ':' also becomes '_', so ":0" gives the key "_0" and the socket "instance-_0.sock".
  for (char& c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (!plain) c = '_';
  }
  if (key.size() > 40) key.resize(40);
  return key;
}

std::string GInstance_SocketPath(const std::string& folder) {
  return folder + "/instance-" + GInstance_DisplayKey() + ".sock";
}

std::string GInstance_LockName() { return "instance-" + GInstance_DisplayKey() + ".lock"; }

Status GInstance_Request(const std::string& socketPath, const std::string& request, std::string* reply,
                         int timeoutMs) {
  sockaddr_un addr{};
  if (!MakeAddress(socketPath, &addr)) return GLOG_TRACE(STATUS_FAILURE);
  // Not blocking: a program that stopped accepting (hung, or ending) with its queue of waiting
  // connections full refuses at once instead of holding the connect without end.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return GLOG_TRACE_SYSTEM(errno);
  Status result = STATUS_OK;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !SendMessage(fd, request) ||
      !ReadMessage(fd, reply, timeoutMs)) {
    result = STATUS_FAILURE;
  }
  ::close(fd);
  return result;
}

Status GInstance_Listen(const std::string& socketPath, int* fd) {
  sockaddr_un addr{};
  if (!MakeAddress(socketPath, &addr)) return GLOG_TRACE(STATUS_FAILURE);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return GLOG_TRACE_SYSTEM(errno);
  ::unlink(socketPath.c_str());  // a socket left by a program that died; the folder is ours alone
  // With a backlog of 8, a ninth waiting client's non-blocking connect fails at once.
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(socketPath.c_str(), 0600) != 0 ||
      ::listen(s, 8) != 0) {
    // errno is saved first because close may change it.
    const int err = errno;
    ::close(s);
    return GLOG_TRACE_SYSTEM(err);
  }
  *fd = s;
  return STATUS_OK;
}

bool GInstance_AcceptRequest(int listenFd, int* clientFd, std::string* request) {
  // The accepted fd is blocking, since accept4 does not take O_NONBLOCK from the listener; only
  // the flags given here apply.
  const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return false;
  // The folder keeps other users out; the peer's own credentials are checked all the same.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer || peer.uid != ::getuid()) {
    ::close(c);
    return false;
  }
  // A client that connects and sends nothing holds the caller for at most 5 seconds.
  if (!ReadMessage(c, request, 5000)) {
    ::close(c);
    return false;
  }
  *clientFd = c;
  return true;
}

void GInstance_Reply(int clientFd, const std::string& reply) {
  // A failed send is not reported; the client fd is closed either way.
  SendMessage(clientFd, reply);
  ::close(clientFd);
}
