// Blocks of a Markdown text that run on until a closing line: a fenced code
// block, and the raw HTML blocks that end at a marker (<script>, <pre>,
// <style> and <textarea> at their end tag, a comment at "-->", "<?" at
// "?>", a declaration at ">", CDATA at "]]>"). One that a text leaves open
// would take in the headings written after it, so the Markdown writer
// closes it where the text ends. Blocks inside quotes and list items are
// not looked at.
#pragma once

#include <string>
#include <string_view>

class OpenBlocks {
 public:
  void Reset();
  // The next line of the text (the glyphs the writer writes).
  void Line(std::string_view line);
  // The line that closes the block left open, or nothing.
  std::string Closing() const;

 private:
  void Fence(std::string_view line, std::size_t at);
  void Html(std::string_view line, std::size_t at);

  char fence_ = '`';
  std::size_t fenceLength_ = 0;  // 0: no fence open
  std::string htmlEnd_;          // empty: no HTML block open
};
