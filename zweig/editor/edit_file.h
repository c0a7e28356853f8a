// The entry to the built-in editor: a text file loaded into the program's
// editor buffer (or an empty text), edited in a framed window titled with the
// file name, saved after " Speichern (J/N)?" and released.
#pragma once

#include <cstdint>
#include <string_view>

#include "zweig/editor/editor_view.h"

struct Editor;

// Reads the file into the program's (empty) editor buffer. False when the
// file cannot be opened; the buffer is then unchanged.
bool LoadEditorFile(Editor& ed, std::string_view fileName);
// Makes the program's editor buffer empty (a new text).
void ClearEditorBuffer(Editor& ed);
// Edits the program's editor buffer in an 80x23 window at row 2 (frame and
// title in windowAttr) starting at position, which gets the final cursor.
// Asks " Speichern (J/N)?" in promptAttr when editing ends: Esc goes back to
// editing, N keeps the file, any other key writes the text to fileName. A
// save that fails (or is refused for a text held only in part) shows why and
// goes back to editing, so the text is never lost. The buffer is empty
// afterwards. While the text is open its recovery copy is kept (first
// offered when one is there, removed when editing ends).
// wrapWidth is the text width of word wrap; 0: the width of the topic that
// links the file (WrapWidthFor).
void EditFile(Editor& ed, std::string_view fileName, EditPosition& position, uint8_t windowAttr,
              uint8_t promptAttr, int wrapWidth = 0);

// The program's editor: the one that edits the texts of a run and keeps its
// settings (search and replace texts, options, insert mode) from one text to
// the next.
Editor& ProgramEditor();
