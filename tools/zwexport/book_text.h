// The blocks of a chapter made from its linked text.
#pragma once

#include <string>
#include <string_view>

#include "tools/zwexport/book_model.h"

namespace book {

// A plain text (CP437 lines as read, whole lines) in the way the
// word-processor export gives it: with the format flag (joined) the lines of
// a paragraph run together, runs of blanks as one blank; without it every
// line stays a line. Empty lines part the paragraphs.
class PlainTextBlocks {
 public:
  explicit PlainTextBlocks(bool joined) : joined_(joined) {}
  void Line(std::string_view cp437);
  // The blocks of the lines given; the builder is empty again.
  Blocks Finish();

 private:
  void EndParagraph();

  bool joined_;
  std::string pending_;  // CP437: the joined paragraph so far
  Spans lines_;          // the verbatim paragraph so far
  Blocks blocks_;
};

// German typography over the text of plain texts' blocks (spans marked as
// code are left as they are).
void ApplyTypography(Blocks& blocks);

// CP437 text as the glyphs the screen shows (UTF-8), so that it comes out as
// written: control bytes as their glyphs, the tab kept.
std::string Glyphs(std::string_view cp437);

}  // namespace book
