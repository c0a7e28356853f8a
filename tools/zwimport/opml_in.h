// OPML documents into an outline, parsed with pugixml.
#pragma once

#include <string>
#include <string_view>

#include "tools/zwimport/imported_topic.h"

namespace zwimport {

// Every outline element below opml/body becomes a topic at its depth: text
// is the heading (line ends as blanks), _note the text, split at its line
// ends (a note that is there but empty gives an empty text; no note, no
// text). Line ends inside attribute values count as written, whether raw or
// as character references. False with the line of the fault in errorLine (0
// when the document is well-formed but no OPML) when it cannot be read.
bool ReadOpml(std::string_view source, ImportedOutline& outline, int& errorLine);

}  // namespace zwimport
