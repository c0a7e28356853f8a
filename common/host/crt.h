// The console ("CRT") layer over the video memory: a text window (1-based
// rectangle) to which clearing, cursor positioning and output are confined,
// a cursor, a current attribute, line input and the keyboard.
//
// In plain mode (standard output is not a full-screen terminal: zwcopy,
// zwword without a terminal, usage texts) output goes to stdout as plain
// lines in UTF-8 (see PlainOutputUtf8) instead of into the video memory and
// no window is drawn; ClrScr, ClrEol and GotoXY then do nothing, and text
// attributes are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host/key_queue.h"

// Current text attribute used by all console output.
extern uint8_t TextAttr;
// Text-window corners, 0-based: low byte column, high byte row.
extern uint16_t WindMin;
extern uint16_t WindMax;

// Sets the text window to columns x1..x2, rows y1..y2 (1-based, absolute);
// ignored when the rectangle is not on the screen. Moves the cursor to 1,1.
void CrtWindow(int x1, int y1, int x2, int y2);
// Fills the text window with blanks in TextAttr; cursor to 1,1.
void ClrScr();
// Blanks from the cursor to the right edge of the text window.
void ClrEol();
// Cursor to x,y relative to the text window (1-based); ignored outside it.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
// Attribute bit 3 set / cleared.
void HighVideo();
void LowVideo();

// Writes bytes at the cursor: wraps at the text window's right edge and
// scrolls the window up below its bottom row. 7 beeps (no cell), 8 moves one
// left, 10 is a line feed, 13 a carriage return; every other byte is a glyph.
void CrtWrite(std::string_view text);
// CrtWrite(text) followed by CR LF.
void CrtWriteLn(std::string_view text = {});
// Reads a line with echo at the cursor (Backspace edits, Enter ends; the
// line feed is echoed). At most maxLen characters. A paste enters its first
// line.
std::string CrtReadLn(std::size_t maxLen = 255);

// True when a key byte is waiting (never in plain mode without a terminal).
bool KeyPressed();
// Waits up to the given time for a key; true as soon as one is waiting. The
// PC's busy polls of the keyboard (a blinking question) wait with this
// instead, so that they neither spin nor depend on the machine's speed.
bool KeyPressedWithin(int milliseconds);
// Reads one key byte, waiting for it; an extended key yields 0 and then its
// scan code on the next call.
uint8_t ReadKey();

// Text pasted into the terminal is not keys: KeyPressed does not see it and
// ReadKey skips it (it is dropped). Readers that take text read it here, as
// far as `use` takes it (key_queue.h): a key byte as ReadKey gives it, or a
// byte of pasted text (`pasted` true).
uint8_t ReadKeyOrPaste(PasteUse use, bool& pasted);
// True when a key byte or pasted text that `use` takes is waiting.
bool KeyOrPasteWaiting(PasteUse use);
// True when the next byte for a text reader is pasted text (a key typed
// after it waits behind it).
bool PasteAhead();

// The mouse is not keys either: KeyPressed, ReadKey and ReadKeyOrPaste never
// see its events (a key reader drops those before the key it reads).
// Readers that take the mouse read here: a key byte or pasted byte as
// ReadKeyOrPaste gives it (mouse.kind None), or a mouse event (in `mouse`;
// the result is 0 and pasted false).
uint8_t ReadKeyOrMouse(PasteUse use, bool& pasted, MouseEvent& mouse);

// After a click: waits up to the given time for the next key or mouse
// event and tells whether it is a double click (which stays queued for the
// reader). The headless terminal does not wait: its input is queued.
bool DoubleClickAhead(int milliseconds);

// Beep (the bell).
void Beep();

// True while output goes to stdout as plain lines (see above).
bool CrtPlainMode();
// The environment variable that asks for the CP437 bytes themselves in
// plain output to a pipe or file (scripts that expect them).
inline constexpr char kCp437OutputVariable[] = "ZWEIG_CP437";
// Whether plain lines to fd go out in UTF-8, each CP437 byte as the
// character the screen shows for it: always, unless ZWEIG_CP437 is set
// (to anything but "" or "0") and fd is no terminal.
bool PlainOutputUtf8(int fd);
void SetCrtPlainMode(bool plain);

// Program-start state: whole-screen text window, attribute 07h, plain mode
// off. For tests.
void ResetCrt();
