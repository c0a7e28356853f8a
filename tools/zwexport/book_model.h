// The document a book is made of before a writer gives it a format: a
// title, the contents, and the chapters one at a time, each a numbered
// heading with the blocks of its text. All text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace book {

// Marks of a run of text; they combine.
enum Mark : uint8_t {
  kEmphasis = 1,
  kStrong = 2,
  kCode = 4,
};

// A run of text with the same marks, or a line break. Text may hold tabs;
// runs of blanks in it stand as they were written (a writer keeps them
// where its format would collapse them).
struct Span {
  enum class Kind : uint8_t { Text, LineBreak };
  Kind kind = Kind::Text;
  uint8_t marks = 0;
  std::string text;
  std::string link;  // the address a link leads to; empty when none
};
using Spans = std::vector<Span>;

struct Block;
using Blocks = std::vector<Block>;

// One block of a text.
struct Block {
  enum class Kind : uint8_t {
    Paragraph,  // body text, flowed
    Verbatim,   // body text whose lines are kept (line breaks in spans)
    Code,       // code: lines kept, a fixed-width font (text holds the lines)
    Quote,      // children
    List,       // items
    Table,      // rows
    Rule,       // a thematic break
    Heading,    // a heading of the text itself: level, spans; no number
  };
  Kind kind = Kind::Paragraph;
  int level = 1;              // Heading: its level in the book
  Spans spans;                // Paragraph, Verbatim, Heading
  std::string text;           // Code: its lines, each ending in "\n"
  Blocks children;            // Quote
  std::vector<Blocks> items;  // List: each item's blocks
  bool ordered = false;       // List
  int start = 1;              // List: the first number of an ordered list
  // Table: rows of cells; the first row is the header when header is set.
  std::vector<std::vector<Spans>> rows;
  bool header = false;
  // Table: per column 'l', 'c', 'r' or 0 (not given).
  std::vector<char> align;
};

// One topic of the book.
struct Chapter {
  std::size_t index = 0;  // its place among the book's chapters, from 0
  int level = 1;          // 1 for the book's top level
  std::string number;     // "2.1"; empty when it has none
  std::string heading;
  bool newPage = false;
  Blocks blocks;

  // The heading as the document shows it: the number, a blank, the text.
  std::string Title() const;
};

// A line of the contents: one per chapter, in order, given before the
// first chapter so that a writer can put the contents in front.
struct ContentsLine {
  int level = 1;
  std::string number;
  std::string heading;
  std::string Title() const;
};

struct BookInfo {
  std::string title;
  std::string author;  // may be empty
  std::string language = "de-DE";
  std::string date;        // YYYY-MM-DD, the day of the export
  std::string identifier;  // a stable name of the book (urn:uuid:...)
  bool contents = true;    // a table of contents after the title page
  std::vector<ContentsLine> lines;
};

// The deepest heading style a word processor has; deeper levels take it.
constexpr int kDeepestHeadingStyle = 9;
inline int HeadingStyleLevel(int level) {
  return level < 1 ? 1 : (level > kDeepestHeadingStyle ? kDeepestHeadingStyle : level);
}

// True when the spans hold a line break: a word processor would stretch a
// justified line that ends in one, so such a paragraph is set flush left.
bool HasLineBreak(const Spans& spans);

// The lines of a code block's text, without their line ends.
std::vector<std::string_view> CodeLines(const Block& block);

// Spans as plain text (line breaks as blanks), for outlines and metadata.
std::string PlainText(const Spans& spans);

// A name for a book that stays the same from one export to the next while
// its title and author do, so that a reader takes a new export for a new
// edition of the same book: "urn:uuid:" and a version-5-shaped UUID made
// from them.
std::string StableIdentifier(const BookInfo& info);

}  // namespace book
