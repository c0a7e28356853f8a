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

// Renders one block of the top level, with the blocks inside it, as lines.
// Containers (quotes, list items) put their marker before their first line
// and blanks or "> " before the others; the walk keeps them on a vector, so
// deep nesting costs heap, not stack.
class BlockText {
 public:
  explicit BlockText(std::vector<std::string>& lines) : lines_(lines) {}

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
    std::string blank;
    for (const Container& c : containers_) blank += c.rest;
    blank.erase(blank.find_last_not_of(' ') + 1);
    lines_.push_back(std::move(blank));
  }

  void AddLine(std::string_view text) {
    std::string line;
    for (Container& c : containers_) {
      line += c.used ? c.rest : c.first;
      c.used = true;
    }
    line += text;
    if (text.empty()) line.erase(line.find_last_not_of(' ') + 1);
    lines_.push_back(std::move(line));
  }

  void AddText(std::string_view text) {
    for (;;) {
      const std::size_t end = text.find('\n');
      AddLine(text.substr(0, end));
      if (end == std::string_view::npos) return;
      text.remove_prefix(end + 1);
    }
  }

  std::vector<std::string>& lines_;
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
  for (cmark_node* node = cmark_node_first_child(document); node != nullptr;
       node = cmark_node_next(node)) {
    if (cmark_node_get_type(node) == CMARK_NODE_HEADING) {
      ImportedTopic topic;
      topic.heading = OneLine(InlineText(node));
      int mark = cmark_node_get_heading_level(node);
      if (mark == 6) mark = std::clamp(LeadingNumberParts(topic.heading), 6, kMaxLevel);
      while (!open.empty() && open.back() >= mark) open.pop_back();
      open.push_back(mark);
      topic.level = static_cast<int>(open.size());
      outline.topics.push_back(std::move(topic));
      continue;
    }
    if (outline.topics.empty()) {
      ImportedTopic preamble;
      preamble.heading = preambleHeading;
      outline.topics.push_back(std::move(preamble));
    }
    std::vector<std::string>& lines = outline.topics.back().lines;
    const std::size_t before = lines.size();
    if (!lines.empty()) lines.emplace_back();
    BlockText(lines).Render(node);
    if (lines.size() == before + 1 && before > 0) lines.pop_back();
  }
  cmark_node_free(document);
  for (ImportedTopic& topic : outline.topics) topic.hasText = !topic.lines.empty();
  return outline;
}

}  // namespace zwimport
