// CommonMark documents into an outline, parsed with libcmark.
#pragma once

#include <string>
#include <string_view>

#include "tools/zwimport/imported_topic.h"
#include "tools/zwimport/parser_memory.h"

namespace zwimport {

// Every heading of the document's top level begins a topic; the text
// between it and the next heading of the top level is the topic's text as
// written (blank lines at its ends left out): code, lists, tables, quotes,
// links and raw HTML stay Markdown. A heading's own text is its inline
// Markdown as written (an ATX heading without its hashes, a setext heading's
// lines joined by blanks). Its level follows the headings around it: a
// heading becomes a child of the nearest heading before it with a smaller
// level, so a jump ("#" then "###") goes one level down. Text before the
// first heading goes into a first topic headed preambleHeading. A topic
// without text gets no file.
//
// A document that zwexport numbered starts with kNumberedMarkdownMark: that
// line goes, the headings' numbers are taken off later (numberedHeadings),
// and a level-6 heading whose text starts with a number of more than six
// parts ("1.1.1.1.1.1.1 Text", as deep topics are exported) takes that
// many parts as its level.
//
// The document is parsed in pieces of whole top-level blocks of about
// pieceBytes, each tree freed before the next is made; the trees may take
// memory bytes (a piece that needs more is made smaller, down to one
// block). OutOfMemory, with the line where the block begins, when one
// block needs more than that.
//
// ready, where given, is told each topic's text (a range of outline.texts)
// as soon as it is final, while the reading goes on: in the order of the
// topics, those without text left out. A read that fails may have told it
// texts already.
struct MarkdownLimits {
  std::size_t memory = ParserMemoryLimit();
  std::size_t pieceBytes = std::size_t{1} << 20;
};
ReadResult ReadMarkdown(std::string source, std::string_view preambleHeading,
                        ImportedOutline& outline, const MarkdownLimits& limits = {},
                        const TextReady& ready = {});

}  // namespace zwimport
