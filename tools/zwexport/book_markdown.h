// The blocks of a Markdown text, read by libcmark: paragraphs with
// emphasis, code and links, the text's own headings below the topic's
// (unnumbered), lists, quotes, code blocks, rules, and the tables of the
// common table extension, which CommonMark itself reads as paragraphs.
#pragma once

#include <string_view>

#include "tools/zwexport/book_model.h"

namespace book {

// utf8: the text (the glyphs of its CP437 lines, each ending in "\n").
// topicLevel: the level of the topic the text belongs to; a heading of the
// text of level n gets level topicLevel + n. With typography, German
// typography goes over the text (code left as it is). Raw HTML is left
// out, and so are the addresses of links that would run something
// (javascript:, vbscript:, data:, file:); their text stays.
// linkDefinitions: those of the whole project (GatherLinkDefinitions), so
// that a reference defined in another text resolves.
Blocks MarkdownBlocks(std::string_view utf8, int topicLevel, bool typography,
                      std::string_view linkDefinitions = {});

}  // namespace book
