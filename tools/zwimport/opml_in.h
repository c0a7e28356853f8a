// OPML documents into an outline, parsed with pugixml.
#pragma once

#include <string>
#include <string_view>

#include "tools/zwimport/imported_topic.h"
#include "tools/zwimport/parser_memory.h"

namespace zwimport {

// Every outline element below opml/body becomes a topic at its depth: text
// is the heading (line ends as blanks), _note the text, split at its line
// ends (a note that is there but empty gives an empty text; no note, no
// text). Line ends inside attribute values count as written, whether raw or
// as character references. What else the outline holds goes into marks at
// the top of its text (common/convert/opml_marks): the rest of a text
// longer than a heading takes (cut at a word), its other attributes, and
// with the first outline the elements of the document's head. A reference
// to the character 0 (&#0;), which would end a value, is left out with a
// note. The document is parsed in source itself (which it changes), as
// UTF-8 when utf8 is set (whatever it declares), its tree within memory
// bytes.
struct OpmlReading {
  bool utf8 = false;
  std::size_t memory = ParserMemoryLimit();
};
ReadResult ReadOpml(std::string& source, ImportedOutline& outline, const OpmlReading& reading = {});

}  // namespace zwimport
