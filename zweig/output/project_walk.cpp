/*
 * Opens a titled progress window on construction, writes a line per file name into it, and polls
 * the keyboard without waiting.
 */
#include "zweig/output/project_walk.h"

#include <string>

#include "common/host/crt.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"
#include "zweig/config/options.h"

namespace {

constexpr char kProgressTitle[] = " Aktuelle Datei ";
constexpr char kProgressFile[] = " Datei: ";

}  // namespace

ProgressWindow::ProgressWindow()
    : window_(OpenWindow(0, 0, 23, 10, Colors.treeText, kProgressTitle)) {
  if (window_ != nullptr) ClrScr();
}

void ProgressWindow::Show(std::string_view fileName) {
  // Without its window the line would land in whatever window is active.
  if (window_ == nullptr) return;
  std::string line = kProgressFile;
  line += fileName;
  CrtWriteLn(line);
}

bool KeyStopsWalk() {
  if (!KeyPressed()) return false;
  // Reached only with a key waiting; taking it here keeps it from the next reader.
  ReadKeyCode();
  return true;
}
