// Formatting Markdown texts. Only paragraphs are filled, by the plain
// formatter's filling (FillLines) with the width and the alignment L or B;
// the paragraphs of list items are filled to the width less the item's
// indent and continue under their first word (a hanging indent). Every other
// block (code, block quotes, headings, tables, raw HTML, rules, and the
// blank lines between blocks) stays line for line. So does a paragraph
// whose line breaks mean something: one with a hard line break, one that
// opens a table, one that starts with a link reference definition.
//
// Filling never puts a word at the start of a line where it would open a
// block (a list marker, "#", ">", "<", a fence, a rule): it stays behind the
// word before it. Blanks inside code spans and HTML tags are kept as they
// are. The new text is checked against the old one, both rendered by cmark:
// when they differ in anything but white space, the text is not changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/project/text_kind.h"

class ReplacementBatch;

// The lines (CP437, without line ends) of a Markdown text formatted to
// width; alignment B justifies, any other letter fills left (a blank in
// front of a line could make it code). Nothing when the text cannot be
// formatted without changing what it says.
[[nodiscard]] std::optional<std::vector<std::string>> FormatMarkdownLines(
    const std::vector<std::string>& lines, uint8_t width, char alignment);

// Formats the Markdown text directory + fileName in place, as FormatFile
// replaces a plain one (through the scratch file, or handed to batch).
// False, and the text as it was, when it could not be read or written,
// when it is larger than the formatter holds (16 MB), or when
// FormatMarkdownLines refuses it.
[[nodiscard]] bool FormatMarkdownFile(std::string_view directory, std::string_view fileName,
                                      uint8_t width, char alignment,
                                      ReplacementBatch* batch = nullptr);

// The formatter for a text of kind: FormatFile for plain texts (exactly as
// designed), FormatMarkdownFile for Markdown texts, whose paragraphs take no
// indent. True when the text was reformatted.
[[nodiscard]] bool FormatTextFile(TextKind kind, std::string_view directory,
                                  std::string_view fileName, uint8_t width, uint8_t indent,
                                  char alignment, ReplacementBatch* batch = nullptr);
