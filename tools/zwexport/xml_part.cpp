/*
 * Builds pugixml trees and writes them out as text, into a string or into an open scratch file.
 * Element and TextElement grow a tree, and PartText writes a whole one behind the fixed
 * declaration. A large part is written in pieces instead: the open text of its envelope, then the
 * children of one fragment after another, then the close text.
 */
#include "tools/zwexport/xml_part.h"

namespace book {

namespace {

// Raw output adds no indentation or line breaks, which would otherwise count as text inside a
// paragraph.
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kPlace[] = "zweigwerk-place";

}  // namespace

pugi::xml_node Element(pugi::xml_node parent, const char* name, Attributes attributes) {
  pugi::xml_node node = parent.append_child(name);
  for (const auto& [key, value] : attributes) {
    node.append_attribute(key).set_value(value.data(), value.size());
  }
  return node;
}

pugi::xml_node TextElement(pugi::xml_node parent, const char* name, std::string_view text,
                           Attributes attributes) {
  pugi::xml_node node = Element(parent, name, attributes);
  AddText(node, text);
  return node;
}

void AddText(pugi::xml_node element, std::string_view text) {
  element.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

std::string PartText(const pugi::xml_document& doc) {
  std::string out = kDeclaration;
  StringXmlWriter writer(out);
  doc.save(writer, "", kFormat, pugi::encoding_utf8);
  return out;
}

void PrintChildren(const pugi::xml_node& node, pugi::xml_writer& out) {
  for (pugi::xml_node child : node.children()) child.print(out, "", kFormat, pugi::encoding_utf8);
}

void EmitChildren(const pugi::xml_node& node, AnonymousFile& file) {
  FileXmlWriter writer(file);
  PrintChildren(node, writer);
}

std::string Num(long long n) {
  return std::to_string(n);
}

std::string Num(std::string_view prefix, long long n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

void EmitLeadingChildren(pugi::xml_node node, AnonymousFile& file, std::size_t keep) {
  std::size_t count = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ++count;
  FileXmlWriter writer(file);
  // With five children and keep 2, three are printed and removed in order; with keep at or above
  // the count nothing happens.
  for (; count > keep; --count) {
    pugi::xml_node child = node.first_child();
    child.print(writer, "", kFormat, pugi::encoding_utf8);
    node.remove_child(child);
  }
}

Envelope EnvelopeAround(pugi::xml_document& doc, pugi::xml_node inner) {
  // An empty inner would be written as one self-closing tag with no place to split. The comment
  // forces a start and an end tag, and is removed again below so that doc stays as it was.
  pugi::xml_node place = inner.append_child(pugi::node_comment);
  place.set_value(kPlace);
  const std::string whole = PartText(doc);
  inner.remove_child(place);
  const std::string mark = std::string("<!--") + kPlace + "-->";
  const std::size_t at = whole.find(mark);
  return Envelope{whole.substr(0, at), whole.substr(at + mark.size())};
}

}  // namespace book
