// A Markdown text parsed for an output of today (libcmark), prepared the
// same way for every format: tables of the common table extension, which
// CommonMark reads as paragraphs, become custom blocks that keep their
// lines (rendered in HTML as <pre class="tabelle">, their cells' inline
// markup kept); the text's own headings move below the topic's heading;
// and German typography is applied to its text where asked.
#pragma once

#include <cmark.h>

#include <memory>
#include <string>
#include <string_view>

struct CmarkNodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using MarkdownDocument = std::unique_ptr<cmark_node, CmarkNodeFree>;

struct MarkdownPreparation {
  // Added to the level of each heading of the text (held at 6): the level
  // of the topic the text belongs to.
  int headingOffset = 0;
  bool typography = true;
};

// The document of a UTF-8 Markdown text. A preformatted table is a
// CMARK_NODE_CUSTOM_BLOCK whose children are the table's inline nodes, its
// rows apart by soft breaks. Null only when cmark runs out of memory.
MarkdownDocument ParseMarkdownText(std::string_view utf8, const MarkdownPreparation& preparation);

// The HTML of a prepared document; rawHtml keeps raw HTML and links of
// every scheme (javascript: included), which are left out otherwise.
void AppendMarkdownHtml(std::string& out, cmark_node* document, bool rawHtml);
