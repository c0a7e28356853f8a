// What the spelling leaves out of a Markdown text: code (fenced and indented
// code blocks, code spans) and the targets of links and images (the
// address in "[Text](Adresse)", a reference's "[Name]: Adresse", "<...>"
// autolinks and HTML tags, bare web addresses), and character references
// ("&amp;", "&#8212;"). The masked characters are
// turned into blanks, so every other word keeps its column.
//
// The lines of a text are fed in order (a fenced block spans lines, and a
// list item's lines are its text where they are indented to its content,
// code only four columns further in); the mask works on the lines as the
// editor holds them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class MarkdownMask {
 public:
  // Blanks the parts of line that are no text to be spelt, in place.
  void Apply(std::string& line);

 private:
  // Opens a fenced block when one begins at line[at]; true when it did.
  bool OpenFence(const std::string& line, std::size_t at, std::size_t base);

  char fence_ = 0;  // '`' or '~' while inside a fenced code block
  std::size_t fenceLength_ = 0;
  std::size_t fenceBase_ = 0;       // the column its list item's content starts at
  bool paragraph_ = false;          // the line before was text (no code can start)
  std::vector<std::size_t> items_;  // the content columns of the open list items
};
