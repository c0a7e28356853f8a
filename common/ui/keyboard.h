// Key codes and the key reader. A key code is 16 bits: an ordinary key is its
// CP437 character (high byte 0), an extended key (function and cursor keys)
// its PC scan code times 256 (low byte 0).
#pragma once

#include <cstdint>

#include "common/host/key_queue.h"
#include "common/host/keys.h"

using KeyCode = uint16_t;

constexpr KeyCode ExtendedKey(uint8_t scanCode) {
  return static_cast<KeyCode>(scanCode << 8);
}
// Ctrl plus a letter: Ctrl-A is 1 ... Ctrl-Z is 26 (either case of the letter).
constexpr KeyCode KeyCtrl(char letter) {
  return static_cast<KeyCode>(letter & 0x1F);
}

// Ordinary keys.
constexpr KeyCode KeyBackspace = 8;
constexpr KeyCode KeyTab = 9;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyEsc = 27;
constexpr KeyCode KeySpace = 32;
// Internal code of the field editor: Esc has restored the field. Never a key.
constexpr KeyCode KeyRestored = 255;
// A mouse event instead of a key (the readers that take the mouse); no key
// has this code.
constexpr KeyCode KeyMouse = 0xFF00;
// A double click on a line of a list that opens what the line stands for
// (ListClicks::Open: the tree view); no key has this code.
constexpr KeyCode KeyOpen = 0xFF01;

// Extended keys.
constexpr KeyCode KeyF1 = ExtendedKey(scan::F1);  // 3B00h
constexpr KeyCode KeyF2 = ExtendedKey(scan::F2);
constexpr KeyCode KeyF3 = ExtendedKey(scan::F3);
constexpr KeyCode KeyF4 = ExtendedKey(scan::F4);
constexpr KeyCode KeyF5 = ExtendedKey(scan::F5);
constexpr KeyCode KeyF6 = ExtendedKey(scan::F6);
constexpr KeyCode KeyF7 = ExtendedKey(scan::F7);
constexpr KeyCode KeyF8 = ExtendedKey(scan::F8);
constexpr KeyCode KeyF9 = ExtendedKey(scan::F9);
constexpr KeyCode KeyF10 = ExtendedKey(scan::F10);
constexpr KeyCode KeyF11 = ExtendedKey(scan::F11);
constexpr KeyCode KeyF12 = ExtendedKey(scan::F12);
constexpr KeyCode KeyHome = ExtendedKey(scan::Home);            // 4700h
constexpr KeyCode KeyUp = ExtendedKey(scan::Up);                // 4800h
constexpr KeyCode KeyPgUp = ExtendedKey(scan::PgUp);            // 4900h
constexpr KeyCode KeyLeft = ExtendedKey(scan::Left);            // 4B00h
constexpr KeyCode KeyRight = ExtendedKey(scan::Right);          // 4D00h
constexpr KeyCode KeyEnd = ExtendedKey(scan::End);              // 4F00h
constexpr KeyCode KeyDown = ExtendedKey(scan::Down);            // 5000h
constexpr KeyCode KeyPgDn = ExtendedKey(scan::PgDn);            // 5100h
constexpr KeyCode KeyIns = ExtendedKey(scan::Ins);              // 5200h
constexpr KeyCode KeyDel = ExtendedKey(scan::Del);              // 5300h
constexpr KeyCode KeyCtrlLeft = ExtendedKey(scan::CtrlLeft);    // 7300h
constexpr KeyCode KeyCtrlRight = ExtendedKey(scan::CtrlRight);  // 7400h
constexpr KeyCode KeyCtrlEnd = ExtendedKey(scan::CtrlEnd);      // 7500h
constexpr KeyCode KeyCtrlPgDn = ExtendedKey(scan::CtrlPgDn);    // 7600h
constexpr KeyCode KeyCtrlHome = ExtendedKey(scan::CtrlHome);    // 7700h
constexpr KeyCode KeyCtrlPgUp = ExtendedKey(scan::CtrlPgUp);    // 8400h

// Waits for a key and returns its code; an extended key's two bytes are
// folded into one code.
KeyCode ReadKeyCode();

// As ReadKeyCode, and text pasted into the terminal comes as well, as far as
// `use` takes it (a one-line field: up to the first line end); `pasted`
// tells that the code is a pasted character, never a command key.
// With `mouse` given, mouse events come as well: as KeyMouse, the event in
// *mouse.
KeyCode ReadKeyCodeOrPaste(PasteUse use, bool& pasted, MouseEvent* mouse = nullptr);

// As ReadKeyCode, and mouse events come as well: as KeyMouse, the event in
// `mouse`.
KeyCode ReadKeyCodeOrMouse(MouseEvent& mouse);

// The cell of a mouse event in the console's text window (the active
// window's interior), 1-based; false when it lies outside. So a click
// outside the active window, its frame included, reaches nothing.
bool MouseInWindow(const MouseEvent& mouse, int& x, int& y);
