// What every screen test needs: every module in its start-up state behind the
// headless terminal, a scratch folder as the current directory, and scripted
// key input that runs whenever the program waits for a key.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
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
#include "zweig/main_loop.h"
#include "zweig/output/formatter.h"
#include "zweig/output/global_search.h"
#include "zweig/tree_view.h"

// Starts the headless terminal and puts every module back to its start-up
// state (screen, console, heap, windows, lists, menus, forms, dialogs,
// project, desktop, options and extra settings, external tables, formatter,
// global search, tree view, main loop).
inline void StartHeadlessSession() {
  StartHeadlessTerminal();
  ResetGlobalSearch();
  ResetWindows();
  ResetHeap();
  ResetVideo();
  ResetCrt();
  InitWindows();
  ResetStringLists();
  ResetMenus();
  ResetForms();
  ResetDialogs();
  ResetTreeStore();
  ResetProjectFiles();
  ResetDesktopForTests();
  ResetFormatter();
  ResetTreeView();
  ResetMainLoop();
  ClearExternalTables();
  SetDefaultOptions();
  ResetExtraSettings();
}

// Undoes what tests may leave behind and ends the headless terminal.
inline void EndHeadlessSession() {
  SetProgramRunnerForTests(nullptr);
  SetHeadlessStarvedHandler(nullptr);
  ResetGlobalSearch();
  ResetDesktopForTests();
  ResetWindows();
  ResetHeap();
  EndTerminal();
}

// Characters of columns c1..c2 of a screen row.
inline std::string ScreenRow(int row, int c1 = 1, int c2 = kScreenCols) {
  std::string s;
  for (int c = c1; c <= c2; ++c) s += static_cast<char>(PeekChar(c, row));
  return s;
}
// True when some screen row holds text.
inline bool ScreenShows(const std::string& text) {
  for (int r = 1; r <= kScreenRows; ++r) {
    if (ScreenRow(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// A fresh folder under /tmp as the current directory while it lives.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix = "zw_test") {
    previous_ = std::filesystem::current_path();
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

// Scripted keys: each step runs when the program waits for a key and none is
// queued; it inspects the screen, then its keys are delivered. Waiting with
// no step left fails the test and answers Esc.
class IdleSteps {
 public:
  void Add(std::function<void()> inspect, std::string keys) {
    steps_.push_back({std::move(inspect), std::move(keys)});
  }
  bool Done() const { return steps_.empty(); }
  // Makes this script the answer of every wait on an empty key queue.
  void Install() {
    SetHeadlessStarvedHandler([this]() { return OnStarved(); });
  }

 private:
  struct Step {
    std::function<void()> inspect;
    std::string keys;
  };
  std::deque<Step> steps_;
  int starved_ = 0;

  uint8_t OnStarved() {
    if (steps_.empty()) {
      ADD_FAILURE() << "waiting for a key that the test does not give";
      if (++starved_ > 100) std::abort();
      return 27;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.inspect) step.inspect();
    if (step.keys.empty()) return OnStarved();
    HeadlessPushKeys(std::string_view(step.keys).substr(1));
    return static_cast<uint8_t>(step.keys[0]);
  }
};
