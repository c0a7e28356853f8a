/*
 * Sizes a framed window from its title and lines, writes the lines into it and blocks until a key
 * ends it.
 */
#include "common/ui/info_box.h"

#include <algorithm>

#include "common/host/crt.h"
#include "common/ui/window.h"

namespace {

constexpr std::size_t kMaxText = 76;
constexpr std::size_t kMaxLines = 21;

}  // namespace

KeyCode InfoBox(std::string_view title, const std::vector<std::string>& lines, uint8_t attr) {
  const std::size_t count = std::min(lines.size(), kMaxLines);
  // The inner width holds a blank on either side of the longest line.
  std::size_t inner = title.size() + 2;
  for (std::size_t i = 0; i < count; ++i) inner = std::max(inner, lines[i].size() + 2);
  inner = std::min(inner, kMaxText + 2);
  // The frame adds one cell on each side: inner is at most 78 and count at most 21, so the window
  // is at most 80 by 23 and both casts fit a byte.
  WindowHandle w = OpenWindow(0, 0, static_cast<uint8_t>(inner + 2),
                              static_cast<uint8_t>(count + 2), attr, title);
  if (w == nullptr) return KeyEsc;
  ClrScr();
  for (std::size_t i = 0; i < count; ++i) {
    GotoXY(2, static_cast<int>(i + 1));
    CrtWrite(std::string_view(lines[i]).substr(0, kMaxText));
  }
  return ReadKeyCode();
}
