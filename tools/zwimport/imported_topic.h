// The outline read from a document, before it becomes a project.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/project/text_kind.h"

namespace zwimport {

// The project files hold levels as signed 16-bit numbers: deeper outlines
// are kept at this level.
constexpr int kMaxLevel = 32767;

// One topic, its texts in UTF-8.
struct ImportedTopic {
  int level = 1;         // 1 for a chapter, at most one more than the topic before
  std::string heading;   // one line
  bool hasText = false;  // a linked text file is made for it (perhaps empty)
  // Its text is nothing but paragraphs of flowing lines, which filling
  // keeps as they are: the topic is marked for formatting.
  bool fill = false;
  // Its text in ImportedOutline::texts: lines ending in LF, CR LF or CR,
  // the last one without its end; empty for none.
  std::size_t textStart = 0, textSize = 0;
};

struct ImportedOutline {
  // Plain texts, or Markdown texts kept as written.
  TextKind kind = TextKind::Plain;
  // The bytes the topics' texts lie in (a Markdown document itself).
  std::string texts;
  std::vector<ImportedTopic> topics;
  // The headings carry the numbers of a document that zwexport numbered,
  // to be taken off where they are the numbers the topics get.
  bool numberedHeadings = false;
  // What the reader changed on the way, as lines for the console (CP437).
  std::vector<std::string> notes;

  std::string_view Text(const ImportedTopic& topic) const {
    return std::string_view(texts).substr(topic.textStart, topic.textSize);
  }
};

// Told a topic's text as soon as the reader knows it whole.
using TextReady = std::function<void(std::string_view text)>;

// How reading a document went.
struct ReadResult {
  enum class Status {
    Read,
    Malformed,    // not well-formed (OPML)
    NoOutline,    // well-formed, but not of the format
    OutOfMemory,  // a part of the document needs more than the parsers may take
  };
  Status status = Status::Read;
  int line = 0;  // the line of the fault, 1 for the first; 0 where none is known
};

}  // namespace zwimport
