// The groff input of a chapter of a PDF book: its heading (macro .ZH with
// the chapter's index, an outline entry) and its blocks in ms requests.
// Text never stands where groff would read a request or an escape: every
// text line begins with \&, and a backslash or quote of the text is a
// named glyph.
#pragma once

#include <string>

#include "tools/zwexport/book_model.h"

namespace book {

std::string GroffChapter(const Chapter& chapter);

}  // namespace book
