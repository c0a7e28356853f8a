// Turns frames of the 80x25 video memory into the bytes that bring a
// terminal from what it shows to the new frame: only changed cells are
// sent, a block of rows that moved up or down is moved by the terminal
// itself (a scroll region or line insert/delete, as its description has
// them), and cursor moves and attribute changes take the shortest form the
// description offers. Pure: it keeps what the terminal shows and does no
// output of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/host/term_render.h"

// The capability strings of a terminal's description (padding removed),
// empty where it has none.
struct TermCaps {
  std::string cup, hpa, vpa, cuf, cub1, cr;
  std::string csr, ind, ri, indn, rin, il1, dl1, il, dl;
  std::string el, clear, sgr0, bold, smul, rev, setaf, setab, civis, cnorm;
  bool bce = false;   // erasing fills with the current background
  bool am = true;     // writing the last column wraps
  bool xenl = false;  // ... but only with the next character
  ColorDepth depth = ColorDepth::None;
};

// A parameterised capability with its parameters filled in (terminfo's
// own language, for the few operators these strings use).
std::string CapWith(const std::string& cap, int p1, int p2 = 0);

class ScreenPainter {
 public:
  // glyphs: the bytes that show each CP437 code (UTF-8).
  ScreenPainter(TermCaps caps, std::array<std::string, 256> glyphs);

  // The terminal's size; what it shows is unknown afterwards.
  void SetSize(int rows, int cols);
  // Forgets what the terminal shows: the next frame repaints everything.
  void Invalidate();

  // The bytes for the next frame: video is the 80x25 video memory (cells
  // of character and attribute); the cursor shows at row, col (0-based)
  // when visible. A terminal smaller than 80x25 shows what fits and the
  // size note in its last row.
  std::string Paint(const uint8_t* video, int cursorRow, int cursorCol, bool cursorVisible);

  // Where the terminal's cursor now is, -1 when not known.
  int CursorRow() const { return curRow_; }
  int CursorCol() const { return curCol_; }

 private:
  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool known = false;
    bool operator==(const Cell&) const = default;
  };

  void FullRepaint(const uint8_t* video);
  void ScrollMovedRows(const uint8_t* video);
  bool ScrollBlock(int top, int bottom, int shift);
  void PaintRow(const uint8_t* video, int row);
  void MoveTo(int row, int col);
  void SetStyle(const CellStyle& style);
  void Put(int row, int col, uint8_t ch, uint8_t attr);
  void ForgetCursor() { curRow_ = curCol_ = -1; }
  bool RowMatches(const uint8_t* video, int videoRow, int shadowRow) const;
  Cell& At(int row, int col) { return shadow_[static_cast<std::size_t>(row * 80 + col)]; }
  const Cell& At(int row, int col) const {
    return shadow_[static_cast<std::size_t>(row * 80 + col)];
  }
  bool TooSmall() const;
  int VisibleRows() const;
  int VisibleCols() const;

  TermCaps caps_;
  std::array<std::string, 256> glyphs_;
  std::array<CellStyle, 256> styles_{};
  std::vector<Cell> shadow_;
  std::string out_;
  int rows_ = 25, cols_ = 80;
  bool valid_ = false;
  int curRow_ = -1, curCol_ = -1;
  bool styleKnown_ = false;
  CellStyle style_;
  int cursorShown_ = -1;
};
