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
  // Link reference definitions of the whole project (LinkDefinitions), so
  // that a text rendered alone resolves what the whole document would.
  std::string_view linkDefinitions;
};

// The link reference definitions ("[name]: address "title"") of the texts
// of a project, gathered line by line in the texts' order. A text of a
// project is rendered alone, but a reference in it may be defined in
// another one (the definitions at the end of a document, in its last
// chapter): put in front of each text, in their order, they resolve it as
// in the whole document, the first definition of a name counting. Lines
// that only look like a definition (a code block's) are left out.
class LinkDefinitions {
 public:
  // The next line of a text (UTF-8, without its end).
  void Line(std::string_view line);
  // The text ended (a definition does not run on into the next one).
  void EndText();
  // The definitions found, each a line or three, ended by a line feed.
  const std::string& Text();
  // Whether Line must see line: a definition is being read, or line may
  // start one (up to three blanks, then "["). The test reads only ASCII,
  // so it may be asked of a line before it is converted.
  bool Wants(std::string_view line) const;

 private:
  void Finish();
  std::string candidate_;      // a definition being read
  bool needsAddress_ = false;  // its label line had no address
  int lines_ = 0;              // lines of the candidate
  std::string text_;
};

// The text as cmark reads a text of a project: the project's link
// reference definitions in front of it, apart by an empty line, so that
// its references resolve as in the whole document. The text's first line
// is then the line after the definitions and the empty line.
std::string WithLinkDefinitions(std::string_view text, std::string_view linkDefinitions);

// The document of a UTF-8 Markdown text. A preformatted table is a
// CMARK_NODE_CUSTOM_BLOCK whose children are the table's inline nodes, its
// rows apart by soft breaks. Null only when cmark runs out of memory.
MarkdownDocument ParseMarkdownText(std::string_view utf8, const MarkdownPreparation& preparation);

// The HTML of a prepared document; rawHtml keeps raw HTML and links of
// every scheme (javascript: included), which are left out otherwise.
void AppendMarkdownHtml(std::string& out, cmark_node* document, bool rawHtml);
