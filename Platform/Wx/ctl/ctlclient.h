// The program's private folder and its instance socket, from both ends.
//
// A running program owns the folder ($XDG_RUNTIME_DIR/marvix, else /tmp/marvix-<uid>): mode 0700
// and owned by the user, so no other user can reach the socket in it. A second start on the same
// display hands its files to the first through the socket; a program started for tests (MARVIX_TEST=1) also answers
// the test control requests of mvxctl there.
//
// A request and its reply are each one message: 4 bytes of length (big-endian) and the bytes.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

inline constexpr std::uint32_t GINSTANCE_MAX_MESSAGE = 64u * 1024u * 1024u;

// The private folder, created when missing; 5000 (with the reason pending) when it exists but is
// not a folder owned by the user with mode 0700, or cannot be made.
[[nodiscard]] Status GInstance_PrivateFolder(std::string* out);
// The display this process shows its windows on, as a file-name part: $DISPLAY without its screen
// number (":0.1" and ":0" are one display), else $WAYLAND_DISPLAY, else "none"; characters other
// than letters, digits, '.', '-' and '_' become '_'.
std::string GInstance_DisplayKey();
// The socket's path in the folder: one per display, so that a start hands its files over only to
// a program showing on the same display.
std::string GInstance_SocketPath(const std::string& folder);
// The name of the single-instance lock in the folder, per display like the socket.
std::string GInstance_LockName();

// Sends request to the socket and waits for the reply (at most timeoutMs); 5000 when nobody
// answers (also at once when the listener's queue of waiting connections is full).
[[nodiscard]] Status GInstance_Request(const std::string& socketPath, const std::string& request, std::string* reply,
                                       int timeoutMs);

// The listening end: a non-blocking socket at path (a stale socket file is replaced).
[[nodiscard]] Status GInstance_Listen(const std::string& socketPath, int* fd);
// Accepts one waiting client (false when none waits or it runs as another user), reads its request
// and gives its fd.
bool GInstance_AcceptRequest(int listenFd, int* clientFd, std::string* request);
// Sends the reply and closes the client.
void GInstance_Reply(int clientFd, const std::string& reply);
