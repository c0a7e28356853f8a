// Writers of the exported documents. The exporter hands each writer the
// topics in pre-order and the lines of their linked texts (CP437 both); the
// writer appends UTF-8 to its pending output, which the exporter writes out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/convert/document_format.h"
#include "common/project/text_kind.h"

namespace zwexport {

// The longest line handed to a writer: longer lines of a text come in
// pieces, as the editor splits them.
constexpr std::size_t kMaxTextLine = 255;

// How the texts are written.
struct ExportOptions {
  // The project's texts: plain texts are escaped, Markdown texts are
  // written as they are (.md, .txt) or rendered (.html).
  TextKind kind = TextKind::Plain;
  // German typography in the text of HTML and the formats after it.
  bool typography = true;
  // Raw HTML and links of every scheme (javascript: too) in rendered
  // Markdown; left out otherwise.
  bool rawHtml = false;
  // The link reference definitions of all Markdown texts, for the writers
  // that render each text alone (GatherLinkDefinitions).
  std::string linkDefinitions;
};

struct ExportTopic {
  int level = 1;         // 1 directly below the root
  std::string number;    // "1.2"; empty beyond the numbering depth
  std::string heading;   // CP437
  std::string fileName;  // the linked file, CP437; empty when none
  bool linked = false;   // a file is linked under a bare name
  bool newPage = false;  // the chapter starts a new page of the print file
  bool joined = false;   // the format flag: run the lines of a paragraph together
};

class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  void SetOptions(const ExportOptions& options) { options_ = options; }
  // Output not yet written; the caller writes it out and clears it.
  std::string& Out() { return out_; }

  // title: CP437, the project's name.
  virtual void Begin(std::string_view title, const std::vector<ExportTopic>& topics) {
    (void)title;
    topics_ = &topics;
  }
  virtual void BeginTopic(std::size_t index) = 0;
  // The topic's linked file could be opened; its lines follow.
  virtual void BeginText() {}
  virtual void TextLine(std::string_view line) = 0;
  virtual void EndTopic() {}
  virtual void End() {}

 protected:
  const ExportTopic& TopicAt(std::size_t index) const { return (*topics_)[index]; }
  std::size_t TopicCount() const { return topics_->size(); }

  bool MarkdownTexts() const { return options_.kind == TextKind::Markdown; }

  std::string out_;
  ExportOptions options_;

 private:
  const std::vector<ExportTopic>* topics_ = nullptr;
};

// The link reference definitions of the topics' texts in directory, in
// their order (see LinkDefinitions); a text that cannot be read gives none.
std::string GatherLinkDefinitions(const std::vector<ExportTopic>& topics,
                                  const std::string& directory);

// True when the writer of format renders each Markdown text alone and so
// needs the definitions of the others.
bool RendersTextsAlone(DocumentFormat format);

// The writer of a format, writing as options say; nullptr for
// DocumentFormat::Unknown.
std::unique_ptr<DocumentWriter> MakeDocumentWriter(DocumentFormat format,
                                                   const ExportOptions& options = {});

}  // namespace zwexport
