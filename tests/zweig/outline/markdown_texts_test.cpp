// The project's texts as Markdown in the tree view: F6 switches the kind
// after a question, and F formats a Markdown text by its blocks.
#include <string>

#include "common/project/text_kind.h"
#include "outline_fixture.h"
#include "zweig/text_kind_switch.h"
#include "zweig/topic_files.h"

namespace {

const std::string kF6 = Ext(scan::F6);

TEST_F(OutlineTest, F6AsksAndSwitchesTheProjectsTexts) {
  Build({{1, "A"}});
  const std::string kindFile = (dir_ / "DOKU.ZWT").string();
  WhenIdle(nullptr, kF6);
  WhenIdle([] { EXPECT_TRUE(OnScreen(TextKindQuestion(TextKind::Plain))); }, "j");
  WhenIdle(
      [&] {
        EXPECT_EQ(ReadTextKind(dir_.string() + "/DOKU"), TextKind::Markdown);
        EXPECT_NE(ReadFileBytes(kindFile).find("Textart=Markdown\r\n"), std::string::npos);
      },
      kF6);
  WhenIdle([] { EXPECT_TRUE(OnScreen(TextKindQuestion(TextKind::Markdown))); }, "n");
  WhenIdle([&] { EXPECT_EQ(ReadTextKind(dir_.string() + "/DOKU"), TextKind::Markdown); }, kF6);
  WhenIdle(nullptr, "J");
  WhenIdle([&] { EXPECT_EQ(ReadTextKind(dir_.string() + "/DOKU"), TextKind::Plain); }, kEsc);
  ProjectEditor(menus_.Funktionen());

  // A kind file that cannot be read is said so and stays.
  std::filesystem::remove(kindFile);
  std::filesystem::create_directory(kindFile);
  WhenIdle(nullptr, kF6);
  ExpectMessage("Die Textart des Projektes l\x84\xE1t sich nicht lesen");
  Keys(kEsc);
  ProjectEditor(menus_.Funktionen());
  EXPECT_TRUE(std::filesystem::is_directory(kindFile));
}

TEST_F(OutlineTest, FormatFillsAMarkdownTextByItsBlocks) {
  const std::string text =
      "Ein Absatz, der lang genug ist.\r\n\r\n"
      "- ein Punkt mit langem Text\r\n\r\n"
      "```\r\nCode bleibt, wie er ist\r\n```\r\n";
  WriteFileBytes(dir_ / "KAP.TXT", text);
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  TopicRecord& record = Record(nodes[0]);
  SetTopicFileName(record, "KAP.TXT");
  record.width = 20;
  record.indent = 4;
  record.alignment = 'C';
  ASSERT_TRUE(WriteTextKind(dir_.string() + "/DOKU", TextKind::Markdown));
  OpenView(nodes[0]);
  FormatTopicFile();
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP.TXT"),
            "Ein Absatz, der lang\r\ngenug ist.\r\n\r\n"
            "- ein Punkt mit\r\n  langem Text\r\n\r\n"
            "```\r\nCode bleibt, wie er ist\r\n```\r\n");

  // Without a readable kind the text is not touched.
  WriteFileBytes(dir_ / "KAP.TXT", text);
  std::filesystem::remove(dir_ / "DOKU.ZWT");
  std::filesystem::create_directory(dir_ / "DOKU.ZWT");
  ExpectMessage(kFormatFailedMessage);
  FormatTopicFile();
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP.TXT"), text);
}

}  // namespace
