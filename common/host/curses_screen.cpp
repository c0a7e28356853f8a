#include "common/host/curses_screen.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string_view>
#include <utility>

#include "common/host/cp437.h"
#include "common/host/screen_painter.h"
#include "common/host/video.h"

namespace {

SCREEN* cursesScreen = nullptr;
TerminalTypeCheck refusedCheck = TerminalTypeCheck::Usable;
std::string refusedType;
ColorDepth depth = ColorDepth::None;
std::array<std::string, 256> glyphs{};
// What the terminal shows and how to change it: the cells are sent by the
// painter; curses keeps the terminal's modes and its way in and out.
std::unique_ptr<ScreenPainter> painter;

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
    const auto glyph = static_cast<wchar_t>(Cp437Glyph(static_cast<uint8_t>(code)));
    // A glyph the locale does not draw one cell wide would shift the row.
    glyphs[code] = wcwidth(glyph) == 1 ? std::string(Cp437GlyphUtf8(static_cast<uint8_t>(code)))
                                       : std::string("?");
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

bool Flag(const char* name) {
  return tigetflag(name) > 0;
}

TermCaps ReadCaps() {
  TermCaps caps;
  caps.cup = Cap("cup");
  caps.hpa = Cap("hpa");
  caps.vpa = Cap("vpa");
  caps.cuf = Cap("cuf");
  caps.cub1 = Cap("cub1");
  caps.cr = Cap("cr");
  caps.csr = Cap("csr");
  caps.ind = Cap("ind");
  caps.ri = Cap("ri");
  caps.indn = Cap("indn");
  caps.rin = Cap("rin");
  caps.il1 = Cap("il1");
  caps.dl1 = Cap("dl1");
  caps.il = Cap("il");
  caps.dl = Cap("dl");
  caps.el = Cap("el");
  caps.clear = Cap("clear");
  caps.sgr0 = Cap("sgr0");
  caps.bold = Cap("bold");
  caps.smul = Cap("smul");
  caps.rev = Cap("rev");
  caps.setaf = Cap("setaf");
  caps.setab = Cap("setab");
  caps.civis = Cap("civis");
  caps.cnorm = Cap("cnorm");
  caps.bce = Flag("bce");
  caps.am = Flag("am");
  caps.xenl = Flag("xenl");
  const int colors = tigetnum("colors");
  if (colors >= 8 && !caps.setaf.empty() && !caps.setab.empty()) {
    caps.depth = colors >= 16 ? ColorDepth::Sixteen : ColorDepth::Eight;
  }
  return caps;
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

std::string CapWith(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  const char* bytes = tiparm(cap.c_str(), p1, p2);
  return bytes != nullptr ? std::string(bytes) : std::string();
}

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

bool TermCapsFor(const char* type, TermCaps& caps) {
  TERMINAL* const previous = cur_term;
  int status = 0;
  if (setupterm(type, -1, &status) != OK) {
    set_curterm(previous);
    return false;
  }
  caps = ReadCaps();
  del_curterm(cur_term);
  set_curterm(previous);
  return true;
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
  TermCaps caps = ReadCaps();
  depth = caps.depth;
  PrepareGlyphs();
  painter = std::make_unique<ScreenPainter>(std::move(caps), glyphs);
  painter->SetSize(LINES, COLS);
  WriteOut(kInputModesOn);
  return true;
}

namespace {

// Leaves the terminal as curses expects to find it at its end, having
// drawn nothing itself: normal attributes, the cursor in the last row
// (where curses moves it from wherever it believes it to be).
void HandOverToCurses() {
  std::string bytes = Cap("sgr0");
  const std::string cup = Cap("cup");
  if (!cup.empty()) bytes += CapWith(cup, LINES - 1, 0);
  WriteOut(bytes);
  if (painter != nullptr) painter->Invalidate();
}

}  // namespace

void CursesClose() {
  if (cursesScreen == nullptr) return;
  WriteOut(kInputModesOff);
  HandOverToCurses();
  curs_set(1);
  endwin();
  WriteOut(LeaveScreenBytes());
  delscreen(cursesScreen);
  cursesScreen = nullptr;
  painter.reset();
  std::fflush(stdout);
}

bool CursesIsOpen() {
  return cursesScreen != nullptr;
}

void CursesPresent(bool full) {
  if (cursesScreen == nullptr || painter == nullptr) return;
  if (full) painter->Invalidate();
  int col = 0;
  int row = 0;
  BiosGetCursor(col, row);
  WriteOut(painter->Paint(VideoMemory(), row, col, CursorVisible()));
}

void CursesResize() {
  if (cursesScreen == nullptr) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  if (painter != nullptr) painter->SetSize(LINES, COLS);
  CursesPresent(true);
}

void CursesSuspend() {
  if (cursesScreen == nullptr) return;
  WriteOut(kInputModesOff);
  def_prog_mode();
  HandOverToCurses();
  curs_set(1);
  endwin();
  std::fflush(stdout);
}

void CursesResume() {
  if (cursesScreen == nullptr) return;
  reset_prog_mode();
  // curses takes the terminal back (its alternate screen, its modes) with
  // its first update, of a screen it holds blank; the painter then draws
  // everything.
  refresh();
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
