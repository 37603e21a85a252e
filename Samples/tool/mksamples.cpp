// mksamples [--large] [--records <n>] <folder>
//
// Writes the sample tables population.qxt and monthly.qxt into the folder (made when missing),
// and with --large also large.qxt (10^7 cells); the sample extract person.qxx with its field data
// files (5,000 records, or n); then the map country.qxt, to which population.qxt is linked.
// Existing files of those names are replaced whole.
// The build runs it into <build>/Samples.
//
// Each table is made in a private folder ".mksamples.*" (the map in ".mkmap.*", the extract's field
// files under the names ".mksamples.<name>") inside the folder and renamed into place.
// The work runs in a child process: when the tool is interrupted or stopped (SIGINT, SIGTERM,
// SIGHUP), it stops the child and removes the private folders. What a run killed outright leaves
// behind is removed by the next run, which holds a lock on the folder so that it never removes the
// folder of a run still working.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "Samples/extractgen.h"
#include "Samples/mapgen.h"
#include "Samples/samplegen.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: mksamples [--large] [--records <n>] <folder>\n");
  return 2;
}

volatile sig_atomic_t g_child = 0;

void ForwardSignal(int signal) {
  if (g_child > 0) ::kill(static_cast<pid_t>(g_child), signal);
}

// Removes the private folders and files of runs that are gone: the tables' and the map's folders
// (".mksamples.*", ".mkmap.*") and the field files made under a private name, with their journals.
void RemovePrivateFolders(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool ours = name.rfind(".mksamples.", 0) == 0 || name.rfind(".mkmap.", 0) == 0;
    if (!ours || name == ".mksamples.lock") continue;
    std::error_code ignored;
    if (entry.is_directory(ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    } else if (entry.is_regular_file(ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool large = false;
  long records = GSAMPLES_PERSON_COUNT;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      large = true;
    } else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
      char* end = nullptr;
      errno = 0;
      records = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || end == argv[i] || *end != '\0' || records < 0 || records > 2000000000L) return Usage();
    } else if (argv[i][0] == '-' || folder != nullptr) {
      return Usage();
    } else {
      folder = argv[i];
    }
  }
  if (folder == nullptr || *folder == '\0') return Usage();

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "mksamples: cannot make the folder %s: %s\n", folder, error.message().c_str());
    return 1;
  }
  // One run at a time per folder; holding the lock, every private folder is an earlier run's.
  const std::string lockPath = std::string(folder) + "/.mksamples.lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    std::fprintf(stderr, "mksamples: cannot lock the folder %s\n", folder);
    return 1;
  }
  RemovePrivateFolders(folder);

  struct sigaction forward {};
  forward.sa_handler = ForwardSignal;
  sigemptyset(&forward.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &forward, nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("mksamples: fork");
    return 1;
  }
  if (child == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    Status st = GSamples_WriteSamples(folder, large);
    if (st == STATUS_OK) st = GSamples_MakeExtract(folder, static_cast<std::int32_t>(records));
    if (st == STATUS_OK) st = GSamples_WriteMap(folder);
    if (st != STATUS_OK) {
      std::fprintf(stderr, "mksamples: the sample tables could not be made in %s (status %d)\n", folder,
                   static_cast<int>(st));
      ::_exit(1);
    }
    ::_exit(0);
  }
  g_child = child;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RemovePrivateFolders(folder);
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "mksamples: stopped by signal %d\n", WTERMSIG(status));
    return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
