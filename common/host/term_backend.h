// Backend services for the console layer that are not part of the public
// terminal interface.
#pragma once

#include <string>

// Plain mode: reads one line from standard input with the terminal's own
// line editing (cooked mode for the duration), without the line end. From a
// terminal the line is converted from UTF-8 to CP437; "" at end of input.
std::string ReadPlainLine();
