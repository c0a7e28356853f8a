// Writing targets: the project's file of targets, the day's words kept
// across a restart, the counts window with its bars and the form, and the
// field in the tree view's status line.
#include "zweig/writing_targets.h"

#include <string>

#include "common/host/cp437.h"
#include "outline_fixture.h"
#include "zweig/config/extra_settings.h"
#include "zweig/topic_counts.h"

namespace {

const std::string kF3 = Ext(scan::F3);

// n words of five letters, ten a line.
std::string Words(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += i % 10 == 0 ? "Wort.\r\n" : "Wort. ";
  return text;
}

class WritingTargetsTest : public OutlineTest {
 protected:
  void SetUp() override {
    OutlineTest::SetUp();
    const std::vector<TreeNode*> nodes = Build({{1, "Eins"}, {1, "Zwei"}});
    SetTopicFileName(Record(nodes[0]), "EINS.TXT");
    SetTopicFileName(Record(nodes[1]), "ZWEI.TXT");
    WriteFileBytes(dir_ / "EINS.TXT", Words(700));
    WriteFileBytes(dir_ / "ZWEI.TXT", Words(100));
    SetTodayForTests("2025-01-04");
  }
  std::string TargetFile() const { return ReadFileBytes(dir_ / "DOKU.ZWZ"); }
};

TEST_F(WritingTargetsTest, TheDaysWordsAreKeptAcrossARestartAndANewDayStartsAgain) {
  EXPECT_FALSE(CurrentWritingProgress().Any());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "DOKU.ZWZ")) << "no file without a target";

  WriteFileBytes(dir_ / "DOKU.ZWZ", "Tagesziel=1.500\r\n; eigene Notiz\r\n");
  WritingProgress progress = CurrentWritingProgress();
  EXPECT_EQ(progress.projectWords, 800u);
  EXPECT_EQ(progress.todayWords, 0u);
  EXPECT_EQ(TargetFile(), "Tagesziel=1500\r\n; eigene Notiz\r\nHeute=2025-01-04 800\r\n");

  // Words written, then the program started again on the same day.
  WriteFileBytes(dir_ / "ZWEI.TXT", Words(100 + 812));
  ResetWritingTargets();
  SetTodayForTests("2025-01-04");
  progress = CurrentWritingProgress();
  EXPECT_EQ(progress.todayWords, 812u);
  EXPECT_EQ(
      TargetStatusForms(progress),
      (std::vector<std::string>{"heute 812 von 1.500 W\x94rtern", "heute 812/1.500", "812/1.500"}));

  // Words deleted count against the day, never below nothing.
  WriteFileBytes(dir_ / "ZWEI.TXT", Words(10));
  EXPECT_EQ(CurrentWritingProgress().todayWords, 0u);

  SetTodayForTests("2025-01-05");
  WriteFileBytes(dir_ / "ZWEI.TXT", Words(20));
  EXPECT_EQ(CurrentWritingProgress().todayWords, 0u);
  EXPECT_NE(TargetFile().find("Heute=2025-01-05 720\r\n"), std::string::npos);
  WriteFileBytes(dir_ / "ZWEI.TXT", Words(25));
  EXPECT_EQ(CurrentWritingProgress().todayWords, 5u);
}

TEST_F(WritingTargetsTest, TargetsComeFromTheProjectOrElseFromZweigIni) {
  Extras.projectTarget = 1000;
  EXPECT_EQ(CurrentWritingProgress().projectTarget, 1000u);
  EXPECT_EQ(TargetStatusForms(CurrentWritingProgress()).front(),
            "Projekt 800 von 1.000 W\x94rtern");
  WriteFileBytes(dir_ / "DOKU.ZWZ", "Projektziel=0\r\nTagesziel=abc\r\n");
  EXPECT_FALSE(CurrentWritingProgress().Any()) << "the project says: no target";

  // A file that cannot be read whole is used as read and never written.
  const std::string tooLong = "Tagesziel=50\r\n" + std::string(300, 'x') + "\r\n";
  WriteFileBytes(dir_ / "DOKU.ZWZ", tooLong);
  EXPECT_EQ(CurrentWritingProgress().dayTarget, 50u);
  EXPECT_EQ(TargetFile(), tooLong);
  // The day still counts from its first count, as this run took it.
  WriteFileBytes(dir_ / "ZWEI.TXT", Words(130));
  EXPECT_EQ(CurrentWritingProgress().todayWords, 30u);
  // A file that can be written again gets that start.
  WriteFileBytes(dir_ / "DOKU.ZWZ", "Tagesziel=50\r\n");
  EXPECT_EQ(CurrentWritingProgress().todayWords, 30u);
  EXPECT_EQ(TargetFile(), "Tagesziel=50\r\nHeute=2025-01-04 800\r\n");
}

TEST_F(WritingTargetsTest, TheCountsWindowShowsBarsAndZSetsTheTargets) {
  Keys(kF3);
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen(kTargetsKeyLine));
        EXPECT_FALSE(OnScreen("heute")) << "no target yet";
      },
      "z");
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Schreibziele ")); }, "1600" + kDown + "400" + kEnter);
  WhenIdle(
      [this] {
        EXPECT_EQ(TargetFile(),
                  "; ZWEIGWERK: Schreibziele dieses Projektes\r\nProjektziel=1600\r\n"
                  "Tagesziel=400\r\nHeute=2025-01-04 800\r\n");
        WriteFileBytes(dir_ / "ZWEI.TXT", Words(300));
      },
      kF3);
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen("Projekt 1.000 von 1.600 W\x94rtern"));
        EXPECT_TRUE(OnScreen(std::string(15, '\xDB') + std::string(9, '\xB0') + " 62 %"));
        EXPECT_TRUE(OnScreen("heute 200 von 400 W\x94rtern"));
        EXPECT_TRUE(OnScreen(std::string(12, '\xDB') + std::string(12, '\xB0') + " 50 %"));
      },
      kEsc);
  WhenIdle([] { EXPECT_FALSE(OnScreen("heute 200")) << "the status field is off"; }, kEsc);
  ProjectEditor(menus_.Funktionen());

  // Switched on, the field ends in column 79 of the status line.
  Extras.targetInStatus = true;
  WhenIdle([] { EXPECT_EQ(Row(25, 55, 80), "heute 200 von 400 W\x94rtern "); }, kEsc);
  ProjectEditor(menus_.Funktionen());
}

}  // namespace
