// The full-screen terminal drawn through ncursesw. Only this module includes
// the curses headers; terminal.cpp drives it.
#pragma once

#include <string>
#include <vector>

#include "common/host/keys.h"
#include "common/host/screen_painter.h"
#include "common/host/term_render.h"

// What terminfo says of a terminal type: usable, not known (no
// description), or known but unable to address the cursor (dumb, hardcopy).
enum class TerminalTypeCheck { Usable, Unknown, NoCursor };
TerminalTypeCheck CheckTerminalType(const char* name);

// The capabilities of the terminal type's description, for a painter
// (false when terminfo does not know the type). Not while curses runs.
bool TermCapsFor(const char* type, TermCaps& caps);

// Starts curses on stdin/stdout (raw, no echo, no curses key decoding).
// A type terminfo does not know (or TERM unset) runs with the first xterm
// description the machine has, which TERM then names for programs started
// from here. False when the terminal cannot be driven.
bool CursesOpen();
// Why the last CursesOpen refused the terminal type (Usable: it did not),
// and the TERM it refused.
TerminalTypeCheck CursesRefusal(std::string& type);
// Ends curses and gives the terminal back. Safe when not open.
void CursesClose();
bool CursesIsOpen();

// Sends the cells of the video memory that changed since the last call
// (all of them with `full`), then places the hardware cursor.
void CursesPresent(bool full);
// Takes the terminal's new size and repaints everything.
void CursesResize();

// Normal screen and cooked mode for another program, and back (repainted).
void CursesSuspend();
void CursesResume();

void CursesBeep();
ColorDepth CursesColorDepth();

// The key sequences of the terminal's terminfo entry that start with Esc.
std::vector<KeySequence> CursesKeyTable();
// Bytes that put the terminal back to normal (cursor to the last line,
// normal attributes, visible cursor, normal screen), for a signal handler.
std::string CursesRestoreBytes();
