// Ctrl-O in the editor: the words and characters of the text being edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/headless_session.h"
#include "common/project/word_count.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_view.h"

namespace {

// Runs the real editor loop on a two-line text with scripted keys and checks the window that
// Ctrl-O opens. Each step waits until the editor asks for input, runs its check on the screen and
// then supplies its keys, so the checks see the result of the keys before them. The last step's
// Esc ends the run.
TEST(EditorCountsTest, CtrlOCountsTheTextAsItWillBeSaved) {
  const HeadlessSession session;
  ScratchFolder folder("zw_counts");
  ClearEditorBuffer(ProgramEditor());
  ResetEditor(ProgramEditor());
  IdleSteps steps;
  steps.Install();

  EditorLine* last = nullptr;
  for (const char* text : {"eins zwei", "  drei  "}) {
    ASSERT_TRUE(InsertLineAfter(ProgramEditor(), last, NewLineText(ProgramEditor(), text)));
    // Set once, for the first line; the later line is reached through the list.
    if (ProgramEditor().text.first == nullptr) ProgramEditor().text.first = last;
  }
  // Three words, and 9 + 8 = 17 characters: the blanks around "drei" count, the two typed after
  // "zwei" do not.
  const std::vector<std::string> expected = CountTableLines({{"Text", {3, 17}}});
  WindowHandle window = OpenWindow(1, 2, 80, 23, 0x1F, " TEST ");

  // Blanks typed at the end of the current line are not saved, so not counted.
  steps.Add(nullptr,
            "\x11"
            "D  \x0F");
  steps.Add(
      [&] {
        EXPECT_TRUE(ScreenShows(" Umfang "));
        EXPECT_TRUE(ScreenShows(" " + expected[1] + " ")) << expected[1];
      },
      " ");
  steps.Add([] { EXPECT_FALSE(ScreenShows(" Umfang ")) << "a key closes the window"; }, "\x1B");
  EditPosition position;
  RunEditor(ProgramEditor(), ProgramEditor().text, position, 78, 21, true);
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(LineString(ProgramEditor().text.first->text), "eins zwei");

  ClearEditorBuffer(ProgramEditor());
}

}  // namespace
