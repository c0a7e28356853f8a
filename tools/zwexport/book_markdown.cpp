/*
 * Converts a Markdown text into the book's blocks by walking the tree that libcmark builds.
 * MarkdownBlocks joins the link definitions to the text, parses it and lets Converter descend
 * through the block nodes, while InlineSpans flattens the content of a paragraph or heading into
 * spans. Tables are rebuilt from the source lines, found by the line numbers in the nodes, so
 * Converter must be given the very string that was parsed. It keeps views into that string, which
 * therefore has to outlive it.
 */
#include "tools/zwexport/book_markdown.h"

#include <cmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/convert/markdown_document.h"
#include "common/convert/markdown_tables.h"
#include "common/convert/markdown_typography.h"

namespace book {

namespace {

// Containers nested deeper than this are taken as their contents: no
// writer needs a quote in a quote in ... a thousand times.
constexpr int kDeepestNesting = 16;

// Freeing the root frees the nodes below it, so no node pointer may be used after its Document is
// gone.
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using Document = std::unique_ptr<cmark_node, NodeFree>;

// Typography runs on the parsed tree, after the Markdown marks have been recognised, so it cannot
// change what they mean. The result may be null, which both callers test.
Document Parse(std::string_view utf8, bool typography) {
  Document document(cmark_parse_document(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT));
  if (document != nullptr && typography) ApplyGermanTypography(document.get());
  return document;
}

// Twelve characters are enough for the longest scheme in the list with its colon, "javascript:"
// with eleven. Letter case does not matter: "JavaScript:x" is compared as "javascript".
bool Runnable(std::string_view url) {
  std::string scheme;
  for (char c : url.substr(0, 12)) {
    if (c == ':') break;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return scheme == "javascript" || scheme == "vbscript" || scheme == "data" || scheme == "file";
}

// Joins text to the span before it when marks and link are equal. "two" and "lines" on separate
// source lines arrive as text, soft break and text, and become the one span "two lines". A line
// break in between keeps spans apart.
void AddSpan(Spans& spans, Span span) {
  if (span.kind == Span::Kind::Text) {
    if (span.text.empty()) return;
    if (!spans.empty()) {
      Span& last = spans.back();
      if (last.kind == Span::Kind::Text && last.marks == span.marks && last.link == span.link) {
        last.text += span.text;
        return;
      }
    }
  }
  spans.push_back(std::move(span));
}

// The inline content below node as spans, walked without recursion.
Spans InlineSpans(cmark_node* node) {
  Spans spans;
  // Counters, because emphasis can be nested: leaving the inner one must not end the outer one.
  int emphasis = 0, strong = 0;
  std::vector<std::string> links;
  cmark_iter* iter = cmark_iter_new(node);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* at = cmark_iter_get_node(iter);
    // The iterator also reports the start node itself, on entering and on leaving.
    if (at == node) continue;
    const bool enter = event == CMARK_EVENT_ENTER;
    // Containers are reported twice, so the counters go up and down again; text, code and breaks
    // are reported on entering only, so each adds its span once.
    const int step = enter ? 1 : -1;
    uint8_t marks = (emphasis > 0 ? kEmphasis : 0) | (strong > 0 ? kStrong : 0);
    const std::string link = links.empty() ? std::string() : links.back();
    const char* literal = cmark_node_get_literal(at);
    switch (cmark_node_get_type(at)) {
      case CMARK_NODE_EMPH:
        emphasis += step;
        break;
      case CMARK_NODE_STRONG:
        strong += step;
        break;
      case CMARK_NODE_LINK:
        if (enter) {
          const char* url = cmark_node_get_url(at);
          // A link whose address is dropped still gets an empty entry, so that the pop on leaving
          // it finds its match.
          links.push_back(url == nullptr || Runnable(url) ? std::string() : std::string(url));
        } else if (!links.empty()) {
          links.pop_back();
        }
        break;
      case CMARK_NODE_TEXT:
        AddSpan(spans, Span{Span::Kind::Text, marks, literal != nullptr ? literal : "", link});
        break;
      case CMARK_NODE_CODE:
        marks |= kCode;
        AddSpan(spans, Span{Span::Kind::Text, marks, literal != nullptr ? literal : "", link});
        break;
      case CMARK_NODE_SOFTBREAK:
        AddSpan(spans, Span{Span::Kind::Text, marks, " ", link});
        break;
      case CMARK_NODE_LINEBREAK:
        spans.push_back(Span{Span::Kind::LineBreak, 0, {}, {}});
        break;
      // The children of an image are still visited by the loop, which is how its description gets
      // in as text.
      default:  // raw HTML left out; an image by its description
        break;
    }
  }
  cmark_iter_free(iter);
  return spans;
}

// The lines of the text by number, for the tables CommonMark reads as
// paragraphs.
class SourceLines {
 public:
  // A newline at the very end opens no further line: "a\nb\n" gives two lines.
  explicit SourceLines(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      lines_.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  // Counts from 1, as cmark does; a number out of range gives an empty line.
  std::string_view Line(int number) const {
    return number >= 1 && static_cast<std::size_t>(number) <= lines_.size()
               ? lines_[static_cast<std::size_t>(number - 1)]
               : std::string_view();
  }

 private:
  std::vector<std::string_view> lines_;
};

// A line of a paragraph without what its containers put in front (quote
// marks, a list item's indent).
std::string_view WithoutContainers(std::string_view line, int column) {
  // Takes off at most the characters left of the paragraph's start column, and stops earlier at
  // one that is neither space nor '>'. With column 5, "> > a | b" loses four characters, while a
  // following line "c | d" without quote marks loses none.
  std::size_t skip = 0;
  const auto most = static_cast<std::size_t>(column > 1 ? column - 1 : 0);
  while (skip < most && skip < line.size() && (line[skip] == ' ' || line[skip] == '>')) ++skip;
  return line.substr(skip);
}

// The cells of a table row, split at pipes that are not escaped, the outer
// pipes dropped.
std::vector<std::string> Cells(std::string_view row) {
  const std::size_t first = row.find_first_not_of(' ');
  const std::size_t last = row.find_last_not_of(' ');
  if (first == std::string_view::npos) return {};
  row = row.substr(first, last + 1 - first);
  if (!row.empty() && row.front() == '|') row.remove_prefix(1);
  // A closing pipe after a backslash belongs to the last cell and stays.
  if (!row.empty() && row.back() == '|' && (row.size() < 2 || row[row.size() - 2] != '\\')) {
    row.remove_suffix(1);
  }
  // Starts with one cell, so n dividing pipes give n + 1 cells: "| a | b\|c |" gives "a" and
  // "b|c".
  std::vector<std::string> cells(1);
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cells.back() += '|';
      ++i;
    } else if (row[i] == '|') {
      cells.emplace_back();
    } else {
      cells.back() += row[i];
    }
  }
  for (std::string& cell : cells) {
    const std::size_t a = cell.find_first_not_of(' ');
    const std::size_t b = cell.find_last_not_of(' ');
    cell = a == std::string::npos ? std::string() : cell.substr(a, b + 1 - a);
  }
  return cells;
}

// Builds the blocks of one nesting level at a time and calls itself for quotes and list items. The
// source and the link definitions are held as views, so both must outlive it.
class Converter {
 public:
  Converter(std::string_view source, int topicLevel, bool typography,
            std::string_view linkDefinitions)
      : lines_(source),
        topicLevel_(topicLevel),
        typography_(typography),
        linkDefinitions_(linkDefinitions) {}

  // Appends the blocks of parent's children to out. In the switch, break leads to the push_back at
  // the end; continue skips it, for nodes that give no block or whose contents are already in out.
  void Blocks(cmark_node* parent, book::Blocks& out, int depth) {
    for (cmark_node* node = cmark_node_first_child(parent); node != nullptr;
         node = cmark_node_next(node)) {
      Block block;
      switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
          // Has to be tried before the paragraph; when it returns false, block is still untouched.
          if (Table(node, block)) break;
          block.kind = Block::Kind::Paragraph;
          block.spans = InlineSpans(node);
          // Happens with a paragraph of raw HTML tags alone, for instance.
          if (block.spans.empty()) continue;
          break;
        case CMARK_NODE_HEADING:
          block.kind = Block::Kind::Heading;
          block.level = topicLevel_ + cmark_node_get_heading_level(node);
          block.spans = InlineSpans(node);
          break;
        case CMARK_NODE_CODE_BLOCK: {
          block.kind = Block::Kind::Code;
          const char* literal = cmark_node_get_literal(node);
          block.text = literal != nullptr ? literal : "";
          break;
        }
        case CMARK_NODE_BLOCK_QUOTE:
          // Quotes and lists count towards the same depth. The outermost has depth 0, so sixteen
          // nested ones become blocks; the contents of a seventeenth go straight into out.
          if (depth >= kDeepestNesting) {
            Blocks(node, out, depth);
            continue;
          }
          block.kind = Block::Kind::Quote;
          Blocks(node, block.children, depth + 1);
          break;
        case CMARK_NODE_LIST:
          if (depth >= kDeepestNesting) {
            for (cmark_node* item = cmark_node_first_child(node); item != nullptr;
                 item = cmark_node_next(item)) {
              Blocks(item, out, depth);
            }
            continue;
          }
          block.kind = Block::Kind::List;
          block.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
          block.start = block.ordered ? cmark_node_get_list_start(node) : 1;
          for (cmark_node* item = cmark_node_first_child(node); item != nullptr;
               item = cmark_node_next(item)) {
            // An item gets its own list of blocks, as it can hold several paragraphs or further
            // lists.
            block.items.emplace_back();
            Blocks(item, block.items.back(), depth + 1);
          }
          break;
        case CMARK_NODE_THEMATIC_BREAK:
          block.kind = Block::Kind::Rule;
          break;
        default:  // raw HTML left out
          continue;
      }
      out.push_back(std::move(block));
    }
  }

 private:
  // A paragraph that is a table of the common extension, as a table.
  bool Table(cmark_node* paragraph, Block& block) {
    const int start = cmark_node_get_start_line(paragraph);
    const int end = cmark_node_get_end_line(paragraph);
    // A table needs at least its header line and the delimiter line.
    if (end <= start) return false;
    const int column = cmark_node_get_start_column(paragraph);
    const std::string_view header = WithoutContainers(lines_.Line(start), column);
    const std::string_view delimiter = WithoutContainers(lines_.Line(start + 1), column);
    if (header.find('|') == std::string_view::npos || !OpensTable(header, delimiter)) {
      return false;
    }
    block.kind = Block::Kind::Table;
    block.header = true;
    // The delimiter row fixes the number of columns and their alignment: ":--", "--:", ":-:" and
    // "---" give 'l', 'r', 'c' and 0.
    for (const std::string& cell : Cells(delimiter)) {
      const bool left = !cell.empty() && cell.front() == ':';
      const bool right = !cell.empty() && cell.back() == ':';
      block.align.push_back(left && right ? 'c' : right ? 'r' : left ? 'l' : 0);
    }
    // The delimiter line is left out, so the header is the first of the rows.
    for (int line = start; line <= end; ++line) {
      if (line == start + 1) continue;
      std::vector<Spans> row;
      for (const std::string& cell : Cells(WithoutContainers(lines_.Line(line), column))) {
        row.push_back(CellSpans(cell));
      }
      // Short rows are filled with empty cells and long ones cut, so that each row has as many
      // cells as align.
      row.resize(block.align.size());
      block.rows.push_back(std::move(row));
    }
    return true;
  }

  // A cell is parsed alone: a reference in it needs the definitions.
  Spans CellSpans(const std::string& cell) {
    // Definitions are added just to cells with an opening bracket, which spares parsing them for
    // the others.
    const bool references = cell.find('[') != std::string::npos;
    const Document document =
        Parse(references ? WithLinkDefinitions(cell, linkDefinitions_) : cell, typography_);
    if (document == nullptr) return {};
    cmark_node* first = cmark_node_first_child(document.get());
    // The first block is walked with everything below it, so a cell "- x", which parses as a list,
    // still gives its text "x".
    return first != nullptr ? InlineSpans(first) : Spans();
  }

  SourceLines lines_;
  int topicLevel_;
  bool typography_;
  std::string_view linkDefinitions_;
};

}  // namespace

Blocks MarkdownBlocks(std::string_view utf8, int topicLevel, bool typography,
                      std::string_view linkDefinitions) {
  book::Blocks blocks;
  // The parser and the converter's line table both work on this joined string; with utf8 in one of
  // them the line numbers could differ.
  const std::string source = WithLinkDefinitions(utf8, linkDefinitions);
  const Document document = Parse(source, typography);
  if (document == nullptr) return blocks;
  Converter(source, topicLevel, typography, linkDefinitions).Blocks(document.get(), blocks, 0);
  return blocks;
}

}  // namespace book
