#include "common/host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "common/host/terminal.h"

namespace {

ProgramRunner testRunner;

// Runs the program and waits for it. The child reports a failed exec through
// a pipe that closes on a successful exec, so "cannot be started" is told
// apart from a program that itself ends with code 127.
ProgramRun ForkAndWait(const std::string& program, const std::vector<std::string>& args) {
  ProgramRun result;
  if (program.empty()) return result;

  std::vector<std::string> argvStore;
  argvStore.reserve(args.size() + 1);
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return result;

  // While the program owns the terminal, Ctrl-C and Ctrl-\ are meant for it,
  // not for us.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    for (int sig :
         {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP}) {
      signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[0], argv.data());
    int err = errno;
    ssize_t written = write(report[1], &err, sizeof err);
    (void)written;
    _exit(127);
  }
  close(report[1]);
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    do {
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
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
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

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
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
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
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
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  const time_t until = time(nullptr) + seconds;
  bool timedOut = false;
  for (;;) {
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got > 0) {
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
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
