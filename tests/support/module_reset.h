// Every module of the programs back in its start-up state: screen, console,
// heap, windows, lists, menus, forms, dialogs, project, desktop, options and
// extra settings, external tables, formatter, global search, tree view, main
// loop, the spell checker, the writing targets and the remembered file
// stamps. Shared by the tests and the fuzz
// targets; the terminal is started by the caller.
#pragma once

#include "common/host/crt.h"
#include "common/host/file_stamp.h"
#include "common/host/heap.h"
#include "common/host/recovery_hook.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/menu.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"
#include "zweig/main_loop.h"
#include "zweig/output/formatter.h"
#include "zweig/output/global_search.h"
#include "zweig/project_history.h"
#include "zweig/project_recovery.h"
#include "zweig/spell/program_speller.h"
#include "zweig/tree_view.h"
#include "zweig/writing_targets.h"

inline void ResetEveryModule() {
  // Windows that modules hold are closed before the ring is emptied.
  ResetDesktopForTests();
  ResetTreeView();
  ResetWindows();
  ResetHeap();
  ResetVideo();
  ResetCrt();
  InitWindows();
  ResetDialogs();
  ResetProjectFiles();
  ResetEditor(ProgramEditor());  // with its undo history and recovery copy
  ResetRecoveryHook();
  ResetProjectRecovery();
  ResetProjectHistory();
  ClearExternalTables();
  SetDefaultOptions();
  ResetExtraSettings();
  ResetProgramSpeller();
  ResetWritingTargets();
  ForgetStamps();
}
