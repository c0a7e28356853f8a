// Undo and redo: every command that changes the text is undone in one step
// to the text and cursor it started from and done again by redo; typing
// groups into words; a tight heap budget costs old steps, never an edit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/host/keys.h"
#include "tests/support/headless_session.h"
#include "tests/zweig/editor/edit_run_fixture.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kUndo = std::string(1, '\0') + static_cast<char>(scan::AltBackspace);
const std::string kUndoQ = "\x11U";  // Ctrl-Q U
const std::string kRedo = "\x11W";   // Ctrl-Q W
const std::string kEsc = "\x1B";

// The text as the editor holds it: the cursor's line is its line buffer.
struct State {
  Lines lines;
  int32_t column, line;
  bool operator==(const State&) const = default;
};

State Now() {
  State s{{}, ProgramEditor().view.position->column, ProgramEditor().view.position->line};
  for (const EditorLine* l = ProgramEditor().text.first; l != nullptr; l = l->next) {
    std::string text(l == ProgramEditor().view.current ? ProgramEditor().view.lineBuffer
                                                       : std::string(LineString(l->text)));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    s.lines.push_back(text);
  }
  return s;
}

std::string Describe(const State& s) {
  std::string out = "cursor " + std::to_string(s.column) + "/" + std::to_string(s.line) + ":";
  for (const std::string& l : s.lines) out += " [" + l + "]";
  return out;
}

// The editing runs of the other editor tests, typed in insert mode and
// started anywhere.
class UndoTest : public EditRunTest {
 protected:
  void Load(const Lines& lines) {
    EditRunTest::Load(lines);
    ProgramEditor().settings.overwriteMode = false;
  }
  void Run(EditPosition start = {}) {
    pos_ = start;
    EditRunTest::Run();
  }
};

TEST_F(UndoTest, EachCommandIsUndoneToTheStateBeforeItAndRedone) {
  std::ofstream("BLOCK.TXT", std::ios::binary) << "rein\r\nraus";
  struct Case {
    const char* what;
    std::string setup;    // keys before the command (may make steps of their own)
    std::string command;  // the keys of the one command undone
  };
  const Lines text = {"eins zwei drei", "vier f\x81nf", "sechs", "sieben acht"};
  const Case cases[] = {
      {"typing a word", "\x04\x04", "xyz"},
      {"typing over the end of the line",
       "\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04"
       "\x04\x04",
       "q"},
      {"overwriting", "\x16", "AB"},
      {"a control character", "",
       "\x10"
       "A"},
      {"Del in the line", "", "\x07"},
      {"Del behind the end joins",
       "\x11"
       "D",
       "\x07"},
      {"Backspace in the line", "\x04\x04", "\x08"},
      {"Backspace at column 1 joins", "\x18", "\x08"},
      {"Ctrl-T", "", "\x14"},
      {"Ctrl-Q Y", "\x04\x04\x04", "\x11Y"},
      {"Ctrl-Y", "\x18", "\x19"},
      {"Ctrl-Y twice in a row", "", "\x19\x19"},
      {"Ctrl-Y on the last line",
       "\x11"
       "C",
       "\x19"},
      {"Ctrl-N", "\x04\x04\x04\x04", "\x0E"},
      {"Enter", "\x04\x04\x04\x04", "\r"},
      {"Enter on the last line",
       "\x11"
       "C",
       "\r"},
      {"Ctrl-Q L after typing", "ab\x04", "\x11L"},
      {"block delete over lines", "", "\x0BY\x04\x04\r\x18\x18\x04\r"},
      {"block delete in a line", "", "\x0BY\r\x04\x04\x04\r"},
      {"block copy", "",
       "\x0B"
       "C\r\x18\r\x18\x18\x18\x04\r"},
      {"block move", "", "\x0BV\r\x04\x04\x04\x04\x04\r\x18\x18\r"},
      {"block read", "\x18\x04\x04", "\x0BRBLOCK.TXT\r"},
      {"replace all without asking", "",
       "\x11"
       "Ae\rEE\rGN\r"},
      {"replace asking", "",
       "\x11"
       "Aei\rEI\r\rJ"},
      {"split and typing after undo of the line", "x\x11L", "\x0E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(text);
    State before, after;
    if (!c.setup.empty()) steps_.Add(nullptr, c.setup);
    steps_.Add([&] { before = Now(); }, c.command);
    steps_.Add([&] { after = Now(); }, kUndo);
    steps_.Add(
        [&] { EXPECT_EQ(Now(), before) << Describe(Now()) << "\nwanted " << Describe(before); },
        kRedo);
    steps_.Add(
        [&] { EXPECT_EQ(Now(), after) << Describe(Now()) << "\nwanted " << Describe(after); },
        kUndoQ);
    steps_.Add([&] { EXPECT_EQ(Now(), before); }, kUndo);  // nothing left of the command
    Run();
    EXPECT_NE(after, before) << "the command changed nothing";
  }
}

TEST_F(UndoTest, TypingGroupsIntoWordsAndANewChangeEndsRedo) {
  Load({""});
  steps_.Add(nullptr, "Hallo sch\x94ne Welt");
  steps_.Add([] { EXPECT_EQ(UndoStepCount(ProgramEditor()), 3u); }, kUndo);
  steps_.Add([] { EXPECT_EQ(Now().lines, Lines{"Hallo sch\x94ne"}); }, kUndo);
  steps_.Add([] { EXPECT_EQ(Now().lines, Lines{"Hallo"}); }, kRedo);
  steps_.Add(
      [] {
        EXPECT_EQ(Now().lines, Lines{"Hallo sch\x94ne"});
        EXPECT_EQ(ProgramEditor().view.position->column, 13);  // behind the word
        EXPECT_EQ(RedoStepCount(ProgramEditor()), 1u);
      },
      "!");
  steps_.Add([] { EXPECT_EQ(RedoStepCount(ProgramEditor()), 0u); },
             kRedo);  // the bell: nothing to redo
  steps_.Add([] { EXPECT_EQ(Now().lines, Lines{"Hallo sch\x94ne!"}); },
             kUndo + kUndo + kUndo + kUndo);
  steps_.Add([] { EXPECT_EQ(Now().lines, Lines{""}); }, "");
  const int beeps = HeadlessBeepCount();
  Run();
  EXPECT_EQ(HeadlessBeepCount(), beeps + 2);  // redo with nothing undone, undo with nothing left
}

TEST_F(UndoTest, HistoryLivesAcrossTheSaveQuestionAndTracksTheSavedState) {
  Load({"alt"});
  EXPECT_FALSE(TextChanged(ProgramEditor()));
  steps_.Add(nullptr, "neu ");
  Run();
  EXPECT_TRUE(TextChanged(ProgramEditor()));
  // Back in the editor after Esc at the save question: the step is still
  // there, and undoing it brings back the saved state.
  steps_.Add(nullptr, kUndo);
  Run();
  EXPECT_FALSE(TextChanged(ProgramEditor()));
  EXPECT_EQ(Now().lines, Lines{"alt"});
  // A text put into the buffer by other hands starts a history of its own.
  steps_.Add(nullptr, kRedo);
  Run();
  EXPECT_EQ(Now().lines, Lines{"neu alt"});
  ClearEditorBuffer(ProgramEditor());
  EXPECT_EQ(UndoStepCount(ProgramEditor()) + RedoStepCount(ProgramEditor()), 0u);
}

TEST_F(UndoTest, TightHeapDropsOldestStepsAndNeverFailsAnEdit) {
  Load({"eins", "zwei", "drei"});
  // Room for the text, its growth, the headroom and a handful of steps.
  SetHeapCapacity(HeapInUse() + kUndoHeadroom + 3000);
  const int beeps = HeadlessBeepCount();
  // Sixty commands: a word typed, then the line split, thirty times. The
  // state after each is kept to compare with.
  std::vector<State> states;
  for (int i = 0; i < 30; ++i) {
    steps_.Add([&] { states.push_back(Now()); }, "w" + std::to_string(i) + " ");
    steps_.Add([&] { states.push_back(Now()); }, "\x0E");
  }
  std::size_t kept = 0;
  steps_.Add(
      [&] {
        states.push_back(Now());
        kept = UndoStepCount(ProgramEditor());
        EXPECT_LE(HeapInUse() + kUndoHeadroom, HeapCapacity());
      },
      "");
  Run();
  // Every edit was made, without a memory warning.
  std::string words;
  for (int i = 0; i < 30; ++i) words += (i > 0 ? " w" : "w") + std::to_string(i);
  Lines expected = {words};
  expected.resize(30, "");
  expected.insert(expected.end(), {"eins", "zwei", "drei"});
  EXPECT_EQ(Now().lines, expected);
  EXPECT_EQ(HeadlessBeepCount(), beeps);
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, 60u);

  // What is kept are the newest steps: undoing them one by one walks back
  // through the last states, and then the bell says there is no more.
  ASSERT_EQ(states.size(), 61u);
  for (std::size_t k = 1; k <= kept; ++k) {
    steps_.Add(nullptr, kUndo);
    steps_.Add([&, k] { EXPECT_EQ(Now().lines, states[60 - k].lines) << k; }, "");
  }
  steps_.Add(nullptr, kUndo);
  steps_.Add([&] { EXPECT_EQ(Now().lines, states[60 - kept].lines); }, "");
  Run(*ProgramEditor().view.position);
  EXPECT_EQ(HeadlessBeepCount(), beeps + 1);
}

}  // namespace
