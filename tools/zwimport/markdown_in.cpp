#include "tools/zwimport/markdown_in.h"

#include <cmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/convert/heading_numbers.h"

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

}  // namespace

ImportedOutline ReadMarkdown(std::string_view source, std::string_view preambleHeading) {
  ImportedOutline outline;
  outline.numberedHeadings = true;
  cmark_node* document =
      cmark_parse_document(source.data(), source.size(), CMARK_OPT_VALIDATE_UTF8);
  if (document == nullptr) return outline;
  std::vector<int> open;  // the heading levels of the topics enclosing the next one
  std::size_t lines = 0;  // of the last topic's text
  // Each block goes as soon as it is read, so the texts reuse its memory.
  for (cmark_node *node = cmark_node_first_child(document), *next = nullptr; node != nullptr;
       cmark_node_free(node), node = next) {
    next = cmark_node_next(node);
    if (cmark_node_get_type(node) == CMARK_NODE_HEADING) {
      ImportedTopic topic;
      topic.heading = OneLine(InlineText(node));
      int mark = cmark_node_get_heading_level(node);
      if (mark == 6) mark = std::clamp(LeadingNumberParts(topic.heading), 6, kMaxLevel);
      while (!open.empty() && open.back() >= mark) open.pop_back();
      open.push_back(mark);
      topic.level = static_cast<int>(open.size());
      outline.topics.push_back(std::move(topic));
      lines = 0;
      continue;
    }
    if (outline.topics.empty()) {
      ImportedTopic preamble;
      preamble.heading = preambleHeading;
      outline.topics.push_back(std::move(preamble));
    }
    // One empty line before the block, dropped again if it adds nothing.
    ImportedTopic& topic = outline.topics.back();
    const std::size_t linesBefore = lines;
    const std::size_t sizeBefore = topic.text.size();
    BlockText text(topic.text, lines);
    if (lines > 0) text.AddLine("");
    text.Render(node);
    if (linesBefore > 0 && lines == linesBefore + 1) {
      topic.text.resize(sizeBefore);
      lines = linesBefore;
    }
    topic.hasText = lines > 0;
  }
  cmark_node_free(document);
  return outline;
}

}  // namespace zwimport
