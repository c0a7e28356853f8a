// What the spelling leaves out of a Markdown text: code (fenced and indented
// code blocks, code spans) and the targets of links and images (the
// address in "[Text](Adresse)", a reference's "[Name]: Adresse", "<...>"
// autolinks and HTML tags, bare web addresses), and character references
// ("&amp;", "&#8212;"). The masked characters are
// turned into blanks, so every other word keeps its column.
//
// The lines of a text are fed in order (a fenced block spans lines); the
// mask works on the lines as the editor holds them.
#pragma once

#include <cstddef>
#include <string>

class MarkdownMask {
 public:
  // Blanks the parts of line that are no text to be spelt, in place.
  void Apply(std::string& line);

 private:
  char fence_ = 0;           // '`' or '~' while inside a fenced code block
  std::size_t fenceLength_ = 0;
  bool paragraph_ = false;   // the line before was text (no code can start)
};
