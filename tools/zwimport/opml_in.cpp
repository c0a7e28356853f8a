#include "tools/zwimport/opml_in.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <vector>

#include "common/convert/opml_marks.h"
#include "tools/zwimport/parser_memory.h"
#include "tools/zwimport/project_out.h"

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

// Takes the character references to NUL (&#0;, &#x00; ...) out of source:
// the parser would end a value there, cutting the rest of it. Returns how
// many went.
std::size_t DropNulReferences(std::string& source) {
  std::size_t dropped = 0;
  std::size_t out = 0;
  for (std::size_t at = 0; at < source.size();) {
    if (source.compare(at, 2, "&#") == 0) {
      std::size_t digits = at + 2;
      const bool hex = digits < source.size() && (source[digits] == 'x' || source[digits] == 'X');
      if (hex) ++digits;
      std::size_t end = digits;
      while (end < source.size() && source[end] == '0') ++end;
      if (end > digits && end < source.size() && source[end] == ';') {
        ++dropped;
        at = end + 1;
        continue;
      }
    }
    source[out++] = source[at++];
  }
  source.resize(out);
  return dropped;
}

// The declaration a prefixed name ("zw:farbe") needs ("xmlns:zw"); empty
// for a name without a prefix or with one of XML's own (xml, xmlns).
std::string DeclarationNeeded(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view prefix = name.substr(0, colon);
  if (prefix == "xml" || prefix == "xmlns") return {};
  return "xmlns:" + std::string(prefix);
}

// The mark of the declaration that the prefixed name of element or of one
// of its attributes takes from an element around it (the root, as
// outliners write them), once per prefix (declared: those marked already),
// so that what is written again is namespace-well-formed.
void AppendDeclarationFor(std::string& marks, const pugi::xml_node& element, std::string_view name,
                          bool head, std::vector<std::string>& declared) {
  const std::string declaration = DeclarationNeeded(name);
  if (declaration.empty() || element.attribute(declaration.c_str()) ||
      std::find(declared.begin(), declared.end(), declaration) != declared.end()) {
    return;
  }
  for (pugi::xml_node node = element.parent(); node; node = node.parent()) {
    if (const pugi::xml_attribute uri = node.attribute(declaration.c_str())) {
      AppendOpmlMark(marks, declaration, uri.value(), head);
      declared.push_back(declaration);
      return;
    }
  }
}

// The declarations the outline's prefixed attributes need.
void AppendInheritedDeclarations(std::string& marks, const pugi::xml_node& outline) {
  std::vector<std::string> declared;
  for (const pugi::xml_attribute& attribute : outline.attributes()) {
    AppendDeclarationFor(marks, outline, attribute.name(), false, declared);
  }
}

// The head's elements as marks of the head, each behind the declaration
// its prefixed name needs ("dc:creator" under xmlns:dc).
void AppendHead(std::string& marks, const pugi::xml_node& head) {
  std::vector<std::string> declared;
  for (const pugi::xml_node& element : head.children()) {
    if (element.type() != pugi::node_element) continue;
    AppendDeclarationFor(marks, element, element.name(), true, declared);
    AppendOpmlMark(marks, element.name(), element.child_value(), true);
  }
}

}  // namespace

ReadResult ReadOpml(std::string& source, ImportedOutline& outline, const OpmlReading& reading) {
  outline = ImportedOutline{};
  const std::size_t nulReferences = DropNulReferences(source);
  if (nulReferences > 0) {
    outline.notes.push_back("Hinweis: Das Zeichen &#0; (" + std::to_string(nulReferences) +
                            "-mal) wurde ausgelassen; ein Text kann es nicht halten");
  }
  LimitXmlMemory(reading.memory);
  pugi::xml_document document;
  // Attribute values keep their line ends: outliners write notes with raw
  // line ends as well as with references. The document is parsed where it
  // lies, so that the tree holds no second copy of it.
  const unsigned options = pugi::parse_default & ~pugi::parse_wconv_attribute;
  const pugi::xml_parse_result parsed =
      document.load_buffer_inplace(source.data(), source.size(), options,
                                   reading.utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
  LimitXmlMemory(std::numeric_limits<std::size_t>::max());
  if (parsed.status == pugi::status_out_of_memory) return {ReadResult::Status::OutOfMemory, 0};
  if (!parsed) {
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0));
    const std::string_view before =
        std::string_view(source).substr(0, std::min(offset, source.size()));
    return {ReadResult::Status::Malformed,
            1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'))};
  }
  const pugi::xml_node body = document.child("opml").child("body");
  if (!body) return {ReadResult::Status::NoOutline, 0};

  // Pre-order walk; resume keeps, per open level, the sibling to go on with.
  std::vector<pugi::xml_node> resume;
  pugi::xml_node at = body.first_child();
  std::string marks;
  bool first = true;
  for (;;) {
    while (at && !IsOutline(at)) at = at.next_sibling();
    if (!at) {
      if (resume.empty()) break;
      at = resume.back();
      resume.pop_back();
      continue;
    }
    ImportedTopic topic;
    topic.level = std::min(static_cast<int>(resume.size()) + 1, kMaxLevel);
    topic.heading = at.attribute("text").value();
    std::replace(topic.heading.begin(), topic.heading.end(), '\n', ' ');
    std::replace(topic.heading.begin(), topic.heading.end(), '\r', ' ');
    // Everything else the outline holds goes into marks at the top of its
    // text: the rest of a text too long for a heading, its other
    // attributes, and the document's head with the first outline.
    marks.clear();
    std::string rest;
    if (SplitLongHeading(topic.heading, rest)) AppendOpmlMark(marks, "text", rest);
    AppendInheritedDeclarations(marks, at);
    for (const pugi::xml_attribute& attribute : at.attributes()) {
      const std::string_view name = attribute.name();
      if (name != "text" && name != "_note") AppendOpmlMark(marks, name, attribute.value());
    }
    if (first) {
      AppendHead(marks, document.child("opml").child("head"));
      first = false;
    }
    const pugi::xml_attribute note = at.attribute("_note");
    const std::string text = note ? NoteText(note.value()) : std::string();
    if (note && text.empty() && !marks.empty()) AppendOpmlMark(marks, "_note", "");
    if (std::string_view(text).starts_with(kOpmlMark)) AppendOpmlMarkEnd(marks);
    if (note || !marks.empty()) {
      topic.hasText = true;
      topic.textStart = outline.texts.size();
      outline.texts += marks;
      outline.texts += text;
      // The marks end in a line end; the text's last line has none.
      if (text.empty() && !marks.empty()) outline.texts.pop_back();
      topic.textSize = outline.texts.size() - topic.textStart;
    }
    outline.topics.push_back(std::move(topic));
    if (pugi::xml_node child = at.first_child()) {
      resume.push_back(at.next_sibling());
      at = child;
    } else {
      at = at.next_sibling();
    }
  }
  return {};
}

}  // namespace zwimport
