/*
 * Takes over signals while remembering the earlier action of each, so that it can be put back.
 * Ending signals and faults share OnEndingSignal, which serves both the scratch file cleanup and
 * the terminal step; its handlers stay installed while either needs them. HandleSignalWith and
 * RestoreSignal keep separate tables for handlers supplied by callers. The rest holds signals back
 * for a scope, stops or ends the program by the default action, and sets signal state around child
 * programs.
 */
#include "common/host/signals.h"

#include <unistd.h>

#include <cerrno>

#include "common/host/scratch_registry.h"

namespace {

// The ending signals' and faults' one handler, and what was there before it.
struct sigaction original[NSIG];
bool ours[NSIG] = {};
bool scratchCleanup = false;
volatile TerminalSignalStep terminalStep = nullptr;

// The handlers of their own (HandleSignalWith) and what they replaced.
struct sigaction replaced[NSIG];
bool handled[NSIG] = {};

void OnEndingSignal(int sig, siginfo_t* info, void*) {
  // The handler may interrupt code that is about to read errno, so its value is kept.
  const int savedErrno = errno;
  const TerminalSignalStep step = terminalStep;
  // A step that returns true has dealt with the signal: nothing is removed and the handler stays
  // in place.
  if (step != nullptr && step(sig)) {
    errno = savedErrno;
    return;
  }
  if (scratchCleanup) RemoveScratchFilesNow();
  sigaction(sig, &original[sig], nullptr);
  ours[sig] = false;
  // A fault returns and happens again under the previous action; a signal
  // that was sent is raised again.
  const bool fault = sig != SIGABRT && info != nullptr && info->si_code > 0;
  if (!fault) raise(sig);
  errno = savedErrno;
}

void InstallEndingHandler(int sig, bool respectIgnored) {
  // A second install would save OnEndingSignal itself as the original action and lose the real
  // one.
  if (ours[sig]) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (respectIgnored && old.sa_handler == SIG_IGN) return;  // e.g. started with nohup
  struct sigaction act {};
  sigemptyset(&act.sa_mask);
  act.sa_sigaction = OnEndingSignal;
  act.sa_flags = SA_SIGINFO;
  if (sigaction(sig, &act, &original[sig]) == 0) ours[sig] = true;
}

void RemoveEndingHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!ours[sig]) continue;
    sigaction(sig, &original[sig], nullptr);
    ours[sig] = false;
  }
}

}  // namespace

const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> s = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                          SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGXCPU};
#ifdef SIGSTKFLT
    s.push_back(SIGSTKFLT);
#endif
    // glibc gives SIGRTMIN and SIGRTMAX as run-time values, so the range is added by a loop.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
    return s;
  }();
  return signals;
}

const std::vector<int>& FaultSignals() {
  static const std::vector<int> signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
  return signals;
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : EndingSignals()) sigaddset(&set, sig);
  // Saving the whole mask lets holds nest: the inner destructor restores a mask that still blocks
  // these signals.
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool EndingSignalsHeld::Pending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int sig : EndingSignals()) {
    if (sigismember(&pending, sig) == 1) return true;
  }
  return false;
}

void InstallScratchFileCleanup() {
  if (scratchCleanup) return;
  scratchCleanup = true;
  // With these two ignored, a write past the file size limit or to a closed pipe fails with EFBIG
  // or EPIPE instead of ending the program.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  for (int sig : EndingSignals()) InstallEndingHandler(sig, true);
  for (int sig : FaultSignals()) InstallEndingHandler(sig, true);
}

void SetTerminalSignalStep(TerminalSignalStep step) {
  if (step != nullptr) {
    // Every signal that ends the program puts the terminal back first.
    for (int sig : EndingSignals()) InstallEndingHandler(sig, true);
    // Unlike the ending signals, faults are taken over here even when they were ignored.
    for (int sig : FaultSignals()) InstallEndingHandler(sig, false);
    terminalStep = step;
    return;
  }
  terminalStep = nullptr;
  if (!scratchCleanup) RemoveEndingHandlers();
}

void HandleSignalWith(int sig, void (*handler)(int), int flags, bool respectIgnored) {
  // The first handler stays until RestoreSignal, so replaced keeps the action from before it.
  if (handled[sig]) return;
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  if (respectIgnored && old.sa_handler == SIG_IGN) return;
  struct sigaction act {};
  sigemptyset(&act.sa_mask);
  act.sa_flags = flags;
  act.sa_handler = handler;
  if (sigaction(sig, &act, &replaced[sig]) == 0) handled[sig] = true;
}

void RestoreSignal(int sig) {
  if (!handled[sig]) return;
  sigaction(sig, &replaced[sig], nullptr);
  handled[sig] = false;
}

void StopUntilContinued() {
  struct sigaction mine {};
  sigaction(SIGTSTP, nullptr, &mine);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &mine, nullptr);
}

void EndAsSignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A blocked signal would stay pending after raise, so it is unblocked first.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // Reached when the default action does not end the program; SIGTERM (15) would give 143.
  _exit(128 + sig);
}

void ResetSignalsForProgram(std::initializer_list<int> signals) {
  for (int sig : signals) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  // A signal mask survives exec, so signals held back here would stay blocked in the new program.
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A child forked while this object lives inherits the ignored SIGINT and SIGQUIT, even across
// exec, unless it resets them.
InterruptsForChild::InterruptsForChild() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt_);
  sigaction(SIGQUIT, &ignore, &oldQuit_);
}

InterruptsForChild::~InterruptsForChild() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGQUIT, &oldQuit_, nullptr);
}
