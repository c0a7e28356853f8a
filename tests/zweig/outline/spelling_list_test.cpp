// Spelling over the whole project (F7 in the tree view): the list of
// unknown words with their counts, the word list, the headings' words, and
// the places the list opens.
#include <string>

#include "common/host/cp437.h"
#include "common/project/text_kind.h"
#include "outline_fixture.h"
#include "zweig/config/extra_settings.h"
#include "zweig/spell/program_speller.h"
#include "zweig/spelling_list.h"

namespace {

const std::string kF7 = Ext(scan::F7);

std::string Cp(const std::string& utf8) {
  return Utf8ToCp437(utf8);
}

class SpellingListTest : public OutlineTest {
 protected:
  void SetUp() override {
    OutlineTest::SetUp();
    ResetProgramSpeller();
    const std::vector<TreeNode*> nodes = Build({{1, Cp("Die Königinn")}, {1, "Winter"}});
    SetTopicFileName(Record(nodes[0]), "KAP1.TXT");
    SetTopicFileName(Record(nodes[1]), "KAP2.TXT");
    WriteFileBytes(dir_ / "KAP1.TXT",
                   Cp("Der Imker öffnet die Waben.\r\nDie Kniginn und die Arbeiterinen.\r\n"));
    WriteFileBytes(dir_ / "KAP2.TXT", Cp("Im Winter ruhen die Arbeiterinen.\r\n"));
  }
  void TearDown() override {
    ResetProgramSpeller();
    OutlineTest::TearDown();
  }
  // List line k (from 1) of the window, without its frame.
  static std::string ListLine(int k) { return TrimRight(Row(2 + k, 3, 78)); }
};

TEST_F(SpellingListTest, F7ListsTheUnknownWordsWithCountsAndTheKeysChangeIt) {
  Keys(kF7);
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen(kSpellingTitle));
        // The context begins a few words before the word.
        EXPECT_EQ(ListLine(1), "Arbeiterinen                2  KAP1.TXT 2: und die Arbeiterinen.");
        EXPECT_EQ(ListLine(2), "Kniginn                     1  KAP1.TXT 2: Die Kniginn und die "
                               "Arbeiterinen.");
        EXPECT_EQ(ListLine(3), Cp("Königinn                    1  Überschrift: Die Königinn"));
        EXPECT_EQ(ListLine(4), "");
        EXPECT_NE(Row(25).find(Cp("W Wortliste  U Titelwörter: aus")), std::string::npos);
      },
      "w");
  WhenIdle(
      [this] {
        EXPECT_EQ(ReadFileBytes(dir_ / "DOKU.ZWW"), "Arbeiterinen\r\n");
        EXPECT_EQ(ListLine(1).substr(0, 7), "Kniginn");
        EXPECT_EQ(ListLine(2).substr(0, 8), Cp("Königinn"));
        EXPECT_EQ(ListLine(3), "");
      },
      "u");
  WhenIdle(
      [this] {
        // The headings' words now count as right, and the choice is kept.
        EXPECT_EQ(ListLine(1).substr(0, 7), "Kniginn");
        EXPECT_EQ(ListLine(2), "");
        EXPECT_NE(ReadFileBytes(dir_ / kExtraSettingsFileName).find("Titelwoerter=ein\r\n"),
                  std::string::npos);
        EXPECT_NE(Row(25).find(Cp("Titelwörter: ein")), std::string::npos);
      },
      "w");
  WhenIdle([] { EXPECT_TRUE(OnScreen(kNoUnknownWords)); }, kEsc);
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Projekt-Baum ")); }, kEsc);
  ProjectEditor(menus_.Funktionen());
  EXPECT_EQ(ReadFileBytes(dir_ / "DOKU.ZWW"), "Arbeiterinen\r\nKniginn\r\n");
}

TEST_F(SpellingListTest, EnterOpensTheFirstPlaceAndTheListIsCheckedAgain) {
  Keys(kF7);
  WhenIdle([] { EXPECT_EQ(ListLine(2).substr(0, 7), "Kniginn"); }, kDown + kEnter);
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen("KAP1.TXT \xCD"));
        EXPECT_NE(Row(3).find("Zeile 2 "), std::string::npos);
        EXPECT_NE(Row(3).find("Spalte 5 "), std::string::npos);
      },
      // The word put right in the editor, and saved.
      std::string("\x07\x07\x07\x07\x07\x07\x07") + Cp("Königin") + kEsc);
  WhenIdle(nullptr, "j");
  WhenIdle(
      [] {
        EXPECT_EQ(ListLine(1).substr(0, 12), "Arbeiterinen");
        EXPECT_EQ(ListLine(2).substr(0, 8), Cp("Königinn")) << "gone from the list";
      },
      kDown + kEnter);
  // A heading is put right in the parameter form of its topic.
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Parameter ")); }, kEsc + kEsc);
  WhenIdle(nullptr, kEsc);
  WhenIdle(nullptr, kEsc);
  ProjectEditor(menus_.Funktionen());
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"),
            Cp("Der Imker öffnet die Waben.\r\nDie Königin und die Arbeiterinen.\r\n"));
}

TEST_F(SpellingListTest, MarkdownTextsLeaveTheirCodeOut) {
  WriteFileBytes(dir_ / "KAP2.TXT", "Im `Kniginn` ruhen die [Bienen](Arbeiterinen.html).\r\n");
  Keys(kF7);
  WhenIdle(
      [] {
        // Plain texts: the code and the link target are words as well.
        EXPECT_EQ(ListLine(2).substr(0, 17), "Arbeiterinen.html");
        EXPECT_EQ(ListLine(3).substr(0, 30), "Kniginn                     2 ");
      },
      kEsc);
  WhenIdle(
      [this] {
        ASSERT_TRUE(WriteTextKind(Options.globalPath + Options.projectName, TextKind::Markdown));
        WriteFileBytes(dir_ / "KAP1.TXT", "Ein Text.\r\n");
      },
      kF7);
  WhenIdle([] { EXPECT_EQ(ListLine(1).substr(0, 8), Cp("Königinn")); EXPECT_EQ(ListLine(2), ""); },
           kEsc);
  WhenIdle(nullptr, kEsc);
  ProjectEditor(menus_.Funktionen());
}

TEST_F(SpellingListTest, AMissingDictionaryIsToldAndNothingBreaks) {
  Extras.dictionary = "xx_XX";
  Keys(kF7);
  WhenIdle([] { EXPECT_TRUE(OnScreen("hunspell-de-de")); }, " ");
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Projekt-Baum ")); }, kEsc);
  ProjectEditor(menus_.Funktionen());
}

}  // namespace
