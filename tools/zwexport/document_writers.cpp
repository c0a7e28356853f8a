#include "tools/zwexport/document_writers.h"

#include <algorithm>

#include "common/convert/heading_numbers.h"
#include "common/convert/word_text.h"
#include "common/host/cp437.h"
#include "tools/zwexport/escape.h"
#include "tools/zwexport/opml_writer.h"

namespace zwexport {

namespace {

// CommonMark: an ATX heading per topic ("#" to "######"; deeper levels stay
// at six, their number keeps them apart), the number in front, the text's
// paragraphs below, each line of a paragraph on a line of its own.
class MarkdownWriter : public DocumentWriter {
 public:
  void Begin(std::string_view title, const std::vector<ExportTopic>& topics) override {
    DocumentWriter::Begin(title, topics);
    out_ += std::string(kNumberedMarkdownMark) + "\n\n";
  }
  void BeginTopic(std::size_t index) override {
    const ExportTopic& topic = TopicAt(index);
    if (index > 0) out_ += '\n';
    out_.append(static_cast<std::size_t>(std::clamp(topic.level, 1, 6)), '#');
    if (!topic.number.empty()) {
      out_ += ' ';
      out_ += topic.number;
    }
    if (!topic.heading.empty()) {
      out_ += ' ';
      AppendMarkdownHeading(out_, topic.heading, !topic.number.empty());
    }
    out_ += '\n';
    inParagraph_ = false;
  }
  void TextLine(std::string_view line) override {
    if (line.empty()) {
      inParagraph_ = false;
      return;
    }
    if (!inParagraph_) {
      out_ += '\n';
      inParagraph_ = true;
    }
    AppendMarkdownLine(out_, line);
    out_ += '\n';
  }

 private:
  bool inParagraph_ = false;
};

constexpr char kHtmlStyle[] = R"(<style>
body { font-family: Georgia, "Times New Roman", serif; line-height: 1.5; color: #222;
       background: #fff; max-width: 42em; margin: 2em auto; padding: 0 1em; }
h1, h2, h3, h4, h5, h6, .titel { font-family: "Helvetica Neue", Arial, sans-serif;
       line-height: 1.25; margin: 1.6em 0 .5em; }
.titel { font-size: 2.2em; font-weight: bold; margin-top: 0; }
.nr { color: #666; }
p { margin: 0 0 1em; }
.inhalt { border: 1px solid #ccc; padding: .5em 1.5em; margin: 0 0 2em; }
.inhalt-titel { font-weight: bold; }
.inhalt ul { list-style: none; margin: 0; padding-left: 1.5em; }
.inhalt > ul { padding-left: 0; }
.inhalt a { color: inherit; text-decoration: none; }
.inhalt a:hover { text-decoration: underline; }
@media print {
  body { max-width: none; margin: 0; padding: 0; }
  .inhalt { border: none; padding: 0; break-after: page; }
  .neue-seite { break-before: page; }
  h1, h2, h3, h4, h5, h6 { break-after: avoid; }
  p { orphans: 3; widows: 3; }
}
</style>
)";

// One standalone page: the project's name as title, a table of contents
// with links to the numbered headings, <h1> to <h6> (deeper levels at six),
// the texts' paragraphs.
class HtmlWriter : public DocumentWriter {
 public:
  void Begin(std::string_view title, const std::vector<ExportTopic>& topics) override {
    DocumentWriter::Begin(title, topics);
    out_ +=
        "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    AppendHtmlText(out_, title);
    out_ += "</title>\n";
    out_ += kHtmlStyle;
    out_ += "</head>\n<body>\n<div class=\"titel\">";
    AppendHtmlText(out_, title);
    out_ += "</div>\n";
    if (!topics.empty()) AppendContents(topics);
  }
  void BeginTopic(std::size_t index) override {
    const ExportTopic& topic = TopicAt(index);
    const char tag = static_cast<char>('0' + std::clamp(topic.level, 1, 6));
    out_ += "<h";
    out_ += tag;
    out_ += " id=\"k" + std::to_string(index + 1) + '"';
    if (topic.newPage) out_ += " class=\"neue-seite\"";
    out_ += '>';
    AppendHeadingText(topic);
    out_ += "</h";
    out_ += tag;
    out_ += ">\n";
    inParagraph_ = false;
  }
  void TextLine(std::string_view line) override {
    if (line.empty()) {
      CloseParagraph();
      return;
    }
    out_ += inParagraph_ ? "\n" : "<p>";
    inParagraph_ = true;
    AppendHtmlText(out_, line);
  }
  void EndTopic() override { CloseParagraph(); }
  void End() override { out_ += "</body>\n</html>\n"; }

 private:
  void AppendHeadingText(const ExportTopic& topic) {
    if (!topic.number.empty()) {
      out_ += "<span class=\"nr\">" + topic.number + "</span>";
      if (!topic.heading.empty()) out_ += ' ';
    }
    AppendHtmlText(out_, topic.heading);
  }
  // Nested lists, one item per topic.
  void AppendContents(const std::vector<ExportTopic>& topics) {
    out_ += "<div class=\"inhalt\">\n<p class=\"inhalt-titel\">Inhaltsverzeichnis</p>\n";
    int depth = 0;
    for (std::size_t i = 0; i < topics.size(); ++i) {
      const int level = std::max(topics[i].level, 1);
      if (level > depth) {
        while (depth < level) {
          out_ += "<ul>\n";
          if (++depth < level) out_ += "<li>\n";
        }
      } else {
        out_ += "</li>\n";
        for (; depth > level; --depth) out_ += "</ul>\n</li>\n";
      }
      out_ += "<li><a href=\"#k" + std::to_string(i + 1) + "\">";
      AppendHeadingText(topics[i]);
      out_ += "</a>\n";
    }
    out_ += "</li>\n";
    for (; depth > 0; --depth) out_ += depth > 1 ? "</ul>\n</li>\n" : "</ul>\n";
    out_ += "</div>\n";
  }
  void CloseParagraph() {
    if (inParagraph_) out_ += "</p>\n";
    inParagraph_ = false;
  }

  bool inParagraph_ = false;
};

// UTF-8 with LF line ends: the bytes that do a job in a text (tab, form
// feed) stay as they are, every other byte is its glyph.
void AppendPlainUtf8(std::string& out, std::string_view cp437) {
  AppendCp437TextUtf8(out, cp437);
}

// The texts under their headings as the word-processor export gives them,
// every topic's heading included.
class TextWriter : public DocumentWriter {
 public:
  void BeginTopic(std::size_t index) override {
    topic_ = &TopicAt(index);
    opened_ = false;
    piece_.clear();
    AppendHeadingBlock(piece_, topic_->heading, "\n");
    AppendPlainUtf8(out_, piece_);
  }
  void BeginText() override { opened_ = true; }
  void TextLine(std::string_view line) override {
    piece_.clear();
    if (topic_->joined) {
      AppendJoinedLine(piece_, line, "\n");
    } else {
      AppendVerbatimLine(piece_, line, "\n");
    }
    AppendPlainUtf8(out_, piece_);
  }
  void EndTopic() override {
    if (topic_->joined && topic_->linked) {
      out_ += "\n\n";
    } else if (opened_) {
      out_ += '\n';
    }
  }

 private:
  const ExportTopic* topic_ = nullptr;
  bool opened_ = false;
  std::string piece_;
};

}  // namespace

std::unique_ptr<DocumentWriter> MakeDocumentWriter(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Markdown:
      return std::make_unique<MarkdownWriter>();
    case DocumentFormat::Html:
      return std::make_unique<HtmlWriter>();
    case DocumentFormat::Opml:
      return MakeOpmlWriter();
    case DocumentFormat::Text:
      return std::make_unique<TextWriter>();
    case DocumentFormat::Unknown:
      break;
  }
  return nullptr;
}

}  // namespace zwexport
