// A program run on a pseudo-terminal of 80x25 for the benchmarks: keys go
// in, and every byte it writes to the terminal is read and counted.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts argv in folder with TERM set to term (and HOME to home when
  // given), on a terminal of 80x25.
  PtyProgram(const std::vector<std::string>& argv, const std::string& folder,
             const std::string& term, const std::string& home = {}) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      setenv("TERM", term.c_str(), 1);
      unsetenv("TMUX");
      unsetenv("COLORTERM");
      setenv("LC_ALL", "C.UTF-8", 1);
      if (!home.empty()) setenv("HOME", home.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }

  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (master_ >= 0) close(master_);
  }

  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void Send(std::string_view keys) {
    while (!keys.empty()) {
      const ssize_t n = write(master_, keys.data(), keys.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      keys.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads what the program writes until it has been quiet for `quiet`
  // (after its first byte, waited for up to `first`). Returns the bytes read;
  // all of them are also kept in Output().
  std::size_t Settle(std::chrono::milliseconds quiet,
                     std::chrono::milliseconds first = std::chrono::milliseconds(3000)) {
    std::size_t got = 0;
    auto wait = first;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(wait.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return got;
      const std::size_t n = ReadSome();
      if (n == 0) return got;
      got += n;
      wait = quiet;
    }
  }

  // Reads until `text` shows in the output (true) or `timeout` passed;
  // the time from the start of the program to that byte in *at.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout, double* atMs = nullptr) {
    const auto end = Clock::now() + timeout;
    std::size_t searched = 0;
    for (;;) {
      const std::size_t from = searched > text.size() ? searched - text.size() : 0;
      if (output_.find(text, from) != std::string::npos) {
        if (atMs != nullptr) {
          *atMs = std::chrono::duration<double, std::milli>(lastRead_ - started_).count();
        }
        return true;
      }
      searched = output_.size();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || ReadSome() == 0) return false;
    }
  }

  // Milliseconds from the start of the program to the last byte read.
  double LastReadMs() const {
    return std::chrono::duration<double, std::milli>(lastRead_ - started_).count();
  }

  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }

 private:
  std::size_t ReadSome() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return 0;
      lastRead_ = Clock::now();
      output_.append(buffer, static_cast<std::size_t>(n));
      return static_cast<std::size_t>(n);
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  Clock::time_point lastRead_;
  std::string output_;
};
