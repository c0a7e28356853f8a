// Tables in the manner of the common table extension of Markdown (a header
// row, a delimiter row of dashes with optional colons, the rows below),
// which CommonMark itself reads as a paragraph. Texts keep them line for
// line: the formatter does not fill them, and the exports show them as
// they are written.
#pragma once

#include <string_view>

// True when header and delimiter (the first two lines of a paragraph) open
// such a table: the same number of cells, split at pipes that are not
// escaped, every cell of delimiter dashes with an optional colon at either
// end, and a pipe in one of the two lines.
bool OpensTable(std::string_view header, std::string_view delimiter);
