/*
 * Walks a cmark tree in document order and rewrites its text nodes in place. One converter object
 * sees the texts in turn and is restarted at each paragraph and heading. Nodes whose content must
 * stay as written are not entered; the inline ones are reported to the converter as a word
 * instead. The walk follows child, sibling and parent links and needs no stack of its own.
 */
#include "common/convert/markdown_typography.h"

#include <cmark.h>

#include <string>
#include <string_view>

#include "common/convert/typography.h"

namespace {

// Joins the text nodes that follow node (a text node) into it.
void JoinFollowingTexts(cmark_node* node) {
  cmark_node* next = cmark_node_next(node);
  if (next == nullptr || cmark_node_get_type(next) != CMARK_NODE_TEXT) return;
  std::string joined = cmark_node_get_literal(node);
  while (next != nullptr && cmark_node_get_type(next) == CMARK_NODE_TEXT) {
    joined += cmark_node_get_literal(next);
    // Read before the free, which takes the node's own links with it.
    cmark_node* after = cmark_node_next(next);
    cmark_node_free(next);  // unlinks it
    next = after;
  }
  cmark_node_set_literal(node, joined.c_str());
}

// A link that shows its own address (<https://...>, <name@host>): its
// text is the address, which must read as it is.
bool ShowsItsAddress(cmark_node* link) {
  cmark_node* text = cmark_node_first_child(link);
  if (text == nullptr || cmark_node_next(text) != nullptr ||
      cmark_node_get_type(text) != CMARK_NODE_TEXT) {
    return false;
  }
  const char* url = cmark_node_get_url(link);
  const char* literal = cmark_node_get_literal(text);
  if (url == nullptr || literal == nullptr) return false;
  const std::string_view address(url);
  // cmark puts "mailto:" in front of a mail address in angle brackets: <name@host> has the URL
  // "mailto:name@host".
  return address == literal || address == std::string("mailto:") + literal;
}

}  // namespace

void ApplyGermanTypography(cmark_node* root) {
  if (root == nullptr) return;
  GermanTypography typography;
  std::string converted;
  // Pre-order without recursion: documents nest deeper than a stack holds.
  cmark_node* node = root;
  // False when the walk comes back up to a node: its children are done, and only its sibling or
  // parent is left to visit.
  bool entering = true;
  for (;;) {
    if (entering) {
      bool descend = true;
      switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
          typography.StartBlock();
          break;
        case CMARK_NODE_TEXT: {
          // Must come before the literal is read, since joining replaces it, and before the walk
          // moves on, since it frees the siblings it joins.
          JoinFollowingTexts(node);
          const char* literal = cmark_node_get_literal(node);
          converted.clear();
          typography.AppendText(converted, literal != nullptr ? literal : "");
          if (literal == nullptr || converted != literal) {
            cmark_node_set_literal(node, converted.c_str());
          }
          break;
        }
        case CMARK_NODE_LINK:
          if (ShowsItsAddress(node)) {
            typography.AfterWord();
            descend = false;
          }
          break;
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_CUSTOM_INLINE:
          typography.AfterWord();
          descend = false;
          break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
          typography.AfterSpace();
          break;
        case CMARK_NODE_CUSTOM_BLOCK:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
          // ParseMarkdownText turns its tables into custom blocks before it calls this, so their
          // cells are skipped here.
          descend = false;
          break;
        default:
          break;
      }
      cmark_node* child = descend ? cmark_node_first_child(node) : nullptr;
      if (child != nullptr) {
        node = child;
        continue;
      }
    }
    // Tested before the sibling, so the walk never leaves root for a node beside it.
    if (node == root) break;
    if (cmark_node* next = cmark_node_next(node)) {
      node = next;
      entering = true;
    } else {
      node = cmark_node_parent(node);
      entering = false;
    }
  }
}
