// Faults of the file system and of outside data for the writers and readers
// under test: a full disk (FileSizeLimit), a file that cannot be read
// (MakeReadErrorFile), a folder on a memory file system
// for tests that save files by the hundred, and a check that a reader takes
// no memory in proportion to what it reads (WithinMemory).
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

// While a FileSizeLimit lives, no file of this process may grow beyond the
// given size (RLIMIT_FSIZE), and SIGXFSZ is ignored, so a write past the
// limit fails with EFBIG as a write to a full disk fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

// Where tests that save files by the hundred make their folders: a memory
// file system where there is one (every save syncs its files to the disk).
inline std::string FastScratchBase() {
  return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

// A file of size bytes that are all 0: no line end anywhere, and no disk
// space taken.
inline void MakeHoleFile(const std::string& path, off_t size) {
  std::ofstream(path, std::ios::binary).flush();
  if (truncate(path.c_str(), size) != 0) std::abort();
}

// Makes path a link to a file whose reading fails at once with an I/O
// error: the memory of the process that reads it, whose first page is never
// mapped. False where the system has no such file.
inline bool MakeReadErrorFile(const std::string& path) {
  return access("/proc/self/mem", R_OK) == 0 && symlink("/proc/self/mem", path.c_str()) == 0;
}

// Memory checks need the plain build: the sanitizers reserve memory of
// their own on a scale that no limit can tell apart.
#if defined(__SANITIZE_ADDRESS__)
#define ZW_MEMORY_LIMITS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZW_MEMORY_LIMITS 0
#endif
#endif
#ifndef ZW_MEMORY_LIMITS
#define ZW_MEMORY_LIMITS 1
#endif

// Runs work in a child process whose data memory may grow by at most extra
// bytes (RLIMIT_DATA over what it uses at the start); true when the work
// ended normally within that. A reader that holds a whole line of a file
// without line ends runs out of it and is ended.
inline bool WithinMemory(const std::function<void()>& work, rlim_t extra) {
  long dataKb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmData:", 0) == 0) dataKb = std::stol(line.substr(7));
  }
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_DATA, &limit);
    limit.rlim_cur = static_cast<rlim_t>(dataKb) * 1024 + extra;
    setrlimit(RLIMIT_DATA, &limit);
    work();
    _exit(0);
  }
  int status_ = 0;
  if (pid < 0 || waitpid(pid, &status_, 0) != pid) return false;
  return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}
