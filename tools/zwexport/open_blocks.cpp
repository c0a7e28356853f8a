/*
 * Tracks which block a Markdown text has open, one line at a time. At most one is open:
 * fenceLength_ above zero or htmlEnd_ set, not both, since an open block keeps Line from starting
 * another. Reset goes before each text, then its lines in order, then Closing.
 */
#include "tools/zwexport/open_blocks.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The marker that ends an HTML block starting at the front of rest ("<"
// first), or nothing when none starts there or it ends at a blank line.
std::string HtmlEndOf(std::string_view rest) {
  if (rest.starts_with("<!--")) return "-->";
  if (rest.starts_with("<?")) return "?>";
  if (rest.starts_with("<![CDATA[")) return "]]>";
  if (rest.size() > 2 && rest[1] == '!' && std::isalpha(static_cast<unsigned char>(rest[2]))) {
    return ">";
  }
  // Twelve characters are enough to compare the longest name, "<textarea", in any case.
  const std::string lower = Lower(rest.substr(0, 12));
  for (const char* tag : {"script", "pre", "style", "textarea"}) {
    const std::string open = std::string("<") + tag;
    if (!lower.starts_with(open)) continue;
    const std::size_t after = open.size();
    if (after == rest.size() || rest[after] == ' ' || rest[after] == '\t' || rest[after] == '>') {
      return std::string("</") + tag + ">";
    }
  }
  return {};
}

}  // namespace

void OpenBlocks::Reset() {
  fenceLength_ = 0;
  htmlEnd_.clear();
}

void OpenBlocks::Line(std::string_view line) {
  if (!htmlEnd_.empty()) {
    const bool tag = htmlEnd_.starts_with("</");
    if ((tag ? Lower(line) : std::string(line)).find(htmlEnd_) != std::string::npos) {
      htmlEnd_.clear();
    }
    // The line holding the marker belongs to the block, so nothing after the marker can open a new
    // one.
    return;
  }
  // A fourth blank leaves line[at] a blank, so such a line neither opens nor closes anything.
  std::size_t at = 0;
  while (at < 3 && at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size()) return;
  // With a fence open every line goes to Fence, so "<!--" inside code opens no HTML block.
  if (fenceLength_ > 0 || line[at] == '`' || line[at] == '~') {
    Fence(line, at);
  } else if (line[at] == '<') {
    Html(line, at);
  }
}

void OpenBlocks::Fence(std::string_view line, std::size_t at) {
  const char c = line[at];
  if (c != '`' && c != '~') return;
  std::size_t run = at;
  while (run < line.size() && line[run] == c) ++run;
  const std::size_t length = run - at;
  if (length < 3) return;
  const std::string_view rest = line.substr(run);
  if (fenceLength_ == 0) {
    // "```a```" is inline code, not an opening fence.
    if (c == '`' && rest.find('`') != std::string_view::npos) return;  // no fence
    fence_ = c;
    fenceLength_ = length;
  } else if (c == fence_ && length >= fenceLength_ &&
             rest.find_first_not_of(" \t") == std::string_view::npos) {
    fenceLength_ = 0;
  }
}

void OpenBlocks::Html(std::string_view line, std::size_t at) {
  std::string end = HtmlEndOf(line.substr(at));
  if (end.empty()) return;
  const bool tag = end.starts_with("</");
  // The marker may close the block on its first line already.
  const std::string rest(line.substr(at + 2));
  if ((tag ? Lower(rest) : rest).find(end) == std::string::npos) htmlEnd_ = std::move(end);
}

std::string OpenBlocks::Closing() const {
  // Repeating the opening length matters: "````" is not closed by "```".
  if (fenceLength_ > 0) return std::string(fenceLength_, fence_);
  return htmlEnd_;
}
