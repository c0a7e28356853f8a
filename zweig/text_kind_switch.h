// Switching the open project's texts between plain texts and Markdown texts
// (F6 in the tree view): a question in a " Warnung " window that tells the
// present kind, then the new kind written to the project's text-kind file.
#pragma once

#include <string>

#include "common/project/text_kind.h"

// The question asked when the texts are of kind current (CP437).
std::string TextKindQuestion(TextKind current);

// Asks and, on J, switches the kind of Options.globalPath +
// Options.projectName. A text-kind file that cannot be read, or the new one
// not written, is told in a message; the kind stays as it was then.
void SwitchTextKind();
