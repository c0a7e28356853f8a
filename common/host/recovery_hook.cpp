/*
 * Runs one registered function, either when the keyboard has been quiet or when a noted signal is
 * about to end the program. The signal side shares just hookRegistered and endSignal with the
 * rest: DeferEndSignal stores the signal number, and ServeKeyWait later reads it and acts outside
 * the handler.
 */
#include "common/host/recovery_hook.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "common/host/signals.h"
#include "common/host/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

RecoveryHook hook = nullptr;
bool hookRunning = false;
// Shared with the signal handlers.
volatile sig_atomic_t hookRegistered = 0;
volatile sig_atomic_t endSignal = 0;

Clock::time_point lastKey = Clock::now();
bool pauseServed = false;

[[noreturn]] void EndOnSignal(int sig) {
  // The hook comes first; stdio is flushed here because ending by a signal or _exit skips that.
  RunRecoveryHook();
  EndTerminal();
  std::fflush(nullptr);
  EndAsSignal(sig);
}

}  // namespace

void SetRecoveryHook(RecoveryHook newHook) {
  hook = newHook;
  hookRegistered = newHook != nullptr;
  NoteKeyArrived();
}

void RunRecoveryHook() {
  if (hook == nullptr || hookRunning) return;
  hookRunning = true;
  hook();
  hookRunning = false;
}

bool DeferEndSignal(int sig) {
  if (sig != SIGHUP && sig != SIGTERM && sig != SIGINT) return false;
  if (!hookRegistered || endSignal != 0) return false;
  endSignal = sig;
  return true;
}

int PendingEndSignal() {
  return endSignal;
}

void NoteKeyArrived() {
  lastKey = Clock::now();
  pauseServed = false;
}

int MillisecondsToPause() {
  if (hook == nullptr || pauseServed) return -1;
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastKey).count();
  // With the limit at 1000 ms, 300 waited gives 700, and 1200 gives 0, meaning due now.
  return waited >= kRecoveryPauseMs ? 0 : static_cast<int>(kRecoveryPauseMs - waited);
}

void ServeKeyWait() {
  if (const int sig = PendingEndSignal(); sig != 0) EndOnSignal(sig);
  if (MillisecondsToPause() == 0) {
    // Set before the hook runs, so a key wait inside the hook finds no pause due.
    pauseServed = true;
    RunRecoveryHook();
  }
}

void ResetRecoveryHook() {
  hook = nullptr;
  hookRunning = false;
  hookRegistered = 0;
  endSignal = 0;
  NoteKeyArrived();
}
