// Word wrap while typing, an addition of ours behind the zweig.ini setting
// Zeilenumbruch (off in the program) and the key Ctrl-Q Z: when a line
// grows beyond the text width (the topic's width, or the global one), the
// word that crosses it moves to a new line, as a writer breaks a line; the
// blanks at the break go. A word longer than the width stands alone on its
// line, as the formatter puts it. Enter still ends a paragraph, and the
// lines so written are the lines the formatter makes of the paragraph
// (indent 0, alignment L).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct Editor;
struct EditorLine;

// What word wrap keeps between commands.
struct WrapState {
  bool lineFullShown = false;
  // Lines the wrap made since the last command that was not typing: when the
  // line above one of them breaks again, its words go in front of that line
  // rather than onto a new one, so that typing inside a line pushes its words
  // along the lines it wrapped into.
  std::vector<const EditorLine*> softLines;
};

// Where a line longer than width breaks: the first part keeps the
// characters before `firstEnd` (the blanks there go), the new line starts
// with the character at `restStart` (0-based). None when the line is not
// longer than width or holds no blank after its first word.
struct WrapBreak {
  bool found = false;
  std::size_t firstEnd = 0;
  std::size_t restStart = 0;
};
WrapBreak FindWrapBreak(std::string_view line, std::size_t width);

// The text width of a text being edited: the width of the first topic of
// the open project that links the file (any case), when it lies in 20-255,
// else the global text width.
int WrapWidthFor(std::string_view path);

// After a character was typed (or pasted): with wrap on, breaks the line as
// FindWrapBreak says, the cursor staying with its character. The words that
// move go to a new line, or in front of the line below when an earlier
// break of this typing made it; that line breaks in turn when it grows
// beyond the width.
void WrapAfterTyping(Editor& ed);
// A command other than typing ran: the lines the wrap made count as lines
// of their own again.
void ForgetSoftBreaks(Editor& ed);

// Ctrl-Q Z: wrap on or off, remembered in zweig.ini; the status line says
// which.
void ToggleWordWrap(Editor& ed);

// The status line's note of the wrap ("Umbruch bei 63") while it is on, and
// the note "Zeile voll" when a full line refused a character; cleared at
// the next key.
void DrawWrapNote(Editor& ed);
void ShowLineFullNote(Editor& ed);
void ClearLineFullNote(Editor& ed);
