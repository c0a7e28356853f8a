// The PC text screen: 80x25 cells in video memory (character byte in CP437,
// then attribute byte: low nibble foreground, high nibble background), row r
// and column c (1-based) at byte offset (r-1)*160 + (c-1)*2, plus the BIOS
// services around it (video mode, hardware cursor). Only the terminal
// backend (terminal.h) ever turns this into terminal output.
#pragma once

#include <cstdint>

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoBytes = kScreenCols * kScreenRows * 2;  // 4000

// The video memory (4000 bytes). Writes go straight into it; the backend
// presents the changed cells before the next wait for a key.
uint8_t* VideoMemory();

// Cell access, 1-based column/row. Out-of-range positions are ignored on
// write and read as blank/0x07.
void PokeCell(int col, int row, uint8_t ch, uint8_t attr);
uint8_t PeekChar(int col, int row);
uint8_t PeekAttr(int col, int row);

// BIOS video mode byte (segment 40h offset 49h): 3 for colour text, 7 for
// monochrome. Decided once by the backend from the terminal's capabilities;
// tests may set it.
uint8_t BiosVideoMode();
void SetBiosVideoMode(uint8_t mode);

// Hardware cursor, 0-based column/row (BIOS read/set cursor position, page 0).
void BiosSetCursor(int col0, int row0);
void BiosGetCursor(int& col0, int& row0);
// Character and attribute under the hardware cursor.
uint8_t BiosCharUnderCursor();
uint8_t BiosAttrUnderCursor();
// Cursor shape: visible or hidden (the editor and dialogs hide it).
void SetCursorVisible(bool visible);
bool CursorVisible();

// Program-start state: all cells blank with attribute 07h, cursor 0,0
// visible, mode 3. For tests.
void ResetVideo();
