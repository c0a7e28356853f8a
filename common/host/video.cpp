/*
 * Holds the text screen as a plain byte array together with the BIOS mode and cursor, and does no
 * output itself. Cell access goes through a bounds check and an offset calculation, while
 * VideoMemory hands out the array directly and unchecked.
 */
#include "common/host/video.h"

#include <array>

namespace {

// The screen starts blank, as a PC's does after the mode is set.
constexpr std::array<uint8_t, kVideoBytes> BlankScreen() {
  std::array<uint8_t, kVideoBytes> cells{};
  for (int i = 0; i < kVideoBytes; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  return cells;
}

std::array<uint8_t, kVideoBytes> memory = BlankScreen();
uint8_t videoMode = 3;
int cursorCol = 0;
int cursorRow = 0;
bool cursorVisible = true;

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

// Column 3 of row 2 gives 1 * 160 + 2 * 2 = 164; callers check OnScreen first.
int Offset(int col, int row) {
  return (row - 1) * kScreenCols * 2 + (col - 1) * 2;
}

}  // namespace

uint8_t* VideoMemory() {
  return memory.data();
}

void PokeCell(int col, int row, uint8_t ch, uint8_t attr) {
  if (!OnScreen(col, row)) return;
  int at = Offset(col, row);
  memory[at] = ch;
  memory[at + 1] = attr;
}

uint8_t PeekChar(int col, int row) {
  return OnScreen(col, row) ? memory[Offset(col, row)] : ' ';
}

uint8_t PeekAttr(int col, int row) {
  return OnScreen(col, row) ? memory[Offset(col, row) + 1] : 0x07;
}

uint8_t BiosVideoMode() {
  return videoMode;
}
void SetBiosVideoMode(uint8_t mode) {
  videoMode = mode;
}

// The position is stored unchecked; one off the screen reads as a blank with 0x07.
void BiosSetCursor(int col0, int row0) {
  cursorCol = col0;
  cursorRow = row0;
}

void BiosGetCursor(int& col0, int& row0) {
  col0 = cursorCol;
  row0 = cursorRow;
}

uint8_t BiosCharUnderCursor() {
  // The cursor counts from 0 and the cells from 1.
  return PeekChar(cursorCol + 1, cursorRow + 1);
}
uint8_t BiosAttrUnderCursor() {
  return PeekAttr(cursorCol + 1, cursorRow + 1);
}

void SetCursorVisible(bool visible) {
  cursorVisible = visible;
}
bool CursorVisible() {
  return cursorVisible;
}

void ResetVideo() {
  memory = BlankScreen();
  videoMode = 3;
  cursorCol = 0;
  cursorRow = 0;
  cursorVisible = true;
}
