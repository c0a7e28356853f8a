/*
 * Swaps the plain terminal for a full screen and back, ending the running one before starting the
 * next.
 */
#include "common/ui/full_screen.h"

#include "common/host/terminal.h"
#include "common/ui/window.h"

void EnterFullScreen(bool fullScreen) {
  if (!fullScreen) return;
  EndTerminal();
  if (!StartCursesTerminal()) StartPlainTerminal();
  InitWindows();
}

void LeaveFullScreen(bool fullScreen) {
  if (!fullScreen) return;
  EndTerminal();
  StartPlainTerminal();
}
