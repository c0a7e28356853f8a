#include "common/host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
