// Screen windows: rectangles of the 80x25 text screen that save the cells
// they cover when opened and put them back when closed. Open windows form a
// ring, one of which is active; the console's text window and text
// attribute follow the active window. A window with a title has a frame,
// double while active and single otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/ui/strings.h"

struct Window {
  Window* next = nullptr;         // next in the ring; none while the ring has one member
  Window* prev = nullptr;         // previous in the ring; none while alone
  uint8_t* saveBuffer = nullptr;  // width*height*2 bytes: the covered cells, row-major
  uint8_t x = 0, y = 0;           // 1-based top-left corner, frame included
  uint8_t width = 0, height = 0;  // outer size, frame included
  uint8_t attr = 0;
  ShortString<80> title;                            // empty: no frame
  uint16_t savedWindowMin = 0, savedWindowMax = 0;  // text window when opened
  uint8_t cursorCol = 0, cursorRow = 0;             // hardware cursor (0-based) when opened
  uint8_t cursorAttr = 0;                           // attribute under the cursor when opened
};

// Heap bytes a window record takes (counted against the heap budget besides
// its save buffer).
constexpr std::size_t kWindowRecordBytes = sizeof(Window);

// The active window, or nullptr.
extern Window* ActiveWindow;
// Segment of the text screen: B800h for modes 0-3, B000h for mode 7, 0 for
// any other mode (no direct screen access then).
extern uint16_t VideoSegment;

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;

// Start-up: chooses VideoSegment from the BIOS video mode; no window open.
void InitWindows();
// For tests: releases every window still in the ring (without touching the
// screen) and runs InitWindows. Only for windows no handle owns any more.
void ResetWindows();

// Closes the window it is given (see CloseWindow); what WindowHandle calls.
struct WindowCloser {
  void operator()(Window* w) const;
};
// An open window. The handle owns it: the window closes when the handle is
// reset or ends, so no path out of a function leaves a window behind. An
// empty handle is a window that did not open.
using WindowHandle = std::unique_ptr<Window, WindowCloser>;

// Opens a window and makes it active. x = 0 / y = 0 centre it horizontally /
// vertically. Title is cut to 80 characters; an empty title gives no frame.
// On lack of heap the handle is empty and nothing else changes. The caller
// clears the interior (ClrScr) itself.
[[nodiscard]] WindowHandle OpenWindow(uint8_t x, uint8_t y, uint8_t width, uint8_t height,
                                      uint8_t attr, std::string_view title);
// Closes the window now: unlinks it, activates the previous window, restores
// the covered cells, the text window, the cursor and (as text attribute) the
// attribute that was under the cursor at opening; releases it and empties
// the handle. Does nothing for an empty handle.
void CloseWindow(WindowHandle& w);
// Makes w active: the old active window's frame turns single, the text
// window becomes w's interior, TextAttr w's attribute, w's frame double.
void ActivateWindow(Window* w);
// Draws w's frame (style 1 single, any other double) and title in attr.
void DrawFrame(const Window* w, int style, uint8_t attr, std::string_view title);
// Writes text straight into screen memory from 1-based column/row on, each
// character in attr. No clipping (a text running past column 80 continues
// on the next row), no cursor movement; the text window is ignored.
void WriteAt(int col, int row, uint8_t attr, std::string_view text);
// Waits for a key and discards it (both bytes of an extended key).
void WaitKey();
