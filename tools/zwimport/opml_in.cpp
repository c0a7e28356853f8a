/*
 * Has pugixml parse the whole document, then walks the elements below opml/body and appends one
 * topic per outline element in document order. No tree is built: topics are related only by their
 * order and level. The outline is emptied first, so a failed read leaves it without topics.
 */
#include "tools/zwimport/opml_in.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <vector>

namespace zwimport {

namespace {

bool IsOutline(const pugi::xml_node& node) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), "outline") == 0;
}

// A note's text, its line ends as "\n".
std::string NoteText(std::string_view note) {
  std::string text;
  text.reserve(note.size());
  for (std::size_t i = 0; i < note.size(); ++i) {
    // Only the "\r" of a CR LF pair is dropped: "a\r\nb" becomes "a\nb", while a lone "\r" stays.
    if (note[i] == '\r' && i + 1 < note.size() && note[i + 1] == '\n') continue;
    text += note[i];
  }
  return text;
}

}  // namespace

bool ReadOpml(std::string_view source, ImportedOutline& outline, int& errorLine) {
  outline = ImportedOutline{};
  errorLine = 0;
  pugi::xml_document document;
  // Attribute values keep their line ends: outliners write notes with raw
  // line ends as well as with references.
  const unsigned options = pugi::parse_default & ~pugi::parse_wconv_attribute;
  const pugi::xml_parse_result parsed = document.load_buffer(source.data(), source.size(), options);
  if (!parsed) {
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0));
    const std::string_view before = source.substr(0, std::min(offset, source.size()));
    errorLine = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    return false;
  }
  const pugi::xml_node body = document.child("opml").child("body");
  if (!body) return false;

  // Pre-order walk; resume keeps, per open level, the sibling to go on with.
  std::vector<pugi::xml_node> resume;
  pugi::xml_node at = body.first_child();
  for (;;) {
    while (at && !IsOutline(at)) at = at.next_sibling();
    if (!at) {
      if (resume.empty()) break;
      at = resume.back();
      resume.pop_back();
      continue;
    }
    ImportedTopic topic;
    // resume has one entry per open parent, so a child of body gets level 1 and its child level 2;
    // anything deeper than kMaxLevel stays at kMaxLevel.
    topic.level = std::min(static_cast<int>(resume.size()) + 1, kMaxLevel);
    topic.heading = at.attribute("text").value();
    std::replace(topic.heading.begin(), topic.heading.end(), '\n', ' ');
    std::replace(topic.heading.begin(), topic.heading.end(), '\r', ' ');
    if (const pugi::xml_attribute note = at.attribute("_note")) {
      topic.hasText = true;
      topic.text = NoteText(note.value());
    }
    outline.topics.push_back(std::move(topic));
    if (pugi::xml_node child = at.first_child()) {
      // The sibling may be null. Popping it then leads straight to the next pop, which closes
      // several levels in a row.
      resume.push_back(at.next_sibling());
      at = child;
    } else {
      at = at.next_sibling();
    }
  }
  return true;
}

}  // namespace zwimport
