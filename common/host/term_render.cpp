#include "common/host/term_render.h"

#include "common/host/video.h"

int TerminalColor(int pcColor) {
  // PC order: black, blue, green, cyan, red, magenta, brown, light grey.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pcColor & 7] + (pcColor & 8);
}

CellStyle StyleForAttribute(uint8_t attr, ColorDepth depth) {
  int fg = attr & 0x0F;
  int bg = attr >> 4;
  CellStyle style;
  switch (depth) {
    case ColorDepth::Sixteen:
      style.fg = TerminalColor(fg);
      style.bg = TerminalColor(bg);
      break;
    case ColorDepth::Eight:
      style.fg = TerminalColor(fg & 7);
      style.bg = TerminalColor(bg & 7);
      style.bold = (fg & 8) != 0;
      break;
    case ColorDepth::None: {
      // Light backgrounds show reversed, bright foregrounds bold, and a
      // foreground in colour underlined (blue was underlined on the PC's
      // monochrome screen), so that cells that differ in colour differ here.
      const int bgBase = bg & 7;
      const int fgBase = fg & 7;
      style.reverse = bg >= 8 || bgBase == 2 || bgBase == 3 || bgBase == 6 || bgBase == 7;
      style.bold = (fg & 8) != 0;
      style.underline = fgBase != 0 && fgBase != 7;
      break;
    }
  }
  return style;
}

std::string SizeNote(int cols, int rows) {
  std::string note = "Terminal zu klein (" + std::to_string(cols) + "x" + std::to_string(rows) +
                     "), n\x94tig: " + std::to_string(kScreenCols) + "x" +
                     std::to_string(kScreenRows);
  if (cols < 0) cols = 0;
  if (note.size() > static_cast<std::size_t>(cols)) note.resize(static_cast<std::size_t>(cols));
  return note;
}
