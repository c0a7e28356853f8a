// Terminal backends behind the video memory and the keyboard.
//
//  - Curses: full-screen ncursesw terminal. Presents the changed cells of the
//    video memory (CP437 -> Unicode, colours on 16/8/no-colour terminals)
//    before every blocking key read and at a KeyPressed test at most every
//    40 ms; raw keys decoded to PC key bytes; resize repaints; the terminal is
//    restored on every exit path (normal end, SIGTERM, SIGHUP, fatal signals).
//  - Plain: no screen is taken over; console output is written to stdout as
//    plain bytes (CP437 converted to UTF-8 when stdout is a terminal, raw
//    otherwise); when stdin is a terminal, key presses are detected without
//    echo; otherwise KeyPressed is always false.
//  - Headless (tests): keys are queued as bytes; the video memory and cursor
//    are read back directly. Reading from an empty queue is a test failure:
//    the program prints a message and aborts rather than hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/host/key_queue.h"

enum class BackendKind { None, Headless, Plain, Curses };

// Starts the full-screen terminal. Returns false (and prints nothing) when
// stdin/stdout are not a terminal or the terminal cannot be driven. A
// terminal type that terminfo does not know (or TERM unset) runs with an
// xterm description; a type that cannot address the cursor is refused.
bool StartCursesTerminal();
// After StartCursesTerminal failed on a terminal whose type was refused: the
// one line that says so (naming TERM), else "".
std::string TerminalTypeRefusal();
// The line for standard error after StartCursesTerminal failed: "program: "
// and the refusal of the terminal type, or else the line noTerminal.
std::string TerminalStartFailure(std::string_view program, std::string_view noTerminal);
// Starts plain line output (see above).
void StartPlainTerminal();
// Starts the headless backend (tests). Clears the key queue, the beep count
// and the starved handler.
void StartHeadlessTerminal();
// Restores the terminal and returns to BackendKind::None. Safe to call twice.
void EndTerminal();
BackendKind CurrentBackend();

// True when standard input and output are both terminals.
bool HaveTerminal();

// Presents the video memory now (curses only; no-op otherwise).
void PresentScreen();

// Hands the terminal over to another program (normal screen, cooked mode)
// and takes it back afterwards (full-screen mode, complete repaint).
void SuspendTerminal();
void ResumeTerminal();

// Low-level key source used by the console layer: key bytes, pasted text
// as far as `use` takes it, and for a reader that takes them (`mouse`
// given) mouse events (key_queue.h). `pasted` and `mouse` tell which.
bool BackendKeyWaiting(PasteUse use = PasteUse::None, bool mouse = false);
uint8_t BackendReadKeyByte(PasteUse use = PasteUse::None, bool* pasted = nullptr,
                           MouseEvent* mouse = nullptr);
// True when the next byte for a text reader is pasted text.
bool BackendPasteAhead();
// The kind of the mouse event a reader taking the mouse would get next
// (KeyQueue::FrontMouseKind); None without one.
MouseEvent::Kind BackendFrontMouseKind(PasteUse use);
void BackendBeep();

// Headless backend: queue key bytes (PC form: ordinary keys as their CP437
// byte, extended keys as 0 followed by the scan code).
void HeadlessPushKeys(std::string_view bytes);
void HeadlessPushKey(uint16_t keyCode);  // 16-bit key code: low byte, or 0 + scan
// Queues one paste: CP437 text, line ends as CR.
void HeadlessPushPaste(std::string_view text);
// Queues a mouse report as the terminal sends it, arriving `afterMs` after
// the report before (a clock of the headless terminal's own).
void HeadlessPushMouse(const MouseReport& report, int afterMs);
std::size_t HeadlessPendingKeys();
// Called instead of aborting when a headless read finds the queue empty;
// the handler returns the byte to deliver. Pass nullptr for the default
// (print and abort). Setting it removes the idle handler.
void SetHeadlessStarvedHandler(std::function<uint8_t()> handler);
// Or: called as long as a headless read finds nothing for its reader; the
// handler queues input (keys, pastes, mouse reports) and the read looks
// again. Setting it removes the starved handler. Pass nullptr for none.
void SetHeadlessIdleHandler(std::function<void()> handler);
// Number of beeps so far (headless).
int HeadlessBeepCount();

// Video mode decided for the current terminal: 3 colour, 7 monochrome.
uint8_t DetectedVideoMode();
