// Every signal handler of the programs, in one place. The signals that end
// the program and its faults have one handler, which runs the steps the
// other modules give, in this order: the terminal's (it may defer the signal,
// so that the program saves the user's work and then ends itself, or it
// puts the terminal back as it was), then the removal of unfinished scratch
// files (scratch_files.h). Then the signal takes its course under the action
// it had before: one that was sent is raised again, a fault happens again.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <vector>

// Ending signals: those whose default action ends the program (sent by other
// programs, the terminal or a timer), not the faults of the program itself.
const std::vector<int>& EndingSignals();
// Faults that end the program: segmentation fault, bus error and the like.
const std::vector<int>& FaultSignals();

// Holds the ending signals back while it lives; they arrive when it ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  // An ending signal is waiting: a long run of steps held back can undo
  // what it did before the signal takes its course.
  bool Pending() const;

 private:
  sigset_t previous_;
};

// Program start: SIGXFSZ and SIGPIPE are ignored, so that a write past the
// file-size limit or into a closed pipe fails and is reported by its writer;
// every ending signal and fault removes the registered scratch files before
// it takes its course. Signals ignored at start (nohup) stay ignored.
void InstallScratchFileCleanup();

// The terminal's step, async-signal-safe: true when it defers the signal
// (the program goes on and ends itself); otherwise it has put the terminal
// back. Given while the terminal is taken over; nullptr when it is given
// back. Ending signals ignored at start stay ignored.
using TerminalSignalStep = bool (*)(int sig);
void SetTerminalSignalStep(TerminalSignalStep step);

// A handler of its own for sig (SIGWINCH, SIGTSTP), with sigaction's flags;
// none when respectIgnored and sig is ignored. RestoreSignal puts back what
// was there before.
void HandleSignalWith(int sig, void (*handler)(int), int flags, bool respectIgnored);
void RestoreSignal(int sig);
// From a SIGTSTP handler: stops the program as SIGTSTP would and returns
// once it is continued, with the handler in place again.
void StopUntilContinued();

// Ends the program from normal context as sig would have ended it: its
// default action, sig let through, raised (exit status 128 + sig if it
// returns).
[[noreturn]] void EndAsSignal(int sig);

// In a child before exec: the signals as a program expects them, their
// default actions and none held back.
void ResetSignalsForProgram(std::initializer_list<int> signals);
// While it lives, Ctrl-C and Ctrl-\ are meant for the program being run,
// not for us: SIGINT and SIGQUIT are ignored.
class InterruptsForChild {
 public:
  InterruptsForChild();
  ~InterruptsForChild();
  InterruptsForChild(const InterruptsForChild&) = delete;
  InterruptsForChild& operator=(const InterruptsForChild&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};
