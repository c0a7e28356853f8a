// The OPML writer of the exports.
#pragma once

#include <memory>

#include "tools/zwexport/document_writers.h"

namespace zwexport {

// OPML 2.0: one outline per topic, nested as the tree; text = the heading,
// _note = the linked text. What an imported outline held beside them comes
// back from the marks at the top of its text (common/convert/opml_marks):
// the rest of its text, its other attributes, and from the first topic the
// elements of the head. The note is there when the file could be read and
// holds more than marks (or a mark says it is there, empty).
std::unique_ptr<DocumentWriter> MakeOpmlWriter();

}  // namespace zwexport
