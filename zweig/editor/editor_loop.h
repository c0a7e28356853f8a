// The built-in editor's key reader and command loop: extended keys become the
// editor's control codes (some with a second key pushed back), the control
// keys with the prefixes Ctrl-Q, Ctrl-K and Ctrl-P run the editing, block and
// search commands, and F1 offers the commands in a help menu.
#pragma once

#include <cstdint>
#include <string>

#include "zweig/editor/editor_view.h"

struct Editor;

// Key codes of the editor: 1-31 control codes, 27 Esc, 32-254 characters to
// be typed, 255 the help key, 0 an extended key that is not translated.
inline constexpr uint8_t kEditorEsc = 27;
inline constexpr uint8_t kEditorHelpKey = 255;
// "Nothing": what the help menu gives when it is left without a choice.
inline constexpr uint8_t kEditorNoCommand = 2;

// uint8_t ReadEditorKey() is declared with the view (editor_view.h): the
// pushback first, then the keyboard with the extended keys translated.

// Empties the key pushback (program start).
void ClearKeyPushback(Editor& ed);

// Edits buffer in the active window until Esc or Ctrl-K D/M/Q/S/X. width and
// height give the text area, statusLine selects the status line on window
// row 1. position is updated in place; on return the current line has been
// written back and position holds the final cursor.
void RunEditor(Editor& ed, EditorBuffer& buffer, EditPosition& position, int width, int height,
               bool statusLine);

// The F1 menu: returns the chosen command's key (kEditorNoCommand when none
// was chosen) and sets secondKey for a prefix command (else leaves it 0).
uint8_t ShowEditorHelp(uint8_t& secondKey);

// The help menu's command string -> key and second key. Unknown or empty
// strings give kEditorNoCommand.
uint8_t EditorHelpCommandKey(const std::string& command, uint8_t& secondKey);
