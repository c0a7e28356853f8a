// What the tests of whole editing runs share: the headless session, a
// scratch folder with the text TEXT.TXT loaded into the program's editor
// buffer, an editing window, scripted keys, and the editor run until the
// keys are used up and Esc ends it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/headless_session.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_view.h"

class EditRunTest : public ::testing::Test {
 public:
  using Lines = std::vector<std::string>;

 protected:
  void SetUp() override {
    StartHeadlessSession();
    ResetEditor(ProgramEditor());
    ClearEditorBuffer(ProgramEditor());
    steps_.Install();
    window_ = OpenWindow(1, 2, 80, 23, 0x1F, " TEST ");
    TextAttr = 7;
  }
  void TearDown() override {
    EXPECT_TRUE(steps_.Done()) << "the editor stopped waiting before every step ran";
    ClearEditorBuffer(ProgramEditor());
    CloseWindow(window_);
    EndHeadlessSession();
  }
  // TEXT.TXT holding the lines (CR LF between them), loaded.
  void Load(const Lines& lines) {
    std::ofstream out("TEXT.TXT", std::ios::binary);
    for (std::size_t i = 0; i < lines.size(); ++i) out << (i > 0 ? "\r\n" : "") << lines[i];
    out.close();
    ClearEditorBuffer(ProgramEditor());
    ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "TEXT.TXT"));
  }
  // The stored lines (after a run: the text as it would be saved).
  static Lines Text() {
    Lines out;
    for (const EditorLine* l = ProgramEditor().text.first; l != nullptr; l = l->next) {
      out.emplace_back(LineString(l->text));
    }
    return out;
  }
  // Runs the editor from pos_ over the steps added, then Esc.
  void Run() {
    steps_.Add(nullptr, "\x1B");
    RunEditor(ProgramEditor(), ProgramEditor().text, pos_, 78, 21, true);
  }

  ScratchFolder folder_{"zw_edit_run"};
  IdleSteps steps_;
  WindowHandle window_;
  EditPosition pos_;
};
