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
#include "common/host/file_stamp.h"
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
#include "tests/support/file_faults.h"
#include "tests/support/module_reset.h"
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
  ResetEveryModule();
}

// Undoes what tests may leave behind: every module back in its start-up
// state, then the headless terminal ended.
inline void EndHeadlessSession() {
  SetProgramRunnerForTests(nullptr);
  SetHeadlessStarvedHandler(nullptr);
  SetHeadlessIdleHandler(nullptr);
  ResetEveryModule();
  EndTerminal();
}

// The headless session while the object lives: started with every module in
// its start-up state, and ended however the test ends (a failed ASSERT
// included), so that nothing a test did reaches the next one.
class HeadlessSession {
 public:
  HeadlessSession() { StartHeadlessSession(); }
  ~HeadlessSession() { EndHeadlessSession(); }
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;
};

// A folder as the current directory while the object lives.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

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

// The mouse as the terminal reports it, on a 1-based screen cell: a click
// of the left button (press and release) `afterMs` after the input before
// it (two clicks on one cell within 400 ms are a double click), and a step
// of the wheel.
inline void PushClick(int col, int row, int afterMs = 1000) {
  HeadlessPushMouse({MouseReport::Press, 0, col, row}, afterMs);
  HeadlessPushMouse({MouseReport::Release, 0, col, row}, 50);
}
inline void PushDoubleClick(int col, int row) {
  PushClick(col, row);
  PushClick(col, row, 100);
}
inline void PushWheel(bool up, int col, int row) {
  HeadlessPushMouse({MouseReport::Press, up ? 64 : 65, col, row}, 1000);
}

// A fresh folder as the current directory while it lives (on a memory file
// system where there is one, since saves sync their files to the disk).
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix = "zw_test") {
    previous_ = std::filesystem::current_path();
    std::string pattern = FastScratchBase() + "/" + prefix + "_XXXXXX";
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

// Scripted input: each step runs when the program waits for a key and
// nothing it reads is queued; it inspects the screen, then its keys are
// delivered, or the input it queues itself (the mouse: PushClick ...).
// Input the waiting reader does not take (the mouse, for a reader of keys)
// is dropped and the next step runs. Waiting with no step left fails the
// test and answers Esc.
class IdleSteps {
 public:
  void Add(std::function<void()> inspect, std::string keys) {
    steps_.push_back({std::move(inspect), std::move(keys), nullptr});
  }
  void AddInput(std::function<void()> inspect, std::function<void()> input) {
    steps_.push_back({std::move(inspect), {}, std::move(input)});
  }
  bool Done() const { return steps_.empty(); }
  // Makes this script the answer of every wait on an empty key queue.
  void Install() {
    SetHeadlessIdleHandler([this]() { OnIdle(); });
  }

 private:
  struct Step {
    std::function<void()> inspect;
    std::string keys;
    std::function<void()> input;
  };
  std::deque<Step> steps_;
  int starved_ = 0;

  void OnIdle() {
    if (steps_.empty()) {
      ADD_FAILURE() << "waiting for a key that the test does not give";
      if (++starved_ > 100) std::abort();
      HeadlessPushKeys("\x1b");
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.inspect) step.inspect();
    HeadlessPushKeys(step.keys);
    if (step.input) step.input();
  }
};
