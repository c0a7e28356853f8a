// Text formatter: fills the paragraphs of a text file to a line width, with a
// paragraph indent and an alignment, and replaces the file by the result.
//
// The file is streamed through a scratch file in the same directory; the
// text file is replaced only once the scratch file has been written and
// closed without error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ReplacementBatch;

// Reformats directory + fileName to width characters with indent blanks at
// the start of every paragraph and the alignment L (left), R (right),
// C (centred) or B (justified); lower-case letters mean the same. True when
// the file was reformatted. With a batch, the new text is handed to it
// rather than put in place at once (the batch's Commit does that); a text
// the batch holds already is refused (commit the batch first).
[[nodiscard]] bool FormatFile(std::string_view directory, std::string_view fileName, uint8_t width,
                              uint8_t indent, char alignment, ReplacementBatch* batch = nullptr);

// Returns line aligned to width: one trailing blank is dropped, then L keeps
// the line, R and C put blanks in front, B widens the gaps between words.
// Any other alignment only drops the trailing blank.
std::string AlignLine(std::string_view line, char alignment, int width);

// The lines a text of the given lines becomes when FormatFile fills it, as
// lines without their ends: what FormatFile would write for a file of these
// lines. For a paragraph (no empty line among them) that is its filled
// lines, the last one included.
std::vector<std::string> FillLines(const std::vector<std::string_view>& lines, uint8_t width,
                                   uint8_t indent, char alignment);
