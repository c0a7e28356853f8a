// How a cell's PC attribute is shown on a terminal, as a pure function of
// the terminal's colour depth, and the note shown on a too-small terminal.
#pragma once

#include <cstdint>
#include <string>

enum class ColorDepth { None, Eight, Sixteen };

// Colours are terminal colour numbers (0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white, +8 bright); -1 without colour.
struct CellStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// 16 colours: both nibbles as they are (bright backgrounds included).
// 8 colours: a bright foreground becomes bold, a bright background its dark
// twin. No colour: a light background (green, cyan, brown, light grey or
// any bright one) reverse, a bright foreground bold, a foreground in colour
// (blue to brown) underline; any combination of the three.
CellStyle StyleForAttribute(uint8_t attr, ColorDepth depth);

// The terminal colour number of a PC colour 0-15.
int TerminalColor(int pcColor);

// The one-line note (CP437) shown in the last row of a terminal smaller than
// the 80x25 screen, cut to the terminal's width.
std::string SizeNote(int cols, int rows);
