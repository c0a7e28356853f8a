/*
 * Keeps a text window, an attribute and a cursor over the screen cells, and sends written text to
 * one of two places. In full-screen use CrtWrite pokes cells and moves the BIOS cursor inside
 * WindMin and WindMax; in plain mode it gathers bytes for stdout instead. SetCrtPlainMode makes
 * that choice and fixes the output encoding with it, so it belongs before the first write. Line
 * input echoes through CrtWrite, except where plain mode reads a whole line, and key reads pass to
 * the backend after flushing any plain output.
 */
#include "common/host/crt.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/host/cp437.h"
#include "common/host/recovery_hook.h"
#include "common/host/term_backend.h"
#include "common/host/terminal.h"
#include "common/host/video.h"

uint8_t TextAttr = 0x07;
uint16_t WindMin = 0;
uint16_t WindMax = (kScreenRows - 1) << 8 | (kScreenCols - 1);

namespace {

bool plainMode = false;
bool plainTty = false;   // plain output goes to a terminal
bool plainUtf8 = false;  // plain output is written in UTF-8
bool pendingCr = false;  // a CR waiting to see whether an LF follows

int MinX() {
  return WindMin & 0xFF;
}
int MinY() {
  return WindMin >> 8;
}
int MaxX() {
  return WindMax & 0xFF;
}
int MaxY() {
  return WindMax >> 8;
}

// Takes 0-based positions, while PokeCell counts from 1. Writes nothing when fromCol0 lies right
// of toCol0.
void BlankRow(int row0, int fromCol0, int toCol0) {
  for (int c = fromCol0; c <= toCol0; ++c) PokeCell(c + 1, row0 + 1, ' ', TextAttr);
}

// Rows are copied from the top down, so each is read before it is overwritten. In a window one row
// high nothing is copied and the row is just blanked.
void ScrollWindowUp() {
  for (int r = MinY(); r < MaxY(); ++r) {
    for (int c = MinX(); c <= MaxX(); ++c) {
      PokeCell(c + 1, r + 1, PeekChar(c + 1, r + 2), PeekAttr(c + 1, r + 2));
    }
  }
  BlankRow(MaxY(), MinX(), MaxX());
}

// Plain output: CR LF becomes a single "\n"; the CP437 bytes go out as
// their glyphs in UTF-8 (or as they are, see PlainOutputUtf8).
void PlainWrite(std::string_view text) {
  std::string out;
  auto flush = [&out] {
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    // The flag outlives the call, so a CR ending one write still joins an LF that opens the next.
    // A CR before any other byte is written ahead of that byte; one at the very end stays held.
    if (pendingCr) {
      pendingCr = false;
      if (b != '\n') out += '\r';
    }
    switch (b) {
      case 7:
        // Text gathered before the bell is handed to stdout first, which keeps the order.
        flush();
        Beep();
        break;
      case 8:
        out += '\b';
        break;
      case 10:
        out += '\n';
        break;
      case 13:
        pendingCr = true;
        break;
      default:
        if (plainUtf8) {
          out += EncodeUtf8(Cp437Glyph(b));
        } else {
          out += c;
        }
        break;
    }
  }
  flush();
  if (plainTty) std::fflush(stdout);
}

}  // namespace

void CrtWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  // A window starting at column 5, row 3 gives 2 << 8 | 4 = 0204h.
  WindMin = static_cast<uint16_t>((y1 - 1) << 8 | (x1 - 1));
  WindMax = static_cast<uint16_t>((y2 - 1) << 8 | (x2 - 1));
  GotoXY(1, 1);
}

void ClrScr() {
  if (plainMode) return;
  for (int r = MinY(); r <= MaxY(); ++r) BlankRow(r, MinX(), MaxX());
  BiosSetCursor(MinX(), MinY());
}

void ClrEol() {
  if (plainMode) return;
  int col = 0;
  int row = 0;
  BiosGetCursor(col, row);
  BlankRow(row, col, MaxX());
}

void GotoXY(int x, int y) {
  if (plainMode) return;
  int col = MinX() + x - 1;
  int row = MinY() + y - 1;
  // The lower bounds are tested on x and y themselves, as a value below 1 could still be on the
  // screen but outside the window.
  if (x < 1 || y < 1 || col > MaxX() || row > MaxY()) return;
  BiosSetCursor(col, row);
}

int WhereX() {
  int col = 0;
  int row = 0;
  BiosGetCursor(col, row);
  return col - MinX() + 1;
}

int WhereY() {
  int col = 0;
  int row = 0;
  BiosGetCursor(col, row);
  return row - MinY() + 1;
}

void HighVideo() {
  TextAttr |= 0x08;
}
void LowVideo() {
  TextAttr &= static_cast<uint8_t>(~0x08);
}

void CrtWrite(std::string_view text) {
  if (plainMode) {
    PlainWrite(text);
    return;
  }
  int col = 0;
  int row = 0;
  BiosGetCursor(col, row);
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    switch (b) {
      case 7:
        Beep();
        break;
      case 8:
        // Stops at the window's left edge, never going back to the row above, and erases nothing.
        if (col > MinX()) --col;
        break;
      case 10:
        ++row;
        break;
      case 13:
        col = MinX();
        break;
      default:
        PokeCell(col + 1, row + 1, b, TextAttr);
        // The wrap happens at once, not at the next character: ten characters and a CR LF in a
        // ten-column window leave an empty row below them.
        if (++col > MaxX()) {
          col = MinX();
          ++row;
        }
        break;
    }
    // A byte moves down one row at most, so one scroll is enough before the next byte is handled.
    if (row > MaxY()) {
      ScrollWindowUp();
      row = MaxY();
    }
  }
  BiosSetCursor(col, row);
}

void CrtWriteLn(std::string_view text) {
  CrtWrite(text);
  CrtWrite("\r\n");
}

std::string CrtReadLn(std::size_t maxLen) {
  // The headless backend takes the key loop below even in plain mode.
  if (plainMode && CurrentBackend() != BackendKind::Headless) {
    std::fflush(stdout);
    std::string line = ReadPlainLine();
    if (line.size() > maxLen) line.resize(maxLen);
    return line;
  }
  std::string line;
  for (;;) {
    bool pasted = false;
    uint8_t key = ReadKeyOrPaste(PasteUse::Line, pasted);
    if (key == 0 && !pasted) {  // an extended key: drop its scan code too
      ReadKey();
      continue;
    }
    // A pasted CR or Backspace does not act as a key; it falls through to the test for codes below
    // 32 and is dropped.
    if (key == 13 && !pasted) break;
    if (key == 8 && !pasted) {
      if (!line.empty()) {
        line.pop_back();
        CrtWrite("\b \b");
      }
      continue;
    }
    if (key < 32 || line.size() >= maxLen) continue;
    line += static_cast<char>(key);
    CrtWrite(std::string_view(reinterpret_cast<const char*>(&key), 1));
  }
  CrtWriteLn();
  return line;
}

bool KeyPressed() {
  return BackendKeyWaiting();
}

bool KeyPressedWithin(int milliseconds) {
  // Checked before any waiting, so a time of 0 still finds a key already there.
  if (KeyPressed()) return true;
  // The headless terminal has nothing to wait for: its keys are queued.
  if (CurrentBackend() == BackendKind::Headless) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    ServeKeyWait();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (KeyPressed()) return true;
  }
  return false;
}
bool DoubleClickAhead(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // The first waiting event decides: a key or another kind of mouse event ends the wait with
    // false.
    if (BackendKeyWaiting(PasteUse::None, true)) {
      return BackendFrontMouseKind(PasteUse::None) == MouseEvent::DoubleClick;
    }
    if (CurrentBackend() == BackendKind::Headless || std::chrono::steady_clock::now() >= end) {
      return false;
    }
    ServeKeyWait();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

uint8_t ReadKey() {
  // Brings a prompt without a line end onto the screen before the read blocks.
  if (plainMode) std::fflush(stdout);
  return BackendReadKeyByte();
}

bool PasteAhead() {
  return BackendPasteAhead();
}

bool KeyOrPasteWaiting(PasteUse use) {
  return BackendKeyWaiting(use);
}

uint8_t ReadKeyOrPaste(PasteUse use, bool& pasted) {
  if (plainMode) std::fflush(stdout);
  return BackendReadKeyByte(use, &pasted);
}

uint8_t ReadKeyOrMouse(PasteUse use, bool& pasted, MouseEvent& mouse) {
  if (plainMode) std::fflush(stdout);
  return BackendReadKeyByte(use, &pasted, &mouse);
}

void Beep() {
  BackendBeep();
}

bool CrtPlainMode() {
  return plainMode;
}

bool PlainOutputUtf8(int fd) {
  const char* cp437 = std::getenv(kCp437OutputVariable);
  // Only an empty value or exactly "0" counts as off; "00" or "no" asks for the bytes.
  const bool bytesAsked = cp437 != nullptr && *cp437 != '\0' && std::string_view(cp437) != "0";
  return !bytesAsked || isatty(fd) == 1;
}

void SetCrtPlainMode(bool plain) {
  plainMode = plain;
  plainTty = plain && isatty(STDOUT_FILENO) == 1;
  plainUtf8 = plain && PlainOutputUtf8(STDOUT_FILENO);
  // A CR still held from earlier output is discarded, not written.
  pendingCr = false;
}

void ResetCrt() {
  TextAttr = 0x07;
  WindMin = 0;
  WindMax = (kScreenRows - 1) << 8 | (kScreenCols - 1);
  SetCrtPlainMode(false);
}
