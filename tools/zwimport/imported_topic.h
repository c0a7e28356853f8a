// The outline read from a document, before it becomes a project.
#pragma once

#include <string>
#include <vector>

namespace zwimport {

// The project files hold levels as signed 16-bit numbers: deeper outlines
// are kept at this level.
constexpr int kMaxLevel = 32767;

// One topic, its texts in UTF-8.
struct ImportedTopic {
  int level = 1;         // 1 for a chapter, at most one more than the topic before
  std::string heading;   // one line
  bool hasText = false;  // a linked text file is made for it (perhaps empty)
  std::string text;      // its lines joined by "\n"; empty for none
};

struct ImportedOutline {
  std::vector<ImportedTopic> topics;
  // The headings may carry the numbers of an exported document, to be taken
  // off where they are the numbers the topics get.
  bool numberedHeadings = false;
  // What the reader changed on the way, as lines for the console (CP437).
  std::vector<std::string> notes;
};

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
