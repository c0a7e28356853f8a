#include "common/host/keys.h"

#include "common/host/cp437.h"

namespace {

// A CSI or SS3 sequence longer than this is garbage, not a key.
constexpr std::size_t kMaxSequence = 32;

constexpr char kEsc = 0x1B;

KeyDecode Complete(std::size_t consumed, std::string pcBytes = {}) {
  KeyDecode d;
  d.status = KeyDecode::Complete;
  d.consumed = consumed;
  d.pcBytes = std::move(pcBytes);
  return d;
}

KeyDecode NeedMore() {
  KeyDecode d;
  d.status = KeyDecode::NeedMore;
  return d;
}

// A sequence cut off in the middle: wait for the rest, or, when no more is
// coming, drop what there is.
KeyDecode Incomplete(std::string_view input, bool final) {
  if (final || input.size() > kMaxSequence) return Complete(input.size());
  return NeedMore();
}

std::string Extended(uint8_t scan) {
  std::string bytes(1, '\0');
  bytes += static_cast<char>(scan);
  return bytes;
}

bool IsFunctionKey(uint8_t scan) {
  return (scan >= scan::F1 && scan <= scan::F10) || scan == scan::F11 || scan == scan::F12;
}

// The PC key for a terminal key with an xterm modifier parameter (1 + bit
// set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Shift alone gives the plain
// cursor key, as on the PC; Ctrl gives the Ctrl forms the PC has; Alt and
// Meta combinations and shifted function keys have no PC code here.
std::string WithModifier(uint8_t scan, int modifier) {
  if (scan == 0) return {};
  if (modifier <= 1) return Extended(scan);
  int bits = modifier - 1;
  if (bits & (2 | 8)) return {};
  if (!(bits & 4)) return IsFunctionKey(scan) ? std::string() : Extended(scan);
  switch (scan) {
    case scan::Left:
      return Extended(scan::CtrlLeft);
    case scan::Right:
      return Extended(scan::CtrlRight);
    case scan::Home:
      return Extended(scan::CtrlHome);
    case scan::End:
      return Extended(scan::CtrlEnd);
    case scan::PgUp:
      return Extended(scan::CtrlPgUp);
    case scan::PgDn:
      return Extended(scan::CtrlPgDn);
    default:
      return {};
  }
}

// Final letters of CSI and SS3 cursor and function key forms.
uint8_t LetterKey(char final) {
  switch (final) {
    case 'A':
    case 'a':  // rxvt Shift-Up
      return scan::Up;
    case 'B':
    case 'b':
      return scan::Down;
    case 'C':
    case 'c':
      return scan::Right;
    case 'D':
    case 'd':
      return scan::Left;
    case 'H':
      return scan::Home;
    case 'F':
      return scan::End;
    case 'P':
      return scan::F1;
    case 'Q':
      return scan::F2;
    case 'R':
      return scan::F3;
    case 'S':
      return scan::F4;
    default:
      return 0;
  }
}

// VT220 forms CSI n ~.
uint8_t TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:  // rxvt
      return scan::Home;
    case 2:
      return scan::Ins;
    case 3:
      return scan::Del;
    case 4:
    case 8:  // rxvt
      return scan::End;
    case 5:
      return scan::PgUp;
    case 6:
      return scan::PgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(scan::F1 + (code - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(scan::F6 + (code - 17));
    case 23:
      return scan::F11;
    case 24:
      return scan::F12;
    default:
      return 0;
  }
}

// Numeric parameters of a sequence ("1;5" -> 1, 5); an empty one is -1.
// False for private forms ("<", "=", ">", "?") and anything odd.
bool ParseParams(std::string_view text, int (&params)[4], int& count) {
  count = 0;
  for (int& p : params) p = -1;
  if (text.empty()) return true;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) return false;
    } else if (c == ';') {
      if (count >= 3) return false;
      params[count++] = value;
      value = -1;
    } else {
      return false;
    }
  }
  params[count++] = value;
  return true;
}

// Modifier of a letter form: CSI 1;5D, or the older CSI 5D / SS3 5D.
int LetterModifier(const int (&params)[4], int count) {
  if (count >= 2) return params[1];
  if (count == 1 && params[0] > 1) return params[0];
  return 1;
}

std::string KeypadKey(char final) {
  if (final == 'M') return "\r";
  if (final == 'X') return "=";
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') return std::string(1, kKeypad[final - 'j']);
  return {};
}

KeyDecode DecodeSs3(std::string_view input, bool final) {
  std::size_t j = 2;
  while (j < input.size() && ((input[j] >= '0' && input[j] <= '9') || input[j] == ';')) ++j;
  if (j >= input.size()) return Incomplete(input, final);
  char last = input[j];
  if (last < 0x40 || last > 0x7E) return Complete(j);  // malformed: drop the prefix
  int params[4];
  int count = 0;
  if (!ParseParams(input.substr(2, j - 2), params, count)) return Complete(j + 1);
  int modifier = LetterModifier(params, count);
  switch (last) {
    case 'c':  // rxvt Ctrl-Right / Ctrl-Left
      return Complete(j + 1, WithModifier(scan::Right, 5));
    case 'd':
      return Complete(j + 1, WithModifier(scan::Left, 5));
    case 'a':  // rxvt Ctrl-Up / Ctrl-Down: no PC code
    case 'b':
      return Complete(j + 1);
    default:
      break;
  }
  std::string keypad = KeypadKey(last);
  if (!keypad.empty()) return Complete(j + 1, modifier <= 1 ? keypad : std::string());
  return Complete(j + 1, WithModifier(LetterKey(last), modifier));
}

// A mouse report from its button code (xterm's bits: 0-2 the button, 3 a
// release; 4, 8, 16 Shift, Meta, Ctrl; 32 motion; 64 the wheel group, 128
// the further buttons).
KeyDecode MouseDecode(std::size_t consumed, int code, bool released, int col, int row) {
  KeyDecode d = Complete(consumed);
  d.mark = KeyDecode::Mouse;
  MouseReport& r = d.mouse;
  const int low = code & 3;
  r.button = (code & 128) ? 128 + low : (code & 64) ? 64 + low : low;
  r.action = released      ? MouseReport::Release
             : (code & 32) ? MouseReport::Motion
                           : MouseReport::Press;
  r.col = col > 0 ? col : 0;
  r.row = row > 0 ? row : 0;
  return d;
}

// The X10 form CSI M b x y: three bytes, each its value + 32 (they are no
// keys); a cell beyond the 223rd is sent as 0, the one byte below 32 a report
// holds. A release says 3 instead of its button. Any other byte below 32
// (Esc among them) is no part of a report: it ends one cut off before it
// and is decoded afresh.
KeyDecode DecodeX10Mouse(std::string_view input, bool final) {
  for (std::size_t i = 3; i < input.size() && i < 6; ++i) {
    const auto b = static_cast<uint8_t>(input[i]);
    if (b < 0x20 && (b != 0 || i == 3)) return Complete(i);
  }
  if (input.size() < 6) return Incomplete(input, final);
  auto value = [&](std::size_t i) { return static_cast<uint8_t>(input[i]) - 32; };
  const int code = value(3);
  const bool released = (code & (3 | 32 | 64 | 128)) == 3;
  return MouseDecode(6, code, released, value(4), value(5));
}

KeyDecode DecodeCsi(std::string_view input, bool final) {
  if (input.size() < 3) return Incomplete(input, final);
  if (input[2] == 'M') return DecodeX10Mouse(input, final);
  if (input[2] == '[') {  // Linux console F1-F5: ESC [ [ A .. E
    if (input.size() < 4) return Incomplete(input, final);
    char c = input[3];
    if (c >= 'A' && c <= 'E')
      return Complete(4, Extended(static_cast<uint8_t>(scan::F1 + (c - 'A'))));
    if (c < 0x40 || c > 0x7E) return Complete(3);  // malformed: drop the prefix
    return Complete(4);
  }
  std::size_t j = 2;
  while (j < input.size() && input[j] >= 0x30 && input[j] <= 0x3F) ++j;
  std::size_t paramEnd = j;
  // rxvt marks Shift with a final '$' right after the number.
  bool rxvtShift =
      j < input.size() && input[j] == '$' && paramEnd > 2 &&
      input.substr(2, paramEnd - 2).find_first_not_of("0123456789;") == std::string_view::npos;
  if (!rxvtShift) {
    while (j < input.size() && input[j] >= 0x20 && input[j] <= 0x2F) ++j;
  }
  if (j >= input.size()) return Incomplete(input, final);
  char last = input[j];
  if (!rxvtShift && (last < 0x40 || last > 0x7E)) return Complete(j);  // malformed
  std::size_t consumed = j + 1;
  if (j != paramEnd && !rxvtShift) return Complete(consumed);  // intermediates: not a key
  int params[4];
  int count = 0;
  // The SGR form CSI < b ; x ; y M (press, motion) or m (release).
  if (input[2] == '<' && (last == 'M' || last == 'm')) {
    if (!ParseParams(input.substr(3, paramEnd - 3), params, count) || count != 3 || params[0] < 0) {
      return Complete(consumed);
    }
    return MouseDecode(consumed, params[0], last == 'm', params[1], params[2]);
  }
  if (!ParseParams(input.substr(2, paramEnd - 2), params, count)) return Complete(consumed);
  if (last == '~' && count == 1 && params[0] == 200) {
    KeyDecode start = Complete(consumed);
    start.mark = KeyDecode::PasteStart;
    return start;
  }
  switch (last) {
    case '~':
    case '^':    // rxvt: Ctrl
    case '$':    // rxvt: Shift
    case '@': {  // rxvt: Ctrl-Shift
      if (count < 1 || params[0] < 0) return Complete(consumed);
      int modifier = count >= 2 ? params[1] : 1;
      if (last == '^') modifier = 5;
      if (last == '$') modifier = 2;
      if (last == '@') modifier = 6;
      return Complete(consumed, WithModifier(TildeKey(params[0]), modifier));
    }
    default:
      return Complete(consumed, WithModifier(LetterKey(last), LetterModifier(params, count)));
  }
}

// A UTF-8 character at the front of input as CP437: its code, else its
// stand-in, else nothing.
KeyDecode DecodeCharacter(std::string_view input, bool final) {
  Utf8Step step = DecodeUtf8(input);
  if (step.status == Utf8Step::Incomplete) return Incomplete(input, final);
  if (step.status == Utf8Step::Invalid) return Complete(1);
  int code = UnicodeToCp437(step.ch);
  if (code < 0) return Complete(step.length, std::string(Cp437StandIn(step.ch)));
  // The glyphs of the control range (arrows, card suits) would act as control
  // keys: they are typed as their stand-in ("->" for an arrow), or not at all.
  // The Latin-1 ones keep their codes, as the German PC keyboard gives them
  // (Shift-3 types the section sign as 21).
  if (code < 0x20 && step.ch > 0xFF)
    return Complete(step.length, std::string(Cp437StandIn(step.ch)));
  return Complete(step.length, std::string(1, static_cast<char>(code)));
}

KeyDecode DecodeOrdinary(std::string_view input, bool final) {
  auto b = static_cast<uint8_t>(input[0]);
  if (b == 0x7F || b == 0x08) return Complete(1, "\x08");
  if (b == '\r') return Complete(1, "\r");  // Enter; LF (10) is Ctrl-J
  if (b == 0x00) return Complete(1);        // Ctrl-Space: no PC character
  if (b < 0x80) return Complete(1, std::string(1, static_cast<char>(b)));
  return DecodeCharacter(input, final);
}

constexpr std::string_view kPasteEnd = "\x1b[201~";

}  // namespace

KeyDecode DecodeKey(std::string_view input, bool final) {
  if (input.empty()) return Complete(0);
  if (input[0] != kEsc) return DecodeOrdinary(input, final);
  if (input.size() == 1) return final ? Complete(1, "\x1b") : NeedMore();
  char second = input[1];
  if (second == kEsc) return Complete(1, "\x1b");  // Esc pressed twice
  if (second == '[') return DecodeCsi(input, final);
  if (second == 'O') return DecodeSs3(input, final);
  // Alt-Backspace: Esc DEL (or Esc BS), the one Alt key with a PC code here.
  if (second == 0x7F || second == 0x08) return Complete(2, Extended(scan::AltBackspace));
  // Alt + key: no PC code; the key after the Esc goes with it.
  KeyDecode inner = DecodeOrdinary(input.substr(1), final);
  if (inner.status == KeyDecode::NeedMore) return inner;
  return Complete(1 + inner.consumed);
}

KeyDecode DecodePastedText(std::string_view input, bool final) {
  if (input.empty()) return Complete(0);
  auto b = static_cast<uint8_t>(input[0]);
  if (b == kEsc) {
    if (input.starts_with(kPasteEnd)) {
      KeyDecode end = Complete(kPasteEnd.size());
      end.mark = KeyDecode::PasteEnd;
      return end;
    }
    // Any other escape sequence is no text and goes whole; a lone Esc goes.
    if (input.size() < 2) return final ? Complete(1) : NeedMore();
    if (input[1] != '[' && input[1] != 'O') return Complete(1);
    std::size_t j = 2;
    while (j < input.size() && input[j] >= 0x20 && input[j] <= 0x3F) ++j;
    if (j >= input.size()) return Incomplete(input, final);
    return Complete(input[j] >= 0x40 && input[j] <= 0x7E ? j + 1 : j);
  }
  if (b == '\r') {
    if (input.size() == 1 && !final) return NeedMore();  // LF may follow
    return Complete(input.size() >= 2 && input[1] == '\n' ? 2 : 1, "\r");
  }
  if (b == '\n') return Complete(1, "\r");
  if (b == '\t') return Complete(1, "\t");
  if (b < 0x20 || b == 0x7F) return Complete(1);
  if (b >= 0x80) return DecodeCharacter(input, final);
  // A run of printable ASCII at once.
  std::size_t n = 1;
  while (n < input.size() && static_cast<uint8_t>(input[n]) >= 0x20 &&
         static_cast<uint8_t>(input[n]) < 0x7F) {
    ++n;
  }
  return Complete(n, std::string(input.substr(0, n)));
}

KeyDecode DecodeKey(std::string_view input, bool final, const std::vector<KeySequence>& table) {
  const KeySequence* best = nullptr;
  bool prefixOfEntry = false;
  for (const KeySequence& entry : table) {
    if (entry.bytes.empty()) continue;
    if (input.starts_with(entry.bytes)) {
      if (best == nullptr || entry.bytes.size() > best->bytes.size()) best = &entry;
    } else if (std::string_view(entry.bytes).starts_with(input)) {
      prefixOfEntry = true;
    }
  }
  if (prefixOfEntry && !final && !input.empty()) return NeedMore();
  if (best != nullptr) return Complete(best->bytes.size(), best->pcBytes);
  return DecodeKey(input, final);
}
