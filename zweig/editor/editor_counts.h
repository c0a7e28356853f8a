// Words and characters of the text being edited, counted as the print file
// would print the text once it is saved; shown in the " Umfang " window.
#pragma once

#include "common/project/word_count.h"

struct Editor;

// The count of the editor's buffer, the current line as it stands in the line
// buffer without trailing blanks (as it is written back and saved).
TextCount EditorTextCount(Editor& ed);
// Shows the count in the " Umfang " window until a key is pressed.
void ShowEditorCounts(Editor& ed);
