// A Markdown or OPML document as zwimport's readers meet it. Input: a byte
// choosing the reader (even: Markdown, odd: OPML), then the document. The
// outline read must start at level 1, go at most one level deeper from
// topic to topic, and hold headings of one line.
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/zwimport/markdown_in.h"
#include "tools/zwimport/opml_in.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
  zwimport::ImportedOutline outline;
  if ((data[0] & 1) == 0) {
    if (zwimport::ReadMarkdown(source, "Vorwort", outline).status !=
        zwimport::ReadResult::Status::Read) {
      return 0;
    }
  } else {
    if (zwimport::ReadOpml(source, outline).status != zwimport::ReadResult::Status::Read) return 0;
  }
  int previous = 0;
  for (const zwimport::ImportedTopic& topic : outline.topics) {
    fuzz::Check(topic.level >= 1 && topic.level <= previous + 1, "a level out of order");
    fuzz::Check(topic.heading.find_first_of("\r\n") == std::string::npos,
                "a heading of several lines");
    fuzz::Check(topic.hasText || topic.text.empty(), "a text without a file");
    previous = topic.level;
  }
  return 0;
}
