// The XML parts of the document formats, made with pugixml: whole parts as
// text, and large parts in pieces (the envelope of the part around the
// fragments of one chapter after another).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "common/host/anonymous_file.h"

namespace book {

class StringXmlWriter : public pugi::xml_writer {
 public:
  explicit StringXmlWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

class FileXmlWriter : public pugi::xml_writer {
 public:
  explicit FileXmlWriter(AnonymousFile& file) : file_(file) {}
  void write(const void* data, size_t size) override {
    file_.Write(std::string_view(static_cast<const char*>(data), size));
  }

 private:
  AnonymousFile& file_;
};

// A number as attribute text, behind a prefix ("k12"). The prefix goes
// first and the number is appended: GCC 12 takes a short literal put in
// front of a string for an overlapping copy (-Wrestrict) in Release builds.
std::string Num(long long n);
std::string Num(std::string_view prefix, long long n);

using Attributes = std::initializer_list<std::pair<const char*, std::string_view>>;

// Adds the element name to parent, with attributes in the order given.
pugi::xml_node Element(pugi::xml_node parent, const char* name, Attributes attributes = {});
// The same with text inside.
pugi::xml_node TextElement(pugi::xml_node parent, const char* name, std::string_view text,
                           Attributes attributes = {});
// Adds text to the element.
void AddText(pugi::xml_node element, std::string_view text);

// A whole part: the declaration (UTF-8, standalone) and the document.
std::string PartText(const pugi::xml_document& doc);
// The children of node, as they are written inside a part.
void PrintChildren(const pugi::xml_node& node, pugi::xml_writer& out);

// The children of node appended to a part being written into file.
void EmitChildren(const pugi::xml_node& node, AnonymousFile& file);
// The same for all children but the last keep ones, which are then taken
// out of node: a chapter written block by block is never held whole.
void EmitLeadingChildren(pugi::xml_node node, AnonymousFile& file, std::size_t keep = 0);

// A part written in pieces: the text before and after the place where the
// pieces go, which is the element inner (inside doc) left empty.
struct Envelope {
  std::string open, close;
};
Envelope EnvelopeAround(pugi::xml_document& doc, pugi::xml_node inner);

}  // namespace book
