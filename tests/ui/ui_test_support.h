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
#include "tests/support/headless_session.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    idle_.Install();
  }
  void TearDown() override {
    EXPECT_TRUE(idle_.Done()) << "the program stopped waiting before every step ran";
    EndHeadlessSession();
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
  void WhenIdle(std::function<void()> inspect, std::string keys) {
    idle_.Add(std::move(inspect), std::move(keys));
  }
  // The same with input the step queues itself (PushClick ...).
  void WhenIdleInput(std::function<void()> inspect, std::function<void()> input) {
    idle_.AddInput(std::move(inspect), std::move(input));
  }

 protected:
  void InstallIdleHandler() { idle_.Install(); }

 private:
  IdleSteps idle_;
};
