#include "tools/zwexport/opml_writer.h"

#include <algorithm>
#include <set>

#include "common/convert/opml_marks.h"
#include "tools/zwexport/escape.h"

namespace zwexport {

namespace {

class OpmlWriter : public DocumentWriter {
 public:
  void Begin(std::string_view title, const std::vector<ExportTopic>& topics) override {
    DocumentWriter::Begin(title, topics);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\"";
    rootEnd_ = out_.size();
    out_ += ">\n";
  }
  void BeginTopic(std::size_t index) override {
    index_ = index;
    marks_ = OpmlMarkReader();
    inText_ = false;
    started_ = false;
    firstLine_ = true;
  }
  void BeginText() override { inText_ = true; }
  void TextLine(std::string_view line) override {
    if (!inText_) return;
    if (!started_) {
      if (marks_.Take(line)) return;
      Start(true);
    }
    if (!firstLine_) out_ += "&#10;";
    firstLine_ = false;
    AppendXmlAttribute(out_, line);
  }
  void EndTopic() override {
    if (!started_) Start(inText_ && (!marks_.Any() || marks_.EmptyNote()));
    if (hasNote_) out_ += '"';
    const int level = TopicAt(index_).level;
    const int next = index_ + 1 < TopicCount() ? TopicAt(index_ + 1).level : 1;
    if (next > level) {
      out_ += ">\n";
      return;
    }
    out_ += "/>\n";
    for (int open = level - 1; open >= next; --open) {
      Indent(open);
      out_ += "</outline>\n";
    }
  }
  void End() override {
    if (!headWritten_) WriteHead({});
    out_ += "  </body>\n</opml>\n";
  }

 private:
  // The outline's start, once its marks are read: its text, its other
  // attributes, and the opening of its note.
  void Start(bool note) {
    started_ = true;
    hasNote_ = note;
    if (!headWritten_) WriteHead(marks_.Head());
    const ExportTopic& topic = TopicAt(index_);
    Indent(topic.level);
    out_ += "<outline text=\"";
    AppendXmlAttribute(out_, topic.heading);
    AppendXmlUtf8(out_, marks_.TextRest());
    out_ += '"';
    std::set<std::string_view> written = {"text", "_note"};
    for (const OpmlAttribute& attribute : marks_.Attributes()) {
      if (!IsXmlName(attribute.name) || !written.insert(attribute.name).second) continue;
      out_ += ' ' + attribute.name + "=\"";
      AppendXmlUtf8(out_, attribute.value);
      out_ += '"';
    }
    if (note) out_ += " _note=\"";
  }

  // The head: empty unless the first topic keeps one. A title naming the
  // project would make the export of an imported copy differ.
  void WriteHead(const std::vector<OpmlAttribute>& elements) {
    headWritten_ = true;
    // The declarations of the prefixes the head's names use go on the root,
    // where outliners write them (on the head if the root went out already).
    std::string declarations;
    for (const OpmlAttribute& element : elements) {
      if (!IsXmlName(element.name) || !element.name.starts_with("xmlns:")) continue;
      declarations += ' ' + element.name + "=\"";
      AppendXmlUtf8(declarations, element.value);
      declarations += '"';
    }
    const bool onRoot = rootEnd_ <= out_.size() && out_.compare(rootEnd_, 2, ">\n") == 0;
    if (onRoot) out_.insert(rootEnd_, declarations);
    out_ += "  <head" + (onRoot ? std::string() : declarations) + ">\n";
    for (const OpmlAttribute& element : elements) {
      if (!IsXmlName(element.name) || element.name.starts_with("xmlns:")) continue;
      out_ += "    <" + element.name + '>';
      AppendXmlUtf8(out_, element.value);
      out_ += "</" + element.name + ">\n";
    }
    out_ += "  </head>\n  <body>\n";
  }

  // Two blanks a level, up to a depth past which indenting would only make
  // the file grow with the square of the depth.
  void Indent(int level) {
    out_.append(2 * static_cast<std::size_t>(std::min(level, 40) + 1), ' ');
  }

  std::size_t index_ = 0;
  OpmlMarkReader marks_;
  bool inText_ = false;   // the topic's file could be read
  bool started_ = false;  // the outline's start is written
  bool hasNote_ = false;
  bool firstLine_ = true;  // of the note
  bool headWritten_ = false;
  std::size_t rootEnd_ = 0;  // where the root element's start tag ends in out_
};

}  // namespace

std::unique_ptr<DocumentWriter> MakeOpmlWriter() {
  return std::make_unique<OpmlWriter>();
}

}  // namespace zwexport
