// The changes of one text against now, on the whole 80x25 screen: the
// lines taken out since the snapshot and those put in since, with three
// unchanged lines around them, in colours of the active scheme (taken out:
// `message`, put in: `menuHot`, the rest: `treeText`), each marked "-" or
// "+" as well. Up, Down, PgUp, PgDn, Home, End and the mouse wheel move
// through them, Left and Right move the lines sideways; Esc (or Enter)
// closes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/versions/text_changes.h"

// The lines as shown, each cut or filled to width, from column `from` of
// its text on; runs as "Zeile N (vorher M)".
std::string ChangeLineText(const versions::ChangeLine& line, std::size_t from, std::size_t width);

// Shows changes under title until Esc; "no changes" when there are none.
void ShowTextChanges(std::string_view title, const std::vector<versions::ChangeLine>& changes);
