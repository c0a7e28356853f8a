#include "common/host/screen_painter.h"

#include <cstring>
#include <utility>

#include "common/host/video.h"

namespace {

constexpr int kCols = kScreenCols;
constexpr int kRows = kScreenRows;
constexpr uint8_t kNoteAttr = 0x70;
// The attribute of a blank that an erase under a background-colour-erase
// terminal leaves, with the style of that attribute current.
constexpr uint8_t kEraseAttr = 0x07;

bool BlankGlyph(uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

}  // namespace

ScreenPainter::ScreenPainter(TermCaps caps, std::array<std::string, 256> glyphs)
    : caps_(std::move(caps)), glyphs_(std::move(glyphs)), shadow_(kCols * kRows) {
  for (int a = 0; a < 256; ++a)
    styles_[a] = StyleForAttribute(static_cast<uint8_t>(a), caps_.depth);
}

void ScreenPainter::SetSize(int rows, int cols) {
  rows_ = rows < 0 ? 0 : rows;
  cols_ = cols < 0 ? 0 : cols;
  Invalidate();
}

void ScreenPainter::Invalidate() {
  valid_ = false;
  styleKnown_ = false;
  ForgetCursor();
}

bool ScreenPainter::TooSmall() const {
  return cols_ < kCols || rows_ < kRows;
}

int ScreenPainter::VisibleRows() const {
  int rows = rows_ < kRows ? rows_ : kRows;
  if (TooSmall()) --rows;
  return rows < 0 ? 0 : rows;
}

int ScreenPainter::VisibleCols() const {
  return cols_ < kCols ? cols_ : kCols;
}

void ScreenPainter::SetStyle(const CellStyle& to) {
  if (styleKnown_ && style_ == to) return;
  const bool bitsOff = !styleKnown_ || (style_.bold && !to.bold) ||
                       (style_.underline && !to.underline) || (style_.reverse && !to.reverse);
  if (bitsOff) {
    out_ += caps_.sgr0;
    if (to.bold) out_ += caps_.bold;
    if (to.underline) out_ += caps_.smul;
    if (to.reverse) out_ += caps_.rev;
    if (to.fg >= 0) out_ += CapWith(caps_.setaf, to.fg);
    if (to.bg >= 0) out_ += CapWith(caps_.setab, to.bg);
  } else {
    if (to.bold && !style_.bold) out_ += caps_.bold;
    if (to.underline && !style_.underline) out_ += caps_.smul;
    if (to.reverse && !style_.reverse) out_ += caps_.rev;
    if (to.fg >= 0 && to.fg != style_.fg) out_ += CapWith(caps_.setaf, to.fg);
    if (to.bg >= 0 && to.bg != style_.bg) out_ += CapWith(caps_.setab, to.bg);
  }
  style_ = to;
  styleKnown_ = true;
}

void ScreenPainter::MoveTo(int row, int col) {
  if (row == curRow_ && col == curCol_) return;
  std::string best = CapWith(caps_.cup, row, col);
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (curRow_ == row && curCol_ >= 0) {
    if (!caps_.hpa.empty()) consider(CapWith(caps_.hpa, col));
    if (col > curCol_) {
      if (!caps_.cuf.empty()) consider(CapWith(caps_.cuf, col - curCol_));
      // The cells in between written again, when they already show what
      // they should in the style now current.
      std::string again;
      bool usable = true;
      for (int c = curCol_; c < col && usable; ++c) {
        const Cell& cell = At(row, c);
        usable = cell.known && styleKnown_ && styles_[cell.attr] == style_;
        if (usable) again += glyphs_[cell.ch];
        if (again.size() >= best.size()) usable = false;
      }
      if (usable) consider(again);
    } else if (!caps_.cub1.empty() && curCol_ - col <= 4) {
      std::string back;
      for (int c = col; c < curCol_; ++c) back += caps_.cub1;
      consider(back);
      if (!caps_.cr.empty() && col == 0) consider(caps_.cr);
    } else if (col == 0 && !caps_.cr.empty()) {
      consider(caps_.cr);
    }
  } else if (curCol_ == col && curRow_ >= 0 && !caps_.vpa.empty()) {
    consider(CapWith(caps_.vpa, row));
  }
  out_ += best;
  curRow_ = row;
  curCol_ = col;
}

void ScreenPainter::Put(int row, int col, uint8_t ch, uint8_t attr) {
  MoveTo(row, col);
  SetStyle(styles_[attr]);
  out_ += glyphs_[ch];
  At(row, col) = Cell{ch, attr, true};
  if (col + 1 >= cols_) {
    ForgetCursor();  // at the right margin the terminals differ
  } else {
    curCol_ = col + 1;
  }
}

bool ScreenPainter::RowMatches(const uint8_t* video, int videoRow, int shadowRow) const {
  const uint8_t* v = video + videoRow * kCols * 2;
  const int cols = VisibleCols();
  for (int c = 0; c < cols; ++c) {
    const Cell& cell = At(shadowRow, c);
    if (!cell.known || cell.ch != v[c * 2] || cell.attr != v[c * 2 + 1]) return false;
  }
  return true;
}

void ScreenPainter::PaintRow(const uint8_t* video, int row) {
  const uint8_t* v = video + row * kCols * 2;
  const int cols = VisibleCols();
  // The bottom-right cell of a terminal that wraps at once is left alone:
  // writing it would scroll the screen.
  int last = cols;
  if (row == rows_ - 1 && cols == cols_ && caps_.am && !caps_.xenl) --last;
  int c = 0;
  while (c < last) {
    const Cell want{v[c * 2], v[c * 2 + 1], true};
    if (At(row, c) == want) {
      ++c;
      continue;
    }
    // A run of blanks to the end of a row that is the terminal's whole
    // width: cleared in one when the terminal erases in that background.
    if (!caps_.el.empty() && cols == cols_ && (caps_.bce || caps_.depth == ColorDepth::None)) {
      const CellStyle& style = styles_[want.attr];
      bool blanks = BlankGlyph(want.ch) && !style.underline && !style.reverse;
      int end = c;
      while (blanks && end < cols) {
        const CellStyle& s = styles_[v[end * 2 + 1]];
        blanks = BlankGlyph(v[end * 2]) && s.bg == style.bg && !s.underline && !s.reverse;
        if (blanks) ++end;
      }
      if (blanks && end == cols && cols - c > static_cast<int>(caps_.el.size())) {
        MoveTo(row, c);
        SetStyle(style);
        out_ += caps_.el;
        for (int k = c; k < cols; ++k) At(row, k) = Cell{v[k * 2], v[k * 2 + 1], true};
        return;
      }
    }
    Put(row, c, want.ch, want.attr);
    ++c;
  }
}

// Moves the rows top..bottom (0-based, inclusive) of the terminal by shift
// rows (up when positive); the rows moved in are erased. False when the
// terminal can do neither.
bool ScreenPainter::ScrollBlock(int top, int bottom, int shift) {
  const int n = shift > 0 ? shift : -shift;
  auto repeat = [n](const std::string& one) {
    std::string s;
    for (int i = 0; i < n; ++i) s += one;
    return s;
  };
  auto many = [&](const std::string& param, const std::string& one) {
    if (!param.empty() && (one.empty() || n > 1)) return CapWith(param, n);
    return one.empty() ? std::string() : repeat(one);
  };
  // With a scroll region: the region set, the lines moved at its edge, the
  // whole screen again.
  std::string region;
  if (!caps_.csr.empty()) {
    const std::string lines = shift > 0 ? many(caps_.indn, caps_.ind) : many(caps_.rin, caps_.ri);
    if (!lines.empty()) {
      region = CapWith(caps_.csr, top, bottom) + CapWith(caps_.cup, shift > 0 ? bottom : top, 0) +
               lines + CapWith(caps_.csr, 0, rows_ - 1);
    }
  }
  // With line delete and insert: the lines taken out at one end and put in
  // at the other, so that the rows below the block stay where they are.
  std::string lines;
  const std::string del = many(caps_.dl, caps_.dl1);
  const std::string ins = many(caps_.il, caps_.il1);
  if (!del.empty() && !ins.empty()) {
    if (shift > 0) {
      lines = CapWith(caps_.cup, top, 0) + del + CapWith(caps_.cup, bottom - n + 1, 0) + ins;
    } else {
      lines = CapWith(caps_.cup, bottom - n + 1, 0) + del + CapWith(caps_.cup, top, 0) + ins;
    }
  }
  std::string bytes = region;
  if (bytes.empty() || (!lines.empty() && lines.size() < bytes.size())) bytes = lines;
  if (bytes.empty()) return false;

  // The rows moved in are erased in the current background: make that the
  // background of a plain blank where the terminal erases so.
  const bool erasedKnown = caps_.bce || caps_.depth == ColorDepth::None;
  if (erasedKnown) SetStyle(styles_[kEraseAttr]);
  out_ += bytes;
  ForgetCursor();
  const Cell erased{' ', kEraseAttr, erasedKnown};
  const int cols = kCols;
  if (shift > 0) {
    for (int r = top; r <= bottom; ++r) {
      for (int c = 0; c < cols; ++c) At(r, c) = r + n <= bottom ? At(r + n, c) : erased;
    }
  } else {
    for (int r = bottom; r >= top; --r) {
      for (int c = 0; c < cols; ++c) At(r, c) = r - n >= top ? At(r - n, c) : erased;
    }
  }
  return true;
}

// Finds the block of rows that moved by the same distance and gains most
// from being moved by the terminal, and moves it.
void ScreenPainter::ScrollMovedRows(const uint8_t* video) {
  const int rows = VisibleRows();
  std::vector<bool> same(static_cast<std::size_t>(rows));
  int changed = 0;
  for (int r = 0; r < rows; ++r) {
    same[static_cast<std::size_t>(r)] = RowMatches(video, r, r);
    if (!same[static_cast<std::size_t>(r)]) ++changed;
  }
  if (changed < 2) return;
  int bestGain = 1, bestTop = 0, bestBottom = 0, bestShift = 0;
  for (int shift = -(rows - 1); shift <= rows - 1; ++shift) {
    if (shift == 0) continue;
    int runStart = -1;
    for (int r = 0; r <= rows; ++r) {
      const int from = r + shift;
      const bool moved = r < rows && from >= 0 && from < rows &&
                         !same[static_cast<std::size_t>(r)] && RowMatches(video, r, from);
      if (moved && runStart < 0) runStart = r;
      if (!moved && runStart >= 0) {
        const int gain = r - runStart;
        if (gain > bestGain) {
          bestGain = gain;
          bestShift = shift;
          // The block of the terminal: the rows the run comes from and goes to.
          bestTop = shift > 0 ? runStart : runStart + shift;
          bestBottom = shift > 0 ? r - 1 + shift : r - 1;
        }
        runStart = -1;
      }
    }
  }
  if (bestShift != 0) ScrollBlock(bestTop, bestBottom, bestShift);
}

void ScreenPainter::FullRepaint(const uint8_t* video) {
  // The whole terminal cleared in its own colours, then every cell.
  out_ += caps_.sgr0;
  style_ = CellStyle{};
  styleKnown_ = true;
  out_ += caps_.clear;
  ForgetCursor();
  for (Cell& cell : shadow_) cell.known = false;
  const int rows = VisibleRows();
  for (int r = 0; r < rows; ++r) PaintRow(video, r);
  if (TooSmall() && rows_ >= 1) {
    const std::string note = SizeNote(cols_, rows_);
    for (std::size_t i = 0; i < note.size(); ++i) {
      MoveTo(rows_ - 1, static_cast<int>(i));
      SetStyle(styles_[kNoteAttr]);
      out_ += glyphs_[static_cast<uint8_t>(note[i])];
      if (static_cast<int>(i) + 1 >= cols_) {
        ForgetCursor();
      } else {
        curCol_ = static_cast<int>(i) + 1;
      }
    }
  }
  valid_ = true;
}

std::string ScreenPainter::Paint(const uint8_t* video, int cursorRow, int cursorCol,
                                 bool cursorVisible) {
  out_.clear();
  if (!valid_) {
    FullRepaint(video);
    cursorShown_ = -1;
  } else {
    ScrollMovedRows(video);
    const int rows = VisibleRows();
    for (int r = 0; r < rows; ++r) PaintRow(video, r);
  }
  const bool show = cursorVisible && cursorRow >= 0 && cursorCol >= 0 &&
                    cursorRow < VisibleRows() && cursorCol < VisibleCols();
  if (show) MoveTo(cursorRow, cursorCol);
  const int want = show ? 1 : 0;
  if (want != cursorShown_) {
    out_ += show ? caps_.cnorm : caps_.civis;
    cursorShown_ = want;
  }
  return std::move(out_);
}
