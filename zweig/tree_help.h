// Help where a new writer needs it: F1 in the tree view shows every key of
// the tree view, the designed ones and ours, in a window of its own; the key
// hint (the zweig.ini setting Tastenhinweis) names the most useful of them
// on the tree view's status line.
#pragma once

#include <string>
#include <vector>

#include "common/ui/keyboard.h"

inline constexpr char kTreeHelpTitle[] = " Tasten im Projekt-Baum ";

// F1: the help window (the tree view leaves the key free).
constexpr KeyCode KeyTreeHelp = KeyF1;

// The lines of the help window: one a key, the keys in a column of their
// own; the manual's line only when the external menu offers it.
std::vector<std::string> TreeHelpLines();
// Shows the lines in a centred window until a key other than the cursor
// keys is pressed (they scroll a list longer than the window).
void ShowTreeHelp();

// The key hint's items for the status line, the most useful first.
std::vector<std::string> TreeKeyHintItems();
