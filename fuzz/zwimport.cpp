// A Markdown or OPML document as zwimport's readers meet it. Input: a byte
// choosing the reader (even: Markdown, odd: OPML; for Markdown the rest of
// the byte gives the size of the pieces it is read in a second time), then
// the document. The outline read must start at level 1, go at most one
// level deeper from topic to topic, hold headings of one line and texts
// within the document, and be the same whatever the pieces; the texts told
// while reading must be the topics' texts in their order.
#include <string>
#include <string_view>
#include <vector>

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
    zwimport::ImportedOutline pieces;
    const std::size_t pieceBytes = 1 + (data[0] >> 1);
    std::vector<std::string_view> told;
    fuzz::Check(zwimport::ReadMarkdown(
                    source, "Vorwort", pieces, {.pieceBytes = pieceBytes},
                    [&told](std::string_view text) {
                      told.push_back(text);
                    }).status == zwimport::ReadResult::Status::Read,
                "a document read whole but not in pieces");
    // The texts told while reading are the topics' texts, in their order.
    std::size_t t = 0;
    for (const zwimport::ImportedTopic& topic : pieces.topics) {
      if (!topic.hasText) continue;
      fuzz::Check(t < told.size() && told[t].data() == pieces.Text(topic).data() &&
                      told[t].size() == topic.textSize,
                  "a text told other than the topic's");
      ++t;
    }
    fuzz::Check(t == told.size(), "a text told that no topic has");
    fuzz::Check(pieces.topics.size() == outline.topics.size(), "other topics in pieces");
    for (std::size_t i = 0; i < outline.topics.size() && i < pieces.topics.size(); ++i) {
      const zwimport::ImportedTopic& a = outline.topics[i];
      const zwimport::ImportedTopic& b = pieces.topics[i];
      fuzz::Check(a.level == b.level && a.heading == b.heading && a.hasText == b.hasText &&
                      a.fill == b.fill && outline.Text(a) == pieces.Text(b),
                  "another topic in pieces");
    }
  } else {
    if (zwimport::ReadOpml(source, outline).status != zwimport::ReadResult::Status::Read) return 0;
  }
  int previous = 0;
  for (const zwimport::ImportedTopic& topic : outline.topics) {
    fuzz::Check(topic.level >= 1 && topic.level <= previous + 1, "a level out of order");
    fuzz::Check(topic.heading.find_first_of("\r\n") == std::string::npos,
                "a heading of several lines");
    fuzz::Check(topic.hasText || topic.textSize == 0, "a text without a file");
    fuzz::Check(topic.textStart + topic.textSize <= outline.texts.size(), "a text out of bounds");
    previous = topic.level;
  }
  return 0;
}
