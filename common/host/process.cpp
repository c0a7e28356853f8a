/*
 * Starts other programs with fork and execvp and turns their wait status into an exit code or a
 * plain true or false. One way hands the terminal over, one feeds output and errors to callbacks
 * through a poll loop, and one collects limited output under a time limit. The first two learn of
 * a failed exec through a close-on-exec pipe: the child writes errno there, while a successful
 * exec closes it empty. The parent must close its copies of the write ends before reading, or the
 * end of the data would never show.
 */
#include "common/host/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "common/host/signals.h"
#include "common/host/terminal.h"

namespace {

// Empty unless a test sets it. RunProgram alone asks it; RunCapturing and RunQuietly start the
// real program even then.
ProgramRunner testRunner;

// The argument vector of execvp: program, then args; the strings stay in
// store.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args,
                                  std::vector<std::string>& store) {
  store.reserve(args.size() + 1);
  store.push_back(program);
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once store is complete: adding a string later could move the
  // others and leave argv dangling. The store must also outlive argv.
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// In the child: the signals as a program expects them, then the program;
// a failed exec is told through report (whose other end closes on a
// successful one).
[[noreturn]] void ExecChild(std::vector<char*>& argv, int report) {
  ResetSignalsForProgram(
      {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP});
  execvp(argv[0], argv.data());
  int err = errno;
  ssize_t written = write(report, &err, sizeof err);
  (void)written;
  // _exit leaves out the exit handlers and stdio buffers copied from the parent, which are the
  // parent's to run and flush.
  _exit(127);
}

// Runs the program and waits for it. The child reports a failed exec through
// a pipe that closes on a successful exec, so "cannot be started" is told
// apart from a program that itself ends with code 127.
ProgramRun ForkAndWait(const std::string& program, const std::vector<std::string>& args) {
  ProgramRun result;
  if (program.empty()) return result;

  std::vector<std::string> argvStore;
  std::vector<char*> argv = ArgumentVector(program, args, argvStore);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return result;

  // While the program owns the terminal, Ctrl-C and Ctrl-\ are meant for it,
  // not for us.
  const InterruptsForChild interrupts;

  // Flushed before the fork so that our earlier text comes out ahead of the program's.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    ExecChild(argv, report[1]);
  }
  close(report[1]);
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    do {
      // Waits only until the exec is settled: 0 bytes mean it succeeded, a whole int means it
      // failed.
      n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t w;
    do {
      w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof err) && w == pid) {
      result.started = true;
      if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        result.exitCode = 128 + WTERMSIG(status);  // as a shell reports it
      }
    }
  }
  close(report[0]);
  return result;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  if (testRunner) return testRunner(program, args);
  SuspendTerminal();
  ProgramRun result = ForkAndWait(program, args);
  ResumeTerminal();
  return result;
}

void SetProgramRunnerForTests(ProgramRunner runner) {
  testRunner = std::move(runner);
}

namespace {

// The -1 makes a second call harmless and tells the loop in RunCapturing that this pipe is done.
void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads what is there on fd into sink; false at the end or on an error (fd
// is closed then).
bool Drain(int& fd, const OutputSink& sink, bool& wanted) {
  // One read that brings data for each call: after poll has reported the pipe it does not block,
  // and the other pipe gets its turn.
  char buffer[64 * 1024];
  ssize_t n;
  do {
    n = read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    CloseIfOpen(fd);
    return false;
  }
  // Once sink has declined, or when there is none, the bytes are still read and dropped, so that
  // the program does not stall on a full pipe.
  if (wanted && sink && !sink(std::string_view(buffer, static_cast<std::size_t>(n)))) {
    wanted = false;
  }
  return true;
}

}  // namespace

CapturedRun RunCapturing(const std::string& program, const std::vector<std::string>& args,
                         int inputFd, const OutputSink& output, const OutputSink& errors) {
  CapturedRun result;
  if (program.empty()) return result;
  std::vector<std::string> argvStore;
  std::vector<char*> argv = ArgumentVector(program, args, argvStore);

  int report[2], out[2], err[2];
  if (pipe2(report, O_CLOEXEC) != 0) return result;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return result;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {report[0], report[1], out[0], out[1]}) close(fd);
    return result;
  }
  const int devNull = inputFd < 0 ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int input = inputFd >= 0 ? inputFd : devNull;
    if ((input >= 0 && dup2(input, 0) < 0) || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
      _exit(127);
    }
    ExecChild(argv, report[1]);
  }
  if (devNull >= 0) close(devNull);
  close(report[1]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    for (int fd : {report[0], out[0], err[0]}) close(fd);
    return result;
  }
  int e = 0;
  ssize_t n;
  do {
    n = read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  const bool started = n != static_cast<ssize_t>(sizeof e);

  int outFd = out[0], errFd = err[0];
  bool outWanted = true, errWanted = true;
  // Both pipes are watched together: reading one to its end first could block for good while the
  // program waits for room in the other.
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // A hang-up counts as readable: the read then gives the last bytes or the 0 that closes the
      // pipe.
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      if (fds[i].fd == outFd) {
        const bool wasWanted = outWanted;
        Drain(outFd, output, outWanted);
        // Acts once, on the change from wanted to unwanted. A refusal by errors only ends the
        // calls to it; the program runs on.
        if (wasWanted && !outWanted) {
          kill(pid, SIGTERM);
          CloseIfOpen(outFd);
        }
      } else {
        Drain(errFd, errors, errWanted);
      }
    }
  }
  CloseIfOpen(outFd);
  CloseIfOpen(errFd);
  int status = 0;
  pid_t w;
  do {
    w = waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  if (started && w == pid) {
    result.started = true;
    if (WIFEXITED(status)) {
      result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      // A program ended by SIGTERM, signal 15, gives 143.
      result.exitCode = 128 + WTERMSIG(status);
    }
  }
  return result;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A quote cannot stand inside single quotes, so the word is closed, an escaped quote added and
    // the word reopened: it's becomes 'it'\''s'.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

bool RunQuietly(const std::string& program, const std::vector<std::string>& args,
                const std::string& input, std::string& output, const std::vector<std::string>& env,
                int seconds, std::size_t outputLimit) {
  output.clear();
  std::vector<std::string> argvStore{program};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    // A program without a terminal of its own: it must not read ours.
    setsid();
    ResetSignalsForProgram({SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP});
    // putenv keeps the pointer, and env lives on in the child until the exec. The parent's own
    // environment is unchanged.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  // The input is small (a few lines): it fits the pipe.
  ssize_t put = write(in[1], input.data(), input.size());
  (void)put;
  close(in[1]);
  // Without this a silent program would hold the read below, and the time limit would not be
  // looked at.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  const time_t until = time(nullptr) + seconds;
  bool timedOut = false;
  for (;;) {
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got > 0) {
      // Past the limit, bytes are read but dropped. With a limit of 65536 and 65000 bytes held, a
      // read of 4096 adds 536.
      if (output.size() < outputLimit) {
        output.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(got),
                                                    outputLimit - output.size()));
      }
      continue;
    }
    if (got == 0) break;
    if (errno != EAGAIN && errno != EINTR) break;
    if (time(nullptr) > until) {
      timedOut = true;
      break;
    }
    usleep(10000);
  }
  close(out[0]);
  // SIGKILL cannot be caught or ignored, so the wait below is not left to the program's good will.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
