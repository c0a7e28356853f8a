/*
 * Replays the bytes that ScreenPainter returns in a VtScreen and compares the cells it then shows
 * with the frame that was meant. Start pairs a painter with a screen of the same size and terminal
 * type, Show paints a frame and feeds the bytes on, and ShowsFrame compares. The painter leaves
 * out what has not changed since its last frame, so the screen must get its output completely and
 * in order, or later comparisons fail. Besides the right picture, the tests demand short output
 * for a scroll by one line and none for an unchanged frame.
 */
#include "common/host/screen_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/curses_screen.h"
#include "common/host/video.h"
#include "tests/support/vt_screen.h"

namespace {

constexpr int kRows = kScreenRows;
constexpr int kCols = kScreenCols;
const char* const kTypes[] = {"xterm-256color", "screen", "tmux", "linux", "vt100"};

// Indexed by CP437 code, in the UTF-8 form the painter sends; ShowsFrame compares code points from
// Cp437Glyph instead.
std::array<std::string, 256> Glyphs() {
  std::array<std::string, 256> glyphs;
  for (int c = 0; c < 256; ++c) glyphs[c] = std::string(Cp437GlyphUtf8(static_cast<uint8_t>(c)));
  return glyphs;
}

using Frame = std::vector<uint8_t>;  // 80x25 cells of character and attribute

Frame Blank(uint8_t attr = 0x07) {
  Frame f(kRows * kCols * 2);
  for (int i = 0; i < kRows * kCols; ++i) {
    f[i * 2] = ' ';
    f[i * 2 + 1] = attr;
  }
  return f;
}

// Text is clipped at column 80 and does not wrap into the next row. The row is not checked, so the
// caller must keep it within 0..24. A cell takes two bytes: row 2, column 79 starts at (2 * 80 +
// 79) * 2 = 478.
void PutText(Frame& f, int row, int col, const std::string& text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < kCols; ++i) {
    const int at = (row * kCols + col + static_cast<int>(i)) * 2;
    f[at] = static_cast<uint8_t>(text[i]);
    f[at + 1] = attr;
  }
}

// An editor-like screen: a title row, a framed window whose rows 3..22 show
// the lines from `first` on, a status row.
Frame EditorScreen(int first, const std::string& mark = "") {
  Frame f = Blank();
  PutText(f, 0, 0, std::string(80, ' '), 0x70);
  PutText(f, 0, 1, "ZWEIGWERK", 0x70);
  PutText(f, 1, 0, "\xC9" + std::string(78, '\xCD') + "\xBB", 0x07);
  PutText(f, 2, 0, "\xBA   Zeile " + std::to_string(first) + mark, 0x0F);
  PutText(f, 2, 79, "\xBA", 0x07);
  for (int r = 3; r <= 22; ++r) {
    const int line = first + r - 3;
    std::string text =
        "\xBA"
        "Zeile " +
        std::to_string(line) + ": die Biene sammelt \x84 " +
        std::string(static_cast<std::size_t>(line % 37), 'x');
    PutText(f, r, 0, text, 0x07);
    PutText(f, r, 79, "\xBA", 0x07);
  }
  PutText(f, 23, 0, "\xC8" + std::string(78, '\xCD') + "\xBC", 0x07);
  PutText(f, 24, 0, " Frei 1234  Tiefe 2" + std::string(61, ' '), 0x30);
  return f;
}

// The cells a terminal shows look as the frame means them: the glyph, and
// the style of the attribute (for a blank only what shows of it).
testing::AssertionResult ShowsFrame(const VtScreen& vt, const Frame& f, ColorDepth depth) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const uint8_t ch = f[(r * kCols + c) * 2];
      const uint8_t attr = f[(r * kCols + c) * 2 + 1];
      const VtScreen::Cell& cell = vt.At(r, c);
      const CellStyle want = StyleForAttribute(attr, depth);
      // Codes 0, 20h and FFh all look empty, so a plain or a no-break space on the terminal is
      // accepted for them.
      const bool blank = ch == ' ' || ch == 0 || ch == 0xFF;
      const char32_t glyph = Cp437Glyph(ch);
      bool same = (cell.ch == glyph || (blank && (cell.ch == U' ' || cell.ch == U'\u00A0'))) &&
                  cell.style.bg == want.bg && cell.style.reverse == want.reverse &&
                  cell.style.underline == want.underline;
      // The foreground of a blank cannot be seen, so the whole style counts only for visible
      // glyphs. A space meant as 0x07 may thus be painted while the colours of 0x0F are set.
      if (!blank) same = same && cell.style == want;
      if (!same) {
        return testing::AssertionFailure()
               << "cell " << r << "," << c << ": shows character " << static_cast<uint32_t>(cell.ch)
               << " fg " << cell.style.fg << " bg " << cell.style.bg << ", meant "
               << static_cast<uint32_t>(glyph) << " attribute " << static_cast<int>(attr);
      }
    }
  }
  return testing::AssertionSuccess();
}

struct Painted {
  ScreenPainter painter;
  VtScreen vt;
  ColorDepth depth;
};

Painted Start(const char* type) {
  TermCaps caps;
  // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a function returning
  // Painted does not allow.
  EXPECT_TRUE(TermCapsFor(type, caps)) << type;
  const bool bce = caps.bce;
  const ColorDepth depth = caps.depth;
  // The screen gets the type's own bce flag, because it decides which background erased cells
  // take.
  Painted p{ScreenPainter(caps, Glyphs()), VtScreen(kRows, kCols, bce), depth};
  p.painter.SetSize(kRows, kCols);
  return p;
}

// Returns the number of bytes sent, so that a test can set a limit on them.
std::size_t Show(Painted& p, const Frame& f, int cursorRow = 5, int cursorCol = 3) {
  const std::string bytes = p.painter.Paint(f.data(), cursorRow, cursorCol, true);
  p.vt.Feed(bytes);
  return bytes.size();
}

TEST(ScreenPainterTest, ScrollingTheEditorSendsAScrollAndOneRow) {
  for (const char* type : kTypes) {
    SCOPED_TRACE(type);
    Painted p = Start(type);
    // The first frame fills a new screen and has no byte limit; the scrolls below build on it.
    Show(p, EditorScreen(1));
    ASSERT_TRUE(ShowsFrame(p.vt, EditorScreen(1), p.depth));
    for (int first = 2; first <= 30; ++first) {
      const std::size_t bytes = Show(p, EditorScreen(first), 21, 1);
      ASSERT_TRUE(ShowsFrame(p.vt, EditorScreen(first), p.depth)) << "down to " << first;
      // One new row of about 70 characters, the status numbers, the
      // scroll and the cursor: far less than the 20 rows that moved.
      EXPECT_LT(bytes, 170u) << "down to " << first;
    }
    for (int first = 29; first >= 10; --first) {
      const std::size_t bytes = Show(p, EditorScreen(first), 3, 1);
      ASSERT_TRUE(ShowsFrame(p.vt, EditorScreen(first), p.depth)) << "up to " << first;
      EXPECT_LT(bytes, 170u) << "up to " << first;
    }
    // Several lines at once, and a page.
    for (int first : {13, 20, 40, 25, 24, 26}) {
      // From 20 to 40 the window moves by its full 20 rows, so no line stays on the screen; 25 to
      // 24 is a single line back. Only the picture is checked here, not the bytes.
      Show(p, EditorScreen(first, "*"), 4, 4);
      ASSERT_TRUE(ShowsFrame(p.vt, EditorScreen(first, "*"), p.depth)) << first;
    }
    EXPECT_EQ(p.vt.Unknown(), "");
    // Painting cells moves the terminal's cursor about, so it must be put back to the place given
    // with the last frame.
    EXPECT_EQ(p.vt.CursorRow(), 4);
    EXPECT_EQ(p.vt.CursorCol(), 4);
  }
}

// Random frames: bands of rows moved by random distances, cells and
// attributes changed, blanks in other colours, whole rows cleared. Whatever
// the painter chooses to send, the terminal must show each frame.
TEST(ScreenPainterTest, AnyChangeOfTheFrameShowsExactly) {
  for (const char* type : kTypes) {
    SCOPED_TRACE(type);
    Painted p = Start(type);
    unsigned seed = 12345;
    // Gives 0..n-1; n must not be 0. The fixed seed yields the same frames for each type and run,
    // so a failing step can be repeated. The upper bits are used because the low bits of such a
    // generator repeat after few steps.
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    static const uint8_t kChars[] = {'a', 'Z', ' ', 0x84, 0xCD, 0xBA, 0x00, 0xFF, 0x10, '7'};
    static const uint8_t kAttrs[] = {0x07, 0x0F, 0x70, 0x1E, 0x4F, 0x30, 0x01, 0x17, 0x87, 0x00};
    Frame f = Blank();
    for (int i = 0; i < kRows * kCols; ++i) {
      f[i * 2] = kChars[next(sizeof kChars)];
      f[i * 2 + 1] = kAttrs[next(sizeof kAttrs)];
    }
    Show(p, f);
    ASSERT_TRUE(ShowsFrame(p.vt, f, p.depth));
    for (int step = 0; step < 300; ++step) {
      const int kind = static_cast<int>(next(5));
      if (kind <= 1) {
        // A band top..bottom moves by shift rows; new rows come in.
        const int top = static_cast<int>(next(kRows));
        // The band holds at least one row: top = 24 leaves next(1) = 0 and so bottom = 24. The
        // shift runs from 1 to the height, and at the full height nothing of the old band remains.
        const int bottom = top + static_cast<int>(next(static_cast<unsigned>(kRows - top)));
        const int height = bottom - top + 1;
        const int shift = 1 + static_cast<int>(next(static_cast<unsigned>(height)));
        // Moving down reads rows above the one being written, which the loop has already
        // overwritten in f; hence the copy.
        const Frame old = f;
        for (int r = top; r <= bottom; ++r) {
          // Kind 0 moves up, kind 1 down. With top 5, bottom 9 and shift 2, kind 0 fills row 5
          // from old row 7, while rows 8 and 9 would come from 10 and 11, outside the band, and
          // get new cells.
          const int from = kind == 0 ? r + shift : r - shift;
          for (int c = 0; c < kCols; ++c) {
            const int at = (r * kCols + c) * 2;
            if (from >= top && from <= bottom) {
              f[at] = old[(from * kCols + c) * 2];
              f[at + 1] = old[(from * kCols + c) * 2 + 1];
            } else {
              f[at] = kChars[next(sizeof kChars)];
              f[at + 1] = kAttrs[next(sizeof kAttrs)];
            }
          }
        }
      } else if (kind == 2) {
        for (int n = static_cast<int>(next(40)); n > 0; --n) {
          const int at = static_cast<int>(next(kRows * kCols)) * 2;
          f[at] = kChars[next(sizeof kChars)];
          f[at + 1] = kAttrs[next(sizeof kAttrs)];
        }
      } else if (kind == 3) {
        // A row cleared from a column on, in one attribute.
        const int r = static_cast<int>(next(kRows));
        // Blanks up to the row's end could also be sent as an erase, whose colour depends on the
        // terminal type.
        const uint8_t attr = kAttrs[next(sizeof kAttrs)];
        for (int c = static_cast<int>(next(kCols)); c < kCols; ++c) {
          f[(r * kCols + c) * 2] = ' ';
          f[(r * kCols + c) * 2 + 1] = attr;
        }
      } else {
        // The frame itself stays as it is; the next Show must still leave the right picture.
        p.painter.Invalidate();
      }
      Show(p, f, static_cast<int>(next(kRows)), static_cast<int>(next(kCols)));
      ASSERT_TRUE(ShowsFrame(p.vt, f, p.depth)) << "step " << step;
    }
    EXPECT_EQ(p.vt.Unknown(), "");
  }
}

TEST(ScreenPainterTest, NothingChangedSendsNothing) {
  Painted p = Start("xterm-256color");
  const Frame f = EditorScreen(7);
  Show(p, f, 4, 4);
  // The cursor position is the same as well, since a moved cursor alone would need bytes.
  EXPECT_EQ(p.painter.Paint(f.data(), 4, 4, true), "");
}

TEST(ScreenPainterTest, ASmallTerminalShowsWhatFitsAndTheNote) {
  TermCaps caps;
  ASSERT_TRUE(TermCapsFor("xterm-256color", caps));
  ScreenPainter painter(caps, Glyphs());
  // Rows come first here, while the note names the width first. The cursor row 30 used below lies
  // outside these 20 rows.
  painter.SetSize(20, 60);
  VtScreen vt(20, 60, caps.bce);
  Frame f = EditorScreen(1);
  vt.Feed(painter.Paint(f.data(), 30, 3, true));
  f = EditorScreen(2);
  vt.Feed(painter.Paint(f.data(), 30, 3, true));
  for (int c = 0; c < 60; ++c) {
    // The frame keeps its 80 columns per row even though the terminal shows 60.
    EXPECT_EQ(vt.At(5, c).ch, Cp437Glyph(f[(5 * kCols + c) * 2])) << c;
  }
  std::string note;
  // The note stands in the last row, and its first 32 cells end with the word compared here. The
  // cells hold Unicode, so the umlaut is F6h and not the CP437 code 94h.
  for (int c = 0; c < 32; ++c) note += static_cast<char>(vt.At(19, c).ch);
  EXPECT_EQ(note, "Terminal zu klein (60x20), n\xF6tig");
}

}  // namespace
