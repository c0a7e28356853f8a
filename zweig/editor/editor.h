// The editor: everything an editing of a text works on, in one object that
// every module of the editor is given (Editor& ed): the view and its
// cursor, the settings kept from one text to the next, the text, the undo
// history, the recovery copy and what word wrap keeps. The program has one
// (ProgramEditor, edit_file.h); a test may make its own.
#pragma once

#include <cstdint>

#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"
#include "zweig/editor/editor_wrap.h"

struct Editor {
  EditorView view;
  EditorSettings settings;
  EditorBuffer text;
  TextLoad textLoad = TextLoad::kComplete;
  // Counts every allocation and release of a line or a line text, so that a
  // text whose count has not moved has not changed but in the line buffer.
  uint64_t textGeneration = 0;
  // The bytes held back for the write-back of the current line, or null.
  void* writeBackReserve = nullptr;
  UndoHistory undo;
  TextRecovery recovery;
  WrapState wrap;
};
