// Key decoding: bytes a terminal sends -> PC key bytes (an ordinary key is
// its CP437 byte; an extended key is 0 followed by its PC scan code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// PC scan codes of the extended keys the host knows.
namespace scan {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                  F10 = 68, F11 = 133, F12 = 134;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PgDn = 81, Ins = 82, Del = 83;
constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
                  CtrlPgUp = 132;
constexpr uint8_t AltBackspace = 14;
}  // namespace scan

// A mouse report of the terminal (mouse tracking in the SGR form CSI < b;x;y
// M/m, or the older X10 form CSI M b x y): what happened to which button at
// which cell. Modifier keys held with it are not kept.
struct MouseReport {
  enum Action : uint8_t { Press, Release, Motion } action = Press;
  // 0 left, 1 middle, 2 right, 3 a release that does not tell its button
  // (X10 form); 64 and 65 the wheel up and down, 66 and 67 sideways; 128
  // and up further buttons.
  int button = 0;
  int col = 0, row = 0;  // 1-based terminal cell; 0 when the report cannot tell

  bool operator==(const MouseReport&) const = default;
};

// Result of decoding the front of an input buffer.
struct KeyDecode {
  enum Status {
    Complete,  // `consumed` bytes formed one key (or an ignored sequence)
    NeedMore,  // the buffer is a proper prefix of a sequence: wait briefly
  } status = Complete;
  // The terminal's bracketed paste: the bytes between its start and end
  // marks are pasted text, not keys. Mouse: the bytes were a mouse report
  // (in `mouse`), never a key.
  enum Mark { NoMark, PasteStart, PasteEnd, Mouse } mark = NoMark;
  MouseReport mouse;
  std::size_t consumed = 0;
  // A key: "" when ignored, 1 byte ordinary (or a stand-in of several
  // ordinary keys), 2 bytes 0+scan. Pasted text: its CP437 bytes.
  std::string pcBytes;
};

// Decodes one key from the front of `input` (xterm, tmux/screen and Linux
// console sequences; UTF-8 characters to CP437 or their stand-ins). `final`
// tells that no more bytes are coming soon (the Esc delay has passed): a
// lone Esc then is the Esc key and an incomplete sequence is given up. The
// start of a bracketed paste comes as the mark PasteStart, a mouse report
// as the mark Mouse. A byte below 32 is no part of a sequence (but for the
// 0 that stands for a far cell in an X10 mouse report): it ends a sequence
// cut off before it, whose bytes are dropped, and is decoded afresh, so the
// keys after a cut-off sequence stay keys. Pure function.
KeyDecode DecodeKey(std::string_view input, bool final);

// Decodes pasted text from the front of `input`, inside a bracketed paste:
// characters as CP437 bytes (stand-ins where the code page lacks one), each
// line end (CR LF, LF or CR) as one CR, a Tab as 9; other control bytes and
// escape sequences are dropped. The end of the paste comes as the mark
// PasteEnd. Pure function.
KeyDecode DecodePastedText(std::string_view input, bool final);

// A key sequence of the terminal's own description (terminfo), consulted
// before the built-in forms: the bytes the terminal sends and the PC key
// bytes they stand for.
struct KeySequence {
  std::string bytes;
  std::string pcBytes;
};
// DecodeKey with such a table: a table entry that starts `input` wins (the
// longest one); while `input` is a proper prefix of an entry and not `final`,
// the result is NeedMore. Otherwise the built-in forms decide. Pure function.
KeyDecode DecodeKey(std::string_view input, bool final, const std::vector<KeySequence>& table);
