/*
 * Turns the console's key bytes, pastes and mouse events into single key codes, reading a second
 * byte when the first is 0.
 */
#include "common/ui/keyboard.h"

#include "common/host/crt.h"

KeyCode ReadKeyCode() {
  // ReadKey blocks until a key byte is there (the screen is presented first).
  const uint8_t first = ReadKey();
  if (first != 0) return first;
  return ExtendedKey(ReadKey());
}

KeyCode ReadKeyCodeOrPaste(PasteUse use, bool& pasted, MouseEvent* mouse) {
  if (mouse == nullptr) {
    const uint8_t first = ReadKeyOrPaste(use, pasted);
    // A pasted 0 is a character of its own; no scan code follows it.
    if (first != 0 || pasted) return first;
    return ExtendedKey(ReadKey());
  }
  const uint8_t first = ReadKeyOrMouse(use, pasted, *mouse);
  if (mouse->kind != MouseEvent::None) return KeyMouse;
  if (first != 0 || pasted) return first;
  return ExtendedKey(ReadKey());
}

KeyCode ReadKeyCodeOrMouse(MouseEvent& mouse) {
  bool pasted = false;
  return ReadKeyCodeOrPaste(PasteUse::None, pasted, &mouse);
}

bool MouseInWindow(const MouseEvent& mouse, int& x, int& y) {
  const int col0 = mouse.col - 1;
  const int row0 = mouse.row - 1;
  // WindMin holds the 0-based left column in its low byte, the top row above it: with left column
  // 5, console column 8 gives x = 7 - 5 + 1 = 3.
  x = col0 - (WindMin & 0xFF) + 1;
  y = row0 - (WindMin >> 8) + 1;
  return mouse.kind != MouseEvent::None && col0 >= (WindMin & 0xFF) && col0 <= (WindMax & 0xFF) &&
         row0 >= (WindMin >> 8) && row0 <= (WindMax >> 8);
}
