#include "common/host/curses_screen.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "common/host/cp437.h"
#include "common/host/video.h"

namespace {

SCREEN* cursesScreen = nullptr;
TerminalTypeCheck refusedCheck = TerminalTypeCheck::Usable;
std::string refusedType;
ColorDepth depth = ColorDepth::None;
std::array<uint8_t, kVideoBytes> shadow{};
bool shadowValid = false;
int cursorShown = -1;  // last curs_set value
std::array<wchar_t, 256> glyphs{};
// Colour pairs are handed out as attributes first appear; 0 = not yet.
std::array<short, 256> pairOf{};
short pairsUsed = 0;

short PairFor(const CellStyle& style, uint8_t attr) {
  if (depth == ColorDepth::None) return 0;
  // In 8-colour mode several attributes share a pair: key by the colours.
  uint8_t key = static_cast<uint8_t>((style.bg & 0x0F) << 4 | (style.fg & 0x0F));
  if (depth == ColorDepth::Sixteen) key = attr;
  if (pairOf[key] == 0) {
    if (pairsUsed + 1 >= COLOR_PAIRS) return 1;
    ++pairsUsed;
    init_pair(pairsUsed, static_cast<short>(style.fg), static_cast<short>(style.bg));
    pairOf[key] = pairsUsed;
  }
  return pairOf[key];
}

void DrawCell(int row, int col, uint8_t ch, uint8_t attr) {
  CellStyle style = StyleForAttribute(attr, depth);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.underline) attrs |= A_UNDERLINE;
  if (style.reverse) attrs |= A_REVERSE;
  wchar_t text[2] = {glyphs[ch], L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attrs, PairFor(style, attr), nullptr);
  mvwadd_wch(stdscr, row, col, &cell);
}

bool TooSmall() {
  return COLS < kScreenCols || LINES < kScreenRows;
}

// Rows of the video memory that the terminal shows (the last terminal row
// holds the size note when the terminal is too small).
int VisibleRows() {
  int rows = LINES < kScreenRows ? LINES : kScreenRows;
  if (TooSmall()) --rows;
  return rows < 0 ? 0 : rows;
}

int VisibleCols() {
  return COLS < kScreenCols ? COLS : kScreenCols;
}

void DrawSizeNote() {
  if (!TooSmall() || LINES < 1) return;
  std::string note = SizeNote(COLS, LINES);
  wmove(stdscr, LINES - 1, 0);
  wclrtoeol(stdscr);
  for (std::size_t i = 0; i < note.size(); ++i) {
    DrawCell(LINES - 1, static_cast<int>(i), static_cast<uint8_t>(note[i]), 0x70);
  }
}

void PlaceCursor() {
  int col = 0;
  int row = 0;
  BiosGetCursor(col, row);
  bool show = CursorVisible() && col >= 0 && row >= 0 && col < VisibleCols() && row < VisibleRows();
  if (show) wmove(stdscr, row, col);
  int want = show ? 1 : 0;
  if (want != cursorShown) {
    curs_set(want);
    cursorShown = want;
  }
}

bool Utf8Locale() {
  const char* codeset = std::setlocale(LC_CTYPE, nullptr);
  if (codeset == nullptr) return false;
  std::string name = codeset;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

void ChooseLocale() {
  // Glyphs go out as UTF-8: take the user's locale when it is a UTF-8 one,
  // C.UTF-8 otherwise.
  std::setlocale(LC_CTYPE, "");
  if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void PrepareGlyphs() {
  for (int code = 0; code < 256; ++code) {
    auto glyph = static_cast<wchar_t>(Cp437Glyph(static_cast<uint8_t>(code)));
    // A glyph the locale does not draw one cell wide would shift the row.
    glyphs[code] = wcwidth(glyph) == 1 ? glyph : L'?';
  }
}

// A terminfo string as the bytes to send: padding ("$<50>", a delay for
// slow hardware terminals) is left out, as no terminal emulator needs it.
std::string Cap(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string bytes = value;
  for (std::size_t at = bytes.find("$<"); at != std::string::npos; at = bytes.find("$<", at)) {
    const std::size_t end = bytes.find('>', at);
    if (end == std::string::npos) break;
    bytes.erase(at, end + 1 - at);
  }
  return bytes;
}

// Bracketed paste (xterm's private mode 2004): the terminal marks pasted
// text, so that it can be taken as text. Mouse reports (1000: presses,
// releases and the wheel; 1006: in the SGR form, which tells any cell):
// the terminal reports clicks instead of selecting text, except with
// Shift held. Terminals that lack a mode ignore it.
constexpr char kInputModesOn[] = "\x1b[?2004h\x1b[?1000h\x1b[?1006h";
constexpr char kInputModesOff[] = "\x1b[?1006l\x1b[?1000l\x1b[?2004l";

void WriteOut(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// The bytes that end our use of the screen: on a terminal without an
// alternate screen (the Linux console) the last screen is cleared, so that
// the shell's prompt does not land inside it.
std::string LeaveScreenBytes() {
  return Cap("rmcup").empty() ? Cap("clear") : std::string();
}

// Descriptions that stand in for a terminal type terminfo does not know.
constexpr const char* kFallbackTypes[] = {"xterm-256color", "xterm"};

}  // namespace

TerminalTypeCheck CheckTerminalType(const char* name) {
  if (name == nullptr || *name == '\0') return TerminalTypeCheck::Unknown;
  int status = 0;
  if (setupterm(name, STDOUT_FILENO, &status) != OK) {
    // 1: a hardcopy terminal; 0 and -1: no description (or no database).
    return status == 1 ? TerminalTypeCheck::NoCursor : TerminalTypeCheck::Unknown;
  }
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return addressable ? TerminalTypeCheck::Usable : TerminalTypeCheck::NoCursor;
}

TerminalTypeCheck CursesRefusal(std::string& type) {
  type = refusedType;
  return refusedCheck;
}

bool CursesOpen() {
  if (cursesScreen != nullptr) return true;
  refusedCheck = TerminalTypeCheck::Usable;
  refusedType.clear();
  const char* term = std::getenv("TERM");
  std::string type = term != nullptr ? term : "";
  TerminalTypeCheck check = CheckTerminalType(type.c_str());
  if (check == TerminalTypeCheck::Unknown) {
    for (const char* fallback : kFallbackTypes) {
      if (CheckTerminalType(fallback) != TerminalTypeCheck::Usable) continue;
      // Programs started from here get the same description.
      setenv("TERM", fallback, 1);
      type = fallback;
      check = TerminalTypeCheck::Usable;
      break;
    }
  }
  if (check != TerminalTypeCheck::Usable) {
    refusedCheck = check;
    refusedType = term != nullptr ? term : "";
    return false;
  }
  ChooseLocale();
  cursesScreen = newterm(type.c_str(), stdout, stdin);
  if (cursesScreen == nullptr) return false;
  set_term(cursesScreen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // input is read elsewhere: never cut an update short
  depth = ColorDepth::None;
  if (has_colors() && start_color() == OK) {
    depth = COLORS >= 16 && COLOR_PAIRS > 256 ? ColorDepth::Sixteen : ColorDepth::Eight;
  }
  pairOf.fill(0);
  pairsUsed = 0;
  cursorShown = -1;
  shadowValid = false;
  PrepareGlyphs();
  WriteOut(kInputModesOn);
  return true;
}

void CursesClose() {
  if (cursesScreen == nullptr) return;
  WriteOut(kInputModesOff);
  curs_set(1);
  endwin();
  WriteOut(LeaveScreenBytes());
  delscreen(cursesScreen);
  cursesScreen = nullptr;
  std::fflush(stdout);
}

bool CursesIsOpen() {
  return cursesScreen != nullptr;
}

void CursesPresent(bool full) {
  if (cursesScreen == nullptr) return;
  const uint8_t* video = VideoMemory();
  if (full || !shadowValid) {
    werase(stdscr);
    clearok(curscr, TRUE);
    shadowValid = false;
  }
  int rows = VisibleRows();
  int cols = VisibleCols();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      int at = (r * kScreenCols + c) * 2;
      if (shadowValid && shadow[at] == video[at] && shadow[at + 1] == video[at + 1]) continue;
      DrawCell(r, c, video[at], video[at + 1]);
      shadow[at] = video[at];
      shadow[at + 1] = video[at + 1];
    }
  }
  if (!shadowValid) DrawSizeNote();
  shadowValid = true;
  PlaceCursor();
  wrefresh(stdscr);
}

void CursesResize() {
  if (cursesScreen == nullptr) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  CursesPresent(true);
}

void CursesSuspend() {
  if (cursesScreen == nullptr) return;
  WriteOut(kInputModesOff);
  def_prog_mode();
  curs_set(1);
  cursorShown = -1;
  endwin();
  std::fflush(stdout);
}

void CursesResume() {
  if (cursesScreen == nullptr) return;
  reset_prog_mode();
  WriteOut(kInputModesOn);
  CursesResize();
}

void CursesBeep() {
  if (cursesScreen != nullptr) beep();
}

ColorDepth CursesColorDepth() {
  return depth;
}

std::vector<KeySequence> CursesKeyTable() {
  auto ext = [](uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); };
  const std::pair<const char*, std::string> caps[] = {
      {"kcuu1", ext(scan::Up)},
      {"kcud1", ext(scan::Down)},
      {"kcub1", ext(scan::Left)},
      {"kcuf1", ext(scan::Right)},
      {"khome", ext(scan::Home)},
      {"kend", ext(scan::End)},
      {"kpp", ext(scan::PgUp)},
      {"knp", ext(scan::PgDn)},
      {"kich1", ext(scan::Ins)},
      {"kdch1", ext(scan::Del)},
      {"kf1", ext(scan::F1)},
      {"kf2", ext(scan::F2)},
      {"kf3", ext(scan::F3)},
      {"kf4", ext(scan::F4)},
      {"kf5", ext(scan::F5)},
      {"kf6", ext(scan::F6)},
      {"kf7", ext(scan::F7)},
      {"kf8", ext(scan::F8)},
      {"kf9", ext(scan::F9)},
      {"kf10", ext(scan::F10)},
      {"kf11", ext(scan::F11)},
      {"kf12", ext(scan::F12)},
      {"kLFT5", ext(scan::CtrlLeft)},
      {"kRIT5", ext(scan::CtrlRight)},
      {"kHOM5", ext(scan::CtrlHome)},
      {"kEND5", ext(scan::CtrlEnd)},
      {"kPRV5", ext(scan::CtrlPgUp)},
      {"kNXT5", ext(scan::CtrlPgDn)},
      {"kent", "\r"},
  };
  std::vector<KeySequence> table;
  if (cursesScreen == nullptr) return table;
  for (const auto& [name, pc] : caps) {
    std::string bytes = Cap(name);
    if (bytes.size() >= 2 && bytes[0] == '\x1b') table.push_back({bytes, pc});
  }
  return table;
}

std::string CursesRestoreBytes() {
  if (cursesScreen == nullptr) return {};
  std::string bytes = kInputModesOff;
  std::string cup = Cap("cup");
  if (!cup.empty()) {
    const char* moved = tiparm(cup.c_str(), LINES - 1, 0);
    if (moved != nullptr) bytes += moved;
  }
  bytes += Cap("sgr0");
  bytes += Cap("cnorm");
  bytes += Cap("rmcup");
  bytes += LeaveScreenBytes();
  return bytes;
}
