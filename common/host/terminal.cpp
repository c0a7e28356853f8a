/*
 * Keeps one backend active at a time and routes key reads, beeps and screen output to it. The
 * start functions call EndTerminal first, so one backend replaces another, and EndTerminal also
 * runs at exit once a curses or plain terminal was started. Curses and plain share one TermInput,
 * while the headless backend has a queue and a clock of its own. terminalTaken tells the signal
 * handlers whether the saved modes and restore bytes apply; suspending and resuming switch it
 * without changing the backend. A resize is noted by its handler and carried out later from normal
 * context.
 */
#include "common/host/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/curses_screen.h"
#include "common/host/recovery_hook.h"
#include "common/host/signals.h"
#include "common/host/term_backend.h"
#include "common/host/term_input.h"
#include "common/host/video.h"
#include "common/host/write_all.h"

namespace {

using Clock = std::chrono::steady_clock;
// For programs that poll for keys in a loop: BackendKeyWaiting presents at most 25 times a second.
// A blocking read presents before it waits, whatever the interval.
constexpr auto kPollPresentInterval = std::chrono::milliseconds(40);

BackendKind backend = BackendKind::None;

// Headless backend.
KeyQueue headlessKeys;
std::function<uint8_t()> starvedHandler;
std::function<void()> idleHandler;
Clock::time_point headlessClock{};
int beepCount = 0;

// Terminal backends.
TermInput input;
bool inputOnStdin = false;  // `input` reads standard input
bool plainKeys = false;     // plain backend with a terminal on stdin
termios shellModes{};       // the terminal's modes before we changed them
termios plainModes{};       // non-canonical, no echo (plain backend)
bool shellModesSaved = false;
Clock::time_point lastPresent{};
uint8_t detectedMode = 3;
bool atExitRegistered = false;

// Shared with the signal handlers.
volatile sig_atomic_t terminalTaken = 0;  // our modes are in force
volatile sig_atomic_t resizePending = 0;
int wakePipe[2] = {-1, -1};
char restoreBytes[512];
std::size_t restoreLength = 0;

// Async-signal-safe: only write() and tcsetattr().
void RestoreFromSignal() {
  // The flag is cleared right after this test, so that a second signal during the restore does not
  // send the bytes again.
  if (!terminalTaken) return;
  terminalTaken = 0;
  if (restoreLength > 0) (void)WriteAll(STDOUT_FILENO, restoreBytes, restoreLength);
  if (shellModesSaved) tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
}

// The write end does not block. When the pipe is full the write fails, which does no harm, as the
// bytes already in it wake the wait.
void WakeKeyWait() {
  if (wakePipe[1] >= 0) {
    char b = 1;
    ssize_t ignored = write(wakePipe[1], &b, 1);
    (void)ignored;
  }
}

// The terminal's step of an ending signal or fault (signals.h): with a
// recovery hook the key wait ends the program, after the hook has saved the
// user's work from normal context; otherwise the terminal is put back.
bool OnEndingSignal(int sig) {
  if (DeferEndSignal(sig)) {
    WakeKeyWait();
    return true;
  }
  RestoreFromSignal();
  return false;
}

// Leaves the repaint to HandleResize, as curses calls are not allowed in a signal handler. The
// byte covers a signal that comes just before the key wait polls: the poll then finds the pipe
// readable instead of sleeping on. errno is put back for the code that was interrupted.
void OnResize(int) {
  int savedErrno = errno;
  resizePending = 1;
  if (wakePipe[1] >= 0) {
    char b = 1;
    ssize_t ignored = write(wakePipe[1], &b, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

// The shell gets its own modes back while the program is stopped, and the key modes return once it
// is continued. While the terminal is handed to another program, taken is false and the modes are
// left as they are.
void OnStop(int) {
  int savedErrno = errno;
  bool taken = terminalTaken;
  if (taken) tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
  StopUntilContinued();
  if (taken) tcsetattr(STDIN_FILENO, TCSANOW, &plainModes);
  errno = savedErrno;
}

void InstallHandlers(bool curses) {
  SetTerminalSignalStep(OnEndingSignal);
  if (curses) {
    HandleSignalWith(SIGWINCH, OnResize, SA_RESTART, false);
  } else {
    // SA_NODEFER leaves SIGTSTP unblocked inside its own handler; blocked, a stop raised there
    // would wait until the handler had returned. A SIGTSTP ignored at start stays ignored.
    HandleSignalWith(SIGTSTP, OnStop, SA_NODEFER | SA_RESTART, true);
  }
}

void RemoveHandlers() {
  SetTerminalSignalStep(nullptr);
  RestoreSignal(SIGWINCH);
  RestoreSignal(SIGTSTP);
}

void OpenWakePipe() {
  if (wakePipe[0] >= 0) return;
  if (pipe(wakePipe) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
    return;
  }
  for (int fd : wakePipe) {
    // Neither end may block: DrainWakePipe reads until nothing is left, and a handler must not
    // hang on a full pipe. Close-on-exec keeps both ends out of programs that are run.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void CloseWakePipe() {
  for (int& fd : wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void DrainWakePipe() {
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

// Copies the bytes into a fixed array ahead of time, since a signal handler may neither call
// curses nor allocate memory. They are fetched anew after a resize and a resume; what exceeds the
// array is cut off.
void KeepRestoreBytes() {
  std::string bytes = CursesRestoreBytes();
  std::size_t n = bytes.size() < sizeof restoreBytes ? bytes.size() : sizeof restoreBytes;
  std::memcpy(restoreBytes, bytes.data(), n);
  restoreLength = n;
}

void HandleResize() {
  if (!resizePending) return;
  // Cleared before the work, so that a resize arriving during it sets the flag again and is
  // handled by the next call.
  resizePending = 0;
  DrainWakePipe();
  CursesResize();
  KeepRestoreBytes();
  lastPresent = Clock::now();
}

void Present() {
  HandleResize();
  CursesPresent(false);
  lastPresent = Clock::now();
}

void AtExit() {
  EndTerminal();
}

void RegisterAtExit() {
  // A function given to atexit cannot be taken back, so repeated starts must not add it again.
  if (atExitRegistered) return;
  atExitRegistered = true;
  std::atexit(AtExit);
}

void UseStdinForKeys(std::vector<KeySequence> table = {}) {
  input.Reset(STDIN_FILENO, std::move(table));
  inputOnStdin = true;
}

// No more key input will ever come (the terminal or pipe is gone): the
// program ends as on a hang-up.
[[noreturn]] void EndOfInput() {
  RunRecoveryHook();
  if (backend == BackendKind::None) {
    std::fputs("keine Tastatureingabe mehr\n", stderr);
  }
  EndTerminal();
  // Ending by a signal skips the flushing that a normal exit does, so buffered output goes out
  // here.
  std::fflush(nullptr);
  EndAsSignal(SIGHUP);
}

uint8_t ReadStdinKey(PasteUse use, bool* pasted, MouseEvent* mouse) {
  // Lets a program read keys without having started a backend. Later reads keep the same input,
  // because a Reset would drop bytes already read but not yet taken.
  if (!inputOnStdin) UseStdinForKeys();
  const bool takesMouse = mouse != nullptr;
  while (!input.KeyReady(use, takesMouse)) {
    ServeKeyWait();
    // A false from the wait may also mean that its time ran out or a signal came; the program ends
    // only when the input is exhausted as well.
    if (!input.WaitForKey(MillisecondsToPause(), -1, use, takesMouse) &&
        input.Exhausted(use, takesMouse)) {
      EndOfInput();
    }
  }
  NoteKeyArrived();
  return input.TakeByte(use, pasted, mouse);
}

}  // namespace

bool HaveTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

bool StartCursesTerminal() {
  EndTerminal();
  if (!HaveTerminal()) return false;
  // Text still buffered must reach the terminal before curses draws, or it would later land in the
  // middle of the screen.
  std::fflush(stdout);
  shellModesSaved = tcgetattr(STDIN_FILENO, &shellModes) == 0;
  OpenWakePipe();
  // Ours before curses starts, so that curses leaves these signals to us.
  InstallHandlers(true);
  if (!CursesOpen()) {
    RemoveHandlers();
    CloseWakePipe();
    shellModesSaved = false;
    return false;
  }
  UseStdinForKeys(CursesKeyTable());
  KeepRestoreBytes();
  // Set only after the modes and restore bytes are stored, since from here on an ending signal
  // makes use of them.
  terminalTaken = 1;
  resizePending = 0;
  backend = BackendKind::Curses;
  detectedMode = CursesColorDepth() == ColorDepth::None ? 7 : 3;
  SetBiosVideoMode(detectedMode);
  SetCrtPlainMode(false);
  RegisterAtExit();
  CursesPresent(true);
  lastPresent = Clock::now();
  return true;
}

std::string TerminalTypeRefusal() {
  std::string type;
  switch (CursesRefusal(type)) {
    case TerminalTypeCheck::Usable:
      return {};
    case TerminalTypeCheck::NoCursor:
      return "TERM=" + type + " kann keinen Cursor setzen; bitte TERM=xterm-256color nehmen.";
    case TerminalTypeCheck::Unknown:
      break;
  }
  return "TERM=" + type + " ist in terminfo unbekannt; bitte TERM=xterm-256color nehmen.";
}

std::string TerminalStartFailure(std::string_view program, std::string_view noTerminal) {
  std::string refusal = TerminalTypeRefusal();
  if (refusal.empty()) return std::string(noTerminal);
  return std::string(program) + ": " + refusal;
}

void StartPlainTerminal() {
  EndTerminal();
  SetCrtPlainMode(true);
  UseStdinForKeys();
  plainKeys = false;
  detectedMode = 3;
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &shellModes) == 0) {
    shellModesSaved = true;
    plainModes = shellModes;
    // Keys arrive without waiting for Enter and are not echoed. ISIG is left as it was, so Ctrl-C
    // and Ctrl-Z can still send their signals.
    plainModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    plainModes.c_iflag &= static_cast<tcflag_t>(~ICRNL);  // Enter is CR, Ctrl-J LF
    plainModes.c_cc[VMIN] = 1;
    plainModes.c_cc[VTIME] = 0;
    InstallHandlers(false);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &plainModes) == 0) {
      terminalTaken = 1;
      // Unlike terminalTaken, this stays set during a suspension, which is how ResumeTerminal
      // knows that there are key modes to set again.
      plainKeys = true;
    }
  }
  backend = BackendKind::Plain;
  RegisterAtExit();
}

void StartHeadlessTerminal() {
  EndTerminal();
  backend = BackendKind::Headless;
  headlessKeys.Clear();
  starvedHandler = nullptr;
  idleHandler = nullptr;
  headlessClock = Clock::time_point{};
  beepCount = 0;
  SetCrtPlainMode(false);
}

void EndTerminal() {
  switch (backend) {
    case BackendKind::Curses:
      // Cleared first, so that an ending signal arriving while curses closes does not write the
      // restore bytes too.
      terminalTaken = 0;
      CursesClose();
      restoreLength = 0;
      CloseWakePipe();
      SetCrtPlainMode(true);
      break;
    case BackendKind::Plain:
      std::fflush(stdout);
      if (terminalTaken) {
        terminalTaken = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
      }
      plainKeys = false;
      break;
    case BackendKind::Headless:
    case BackendKind::None:
      break;
  }
  RemoveHandlers();
  shellModesSaved = false;
  inputOnStdin = false;
  // Drops pending keys and marks the input as ended. The next curses or plain start, or a key read
  // without a backend, ties it to standard input again.
  input.Reset(-1);
  backend = BackendKind::None;
}

BackendKind CurrentBackend() {
  return backend;
}

void PresentScreen() {
  if (backend == BackendKind::Curses && terminalTaken) Present();
}

void SuspendTerminal() {
  // Done even when no terminal is taken, so that our output stands before that of the program run
  // next.
  std::fflush(stdout);
  if (!terminalTaken) return;
  if (backend == BackendKind::Curses) {
    terminalTaken = 0;
    CursesSuspend();
  } else if (backend == BackendKind::Plain) {
    terminalTaken = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
  }
}

void ResumeTerminal() {
  if (terminalTaken) return;
  if (backend == BackendKind::Curses) {
    resizePending = 0;
    DrainWakePipe();
    CursesResume();
    KeepRestoreBytes();
    terminalTaken = 1;
    lastPresent = Clock::now();
  } else if (backend == BackendKind::Plain && plainKeys) {
    tcsetattr(STDIN_FILENO, TCSANOW, &plainModes);
    terminalTaken = 1;
  }
}

bool BackendKeyWaiting(PasteUse use, bool mouse) {
  switch (backend) {
    case BackendKind::Headless:
      return headlessKeys.Ready(use, mouse);
    case BackendKind::Plain:
      // With a pipe or file on standard input no key is ever reported as waiting, yet
      // BackendReadKeyByte still reads from it.
      return plainKeys && input.KeyReady(use, mouse);
    case BackendKind::Curses:
      if (Clock::now() - lastPresent >= kPollPresentInterval) Present();
      return input.KeyReady(use, mouse);
    case BackendKind::None:
      return false;
  }
  return false;
}

uint8_t BackendReadKeyByte(PasteUse use, bool* pasted, MouseEvent* mouse) {
  if (pasted != nullptr) *pasted = false;
  if (mouse != nullptr) *mouse = MouseEvent{};
  const bool takesMouse = mouse != nullptr;
  switch (backend) {
    case BackendKind::Headless: {
      for (;;) {
        if (headlessKeys.Ready(use, takesMouse)) return headlessKeys.Take(use, pasted, mouse);
        // Pasted text and mouse events this reader does not take are gone.
        if (use == PasteUse::None) headlessKeys.Clear();
        if (!idleHandler) break;
        // Called again and again until something this reader takes is queued; a handler that never
        // queues such input keeps the read here.
        idleHandler();
      }
      if (starvedHandler) return starvedHandler();
      std::fputs("headless terminal: a key was read but none is queued\n", stderr);
      std::fflush(stderr);
      std::abort();
    }
    case BackendKind::Curses:
      for (bool waited = false;; waited = true) {
        HandleResize();
        if (input.KeyReady(use, takesMouse)) {
          NoteKeyArrived();
          // The screen has shown everything since the wait began: the
          // interval of the polls' presentations starts again with this key,
          // so that its work is not sent half done.
          if (waited) lastPresent = Clock::now();
          return input.TakeByte(use, pasted, mouse);
        }
        // Reached only when no key is ready, so keys typed ahead are taken without a presentation
        // between them.
        Present();
        ServeKeyWait();
        if (!input.WaitForKey(MillisecondsToPause(), wakePipe[0], use, takesMouse) &&
            input.Exhausted(use, takesMouse))
          EndOfInput();
      }
    case BackendKind::Plain:
    case BackendKind::None:
      return ReadStdinKey(use, pasted, mouse);
  }
  return 0;
}

bool BackendPasteAhead() {
  switch (backend) {
    case BackendKind::Headless:
      return headlessKeys.PasteAhead();
    case BackendKind::Plain:
    case BackendKind::Curses:
      return input.PasteAhead();
    case BackendKind::None:
      return false;
  }
  return false;
}

MouseEvent::Kind BackendFrontMouseKind(PasteUse use) {
  switch (backend) {
    case BackendKind::Headless:
      return headlessKeys.FrontMouseKind(use);
    case BackendKind::Plain:
    case BackendKind::Curses:
      return input.FrontMouseKind(use);
    case BackendKind::None:
      return MouseEvent::None;
  }
  return MouseEvent::None;
}

void BackendBeep() {
  switch (backend) {
    case BackendKind::Headless:
      ++beepCount;
      break;
    case BackendKind::Curses:
      CursesBeep();
      break;
    case BackendKind::Plain:
      // In redirected output the bell would be a stray byte among the text.
      if (isatty(STDOUT_FILENO) == 1) {
        std::fputc('\a', stdout);
        std::fflush(stdout);
      }
      break;
    case BackendKind::None:
      break;
  }
}

void HeadlessPushKeys(std::string_view bytes) {
  headlessKeys.PushKeys(bytes);
}

void HeadlessPushKey(uint16_t keyCode) {
  // 0x1C0D has the low byte 0D and queues just that; 0x3B00 has the low byte 0 and queues 00, then
  // 3B.
  if ((keyCode & 0xFF) != 0) {
    headlessKeys.PushKeys(std::string(1, static_cast<char>(keyCode & 0xFF)));
  } else {
    headlessKeys.PushKeys(std::string(1, '\0') + static_cast<char>(keyCode >> 8));
  }
}

void HeadlessPushPaste(std::string_view text) {
  headlessKeys.StartPaste();
  headlessKeys.PushPasted(text);
}

void HeadlessPushMouse(const MouseReport& report, int afterMs) {
  // Time moves only by these steps, so the spacing of reports does not depend on how fast a test
  // runs: after a start, calls with 100 and 250 stamp their reports 100 and 350 ms.
  headlessClock += std::chrono::milliseconds(afterMs);
  headlessKeys.PushMouse(report, headlessClock);
}

std::size_t HeadlessPendingKeys() {
  return headlessKeys.Size();
}

void SetHeadlessStarvedHandler(std::function<uint8_t()> handler) {
  starvedHandler = std::move(handler);
  idleHandler = nullptr;
}

void SetHeadlessIdleHandler(std::function<void()> handler) {
  idleHandler = std::move(handler);
  starvedHandler = nullptr;
}

int HeadlessBeepCount() {
  return beepCount;
}

uint8_t DetectedVideoMode() {
  // Headless reports whatever mode is set at the moment. Otherwise it is the mode decided by the
  // last curses or plain start, which EndTerminal leaves in place.
  if (backend == BackendKind::Headless) return BiosVideoMode();
  return detectedMode;
}

std::string ReadPlainLine() {
  bool fromTerminal = isatty(STDIN_FILENO) == 1;
  // During a suspension the shell's modes are already in force and must stay so afterwards.
  bool cooked = backend == BackendKind::Plain && terminalTaken;
  if (cooked) tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
  std::string line;
  for (;;) {
    char c = 0;
    // One byte at a time: a larger read could take input from behind the line end, which the next
    // reader would then miss.
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of input and a read error end the line too, and what was read up to then is returned.
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  if (cooked) tcsetattr(STDIN_FILENO, TCSANOW, &plainModes);
  // For "abc", CR, LF the loop stops at the LF with the CR already stored; removing it leaves
  // "abc".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return fromTerminal ? Utf8ToCp437(line) : line;
}
