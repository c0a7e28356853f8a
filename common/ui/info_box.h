// A window of several lines of information: centred, framed with a title,
// one line a row, shown until a key is pressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/keyboard.h"

// Shows the lines (cut to 76 characters, at most 21 of them) each behind
// one blank, in a window just wide enough for the longest line and the
// title, in attr; waits for a key and closes the window again. Returns the
// key (as ReadKeyCode gives it; KeyEsc when the window could not open).
KeyCode InfoBox(std::string_view title, const std::vector<std::string>& lines, uint8_t attr);
