// The console ("CRT") layer over the video memory: a text window (1-based
// rectangle) to which clearing, cursor positioning and output are confined,
// a cursor, a current attribute, line input and the keyboard.
//
// In plain mode (standard output is not a full-screen terminal: zwcopy,
// zwword without a terminal, usage texts) output goes to stdout as plain
// bytes instead of into the video memory and no window is drawn; ClrScr,
// ClrEol and GotoXY then do nothing, and text attributes are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// line feed is echoed). At most maxLen characters.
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

// Beep (the bell).
void Beep();

// True while output goes to stdout as plain lines (see above).
bool CrtPlainMode();
void SetCrtPlainMode(bool plain);

// Program-start state: whole-screen text window, attribute 07h, plain mode
// off. For tests.
void ResetCrt();
