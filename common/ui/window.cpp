/*
 * Stacks text windows on the screen by reading and writing pairs of character and attribute bytes
 * in linear screen memory. Opening allocates, notes the console state and copies the covered cells
 * before it links and activates the window; closing unlinks, activates the neighbour and then puts
 * cells and console state back. ActiveWindow is the one way into the ring, and VideoSegment, set
 * by InitWindows, decides whether cells are touched at all. Each save buffer holds the screen as
 * it was at opening, so overlapping windows have to close in reverse order.
 */
#include "common/ui/window.h"

#include <new>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/video.h"

Window* ActiveWindow = nullptr;
uint16_t VideoSegment = kColourSegment;

namespace {

// Frame characters, loaded before each frame is drawn.
struct FrameChars {
  char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
FrameChars frame{};

void LoadFrameChars(int style) {
  if (style == 1) {
    frame = {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
  } else {
    frame = {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
  }
}

bool DirectScreen() {
  return VideoSegment != 0;
}

// Byte offset of a 1-based cell in the screen memory, or -1 when it lies
// outside it. Cells past column 80 continue on the next row, as the memory
// is linear.
long CellOffset(int col, int row) {
  // Two bytes per cell: column 3 of row 2 gives 160 + 4 = 164, and column 81 of row 1 gives 160,
  // the same cell as column 1 of row 2.
  long offset = (static_cast<long>(row) - 1) * kScreenCols * 2 + (static_cast<long>(col) - 1) * 2;
  if (offset < 0 || offset + 1 >= kVideoBytes) return -1;
  return offset;
}

void SaveCells(const Window* w) {
  uint8_t* out = w->saveBuffer;
  const uint8_t* screen = VideoMemory();
  for (int r = w->y; r < w->y + w->height; ++r) {
    for (int c = w->x; c < w->x + w->width; ++c) {
      long offset = DirectScreen() ? CellOffset(c, r) : -1;
      if (offset >= 0) {
        out[0] = screen[offset];
        out[1] = screen[offset + 1];
      } else {
        // A cell that cannot be read is stored as a blank, not skipped: the buffer has to advance
        // two bytes per cell, in the same order in which RestoreCells reads it.
        out[0] = ' ';
        out[1] = 0x07;
      }
      out += 2;
    }
  }
}

void RestoreCells(const Window* w) {
  if (!DirectScreen()) return;
  const uint8_t* in = w->saveBuffer;
  uint8_t* screen = VideoMemory();
  for (int r = w->y; r < w->y + w->height; ++r) {
    for (int c = w->x; c < w->x + w->width; ++c) {
      long offset = CellOffset(c, r);
      if (offset >= 0) {
        screen[offset] = in[0];
        screen[offset + 1] = in[1];
      }
      in += 2;
    }
  }
}

std::size_t SaveBytes(const Window* w) {
  return static_cast<std::size_t>(w->width) * w->height * 2;
}

void ReleaseWindow(Window* w) {
  // The buffer goes first because its size is worked out from the record's width and height. The
  // record was built by placement new, so its destructor is called by hand before the memory is
  // returned.
  HeapFree(w->saveBuffer, SaveBytes(w));
  w->~Window();
  HeapFree(w, kWindowRecordBytes);
}

}  // namespace

void InitWindows() {
  switch (BiosVideoMode()) {
    case 0:
    case 1:
    case 2:
    case 3:
      VideoSegment = kColourSegment;
      break;
    case 7:
      VideoSegment = kMonoSegment;
      break;
    default:
      VideoSegment = 0;
      break;
  }
  ActiveWindow = nullptr;
}

void ResetWindows() {
  Window* w = ActiveWindow;
  if (w != nullptr) {
    // Walk the ring once, releasing every member.
    Window* start = w;
    do {
      // The link is read before the release frees the node. A lone window has no next, a larger
      // ring comes back to start, hence the two end conditions.
      Window* next = w->next;
      ReleaseWindow(w);
      w = next;
    } while (w != nullptr && w != start);
  }
  InitWindows();
}

void WriteAt(int col, int row, uint8_t attr, std::string_view text) {
  if (!DirectScreen()) return;
  uint8_t* screen = VideoMemory();
  long offset = (static_cast<long>(row) - 1) * kScreenCols * 2 + (static_cast<long>(col) - 1) * 2;
  for (char ch : text) {
    // Cells outside the memory are skipped but still counted, so the rest of a text that starts
    // above or left of the screen lands in its proper place.
    if (offset >= 0 && offset + 1 < kVideoBytes) {
      screen[offset] = static_cast<uint8_t>(ch);
      screen[offset + 1] = attr;
    }
    offset += 2;
  }
}

void DrawFrame(const Window* w, int style, uint8_t attr, std::string_view title) {
  if (w == nullptr) return;
  LoadFrameChars(style);
  const int x = w->x, y = w->y, right = w->x + w->width - 1, bottom = w->y + w->height - 1;
  const std::string_view horizontal(&frame.horizontal, 1);
  const std::string_view vertical(&frame.vertical, 1);
  for (int c = x + 1; c <= right - 1; ++c) {
    WriteAt(c, y, attr, horizontal);
    WriteAt(c, bottom, attr, horizontal);
  }
  for (int r = y + 1; r <= bottom - 1; ++r) {
    WriteAt(x, r, attr, vertical);
    WriteAt(right, r, attr, vertical);
  }
  WriteAt(x, y, attr, std::string_view(&frame.topLeft, 1));
  WriteAt(right, y, attr, std::string_view(&frame.topRight, 1));
  WriteAt(right, bottom, attr, std::string_view(&frame.bottomRight, 1));
  WriteAt(x, bottom, attr, std::string_view(&frame.bottomLeft, 1));
  // Written last, the title covers the middle of the top edge. For x = 1, width 20 and 6
  // characters it starts at column 1 + 14 / 2 = 8.
  const int titleCol = x + (w->width - static_cast<int>(title.size())) / 2;
  WriteAt(titleCol, y, attr, title);
}

void ActivateWindow(Window* w) {
  if (w == nullptr) return;
  // The old frame is redrawn before the new one, so activating the window that is already active
  // still ends with a double frame.
  if (ActiveWindow != nullptr && !ActiveWindow->title.empty()) {
    DrawFrame(ActiveWindow, 1, ActiveWindow->attr, ActiveWindow->title.View());
  }
  TextAttr = w->attr;
  if (!w->title.empty()) {
    CrtWindow(w->x + 1, w->y + 1, w->x + w->width - 2, w->y + w->height - 2);
    DrawFrame(w, 2, w->attr, w->title.View());
  } else {
    CrtWindow(w->x, w->y, w->x + w->width - 1, w->y + w->height - 1);
  }
  ActiveWindow = w;
}

WindowHandle OpenWindow(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t attr,
                        std::string_view title) {
  // A width of 40 on 80 columns gives 21, which covers columns 21 to 60.
  if (x == 0) x = static_cast<uint8_t>((kScreenCols - width) / 2 + 1);
  if (y == 0) y = static_cast<uint8_t>((kScreenRows - height) / 2 + 1);
  if (LargestFreeBlock() <= kWindowRecordBytes) return nullptr;
  void* record = HeapAlloc(kWindowRecordBytes);
  const std::size_t saveBytes = static_cast<std::size_t>(width) * height * 2;
  if (record == nullptr) return nullptr;
  if (LargestFreeBlock() <= saveBytes) {
    HeapFree(record, kWindowRecordBytes);
    return nullptr;
  }
  auto* buffer = static_cast<uint8_t*>(HeapAlloc(saveBytes));
  if (buffer == nullptr) {
    HeapFree(record, kWindowRecordBytes);
    return nullptr;
  }
  Window* win = new (record) Window();
  win->saveBuffer = buffer;
  win->x = x;
  win->y = y;
  win->width = width;
  win->height = height;
  win->attr = attr;
  win->title = title;

  int col0 = 0, row0 = 0;
  BiosGetCursor(col0, row0);
  win->cursorCol = static_cast<uint8_t>(col0);
  win->cursorRow = static_cast<uint8_t>(row0);
  win->cursorAttr = BiosAttrUnderCursor();
  win->savedWindowMin = WindMin;
  win->savedWindowMax = WindMax;
  // Has to run before ActivateWindow: the covered cells then still show the previous window's
  // double frame, and closing brings it back that way.
  SaveCells(win);

  if (ActiveWindow != nullptr) {
    Window* a = ActiveWindow;
    // A lone window has no links and stands in as its own successor, so two windows end up
    // pointing at each other in both directions.
    Window* n = a->next != nullptr ? a->next : a;
    a->next = win;
    n->prev = win;
    win->next = n;
    win->prev = a;
  }
  ActivateWindow(win);
  return WindowHandle(win);
}

void WindowCloser::operator()(Window* w) const {
  if (w == nullptr) return;
  if (w->next == nullptr) {
    ActiveWindow = nullptr;
  } else {
    // Equal neighbours mean that one window remains, and it gets empty links again, the form that
    // OpenWindow and this function take for a ring of one.
    if (w->next == w->prev) {
      w->next->next = nullptr;
      w->next->prev = nullptr;
    } else {
      w->next->prev = w->prev;
      w->prev->next = w->next;
    }
    ActivateWindow(w->prev);
  }
  // Follows ActivateWindow on purpose: that call redraws the closing window's frame and the
  // neighbour's over whatever is there, and the saved cells then replace what was drawn inside
  // this rectangle.
  RestoreCells(w);
  WindMin = w->savedWindowMin;
  WindMax = w->savedWindowMax;
  BiosSetCursor(w->cursorCol, w->cursorRow);
  TextAttr = w->cursorAttr;
  ReleaseWindow(w);
}

void CloseWindow(WindowHandle& w) {
  w.reset();
}

void WaitKey() {
  // An extended key is discarded whole: its scan code left behind would come
  // back as a letter (Del as "S") to whatever reads the next key.
  if (ReadKey() == 0) ReadKey();
}
