// CommonMark documents into an outline, parsed with libcmark.
#pragma once

#include <string_view>

#include "tools/zwimport/imported_topic.h"
#include "tools/zwimport/parser_memory.h"

namespace zwimport {

// Every heading of the document's top level begins a topic. Its level
// follows the headings around it: a heading becomes a child of the nearest
// heading before it with a smaller level, so a jump ("#" then "###") goes
// one level down. A level-6 heading whose text starts with a number of more
// than six parts ("1.1.1.1.1.1.1 Text", as deep topics are exported) takes
// that many parts as its level. The blocks under a heading become the
// topic's text as plain lines: paragraphs line by line, code blocks indented
// by four blanks, quotes with "> ", list items with their markers, rules as
// "---", emphasis and code spans with their * and ` marks, links as their
// text followed by the address in parentheses; one empty line between
// blocks. Blocks before the first heading go into a first topic headed
// preambleHeading. A topic without blocks gets no text.
//
// The document is parsed in pieces of whole top-level blocks of about
// pieceBytes, each tree freed before the next is made; the trees may take
// memory bytes (a piece that needs more is made smaller, down to one
// block). OutOfMemory, with the line where the block begins, when one
// block needs more than that.
struct MarkdownLimits {
  std::size_t memory = ParserMemoryLimit();
  std::size_t pieceBytes = std::size_t{1} << 20;
};
ReadResult ReadMarkdown(std::string_view source, std::string_view preambleHeading,
                        ImportedOutline& outline, const MarkdownLimits& limits = {});

}  // namespace zwimport
