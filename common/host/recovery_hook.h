// The hook that keeps work the user has not saved yet. A program registers
// one function that writes its unsaved work to recovery files; the host runs
// it from normal program context, never inside a signal handler:
//  - when the user pauses: a wait for a key that has seen no key for
//    kRecoveryPauseMs runs it once (the next key starts a new pause);
//  - before the program ends on SIGHUP, SIGTERM or SIGINT: the signal
//    handler only notes the signal and wakes the key wait, which runs the
//    hook, restores the terminal and ends the program as the signal would.
//    A second such signal before that ends the program at once;
//  - when keyboard input ends for good (the terminal is gone).
#pragma once

// Pause of the keyboard after which the hook runs.
constexpr int kRecoveryPauseMs = 1000;

using RecoveryHook = void (*)();
// Registers the hook (nullptr: none).
void SetRecoveryHook(RecoveryHook hook);
// Runs the hook now; a call while it runs does nothing.
void RunRecoveryHook();

// Signal side, async-signal-safe. True when sig (SIGHUP, SIGTERM or SIGINT)
// is noted for the key wait: a hook is registered and no end is noted yet.
bool DeferEndSignal(int sig);
// The noted signal, or 0.
int PendingEndSignal();

// The key wait's side. A key has arrived: the pause starts again.
void NoteKeyArrived();
// Milliseconds a key wait may sleep before the pause is due; -1 when no
// pause is due (no hook, or this pause was served).
int MillisecondsToPause();
// Called by every wait for a key before it sleeps: a noted signal ends the
// program here (hook, terminal restored, the signal raised again); a pause
// that is due runs the hook.
void ServeKeyWait();

// Start-up state: no hook, no signal noted. For tests.
void ResetRecoveryHook();
