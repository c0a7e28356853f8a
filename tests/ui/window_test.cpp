#include "common/ui/window.h"

#include "tests/ui/ui_test_support.h"

namespace {

using WindowTest = UiTest;

struct Corners {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr Corners kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr Corners kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Checks every frame cell of the rectangle and the attribute of the frame.
void ExpectFrame(int x, int y, int w, int h, const Corners& f, uint8_t attr) {
  const int right = x + w - 1, bottom = y + h - 1;
  EXPECT_EQ(PeekChar(x, y), f.topLeft);
  EXPECT_EQ(PeekChar(right, y), f.topRight);
  EXPECT_EQ(PeekChar(x, bottom), f.bottomLeft);
  EXPECT_EQ(PeekChar(right, bottom), f.bottomRight);
  for (int c = x + 1; c < right; ++c) {
    EXPECT_EQ(PeekChar(c, bottom), f.horizontal) << "bottom edge, column " << c;
    EXPECT_EQ(PeekAttr(c, y), attr) << "top edge, column " << c;
  }
  for (int r = y + 1; r < bottom; ++r) {
    EXPECT_EQ(PeekChar(x, r), f.vertical) << "row " << r;
    EXPECT_EQ(PeekChar(right, r), f.vertical) << "row " << r;
    EXPECT_EQ(PeekAttr(x, r), attr);
  }
}

TEST_F(WindowTest, CentredFramedWindowDrawsFrameTitleAndSetsTextWindow) {
  FillPattern();
  const std::string before = Screen();
  const std::size_t heapBefore = HeapInUse();

  WindowHandle w = OpenWindow(0, 0, 46, 9, 0x1E, " ZWEIGWERK V1.4 ");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->x, 18);
  EXPECT_EQ(w->y, 9);
  EXPECT_EQ(ActiveWindow, w.get());
  EXPECT_EQ(HeapInUse(), heapBefore + kWindowRecordBytes + 46 * 9 * 2);

  ExpectFrame(18, 9, 46, 9, kDouble, 0x1E);
  // Title centred: 18 + (46 - 16) div 2 = 33.
  EXPECT_EQ(Text(9, 33, 48), " ZWEIGWERK V1.4 ");
  EXPECT_EQ(PeekAttr(33, 9), 0x1E);
  EXPECT_EQ(PeekChar(32, 9), 0xCD);
  EXPECT_EQ(PeekChar(49, 9), 0xCD);

  // Text window = interior (0-based corners), attribute = window colour.
  EXPECT_EQ(WindMin, (9 << 8) | 18);
  EXPECT_EQ(WindMax, (15 << 8) | 61);
  EXPECT_EQ(TextAttr, 0x1E);
  ClrScr();
  CrtWrite("Hallo");
  EXPECT_EQ(Text(10, 19, 23), "Hallo");
  EXPECT_EQ(PeekAttr(62, 16), 0x1E);
  EXPECT_EQ(PeekChar(62, 16), ' ');

  CloseWindow(w);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(ActiveWindow, nullptr);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(HeapInUse(), heapBefore);
}

// The handle owns its window: it closes when the handle ends, wherever that
// is, and a moved handle takes the window with it.
TEST_F(WindowTest, HandleClosesItsWindowWhenItEnds) {
  FillPattern();
  const std::string before = Screen();
  WindowHandle kept;
  {
    WindowHandle outer = OpenWindow(2, 2, 30, 10, 0x1F, " Aussen ");
    WindowHandle inner = OpenWindow(5, 4, 10, 4, 0x2F, " Innen ");
    kept = std::move(outer);
    EXPECT_EQ(outer, nullptr);
  }
  EXPECT_EQ(ActiveWindow, kept.get()) << "the inner window closed at the end of its scope";
  EXPECT_EQ(HeapInUse(), kWindowRecordBytes + 30 * 10 * 2);
  kept.reset();
  EXPECT_EQ(ActiveWindow, nullptr);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(HeapInUse(), 0u);
}

TEST_F(WindowTest, UntitledWindowHasNoFrameAndUsesWholeRectangle) {
  FillPattern();
  const std::string before = Screen();
  WindowHandle w = OpenWindow(5, 3, 10, 4, 0x70, "");
  EXPECT_EQ(Screen(), before);  // nothing drawn until the caller clears
  EXPECT_EQ(WindMin, (2 << 8) | 4);
  EXPECT_EQ(WindMax, (5 << 8) | 13);
  ClrScr();
  for (int r = 3; r <= 6; ++r) {
    EXPECT_EQ(Text(r, 5, 14), std::string(10, ' '));
    EXPECT_EQ(PeekAttr(5, r), 0x70);
    EXPECT_EQ(PeekChar(4, r), before[((r - 1) * 80 + 3) * 2]);
    EXPECT_EQ(PeekChar(15, r), before[((r - 1) * 80 + 14) * 2]);
  }
  CloseWindow(w);
  EXPECT_EQ(Screen(), before);
}

TEST_F(WindowTest, SecondWindowTurnsFirstFrameSingleAndClosingRestoresBoth) {
  FillPattern();
  WindowHandle first = OpenWindow(2, 2, 40, 15, 0x1F, " Eins ");
  ClrScr();
  CrtWrite("erstes Fenster");
  const std::string withFirst = Screen();

  WindowHandle second = OpenWindow(10, 5, 20, 6, 0x4E, " Zwei ");
  ClrScr();
  ExpectFrame(2, 2, 40, 15, kSingle, 0x1F);
  EXPECT_EQ(Text(2, 19, 24), " Eins ");  // the title stays on the single frame
  ExpectFrame(10, 5, 20, 6, kDouble, 0x4E);
  EXPECT_EQ(TextAttr, 0x4E);

  CloseWindow(second);
  EXPECT_EQ(ActiveWindow, first.get());
  EXPECT_EQ(Screen(), withFirst);  // double frame back, cells under the second restored
  EXPECT_EQ(WindMin, (2 << 8) | 2);
  EXPECT_EQ(WindMax, (14 << 8) | 39);
  CloseWindow(first);
}

TEST_F(WindowTest, CloseRestoresCursorTextWindowAndAttributeUnderCursor) {
  PokeCell(11, 6, 'x', 0x4F);
  CrtWindow(3, 3, 60, 20);
  const uint16_t minBefore = WindMin, maxBefore = WindMax;
  BiosSetCursor(10, 5);  // on the cell written above
  TextAttr = 0x07;

  WindowHandle outer = OpenWindow(1, 1, 40, 12, 0x1E, " A ");
  ClrScr();
  GotoXY(3, 3);
  WindowHandle inner = OpenWindow(0, 0, 20, 5, 0x30, " B ");
  CloseWindow(inner);
  // Not the colour of the window now active, but what lay under the cursor.
  EXPECT_EQ(TextAttr, 0x1E);
  int col = 0, row = 0;
  BiosGetCursor(col, row);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 3);

  CloseWindow(outer);
  EXPECT_EQ(TextAttr, 0x4F);
  BiosGetCursor(col, row);
  EXPECT_EQ(col, 10);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(WindMin, minBefore);
  EXPECT_EQ(WindMax, maxBefore);
}

TEST_F(WindowTest, RingInsertsAfterActiveAndCloseActivatesPrevious) {
  WindowHandle a = OpenWindow(1, 1, 20, 5, 0x17, " A ");
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->prev, nullptr);
  WindowHandle b = OpenWindow(25, 1, 20, 5, 0x27, " B ");
  EXPECT_EQ(a->next, b.get());
  EXPECT_EQ(a->prev, b.get());
  EXPECT_EQ(b->next, a.get());
  WindowHandle c = OpenWindow(50, 1, 20, 5, 0x37, " C ");
  // A -> B -> C -> A
  EXPECT_EQ(b->next, c.get());
  EXPECT_EQ(c->next, a.get());
  EXPECT_EQ(a->prev, c.get());

  // A new window goes directly after the active one.
  ActivateWindow(a.get());
  ExpectFrame(50, 1, 20, 5, kSingle, 0x37);
  WindowHandle d = OpenWindow(1, 10, 20, 5, 0x47, " D ");
  EXPECT_EQ(a->next, d.get());
  EXPECT_EQ(d->next, b.get());
  EXPECT_EQ(b->prev, d.get());

  CloseWindow(d);  // back to A, the one before D
  EXPECT_EQ(ActiveWindow, a.get());
  EXPECT_EQ(a->next, b.get());
  ActivateWindow(c.get());
  CloseWindow(c);  // three windows: the newest closes, the one before it is active
  EXPECT_EQ(ActiveWindow, b.get());
  ExpectFrame(25, 1, 20, 5, kDouble, 0x27);
  ExpectFrame(1, 1, 20, 5, kSingle, 0x17);
  EXPECT_EQ(TextAttr, 0x07);
  CloseWindow(b);
  EXPECT_EQ(ActiveWindow, a.get());
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->prev, nullptr);
  ExpectFrame(1, 1, 20, 5, kDouble, 0x17);
  CloseWindow(a);
  EXPECT_EQ(ActiveWindow, nullptr);
  EXPECT_EQ(HeapInUse(), 0u);
}

// The record needs a free block larger than itself, the save buffer one
// larger than width*height*2; a failure leaves nothing allocated.
TEST_F(WindowTest, OpenWithoutEnoughHeapLeavesEverythingAsItWas) {
  constexpr std::size_t kSave = 46 * 9 * 2;
  struct Case {
    std::size_t capacity;
    bool opens;
  };
  const Case cases[] = {
      {0, false},
      {kWindowRecordBytes, false},
      {kWindowRecordBytes + 1, false},
      {kWindowRecordBytes + kSave, false},
      {kWindowRecordBytes + kSave + 1, true},
  };
  FillPattern();
  WindowHandle outer = OpenWindow(1, 1, 10, 3, 0x17, " X ");
  const std::string before = Screen();
  const std::size_t used = HeapInUse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    SetHeapCapacity(used + c.capacity);
    WindowHandle w = OpenWindow(0, 0, 46, 9, 0x1E, " T ");
    EXPECT_EQ(w != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_EQ(HeapInUse(), used);
      EXPECT_EQ(Screen(), before);
      EXPECT_EQ(ActiveWindow, outer.get());
      CloseWindow(w);  // a window that did not open closes as a no-op
    } else {
      CloseWindow(w);
    }
    EXPECT_EQ(HeapInUse(), used);
    EXPECT_EQ(Screen(), before);
  }
  CloseWindow(outer);
}

TEST_F(WindowTest, VideoModeChoosesSegmentAndUnknownModesDoNotTouchTheScreen) {
  const struct {
    uint8_t mode;
    uint16_t segment;
  } cases[] = {{0, 0xB800}, {3, 0xB800}, {7, 0xB000}, {4, 0}, {0x13, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SetBiosVideoMode(c.mode);
    InitWindows();
    EXPECT_EQ(VideoSegment, c.segment);
    const std::string before = Screen();
    WindowHandle w = OpenWindow(2, 2, 10, 4, 0x1E, " M ");
    EXPECT_EQ(Screen() != before, c.segment != 0);
    CloseWindow(w);
    EXPECT_EQ(Screen(), before);
  }
}

// Style 1 is single, every other style double; the title starts at
// x + (width - length) div 2, so an odd remainder puts the extra cell after it.
TEST_F(WindowTest, DrawFrameStylesAndTitleColumn) {
  WindowHandle w = OpenWindow(5, 4, 11, 6, 0x17, "");
  const struct {
    int style;
    std::string title;
    const Corners& corners;
    int titleCol;
  } cases[] = {
      {1, " Ab ", kSingle, 8},   // 5 + (11 - 4) div 2
      {2, " Abc ", kDouble, 8},  // 5 + (11 - 5) div 2
      {0, "\xCD", kDouble, 10},  // the one-character title vanishes in a double frame
      {3, "", kDouble, 0},       // no title: the whole top edge is frame
      {7, std::string(11, 'T'), kDouble, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    DrawFrame(w.get(), c.style, 0x2E, c.title);
    for (int col = 5; col <= 15; ++col) {
      const bool inTitle = !c.title.empty() && col >= c.titleCol &&
                           col < c.titleCol + static_cast<int>(c.title.size());
      const uint8_t expected = inTitle     ? static_cast<uint8_t>(c.title[col - c.titleCol])
                               : col == 5  ? c.corners.topLeft
                               : col == 15 ? c.corners.topRight
                                           : c.corners.horizontal;
      EXPECT_EQ(PeekChar(col, 4), expected) << "column " << col;
      EXPECT_EQ(PeekAttr(col, 4), 0x2E);
    }
    EXPECT_EQ(PeekChar(5, 9), c.corners.bottomLeft);
    EXPECT_EQ(PeekChar(15, 9), c.corners.bottomRight);
    EXPECT_EQ(PeekChar(10, 9), c.corners.horizontal);
    EXPECT_EQ(PeekChar(5, 5), c.corners.vertical);
    EXPECT_EQ(PeekChar(15, 8), c.corners.vertical);
    EXPECT_EQ(PeekChar(10, 6), ' ');  // the interior is left alone
  }
  CloseWindow(w);
}

// Closing out of order: the older window's cells go back over the newer one,
// the newer one is active and alone in the ring, and nothing leaks.
TEST_F(WindowTest, ClosingAnOlderWindowFirstRestoresItsCellsOverTheNewer) {
  FillPattern();
  const std::string before = Screen();
  WindowHandle a = OpenWindow(1, 1, 20, 10, 0x17, " A ");
  ClrScr();
  WindowHandle b = OpenWindow(11, 6, 20, 10, 0x2F, " B ");
  ClrScr();
  CloseWindow(a);
  EXPECT_EQ(ActiveWindow, b.get());
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(b->prev, nullptr);
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 20; ++c)
      EXPECT_EQ(PeekChar(c, r), static_cast<uint8_t>(before[((r - 1) * 80 + c - 1) * 2]))
          << c << "," << r;
  EXPECT_EQ(PeekChar(30, 15), 0xBC);  // B's own corner outside A's rectangle
  EXPECT_EQ(PeekChar(25, 12), ' ');   // B's interior outside A's rectangle
  EXPECT_EQ(PeekAttr(25, 12), 0x2F);
  EXPECT_EQ(TextAttr, static_cast<uint8_t>(before[1]));  // under the cursor when A opened

  CloseWindow(b);
  EXPECT_EQ(ActiveWindow, nullptr);
  EXPECT_EQ(HeapInUse(), 0u);
}

TEST_F(WindowTest, WriteAtIgnoresTextWindowAndRunsOnIntoNextRow) {
  CrtWindow(10, 10, 20, 12);
  BiosSetCursor(4, 4);
  WriteAt(78, 3, 0x2A, "abcde");
  EXPECT_EQ(Text(3, 78, 80), "abc");
  EXPECT_EQ(Text(4, 1, 2), "de");
  EXPECT_EQ(PeekAttr(2, 4), 0x2A);
  WriteAt(79, 25, 0x2A, "xyz");  // the screen memory ends after row 25
  EXPECT_EQ(Text(25, 79, 80), "xy");
  int col = 0, row = 0;
  BiosGetCursor(col, row);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 4);
}

TEST_F(WindowTest, WaitKeyDiscardsOneWholeKey) {
  HeadlessPushKey(KeyDel);
  HeadlessPushKeys("q");
  WaitKey();
  EXPECT_EQ(ReadKey(), 'q');  // no scan code left behind to act as "S"
  HeadlessPushKeys("ab");
  WaitKey();
  EXPECT_EQ(HeadlessPendingKeys(), 1u);
}

}  // namespace
