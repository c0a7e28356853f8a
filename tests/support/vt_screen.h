// A terminal of the ANSI kind for the tests: it takes the bytes a program
// sends (UTF-8 text, the CSI and ESC sequences of xterm, screen, tmux, the
// Linux console and the VT100) and keeps the cells they leave, so that a
// test can compare what a terminal would show with what was meant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/term_render.h"

// Keeps a grid of cells up to date from a stream of terminal output. Feed hands the bytes to Step,
// which consumes one control byte, escape sequence or character per call; text goes on to Print,
// CSI sequences to Csi and their colours to Sgr. These share the cursor, the current style, the
// scroll region and a wrap that may be pending. Rows and columns are 0-based here, while the
// sequences count from 1. Nothing of a sequence or character cut off at the end of one Feed is
// carried into the next, so a caller must pass them whole.
class VtScreen {
 public:
  struct Cell {
    char32_t ch = U' ';
    CellStyle style;  // fg/bg -1: the terminal's own colours
  };

  // bce: erasing fills with the current background (else with the
  // terminal's own colours).
  VtScreen(int rows, int cols, bool bce) : rows_(rows), cols_(cols), bce_(bce) {
    cells_.assign(static_cast<std::size_t>(rows * cols), Cell{});
    // The scroll region starts as the whole screen. bottom_ has no initial value of its own, so it
    // must be set here.
    bottom_ = rows - 1;
  }

  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  // Bytes the screen could not make sense of (a test expects none).
  const std::string& Unknown() const { return unknown_; }

  void Feed(std::string_view bytes) {
    // Step can return an index past the end, as for ESC ( at the very end, so the loop must test
    // with < and not for equality.
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

 private:
  std::size_t Index(int row, int col) const { return static_cast<std::size_t>(row * cols_ + col); }
  Cell Erased() const {
    Cell c;
    // Of the current style just the background is taken: bold, underline and reverse do not reach
    // erased cells.
    if (bce_) c.style.bg = style_.bg;
    return c;
  }
  void EraseCells(int row, int from, int to) {
    // to is exclusive and may lie beyond the row: CSI 10 X at column 75 of 80 erases 75 to 79.
    for (int c = from; c < to && c < cols_; ++c) cells_[Index(row, c)] = Erased();
  }
  // Rows top..bottom move up by n (down when negative); rows moved in are
  // erased.
  void Shift(int top, int bottom, int n) {
    if (n > 0) {
      // Going downwards reads row r + n before it is overwritten. With rows 0 to 4 and n 2, rows 0
      // to 2 take 2 to 4, and 3 and 4 are erased.
      for (int r = top; r <= bottom; ++r) {
        for (int c = 0; c < cols_; ++c) {
          cells_[Index(r, c)] = r + n <= bottom ? cells_[Index(r + n, c)] : Erased();
        }
      }
    } else {
      // Moving down needs the reverse order: from the top, with n -1, the first row would be
      // erased and that blank then copied into all rows below.
      for (int r = bottom; r >= top; --r) {
        for (int c = 0; c < cols_; ++c) {
          cells_[Index(r, c)] = r + n >= top ? cells_[Index(r + n, c)] : Erased();
        }
      }
    }
  }
  void LineFeed() {
    // Only the region's bottom row scrolls. Below the region the cursor moves on and stops at the
    // last row of the screen; the column is kept in both cases.
    if (row_ == bottom_) {
      Shift(top_, bottom_, 1);
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }
  void ReverseLineFeed() {
    if (row_ == top_) {
      Shift(top_, bottom_, -1);
    } else if (row_ > 0) {
      --row_;
    }
  }
  void Print(char32_t ch) {
    // The wrap waits for the next character, so filling the bottom right cell does not scroll the
    // screen by itself.
    if (pendingWrap_) {
      col_ = 0;
      LineFeed();
      pendingWrap_ = false;
    }
    cells_[Index(row_, col_)] = Cell{ch, style_};
    if (col_ == cols_ - 1) {
      pendingWrap_ = true;
    } else {
      ++col_;
    }
  }
  void Sgr(const std::vector<int>& p) {
    if (p.empty()) style_ = CellStyle{};
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        style_ = CellStyle{};
      } else if (v == 1) {
        style_.bold = true;
      } else if (v == 4) {
        style_.underline = true;
      } else if (v == 7) {
        style_.reverse = true;
      } else if (v >= 30 && v <= 37) {
        style_.fg = v - 30;
      } else if (v == 39) {
        style_.fg = -1;
      } else if (v >= 40 && v <= 47) {
        style_.bg = v - 40;
      } else if (v == 49) {
        style_.bg = -1;
      } else if (v >= 90 && v <= 97) {
        style_.fg = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        style_.bg = v - 100 + 8;
      } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        (v == 38 ? style_.fg : style_.bg) = p[i + 2];
        // Skips the 5 and the colour index, which would otherwise be read as attributes of their
        // own (38;5;4 would switch on underline).
        i += 2;
      } else {
        unknown_ += "SGR " + std::to_string(v) + ";";
      }
    }
  }
  static int Param(const std::vector<int>& p, std::size_t i, int fallback) {
    // Missing and zero parameters both mean the default: CSI ;5H arrives as {0, 5} and goes to row
    // 0, column 4.
    return i < p.size() && p[i] > 0 ? p[i] : fallback;
  }
  void Csi(char final, const std::vector<int>& p, bool privateMode) {
    if (privateMode) return;  // modes: cursor, mouse, paste, screens
    pendingWrap_ = false;
    switch (final) {
      case 'H':
      case 'f':
        row_ = Clamp(Param(p, 0, 1) - 1, rows_);
        col_ = Clamp(Param(p, 1, 1) - 1, cols_);
        break;
      case 'G':
        col_ = Clamp(Param(p, 0, 1) - 1, cols_);
        break;
      case 'd':
        row_ = Clamp(Param(p, 0, 1) - 1, rows_);
        break;
      case 'A':
        row_ = Clamp(row_ - Param(p, 0, 1), rows_);
        break;
      case 'B':
        row_ = Clamp(row_ + Param(p, 0, 1), rows_);
        break;
      case 'C':
        col_ = Clamp(col_ + Param(p, 0, 1), cols_);
        break;
      case 'D':
        col_ = Clamp(col_ - Param(p, 0, 1), cols_);
        break;
      case 'r':
        // Both margins are inclusive: CSI 2;5r gives top_ 1 and bottom_ 4, and without parameters
        // the whole screen scrolls again. The cursor goes home.
        top_ = Clamp(Param(p, 0, 1) - 1, rows_);
        bottom_ = Clamp(Param(p, 1, rows_) - 1, rows_);
        row_ = col_ = 0;
        break;
      case 'S':
        Shift(top_, bottom_, Param(p, 0, 1));
        break;
      case 'T':
        Shift(top_, bottom_, -Param(p, 0, 1));
        break;
      case 'L':
        // Outside the region no line is inserted. Inside it the rows above the cursor stay, and
        // those pushed past bottom_ are lost.
        if (row_ >= top_ && row_ <= bottom_) Shift(row_, bottom_, -Param(p, 0, 1));
        col_ = 0;
        break;
      case 'M':
        if (row_ >= top_ && row_ <= bottom_) Shift(row_, bottom_, Param(p, 0, 1));
        col_ = 0;
        break;
      case 'K': {
        const int mode = p.empty() ? 0 : p[0];
        if (mode == 0) EraseCells(row_, col_, cols_);
        if (mode == 1) EraseCells(row_, 0, col_ + 1);
        if (mode == 2) EraseCells(row_, 0, cols_);
        break;
      }
      case 'J': {
        const int mode = p.empty() ? 0 : p[0];
        if (mode == 0) {
          EraseCells(row_, col_, cols_);
          for (int r = row_ + 1; r < rows_; ++r) EraseCells(r, 0, cols_);
        } else if (mode == 2) {
          for (int r = 0; r < rows_; ++r) EraseCells(r, 0, cols_);
        } else {
          unknown_ += "ED;";
        }
        break;
      }
      case 'X':
        EraseCells(row_, col_, col_ + Param(p, 0, 1));
        break;
      case 'm':
        Sgr(p);
        break;
      case 'h':
      case 'l':
      case 't':
        break;
      default:
        unknown_ += std::string("CSI ") + final + ";";
    }
  }
  static int Clamp(int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

  std::size_t Step(std::string_view b, std::size_t i) {
    const auto byte = static_cast<uint8_t>(b[i]);
    if (byte == 0x1B) {
      if (i + 1 >= b.size()) return b.size();
      const char next = b[i + 1];
      if (next == '[') {
        std::size_t j = i + 2;
        bool privateMode = false;
        if (j < b.size() && (b[j] == '?' || b[j] == '>')) {
          privateMode = true;
          ++j;
        }
        std::vector<int> params;
        int value = -1;
        for (; j < b.size(); ++j) {
          const char c = b[j];
          if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
          } else if (c == ';') {
            params.push_back(value < 0 ? 0 : value);
            value = -1;
          } else {
            break;
          }
        }
        // A final parameter is added after digits or a separator, but a bare CSI m leaves the list
        // empty: 5; gives {5, 0} and 1;;3 gives {1, 0, 3}.
        if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 0 : value);
        if (j >= b.size()) return b.size();
        Csi(b[j], params, privateMode);
        return j + 1;
      }
      pendingWrap_ = false;
      switch (next) {
        case 'M':
          ReverseLineFeed();
          return i + 2;
        case 'D':
          LineFeed();
          return i + 2;
        case 'E':
          col_ = 0;
          LineFeed();
          return i + 2;
        case '7':
          savedRow_ = row_;
          savedCol_ = col_;
          return i + 2;
        case '8':
          row_ = savedRow_;
          col_ = savedCol_;
          return i + 2;
        case '(':
        case ')':
          // The third byte names the character set; it is skipped, or it would be printed as text.
          return i + 3;
        case '=':
        case '>':
          return i + 2;
        default:
          unknown_ += std::string("ESC ") + next + ";";
          return i + 2;
      }
    }
    if (byte < 0x20) {
      switch (byte) {
        case '\r':
          col_ = 0;
          pendingWrap_ = false;
          break;
        case '\n':
          pendingWrap_ = false;
          LineFeed();
          break;
        case '\b':
          pendingWrap_ = false;
          if (col_ > 0) --col_;
          break;
        case 0x07:
        case 0x0E:
        case 0x0F:
          break;
        default:
          unknown_ += "C0 " + std::to_string(byte) + ";";
      }
      return i + 1;
    }
    // UTF-8
    char32_t ch = byte;
    std::size_t length = 1;
    if (byte >= 0xF0) {
      ch = byte & 0x07;
      length = 4;
    } else if (byte >= 0xE0) {
      ch = byte & 0x0F;
      length = 3;
    } else if (byte >= 0xC0) {
      ch = byte & 0x1F;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < b.size(); ++k) {
      // Each further byte adds six bits: E2 96 88 gives 2, then 0x96, then 0x2588.
      ch = (ch << 6) | (static_cast<uint8_t>(b[i + k]) & 0x3F);
    }
    Print(ch);
    return i + length;
  }

  int rows_, cols_;
  bool bce_;
  std::vector<Cell> cells_;
  CellStyle style_;
  int row_ = 0, col_ = 0, savedRow_ = 0, savedCol_ = 0;
  int top_ = 0, bottom_;
  bool pendingWrap_ = false;
  std::string unknown_;
};
