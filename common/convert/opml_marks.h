// What an OPML outline holds beside its text and its note, kept at the top
// of a topic's text as mark lines, so that it stays with the topic through
// every change of the tree and comes back out in an OPML export:
//
//   #opml text=the rest of a text too long for a heading
//   #opml xmlUrl=https://example.org/feed
//   #opml-head title=Plan
//   #opml+ and so on: a value too long for one line goes on here
//   #opml _note=
//   #opml
//
// "#opml NAME=VALUE" is an attribute of the outline; the name text holds
// the rest of its text, which the heading could not take, and _note says
// that the outline has a note although it is empty. "#opml-head NAME=VALUE"
// is an element of the document's head (in the first topic's text);
// "#opml-head xmlns:P=URI" declares the prefix P that a head element's
// name uses.
// "#opml+VALUE" goes on with the value of the line before. A line "#opml"
// alone ends the marks (written when the note itself begins with "#opml");
// the first line that is no mark ends them too and begins the note.
// Values are written as the characters CP437 has (UTF-8 before the texts
// are converted), "&amp;" for "&", and "&#N;" for every character that
// CP437 has no code for, that does a job in a text, or is a blank at the
// end of a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kOpmlMark = "#opml";
// The longest mark line: a line of a DOS text.
inline constexpr std::size_t kMaxOpmlMarkLine = 255;

struct OpmlAttribute {
  std::string name;   // UTF-8
  std::string value;  // UTF-8
};

// The mark lines of an attribute (head: of the head), UTF-8, each ending
// in "\n", each at most kMaxOpmlMarkLine characters once converted to
// CP437.
void AppendOpmlMark(std::string& out, std::string_view name, std::string_view value,
                    bool head = false);
// The line that ends the marks, "#opml\n".
void AppendOpmlMarkEnd(std::string& out);

// Reads the marks from the lines at the top of a text (CP437).
class OpmlMarkReader {
 public:
  // Takes the next line of the text. False when it is no mark (nor the end
  // line): the marks ended before it, and it is the note's first line.
  // After that every line is the note's.
  bool Take(std::string_view cp437);

  bool Any() const { return any_; }
  const std::string& TextRest() const { return textRest_; }  // "" when none
  bool EmptyNote() const { return emptyNote_; }
  const std::vector<OpmlAttribute>& Attributes() const { return attributes_; }
  const std::vector<OpmlAttribute>& Head() const { return head_; }

 private:
  bool ended_ = false;
  bool any_ = false;
  bool emptyNote_ = false;
  std::string textRest_;
  std::vector<OpmlAttribute> attributes_, head_;
  std::string* last_ = nullptr;  // the value a "#opml+" line goes on with
};

// A name fit for an XML element or attribute: ASCII letters, digits and
// "_-.:", not starting with a digit, "-" or ".".
bool IsXmlName(std::string_view name);
