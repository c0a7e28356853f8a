// Names made from headings for the texts of new topics (the setting
// NamenAusUeberschriften), and D's offer of one for a topic without a file.
#include "zweig/topic_names.h"

#include <filesystem>
#include <string>
#include <vector>

#include "outline_fixture.h"
#include "tests/support/test_project.h"
#include "zweig/config/extra_settings.h"
#include "zweig/topic_files.h"
#include "zweig/topic_ops.h"

namespace {

class TopicNamesTest : public OutlineTest {
 protected:
  void TearDown() override {
    ResetExtraSettings();
    OutlineTest::TearDown();
  }
  // E, sub-chapter of the selected line, the heading typed, Enter.
  void Insert(const std::string& heading) {
    Keys("u");
    Keys(heading + kEnter);
    InsertTopic();
  }
  static std::string SelectedFileName() {
    TreeLine line;
    return SelectedTreeLine(line) ? TopicFileName(*line.record) : "?";
  }
};

// Unique without regard to case against the folder, the names the project
// links (a file not written yet too) and the names other projects of the
// folder link.
TEST_F(TopicNamesTest, NewTopicsGetUniqueNamesFromTheirHeadings) {
  Extras.namesFromHeadings = true;
  WriteFileBytes(dir_ / "vorwort.txt", "schon da");
  // The recovery copy of a text that is gone, and a folder at such a name.
  WriteFileBytes(dir_ / "SOMMER.TXT.~ZW", "alte Arbeit");
  std::filesystem::create_directory(dir_ / "winter.txt.~zw");
  testproject::WriteProject((dir_ / "GARTEN").string(), {{1, "Anhang", "ANHANG.TXT"}});
  OpenView();
  struct Case {
    const char* heading;
    const char* name;
  };
  const Case cases[] = {
      {"Die K\x94nigin", "KOENIGIN.TXT"},
      {"K\x94nigin und Volk", "KOENIGI1.TXT"},  // the first is linked, not written
      {"Vorwort", "VORWORT1.TXT"},
      {"Anhang", "ANHANG1.TXT"},
      {"Sommer", "SOMMER1.TXT"},
      {"Winter", "WINTER1.TXT"},
      {"", "TEXT.TXT"},
      {"Stra\xE1"
       "e & Weg",
       "STRASSEW.TXT"},
  };
  for (const Case& c : cases) {
    SelectNodeLine(ProjectTree->root);
    Insert(c.heading);
    EXPECT_EQ(SelectedFileName(), c.name) << c.heading;
  }
}

TEST_F(TopicNamesTest, WithoutTheSettingNewTopicsHaveNoFile) {
  OpenView();
  Insert("Vorwort");
  EXPECT_EQ(SelectedFileName(), "");
}

TEST_F(TopicNamesTest, EditingATopicWithoutAFileOffersTheName) {
  std::vector<TreeNode*> nodes = Build({{1, "Einleitung"}});
  Extras.namesFromHeadings = true;
  OpenView(nodes[0]);
  const std::string question = LinkNewTextQuestion("EINLEITU.TXT");
  WhenIdle([&] { EXPECT_TRUE(OnScreen(question)); }, "n");
  EditTopicFile();
  EXPECT_EQ(TopicFileName(Record(nodes[0])), "");

  WhenIdle([&] { EXPECT_TRUE(OnScreen(question)); }, "j");
  WhenIdle([this] { EXPECT_TRUE(OnScreen(" " + (dir_ / "EINLEITU.TXT").string() + " ")); },
           "Es war einmal");
  Keys(kEsc);
  Keys("J");
  EditTopicFile();
  EXPECT_EQ(TopicFileName(Record(nodes[0])), "EINLEITU.TXT");
  EXPECT_EQ(ReadFileBytes(dir_ / "EINLEITU.TXT"), "Es war einmal");

  // Without the setting D refuses as ever.
  Extras.namesFromHeadings = false;
  SetTopicFileName(Record(nodes[0]), "");
  ExpectMessage(kNoFileMessage);
  EditTopicFile();
}

}  // namespace
