// The entry to the built-in editor: a text file loaded into the program's
// editor buffer (or an empty text), edited in a framed window titled with the
// file name, saved after " Speichern (J/N)?" and released.
#pragma once

#include <cstdint>
#include <string_view>

#include "zweig/editor/editor_view.h"

// Reads the file into the program's (empty) editor buffer. False when the
// file cannot be opened; the buffer is then unchanged.
bool LoadEditorFile(std::string_view fileName);
// How the program's editor buffer was loaded: only LoadEditorFile sets it
// (reading a file into the text with Ctrl-K R does not), ClearEditorBuffer
// makes it complete. A text held only in part is never saved over its file.
extern TextLoad EditorTextLoad;
// Makes the program's editor buffer empty (a new text).
void ClearEditorBuffer();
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
void EditFile(std::string_view fileName, EditPosition& position, uint8_t windowAttr,
              uint8_t promptAttr, int wrapWidth = 0);
