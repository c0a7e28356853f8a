#include "tools/zwimport/markdown_in.h"

#include <cmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/convert/heading_numbers.h"
#include "tools/zwimport/parser_memory.h"

namespace zwimport {

namespace {

// The inline content of node as plain text; line breaks as "\n".
std::string InlineText(cmark_node* node) {
  std::string out;
  std::vector<std::size_t> linkStarts;  // where the text of each open link begins
  cmark_iter* it = cmark_iter_new(node);
  for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
    cmark_node* at = cmark_iter_get_node(it);
    if (at == node) continue;
    const cmark_node_type type = cmark_node_get_type(at);
    const bool enter = ev == CMARK_EVENT_ENTER;
    switch (type) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_HTML_INLINE:
        out += cmark_node_get_literal(at);
        break;
      case CMARK_NODE_CODE:
        out += '`';
        out += cmark_node_get_literal(at);
        out += '`';
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        out += '\n';
        break;
      case CMARK_NODE_EMPH:
        out += '*';
        break;
      case CMARK_NODE_STRONG:
        out += "**";
        break;
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        if (enter) {
          linkStarts.push_back(out.size());
        } else {
          const std::string text = out.substr(linkStarts.back());
          linkStarts.pop_back();
          const char* url = cmark_node_get_url(at);
          const std::string address = url != nullptr ? url : "";
          if (!address.empty() && address != text && address != "mailto:" + text) {
            out += (text.empty() ? "(" : " (") + address + ")";
          }
        }
        break;
      default:
        break;
    }
  }
  cmark_iter_free(it);
  return out;
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  // A character reference &#13; gives a carriage return.
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// The lines of a literal block; a final line end ends the last line.
std::vector<std::string> LiteralLines(const char* literal) {
  std::vector<std::string> lines;
  std::string_view rest = literal != nullptr ? literal : "";
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// Renders one block of the top level, with the blocks inside it, as lines
// added to a text ("\n" between them) that counts its lines.
// Containers (quotes, list items) put their marker before their first line
// and blanks or "> " before the others; the walk keeps them on a vector, so
// deep nesting costs heap, not stack.
class BlockText {
 public:
  BlockText(std::string& text, std::size_t& lines) : text_(text), lines_(lines) {}

  // One line, with the containers' prefixes.
  void AddLine(std::string_view line) {
    StartLine();
    for (Container& c : containers_) {
      text_ += c.used ? c.rest : c.first;
      c.used = true;
    }
    text_ += line;
    if (line.empty()) TrimLine();
  }

  void Render(cmark_node* block) {
    cmark_iter* it = cmark_iter_new(block);
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
      cmark_node* node = cmark_iter_get_node(it);
      const cmark_node_type type = cmark_node_get_type(node);
      if (ev == CMARK_EVENT_EXIT) {
        if (type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_ITEM) {
          if (!containers_.back().used) AddLine("");
          containers_.pop_back();
        }
        if (type == CMARK_NODE_LIST) itemNumbers_.pop_back();
        continue;
      }
      if (node != block) Separate(node);
      switch (type) {
        case CMARK_NODE_BLOCK_QUOTE:
          containers_.push_back({"> ", "> "});
          break;
        case CMARK_NODE_LIST:
          itemNumbers_.push_back(cmark_node_get_list_start(node));
          break;
        case CMARK_NODE_ITEM: {
          cmark_node* list = cmark_node_parent(node);
          std::string marker = "- ";
          if (cmark_node_get_list_type(list) == CMARK_ORDERED_LIST) {
            marker = std::to_string(itemNumbers_.back()++) +
                     (cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? ") " : ". ");
          }
          containers_.push_back({marker, std::string(marker.size(), ' ')});
          break;
        }
        case CMARK_NODE_PARAGRAPH:
          AddText(InlineText(node));
          cmark_iter_reset(it, node, CMARK_EVENT_EXIT);
          break;
        case CMARK_NODE_HEADING:
          AddLine(std::string(static_cast<std::size_t>(cmark_node_get_heading_level(node)), '#') +
                  ' ' + OneLine(InlineText(node)));
          cmark_iter_reset(it, node, CMARK_EVENT_EXIT);
          break;
        case CMARK_NODE_CODE_BLOCK:
          for (const std::string& line : LiteralLines(cmark_node_get_literal(node))) {
            AddLine("    " + line);
          }
          break;
        case CMARK_NODE_HTML_BLOCK:
          for (const std::string& line : LiteralLines(cmark_node_get_literal(node))) AddLine(line);
          break;
        case CMARK_NODE_THEMATIC_BREAK:
          AddLine("---");
          break;
        default:
          break;
      }
    }
    cmark_iter_free(it);
  }

 private:
  struct Container {
    std::string first, rest;  // before the first line, before the others
    bool used = false;
  };

  // One empty line between a block and the one before it, except between
  // the items of a tight list and the blocks inside them.
  void Separate(cmark_node* node) {
    if (cmark_node_previous(node) == nullptr) return;
    cmark_node* parent = cmark_node_parent(node);
    if (cmark_node_get_type(node) == CMARK_NODE_ITEM && cmark_node_get_list_tight(parent)) return;
    if (cmark_node_get_type(parent) == CMARK_NODE_ITEM &&
        cmark_node_get_list_tight(cmark_node_parent(parent))) {
      return;
    }
    StartLine();
    for (const Container& c : containers_) text_ += c.rest;
    TrimLine();
  }

  void StartLine() {
    if (lines_++ > 0) text_ += '\n';
    lineStart_ = text_.size();
  }
  // Drops the blanks at the end of the line begun last.
  void TrimLine() {
    std::size_t end = text_.size();
    while (end > lineStart_ && text_[end - 1] == ' ') --end;
    text_.resize(end);
  }
  void AddText(std::string_view text) {
    for (;;) {
      const std::size_t end = text.find('\n');
      AddLine(text.substr(0, end));
      if (end == std::string_view::npos) return;
      text.remove_prefix(end + 1);
    }
  }

  std::string& text_;
  std::size_t& lines_;
  std::size_t lineStart_ = 0;
  std::vector<Container> containers_;
  std::vector<int> itemNumbers_;  // the next number of each open ordered list
};

// A run of whole lines parsed on its own. It begins where the whole
// document's parser stands at the top level with nothing open (the start,
// or the first line of a top-level block), so its blocks are the
// document's; only its last top-level block may go on past its end.
struct Piece {
  cmark_mem* memory;
  std::string_view bytes;
  cmark_node* document;
};

void ParsePiece(void* context) {
  auto* piece = static_cast<Piece*>(context);
  cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_VALIDATE_UTF8, piece->memory);
  cmark_parser_feed(parser, piece->bytes.data(), piece->bytes.size());
  piece->document = cmark_parser_finish(parser);
  cmark_parser_free(parser);
}

// The offset just past the end of the line that holds offset at - 1 (at
// when it is 0 or the end): lines end in LF, CR LF or CR, as cmark counts
// them.
std::size_t LineEndFrom(std::string_view source, std::size_t at) {
  if (at == 0 || at >= source.size()) return std::min(at, source.size());
  std::size_t end = source.find_first_of("\r\n", at - 1);
  if (end == std::string_view::npos) return source.size();
  if (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n') ++end;
  return end + 1;
}

// The offset at which line (1 for the first) of bytes begins.
std::size_t LineOffset(std::string_view bytes, int line) {
  std::size_t at = 0;
  for (int n = 1; n < line && at < bytes.size(); ++n) at = LineEndFrom(bytes, at + 1);
  return at;
}

// The topics of the document, block by block.
class OutlineBuilder {
 public:
  OutlineBuilder(ImportedOutline& outline, std::string_view preambleHeading)
      : outline_(outline), preambleHeading_(preambleHeading) {}

  void Add(cmark_node* node) {
    if (cmark_node_get_type(node) == CMARK_NODE_HEADING) {
      ImportedTopic topic;
      topic.heading = OneLine(InlineText(node));
      int mark = cmark_node_get_heading_level(node);
      if (mark == 6) mark = std::clamp(LeadingNumberParts(topic.heading), 6, kMaxLevel);
      while (!open_.empty() && open_.back() >= mark) open_.pop_back();
      open_.push_back(mark);
      topic.level = static_cast<int>(open_.size());
      outline_.topics.push_back(std::move(topic));
      lines_ = 0;
      return;
    }
    if (outline_.topics.empty()) {
      ImportedTopic preamble;
      preamble.heading = preambleHeading_;
      outline_.topics.push_back(std::move(preamble));
    }
    // One empty line before the block, dropped again if it adds nothing.
    ImportedTopic& topic = outline_.topics.back();
    const std::size_t linesBefore = lines_;
    const std::size_t sizeBefore = topic.text.size();
    BlockText text(topic.text, lines_);
    if (lines_ > 0) text.AddLine("");
    text.Render(node);
    if (linesBefore > 0 && lines_ == linesBefore + 1) {
      topic.text.resize(sizeBefore);
      lines_ = linesBefore;
    }
    topic.hasText = lines_ > 0;
  }

 private:
  ImportedOutline& outline_;
  std::string_view preambleHeading_;
  std::vector<int> open_;  // the heading levels of the topics enclosing the next one
  std::size_t lines_ = 0;  // of the last topic's text
};

}  // namespace

ReadResult ReadMarkdown(std::string_view source, std::string_view preambleHeading,
                        ImportedOutline& outline, const MarkdownLimits& limits) {
  outline = ImportedOutline{};
  outline.numberedHeadings = true;
  OutlineBuilder builder(outline, preambleHeading);
  CmarkMemory memory(limits.memory);
  std::size_t at = 0;  // where the next piece begins
  int lineBase = 0;    // the lines before it
  // The size pieces begin with: made smaller for good where the trees of
  // the document's blocks are larger than the memory allows.
  std::size_t usual = std::max<std::size_t>(limits.pieceBytes, 1);
  std::size_t want = usual;
  bool grown = false;  // the piece was made larger to take its first block whole
  while (at < source.size()) {
    const std::size_t end = LineEndFrom(source, at + std::min(want, source.size() - at));
    const bool last = end == source.size();
    Piece piece{memory.Table(), source.substr(at, end - at), nullptr};
    if (!memory.Run(&ParsePiece, &piece)) {
      // A smaller piece, down to a line; a block that needs more fails.
      const std::size_t firstLine = LineEndFrom(source, at + 1) - at;
      if (grown || piece.bytes.size() <= firstLine) {
        return {ReadResult::Status::OutOfMemory, lineBase + 1};
      }
      want = usual = std::max<std::size_t>(piece.bytes.size() / 2, 1);
      continue;
    }
    cmark_node* document = piece.document;
    // Every block is the document's but the last, which may go on: the
    // next piece begins with it.
    cmark_node* open = last ? nullptr : cmark_node_last_child(document);
    if (!last && (open == nullptr || cmark_node_previous(open) == nullptr)) {
      // One block, perhaps cut off (or nothing but blank lines and link
      // definitions, which may be too): the piece grows to take it whole.
      cmark_node_free(document);
      want = piece.bytes.size() * 2;
      grown = true;
      continue;
    }
    const int restart = open != nullptr ? cmark_node_get_start_line(open) : 0;
    // Each block goes as soon as it is read, so the texts reuse its memory.
    for (cmark_node *node = cmark_node_first_child(document), *next = nullptr; node != open;
         cmark_node_free(node), node = next) {
      next = cmark_node_next(node);
      builder.Add(node);
    }
    cmark_node_free(document);
    if (open == nullptr) {
      at = end;
    } else {
      lineBase += restart - 1;
      at += LineOffset(piece.bytes, restart);
    }
    want = usual;
    grown = false;
  }
  return {};
}

}  // namespace zwimport
