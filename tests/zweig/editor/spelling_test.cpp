// Spelling in the editor (Ctrl-Q N): each unknown word from the cursor on
// is highlighted with a list of suggestions and choices; corrections are
// one undo step each, words skipped everywhere stay skipped, and words put
// into the project's word list land in its file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/video.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_project.h"
#include "tests/zweig/editor/edit_run_fixture.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_spelling.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"
#include "zweig/spell/program_speller.h"

namespace {

using Lines = EditRunTest::Lines;

const std::string kSpell = "\x11N";  // Ctrl-Q N
const std::string kUndo = "\x11U";
const std::string kEsc = "\x1B";

std::string Cp(const std::string& utf8) {
  return Utf8ToCp437(utf8);
}

// Screen rows: the prompt row is row 3, text row r is row 3 + r.
std::string ScreenLine(int row) {
  return ScreenRow(row);
}

// The text row whose cells col..col+n-1 (text columns) are highlighted.
bool Highlighted(int textRow, int column, int length) {
  for (int i = 0; i < length; ++i) {
    if (PeekAttr(1 + column + i, 3 + textRow) != 0x70) return false;
  }
  return PeekAttr(1 + column + length, 3 + textRow) != 0x70;
}

// The key of the list entry showing word ("1" ... "9"), or "" when none.
std::string EntryKey(const std::string& word) {
  for (int row = 1; row <= 25; ++row) {
    const std::string line = ScreenLine(row);
    const std::size_t at = line.find("  " + word + " ");
    if (at != std::string::npos && at >= 1 && line[at - 1] >= '1' && line[at - 1] <= '9') {
      return std::string(1, line[at - 1]);
    }
  }
  return "";
}

class EditorSpellingTest : public EditRunTest {
 protected:
  void SetUp() override {
    EditRunTest::SetUp();
    Options.globalPath = folder_.Path().string() + "/";
    Options.projectName = "TEST";
  }
};

TEST_F(EditorSpellingTest, TheCheckWalksTheUnknownWordsFromTheCursorOn) {
  Load({Cp("Eine Kniginn ohne Volk."), Cp("Die Kniginn und die Grösse der Arbeiterinen."),
        Cp("Arbeiterinen im Imkerverein und Wabenbauu."), "Ende"});
  pos_ = {1, 2, 2};  // the cursor on line 2: line 1 is not checked
  steps_.Add(nullptr, kSpell);
  steps_.Add(
      [] {
        EXPECT_TRUE(Highlighted(2, 5, 7)) << "Kniginn";
        EXPECT_EQ(ScreenLine(3).substr(1, 33), "Unbekannt: Kniginn  (Esc beendet)");
        EXPECT_TRUE(ScreenShows(" Rechtschreibung "));
        EXPECT_TRUE(ScreenShows(Cp("  U  übergehen")));
        EXPECT_TRUE(ScreenShows("  K  Korrektur eingeben"));
      },
      "k");
  steps_.Add([] { EXPECT_EQ(ScreenLine(3).substr(1, 18), "Korrektur: Kniginn"); }, Cp("Königin\r"));
  steps_.Add(
      [] {
        EXPECT_TRUE(Highlighted(2, 21, 6)) << "Grösse, moved by the correction";
        const std::string key = EntryKey(Cp("Größe"));
        EXPECT_FALSE(key.empty()) << "a suggestion Größe";
        HeadlessPushKeys(key);
      },
      "");
  steps_.Add([] { EXPECT_TRUE(Highlighted(2, 31, 12)) << "Arbeiterinen"; }, "a");
  // The second Arbeiterinen is skipped as well.
  steps_.Add([] { EXPECT_TRUE(Highlighted(3, 17, 11)) << "Imkerverein"; }, "w");
  steps_.Add([] { EXPECT_TRUE(Highlighted(3, 33, 9)) << "Wabenbauu"; }, "u");
  steps_.Add([] { EXPECT_EQ(ScreenLine(3).substr(1, 40), kSpellingDone); }, kEsc);
  const std::size_t stepsBefore = UndoStepCount(ProgramEditor());
  Run();
  EXPECT_EQ(Text(),
            (Lines{Cp("Eine Kniginn ohne Volk."), Cp("Die Königin und die Größe der Arbeiterinen."),
                   Cp("Arbeiterinen im Imkerverein und Wabenbauu."), "Ende"}));
  EXPECT_EQ(UndoStepCount(ProgramEditor()), stepsBefore + 2) << "one step per correction";
  EXPECT_EQ(testproject::ReadBytes("TEST.ZWW"), "Imkerverein\r\n");
  EXPECT_TRUE(ProgramSpeller().Accepts("Arbeiterinen", false)) << "skipped for the program run";
}

TEST_F(EditorSpellingTest, EachCorrectionIsUndoneAloneAndEscEndsTheCheck) {
  Load({Cp("Frühjar und Grsse und Kniginn.")});
  pos_ = {1, 1, 1};
  steps_.Add(nullptr, kSpell);
  steps_.Add(nullptr, "k");
  steps_.Add(nullptr, Cp("Frühjahr\r"));
  steps_.Add(nullptr, "k");
  steps_.Add(nullptr, "Grasse\r");
  steps_.Add([] { EXPECT_TRUE(Highlighted(1, 25, 7)) << "Kniginn"; }, kEsc);
  steps_.Add([] { EXPECT_FALSE(ScreenShows(" Rechtschreibung ")); }, kUndo);
  Run();
  EXPECT_EQ(Text(), (Lines{Cp("Frühjahr und Grsse und Kniginn.")}));
}

TEST_F(EditorSpellingTest, ACorrectionThatWouldOverfillTheLineIsRefused) {
  std::string full;
  for (int i = 0; i < 40; ++i) full += "Honig ";
  full += "Kniginn";
  Load({full});
  pos_ = {1, 1, 1};
  steps_.Add(nullptr, kSpell);
  steps_.Add(nullptr, "k");
  steps_.Add(nullptr, std::string(20, 'x') + "\r");
  steps_.Add(nullptr, kEsc);  // the same word is not offered again: the end of the text
  Run();
  EXPECT_EQ(Text(), (Lines{full}));
}

TEST_F(EditorSpellingTest, AMissingDictionaryIsToldAndTheTextStays) {
  Extras.dictionary = "xx_XX";
  Load({"Kniginn"});
  steps_.Add(nullptr, kSpell);
  steps_.Add([] { EXPECT_TRUE(ScreenShows("hunspell-de-de")); }, " ");
  Run();
  EXPECT_EQ(Text(), (Lines{"Kniginn"}));
}

}  // namespace
