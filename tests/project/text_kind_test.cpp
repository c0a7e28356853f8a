/*
 * Exercises reading and writing of a project's text kind on real files in a fresh temporary
 * folder. The functions under test take the project path without its extension and work on the
 * .ZWT file there. ReadTextKindFile returns a kind together with a readable flag; WriteTextKind
 * refuses a file that came back unreadable and leaves its bytes as they were.
 */
#include "common/project/text_kind.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_project.h"

namespace {

namespace fs = std::filesystem;
using testproject::ReadBytes;
using testproject::WriteBytes;

class TextKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template must be a writable array;
    // afterwards it holds the real folder name.
    char templ[] = "/tmp/zw_kind_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = std::string(templ) + "/";
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_F(TextKindTest, AMissingFileIsPlainAndTheWriterMakesOneThatReadsBack) {
  const TextKindFile missing = ReadTextKindFile(dir + "buch");
  EXPECT_EQ(missing.kind, TextKind::Plain);
  EXPECT_TRUE(missing.readable);

  ASSERT_TRUE(WriteTextKind(dir + "buch", TextKind::Markdown));
  // Spelt in upper case as the project's own files.
  EXPECT_EQ(ReadBytes(dir + "BUCH.ZWT"),
            "; ZWEIGWERK: Art der Texte dieses Projektes\r\nTextart=Markdown\r\n");
  EXPECT_EQ(NewTextKindFileBytes(TextKind::Markdown), ReadBytes(dir + "BUCH.ZWT"));
  EXPECT_EQ(ReadTextKind(dir + "buch"), TextKind::Markdown);
  ASSERT_TRUE(WriteTextKind(dir + "BUCH", TextKind::Plain));
  EXPECT_EQ(ReadTextKind(dir + "buch"), TextKind::Plain);
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "BUCH.ZWT");
}

TEST_F(TextKindTest, ValuesAreReadWithoutRegardToCaseAndOtherLinesAreKept) {
  // Blanks around key and value are ignored; an unknown value and a key without an equals sign
  // fall back to Plain.
  const struct {
    const char* line;
    TextKind kind;
  } cases[] = {
      {"Textart=Markdown", TextKind::Markdown}, {"  TEXTART = md ", TextKind::Markdown},
      {"textart=Text", TextKind::Plain},        {"Textart=plain", TextKind::Plain},
      {"Textart=Gedicht", TextKind::Plain},     {"Textart", TextKind::Plain},
  };
  for (const auto& c : cases) {
    WriteBytes(dir + "P.ZWT", std::string(c.line) + "\n");
    EXPECT_EQ(ReadTextKind(dir + "P"), c.kind) << c.line;
  }
  // The old value line is replaced at its place in the standard spelling, and the bare LF ends
  // come out as CR LF.
  WriteBytes(dir + "P.ZWT", "; meine Notiz\nZiel=300 Seiten\ntextart = text\n");
  ASSERT_TRUE(WriteTextKind(dir + "P", TextKind::Markdown));
  EXPECT_EQ(ReadBytes(dir + "P.ZWT"), "; meine Notiz\r\nZiel=300 Seiten\r\nTextart=Markdown\r\n");
}

TEST_F(TextKindTest, AFileNotReadWholeIsNeverWrittenOver) {
  // Too many lines, a line too long, and something that is no file.
  std::string many;
  for (int i = 0; i < 65; ++i) many += "; Zeile\n";
  const std::string tooLong = "Textart=Markdown\n" + std::string(300, 'x') + "\n";
  for (const std::string& bytes : {many, tooLong}) {
    WriteBytes(dir + "P.ZWT", bytes);
    const TextKindFile read = ReadTextKindFile(dir + "P");
    EXPECT_FALSE(read.readable);
    EXPECT_FALSE(WriteTextKind(dir + "P", TextKind::Plain));
    EXPECT_EQ(ReadBytes(dir + "P.ZWT"), bytes);
  }
  // The loop left tooLong on disk: its first line gave Markdown before the long second line ended
  // the reading, so kind can be set while readable is false.
  EXPECT_EQ(ReadTextKindFile(dir + "P").kind, TextKind::Markdown);  // as far as read
  fs::remove(dir + "P.ZWT");
  fs::create_directory(dir + "P.ZWT");
  EXPECT_FALSE(ReadTextKindFile(dir + "P").readable);
  EXPECT_FALSE(WriteTextKind(dir + "P", TextKind::Markdown));
}

}  // namespace
