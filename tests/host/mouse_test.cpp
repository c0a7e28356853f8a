// Mouse reports from the terminal's bytes to what the readers get.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/host/key_queue.h"
#include "common/host/keys.h"
#include "common/host/term_input.h"

namespace {

using Action = MouseReport::Action;

struct ReportCase {
  const char* what;
  std::string bytes;
  std::optional<MouseReport> report;  // none: swallowed without a report
};

// Reports as real terminals send them: xterm, tmux, VTE and kitty in the SGR
// form (mode 1006), the Linux console (gpm) and terminals without 1006 in the
// X10 form, whose three bytes are raw values + 32.
const ReportCase kReports[] = {
    {"SGR left press", "\x1b[<0;10;5M", MouseReport{Action::Press, 0, 10, 5}},
    {"SGR left release", "\x1b[<0;10;5m", MouseReport{Action::Release, 0, 10, 5}},
    {"SGR middle press", "\x1b[<1;1;1M", MouseReport{Action::Press, 1, 1, 1}},
    {"SGR right press", "\x1b[<2;80;25M", MouseReport{Action::Press, 2, 80, 25}},
    {"SGR wheel up", "\x1b[<64;40;12M", MouseReport{Action::Press, 64, 40, 12}},
    {"SGR wheel down", "\x1b[<65;40;12M", MouseReport{Action::Press, 65, 40, 12}},
    {"SGR Ctrl-click", "\x1b[<16;3;4M", MouseReport{Action::Press, 0, 3, 4}},
    {"SGR Shift-Alt wheel", "\x1b[<76;3;4M", MouseReport{Action::Press, 64, 3, 4}},
    {"SGR drag", "\x1b[<32;11;5M", MouseReport{Action::Motion, 0, 11, 5}},
    {"SGR wide terminal", "\x1b[<0;300;90M", MouseReport{Action::Press, 0, 300, 90}},
    {"X10 left press", "\x1b[M *%", MouseReport{Action::Press, 0, 10, 5}},
    {"X10 release", "\x1b[M#*%", MouseReport{Action::Release, 3, 10, 5}},
    {"X10 wheel up", "\x1b[M`!!", MouseReport{Action::Press, 64, 1, 1}},
    {"X10 wheel down", "\x1b[Ma!!", MouseReport{Action::Press, 65, 1, 1}},
    {"X10 column 200 (a raw byte)", "\x1b[M \xe8%", MouseReport{Action::Press, 0, 200, 5}},
    {"X10 beyond column 223", std::string("\x1b[M \0%", 6), MouseReport{Action::Press, 0, 0, 5}},
    {"1015 form (never asked for)", "\x1b[32;10;5M", std::nullopt},
    {"SGR form gone wrong", "\x1b[<0;10M", std::nullopt},
};

TEST(MouseDecode, ReportsOfRealTerminals) {
  for (const ReportCase& c : kReports) {
    SCOPED_TRACE(std::string(c.what) + " " + testing::PrintToString(c.bytes));
    // A key follows: exactly the report's bytes go, and none is a key.
    KeyDecode d = DecodeKey(c.bytes + "z", false);
    EXPECT_EQ(d.status, KeyDecode::Complete);
    EXPECT_EQ(d.consumed, c.bytes.size());
    EXPECT_EQ(d.pcBytes, "");
    EXPECT_EQ(d.mark == KeyDecode::Mouse, c.report.has_value());
    if (c.report) {
      EXPECT_EQ(d.mouse, *c.report);
    }
  }
  // Cut off: wait for the rest, give up when no more comes.
  for (const std::string partial : {"\x1b[<0;10", "\x1b[M", "\x1b[M *"}) {
    SCOPED_TRACE(testing::PrintToString(partial));
    EXPECT_EQ(DecodeKey(partial, false).status, KeyDecode::NeedMore);
    KeyDecode d = DecodeKey(partial, true);
    EXPECT_EQ(d.consumed, partial.size());
    EXPECT_EQ(d.pcBytes, "");
  }
}

std::string Describe(const MouseEvent& e) {
  const char* kinds[] = {"none", "click", "double", "up", "down"};
  return std::string(kinds[e.kind]) + "@" + std::to_string(e.col) + "," + std::to_string(e.row);
}

// What a reader reads from the terminal's bytes: keys, and with `mouse`
// the mouse events in [brackets].
std::string ReadAll(const std::string& bytes, bool mouse) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  TermInput input;
  input.Reset(fds[0]);
  std::string out;
  while (!input.Exhausted(PasteUse::None, mouse)) {
    if (!input.KeyReady(PasteUse::None, mouse)) {
      input.WaitForKey(50, -1, PasteUse::None, mouse);
      continue;
    }
    MouseEvent event;
    const uint8_t key = input.TakeByte(PasteUse::None, nullptr, mouse ? &event : nullptr);
    out += event.kind == MouseEvent::None ? std::string(1, static_cast<char>(key))
                                          : "[" + Describe(event) + "]";
  }
  close(fds[0]);
  return out;
}

TEST(MouseQueue, OnlyAMouseReaderSeesTheScreensClicksAndWheel) {
  const std::string bytes =
      "a\x1b[<0;10;5M\x1b[<0;10;5m"  // a click and its release
      "\x1b[<2;10;5M\x1b[<2;10;5m"   // the right button
      "\x1b[<32;11;5M"               // a drag
      "\x1b[<65;80;25M"              // the wheel on the last cell
      "\x1b[<0;81;5M\x1b[<64;3;26M"  // beyond the 80x25 screen
      "\x1b[M *%b";                  // X10 form
  EXPECT_EQ(ReadAll(bytes, false), "ab");
  // The two clicks at 10,5 came in one read, at once: a double click.
  EXPECT_EQ(ReadAll(bytes, true), "a[click@10,5][down@80,25][double@10,5]b");
}

TEST(MouseQueue, DoubleClicksByTimeAndCell) {
  using std::chrono::milliseconds;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  auto press = [](int col, int row) { return MouseReport{MouseReport::Press, 0, col, row}; };
  KeyQueue queue;
  const struct {
    int afterMs, col, row;
  } clicks[] = {
      {0, 5, 5},   {300, 5, 5},  // double click
      {100, 5, 5}, {100, 5, 5},  // further quick clicks there: nothing
      {500, 5, 5},               // too late: a click
      {100, 6, 5},               // another cell: a click
      {399, 6, 5},               // in time: double
  };
  auto when = t0;
  for (const auto& c : clicks) {
    when += milliseconds(c.afterMs);
    queue.PushMouse(press(c.col, c.row), when);
  }
  std::string kinds;
  while (queue.Ready(PasteUse::None, true)) {
    MouseEvent e;
    queue.Take(PasteUse::None, nullptr, &e);
    kinds += Describe(e) + " ";
  }
  EXPECT_EQ(kinds, "click@5,5 double@5,5 click@5,5 click@6,5 double@6,5 ");
}

}  // namespace
