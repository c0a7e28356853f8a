// The editor's command keys, as data: one table for the control keys, one
// for the keys after Ctrl-Q and one for the keys after Ctrl-K. A new command
// is one line in its table (and its function in the module of its job).
#pragma once

#include <cstdint>
#include <span>

struct Editor;

// A command key: the letter of a control key alone (Ctrl-A is 'A'), or the
// letter of the second key after a prefix (either case or its control code).
struct EditorCommandKey {
  char letter;
  // Works while a block is being marked (its positions are chosen with the
  // cursor): the movements. Every other command waits until the block is
  // marked.
  bool whileMarking;
  void (*run)(Editor& ed);
};

// The tables (for the help texts and for tests).
std::span<const EditorCommandKey> ControlKeyCommands();
std::span<const EditorCommandKey> QuickCommands();  // after Ctrl-Q
std::span<const EditorCommandKey> BlockCommands();  // after Ctrl-K

// The command letter of a key: a control code, a capital or a small letter
// all name the same letter. 0 for any other key.
char CommandLetter(uint8_t key);

// Runs the command of a control key (1-31) from its table; a key without a
// command does nothing. While a block is being marked only those that work
// then run.
void RunCommand(Editor& ed, uint8_t key);

// The Ctrl-Q prefix: "^Q" on the prompt row (with a status line), the
// second key (the help menu's preset, used up, or one read with
// ReadEditorKey) and its command.
void RunQuickPrefix(Editor& ed);
