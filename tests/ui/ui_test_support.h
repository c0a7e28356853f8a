// Shared fixture of the UI toolkit tests: headless terminal, every module
// back in its start-up state, and helpers to read the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/ui/menu.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessTerminal();
    ResetWindows();
    ResetHeap();
    ResetVideo();
    ResetCrt();
    InitWindows();
    ResetStringLists();
    ResetMenus();
    InstallIdleHandler();
  }
  void TearDown() override {
    EXPECT_TRUE(idleSteps_.empty()) << "the program stopped waiting before every step ran";
    SetHeadlessStarvedHandler(nullptr);
    ResetWindows();
    ResetHeap();
    EndTerminal();
  }

  static std::string Screen() {
    return std::string(reinterpret_cast<const char*>(VideoMemory()), kVideoBytes);
  }
  // Characters of columns c1..c2 on a row.
  static std::string Text(int row, int c1, int c2) {
    std::string s;
    for (int c = c1; c <= c2; ++c) s += static_cast<char>(PeekChar(c, row));
    return s;
  }
  // Fills the screen with a pattern so that restored cells can be told apart.
  static void FillPattern() {
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c)
        PokeCell(c, r, static_cast<uint8_t>('A' + (r * 7 + c) % 26),
                 static_cast<uint8_t>((r + c) % 0x7F + 1));
  }
  // Steps run one after another whenever the program waits for a key and the
  // queue is empty: each inspects the screen, then its keys are delivered.
  // Waiting with no step left fails the test and answers Esc.
  void WhenIdle(std::function<void()> inspect, std::string keys) {
    idleSteps_.push_back({std::move(inspect), std::move(keys)});
  }

 private:
  struct IdleStep {
    std::function<void()> inspect;
    std::string keys;
  };
  std::deque<IdleStep> idleSteps_;
  int starved_ = 0;

  uint8_t OnStarved() {
    if (idleSteps_.empty()) {
      ADD_FAILURE() << "waiting for a key that the test does not give";
      if (++starved_ > 100) std::abort();
      return 27;
    }
    IdleStep step = std::move(idleSteps_.front());
    idleSteps_.pop_front();
    if (step.inspect) step.inspect();
    if (step.keys.empty()) return OnStarved();
    HeadlessPushKeys(std::string_view(step.keys).substr(1));
    return static_cast<uint8_t>(step.keys[0]);
  }

 protected:
  void InstallIdleHandler() {
    SetHeadlessStarvedHandler([this]() { return OnStarved(); });
  }
};
