#include "common/ui/keyboard.h"

#include "common/host/crt.h"

KeyCode ReadKeyCode() {
  // ReadKey blocks until a key byte is there (the screen is presented first).
  const uint8_t first = ReadKey();
  if (first != 0) return first;
  return ExtendedKey(ReadKey());
}

KeyCode ReadKeyCodeOrPaste(PasteUse use, bool& pasted) {
  const uint8_t first = ReadKeyOrPaste(use, pasted);
  if (first != 0 || pasted) return first;
  return ExtendedKey(ReadKey());
}
