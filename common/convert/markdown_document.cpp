#include "common/convert/markdown_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/convert/markdown_tables.h"
#include "common/convert/markdown_typography.h"

namespace {

constexpr char kTableStart[] = "<pre class=\"tabelle\">";
constexpr char kTableEnd[] = "</pre>";

// The lines of a text by number (1-based), found when first asked for.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  std::string_view Line(int number) {
    if (starts_.empty()) Index();
    if (number < 1 || static_cast<std::size_t>(number) >= starts_.size()) return {};
    const std::size_t from = starts_[static_cast<std::size_t>(number - 1)];
    std::size_t to = starts_[static_cast<std::size_t>(number)];
    while (to > from && (text_[to - 1] == '\n' || text_[to - 1] == '\r')) --to;
    return text_.substr(from, to - from);
  }

 private:
  void Index() {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '\n' || (c == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'))) {
        starts_.push_back(i + 1);
      }
    }
    if (starts_.back() != text_.size()) starts_.push_back(text_.size());
  }
  std::string_view text_;
  std::vector<std::size_t> starts_;  // where each line starts, then the end
};

// A line of a paragraph without what its containers put in front (block
// quote marks, a list item's indent): as many of the first bytes as the
// paragraph's first line has in front of it, where they are blanks or ">".
std::string_view WithoutContainers(std::string_view line, int column) {
  std::size_t skip = 0;
  const auto most = static_cast<std::size_t>(std::max(column - 1, 0));
  while (skip < most && skip < line.size() && (line[skip] == ' ' || line[skip] == '>')) ++skip;
  return line.substr(skip);
}

bool IsTable(cmark_node* paragraph, TextLines& lines) {
  const int start = cmark_node_get_start_line(paragraph);
  if (cmark_node_get_end_line(paragraph) <= start) return false;
  const int column = cmark_node_get_start_column(paragraph);
  const std::string_view header = WithoutContainers(lines.Line(start), column);
  if (header.find('|') == std::string_view::npos) return false;
  return OpensTable(header, WithoutContainers(lines.Line(start + 1), column));
}

// The paragraph's inline nodes moved into a custom block in its place.
void MakePreformatted(cmark_node* paragraph) {
  cmark_node* block = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
  if (block == nullptr) return;
  cmark_node_set_on_enter(block, kTableStart);
  cmark_node_set_on_exit(block, kTableEnd);
  while (cmark_node* child = cmark_node_first_child(paragraph)) {
    if (!cmark_node_append_child(block, child)) {
      cmark_node_free(block);
      return;
    }
  }
  cmark_node_replace(paragraph, block);
  cmark_node_free(paragraph);
}

}  // namespace

namespace {

std::string_view WithoutBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// A line that may start a link reference definition: up to three blanks,
// "[", a label without "]" in it (nor an unescaped "["), "]:". After is
// what follows the colon.
bool StartsDefinition(std::string_view line, std::string_view& after) {
  std::size_t at = 0;
  while (at < 3 && at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] != '[') return false;
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '[') {
      return false;
    } else if (line[i] == ']') {
      if (i == at + 1 || i + 1 >= line.size() || line[i + 1] != ':') return false;
      after = line.substr(i + 2);
      return true;
    }
  }
  return false;
}

// True when text is nothing but link reference definitions: cmark renders
// nothing of it.
bool OnlyDefinitions(const std::string& text) {
  char* html = cmark_markdown_to_html(text.data(), text.size(), CMARK_OPT_DEFAULT);
  if (html == nullptr) return false;
  const bool empty = html[0] == '\0';
  std::free(html);
  return empty;
}

}  // namespace

void LinkDefinitions::Line(std::string_view line) {
  if (lines_ > 0) {
    const std::string_view rest = WithoutBlanks(line);
    const bool title = !rest.empty() && (rest[0] == '"' || rest[0] == '\'' || rest[0] == '(');
    if (!rest.empty() && (needsAddress_ || (title && lines_ < 3))) {
      candidate_.append(line);
      candidate_ += '\n';
      needsAddress_ = false;
      ++lines_;
      return;
    }
    Finish();
  }
  std::string_view after;
  if (!StartsDefinition(line, after)) return;
  candidate_.assign(line);
  candidate_ += '\n';
  needsAddress_ = WithoutBlanks(after).empty();
  lines_ = 1;
}

bool LinkDefinitions::Wants(std::string_view line) const {
  if (lines_ > 0) return true;
  std::size_t at = 0;
  while (at < 3 && at < line.size() && line[at] == ' ') ++at;
  return at < line.size() && line[at] == '[';
}

void LinkDefinitions::EndText() {
  if (lines_ > 0) Finish();
}

const std::string& LinkDefinitions::Text() {
  EndText();
  return text_;
}

// Keeps the candidate when it is definitions alone, else its first line
// when that is one on its own.
void LinkDefinitions::Finish() {
  if (OnlyDefinitions(candidate_)) {
    text_ += candidate_;
  } else if (lines_ > 1) {
    const std::string first = candidate_.substr(0, candidate_.find('\n') + 1);
    if (OnlyDefinitions(first)) text_ += first;
  }
  candidate_.clear();
  lines_ = 0;
  needsAddress_ = false;
}

std::string WithLinkDefinitions(std::string_view text, std::string_view linkDefinitions) {
  std::string joined;
  joined.reserve(linkDefinitions.size() + 1 + text.size());
  joined.append(linkDefinitions);
  if (!linkDefinitions.empty()) joined += '\n';
  joined.append(text);
  return joined;
}

MarkdownDocument ParseMarkdownText(std::string_view text, const MarkdownPreparation& preparation) {
  std::string joined;
  std::string_view utf8 = text;
  if (!preparation.linkDefinitions.empty()) {
    joined = WithLinkDefinitions(text, preparation.linkDefinitions);
    utf8 = joined;
  }
  MarkdownDocument document(cmark_parse_document(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT));
  if (document == nullptr) return document;
  TextLines lines(utf8);
  std::vector<cmark_node*> tables;
  cmark_iter* iter = cmark_iter_new(document.get());
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(iter);
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_PARAGRAPH:
        if (IsTable(node, lines)) tables.push_back(node);
        break;
      case CMARK_NODE_HEADING:
        if (preparation.headingOffset > 0) {
          cmark_node_set_heading_level(
              node, std::min(6, cmark_node_get_heading_level(node) + preparation.headingOffset));
        }
        break;
      default:
        break;
    }
  }
  cmark_iter_free(iter);
  for (cmark_node* table : tables) MakePreformatted(table);
  if (preparation.typography) ApplyGermanTypography(document.get());
  return document;
}

void AppendMarkdownHtml(std::string& out, cmark_node* document, bool rawHtml) {
  char* html = cmark_render_html(document, rawHtml ? CMARK_OPT_UNSAFE : CMARK_OPT_DEFAULT);
  if (html == nullptr) return;
  out.append(html);
  std::free(html);
}
