#include "tools/zwexport/document_writers.h"

#include <algorithm>

#include "common/convert/heading_numbers.h"
#include "common/convert/markdown_document.h"
#include "common/convert/typography.h"
#include "common/convert/word_text.h"
#include "common/host/cp437.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "tools/zwexport/escape.h"
#include "tools/zwexport/open_blocks.h"
#include "tools/zwexport/opml_writer.h"

namespace zwexport {

namespace {

// CommonMark: an ATX heading per topic ("#" to "######"; deeper levels stay
// at six, their number keeps them apart), the number in front, the text
// below. A plain text is escaped, each line of a paragraph on a line of its
// own, with a hard line break between the lines of a text whose format
// flag is off (it keeps its lines); a Markdown text is written as it is.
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
      // A Markdown project's headings are Markdown as written, as its texts.
      if (MarkdownTexts()) {
        AppendCp437Glyphs(out_, topic.heading);
      } else {
        AppendMarkdownHeading(out_, topic.heading, !topic.number.empty());
      }
    }
    out_ += '\n';
    inParagraph_ = false;
    lineOpen_ = false;
    keepLines_ = !topic.joined;
    open_.Reset();
  }
  void BeginText() override {
    if (MarkdownTexts()) out_ += '\n';
  }
  void TextLine(std::string_view line) override {
    if (MarkdownTexts()) {
      AppendCp437Glyphs(out_, line);
      out_ += '\n';
      open_.Line(line);
      return;
    }
    if (line.empty()) {
      EndLine();
      inParagraph_ = false;
      return;
    }
    if (!inParagraph_) {
      EndLine();
      out_ += '\n';
      inParagraph_ = true;
    } else {
      out_ += keepLines_ ? "\\\n" : "\n";
      lineOpen_ = false;
    }
    AppendMarkdownLine(out_, line);
    lineOpen_ = true;
  }
  void EndTopic() override {
    EndLine();
    const std::string closing = open_.Closing();
    if (!closing.empty()) out_ += closing + '\n';
  }

 private:
  void EndLine() {
    if (lineOpen_) out_ += '\n';
    lineOpen_ = false;
  }

  bool inParagraph_ = false;
  bool lineOpen_ = false;   // a line is written but not ended
  bool keepLines_ = false;  // the text keeps its line breaks
  OpenBlocks open_;         // what the Markdown text left open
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
pre { white-space: pre-wrap; background: #f6f6f6; padding: .5em .8em; line-height: 1.3; }
code, pre { font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: .9em; }
pre code { font-size: 1em; }
blockquote { margin: 0 0 1em 1.5em; padding-left: 1em; border-left: 3px solid #ccc; }
table { border-collapse: collapse; }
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
// the texts: plain texts as paragraphs (a text whose format flag is off
// keeps its line breaks), Markdown texts rendered by cmark below their
// topic's heading. German typography, where on, in headings and texts.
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
    level_ = std::clamp(topic.level, 1, 6);
    const char tag = static_cast<char>('0' + level_);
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
    keepLines_ = !topic.joined;
    markdown_.clear();
    hasText_ = false;
  }
  void BeginText() override { hasText_ = true; }
  void TextLine(std::string_view line) override {
    if (MarkdownTexts()) {
      AppendCp437Glyphs(markdown_, line);
      markdown_ += '\n';
      return;
    }
    if (line.empty()) {
      CloseParagraph();
      return;
    }
    if (inParagraph_) {
      out_ += keepLines_ ? "<br>\n" : "\n";
      typography_.AfterSpace();
    } else {
      out_ += "<p>";
      typography_.StartBlock();
    }
    inParagraph_ = true;
    if (keepLines_) {
      AppendKeptLine(line);
    } else {
      AppendText(line);
    }
  }
  void EndTopic() override {
    CloseParagraph();
    if (MarkdownTexts() && hasText_) {
      const MarkdownDocument document =
          ParseMarkdownText(markdown_, {.headingOffset = level_,
                                        .typography = options_.typography,
                                        .linkDefinitions = options_.linkDefinitions});
      if (document != nullptr) AppendMarkdownHtml(out_, document.get(), options_.rawHtml);
      markdown_.clear();
    }
  }
  void End() override { out_ += "</body>\n</html>\n"; }

 private:
  // CP437 text as HTML, with the typography where it is on.
  void AppendText(std::string_view cp437) {
    if (!options_.typography) {
      AppendHtmlText(out_, cp437);
      return;
    }
    glyphs_.clear();
    AppendCp437Glyphs(glyphs_, cp437);
    typographic_.clear();
    typography_.AppendText(typographic_, glyphs_);
    AppendHtmlUtf8(out_, typographic_);
  }
  // A line that keeps its layout (a poem's indents, an address's
  // columns): the blanks at its start and every blank after a blank are
  // non-breaking, which a browser shows as they are.
  void AppendKeptLine(std::string_view cp437) {
    std::size_t at = 0;
    while (at < cp437.size()) {
      if (cp437[at] == ' ' && (at == 0 || cp437[at - 1] == ' ')) {
        out_ += "&#160;";
        typography_.AfterSpace();
        ++at;
        continue;
      }
      std::size_t end = at + 1;
      while (end < cp437.size() && !(cp437[end] == ' ' && cp437[end - 1] == ' ')) ++end;
      AppendText(cp437.substr(at, end - at));
      at = end;
    }
  }
  // The heading after its number; a Markdown project's heading is inline
  // Markdown as written (emphasis, code, links), rendered as cmark renders
  // an ATX heading's contents. In the contents (inContents) links are left
  // out, as they would stand inside the contents' own link.
  void AppendHeadingText(const ExportTopic& topic, bool inContents = false) {
    if (!topic.number.empty()) {
      out_ += "<span class=\"nr\">" + topic.number + "</span>";
      if (!topic.heading.empty()) out_ += ' ';
    }
    if (MarkdownTexts() && AppendMarkdownHeading(topic.heading, inContents)) return;
    typography_.StartBlock();
    AppendText(topic.heading);
  }
  bool AppendMarkdownHeading(std::string_view cp437, bool inContents) {
    glyphs_ = "# ";
    AppendCp437Glyphs(glyphs_, cp437);
    const MarkdownDocument document =
        ParseMarkdownText(glyphs_, {.headingOffset = 0,
                                    .typography = options_.typography,
                                    .linkDefinitions = options_.linkDefinitions});
    if (document == nullptr) return false;
    typographic_.clear();
    AppendMarkdownHtml(typographic_, document.get(), options_.rawHtml);
    constexpr std::string_view kOpen = "<h1>", kClose = "</h1>\n";
    std::string_view html = typographic_;
    if (!html.starts_with(kOpen) || !html.ends_with(kClose)) return false;
    html = html.substr(kOpen.size(), html.size() - kOpen.size() - kClose.size());
    if (!inContents) {
      out_ += html;
      return true;
    }
    while (!html.empty()) {
      const std::size_t tag = html.find("<a");
      const std::size_t end = html.find("</a>");
      const std::size_t cut = std::min(tag, end);
      out_ += html.substr(0, cut);
      if (cut == std::string_view::npos) break;
      const std::size_t after = cut == end ? end + 4 : html.find('>', tag);
      if (after == std::string_view::npos) break;
      html.remove_prefix(cut == end ? after : after + 1);
    }
    return true;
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
      AppendHeadingText(topics[i], true);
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

  int level_ = 1;
  bool inParagraph_ = false;
  bool keepLines_ = false;  // the text keeps its line breaks
  bool hasText_ = false;    // the topic's file could be read
  std::string markdown_;    // the Markdown text of the topic, UTF-8
  GermanTypography typography_;
  std::string glyphs_, typographic_;
};

// UTF-8 with LF line ends: the bytes that do a job in a text (tab, form
// feed) stay as they are, every other byte is its glyph.
void AppendPlainUtf8(std::string& out, std::string_view cp437) {
  AppendCp437TextUtf8(out, cp437);
}

// The texts under their headings as the word-processor export gives them,
// every topic's heading included; Markdown texts as they are.
class TextWriter : public DocumentWriter {
 public:
  void BeginTopic(std::size_t index) override {
    topic_ = &TopicAt(index);
    opened_ = false;
    // A heading is one line: every byte of it is its glyph, control bytes
    // included, as they do no job there.
    AppendCp437Glyphs(out_, topic_->heading);
    out_ += "\n\n";
  }
  void BeginText() override { opened_ = true; }
  void TextLine(std::string_view line) override {
    piece_.clear();
    if (Joined()) {
      AppendJoinedLine(piece_, line, "\n");
    } else {
      AppendVerbatimLine(piece_, line, "\n");
    }
    AppendPlainUtf8(out_, piece_);
  }
  void EndTopic() override {
    if (Joined() && topic_->linked) {
      out_ += "\n\n";
    } else if (opened_) {
      out_ += '\n';
    }
  }

 private:
  // A plain text with its format flag on runs its paragraphs together; a
  // Markdown text is written as it is.
  bool Joined() const { return topic_->joined && !MarkdownTexts(); }

  const ExportTopic* topic_ = nullptr;
  bool opened_ = false;
  std::string piece_;
};

}  // namespace

std::string GatherLinkDefinitions(const std::vector<ExportTopic>& topics,
                                  const std::string& directory) {
  LinkDefinitions definitions;
  std::string line, glyphs;
  for (const ExportTopic& topic : topics) {
    TextReader reader;
    if (!topic.linked || !reader.Open(directory + topic.fileName)) continue;
    while (reader.ReadLine(line, kMaxTextLine)) {
      if (!definitions.Wants(line)) continue;
      glyphs.clear();
      AppendCp437Glyphs(glyphs, line);
      definitions.Line(glyphs);
    }
    reader.Close();
    definitions.EndText();
  }
  return definitions.Text();
}

bool RendersTextsAlone(DocumentFormat format) {
  return format == DocumentFormat::Html;
}

namespace {

std::unique_ptr<DocumentWriter> WriterOf(DocumentFormat format) {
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

}  // namespace

std::unique_ptr<DocumentWriter> MakeDocumentWriter(DocumentFormat format,
                                                   const ExportOptions& options) {
  std::unique_ptr<DocumentWriter> writer = WriterOf(format);
  if (writer != nullptr) writer->SetOptions(options);
  return writer;
}

}  // namespace zwexport
