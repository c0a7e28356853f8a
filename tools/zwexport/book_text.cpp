/*
 * Lines of CP437 text gather in one of two buffers, chosen by joined_, until a paragraph ends and
 * becomes a block in UTF-8. An empty line ends a paragraph, and so does Finish, which must be
 * called to get the last one. Typography is a separate pass over finished blocks, changing their
 * spans in place.
 */
#include "tools/zwexport/book_text.h"

#include "common/convert/typography.h"
#include "common/convert/word_text.h"
#include "common/host/cp437.h"

namespace book {

std::string Glyphs(std::string_view cp437) {
  std::string out;
  // An eighth more for glyphs that take several bytes in UTF-8; 80 bytes reserve 90.
  out.reserve(cp437.size() + cp437.size() / 8);
  AppendCp437Glyphs(out, cp437);
  return out;
}

void PlainTextBlocks::Line(std::string_view cp437) {
  if (cp437.empty()) {
    EndParagraph();
    return;
  }
  if (joined_) {
    AppendJoinedLine(pending_, cp437, "");
    return;
  }
  // Blanks at the end of a kept line show nowhere.
  const std::size_t end = cp437.find_last_not_of(' ');
  if (end == std::string_view::npos) {
    EndParagraph();
    return;
  }
  // The break goes in before a line, so no block starts or ends with one.
  if (!lines_.empty()) lines_.push_back(Span{Span::Kind::LineBreak, 0, {}, {}});
  lines_.push_back(Span{Span::Kind::Text, 0, Glyphs(cp437.substr(0, end + 1)), {}});
}

void PlainTextBlocks::EndParagraph() {
  if (joined_) {
    // The joined lines end in one blank each; a paragraph of blanks alone
    // is no paragraph.
    const std::size_t end = pending_.find_last_not_of(' ');
    // For "  ab cd " start is 2 and end 6, which keeps the 5 bytes "ab cd".
    const std::size_t start = pending_.find_first_not_of(' ');
    if (end != std::string::npos) {
      Block block;
      block.kind = Block::Kind::Paragraph;
      block.spans.push_back(Span{Span::Kind::Text,
                                 0,
                                 Glyphs(std::string_view(pending_).substr(start, end + 1 - start)),
                                 {}});
      blocks_.push_back(std::move(block));
    }
    pending_.clear();
    return;
  }
  if (lines_.empty()) return;
  Block block;
  block.kind = Block::Kind::Verbatim;
  block.spans = std::move(lines_);
  // A moved-from vector has no guaranteed content, and the next paragraph must start empty.
  lines_.clear();
  blocks_.push_back(std::move(block));
}

void ApplyTypography(Blocks& blocks) {
  for (Block& block : blocks) {
    // One state for each block: its spans share it, and nothing carries over into the next block.
    GermanTypography typography;
    typography.StartBlock();
    for (Span& span : block.spans) {
      if (span.kind == Span::Kind::LineBreak) {
        typography.AfterSpace();
      } else if ((span.marks & kCode) != 0) {
        // Code stays unchanged but counts as a word for the text after it.
        typography.AfterWord();
      } else {
        std::string converted;
        typography.AppendText(converted, span.text);
        span.text = std::move(converted);
      }
    }
    ApplyTypography(block.children);
    for (Blocks& item : block.items) ApplyTypography(item);
  }
}

Blocks PlainTextBlocks::Finish() {
  EndParagraph();
  Blocks out = std::move(blocks_);
  blocks_.clear();
  return out;
}

}  // namespace book
