#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/ui/menu.h"
#include "tests/support/file_faults.h"
#include "tests/zweig/config/config_fixture.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"

namespace {

TEST(EditorLine, WordsMakeExtensionAndCommand) {
  const struct {
    std::string line, extension, command;
  } cases[] = {
      {"txt C:\\EDIT.COM /X", "TXT", "C:\\EDIT.COM"},  // third word dropped
      {"doc", "DOC", ""},                              // no blank: all extension
      {"text /usr/bin/vi", "TEX", "/usr/bin/vi"},      // extension cut to 3
      {"txt  /usr/bin/vi", "TXT", ""},                 // second blank: empty word
      {"", "", ""},
      {"\x84tx ed", "\x84TX", "ed"},  // only a-z are upper-cased
      {"prg " + std::string(90, 'p'), "PRG", std::string(80, 'p')},
  };
  for (const auto& c : cases) {
    const EditorEntry e = ParseEditorLine(c.line);
    EXPECT_EQ(e.extension, c.extension) << c.line;
    EXPECT_EQ(e.command, c.command) << c.line;
  }
}

TEST(ExternalMenuLine, WordsMakeItemProgramAndHotLetter) {
  const struct {
    std::string line, item;
    int hotPos;
    char hot;
    std::string program;
  } cases[] = {
      {"Liste ZWSHOW 1", " Liste ", 2, 'L', "ZWSHOW"},
      {"liste zwshow 1", " liste ", 2, 'L', "zwshow"},
      {"Liste ZWSHOW", " Liste ", 1, ' ', "ZWSHOW"},     // no number: leading blank
      {"Liste ZWSHOW x1", " Liste ", 1, ' ', "ZWSHOW"},  // not a number: 0
      {"Kopie ZWCOPYPROG 2", " Kopie ", 3, 'O', "ZWCOPYPR"},
      {"Liste ZWSHOW 6", " Liste ", 7, ' ', "ZWSHOW"},  // the trailing blank
      {"Liste ZWSHOW 9", " Liste ", 1, ' ', "ZWSHOW"},  // beyond the text
      {"Liste ZWSHOW -1", " Liste ", 1, ' ', "ZWSHOW"},
      {"Liste  ZWSHOW 1", " Liste ", 1, ' ', ""},  // words shift on two blanks
      {"", "  ", 1, ' ', ""},
      {std::string(40, 'a') + " P 29", " " + std::string(29, 'a'), 30, 'A', "P"},
  };
  for (const auto& c : cases) {
    const ExternalMenuLine m = ParseExternalMenuLine(c.line);
    EXPECT_EQ(m.itemText, c.item) << c.line;
    EXPECT_EQ(m.hotPos, c.hotPos) << c.line;
    EXPECT_EQ(m.entry.hotLetter, c.hot) << c.line;
    EXPECT_EQ(m.entry.program, c.program) << c.line;
  }
}

class TableFiles : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    SetDefaultOptions();
    ClearExternalTables();
  }
};

TEST_F(TableFiles, EditorTableReadsTenLinesFromTheGlobalPath) {
  std::filesystem::create_directory("proj");
  std::string text;
  for (int i = 0; i < 11; ++i)
    text += "e" + std::to_string(i) + " /bin/prog" + std::to_string(i) + "\r\n";
  text.insert(text.find("e3"), "\r\n");   // an empty line still takes an entry
  WriteWholeFile("proj/USER.EDS", text);  // found regardless of case

  LoadEditorTable();  // global path empty: nothing in the current directory
  EXPECT_EQ(EditorTable.count, 0);

  Options.globalPath = "proj/";
  LoadEditorTable();
  ASSERT_EQ(EditorTable.count, 10);
  EXPECT_EQ(EditorTable.entries[0].extension, "E0");
  EXPECT_EQ(EditorTable.entries[0].command, "/bin/prog0");
  EXPECT_EQ(EditorTable.entries[3].extension, "");
  EXPECT_EQ(EditorTable.entries[9].extension, "E8");
}

TEST_F(TableFiles, LinesEndWithLfOrCrAndCtrlZEndsTheFile) {
  WriteWholeFile("user.eds",
                 "txt /a\ndoc /b\rpas /c\x1A"
                 "abc /d\r\n");
  LoadEditorTable();
  ASSERT_EQ(EditorTable.count, 3);
  EXPECT_EQ(EditorTable.entries[2].extension, "PAS");
  EXPECT_EQ(EditorTable.entries[2].command, "/c");
}

// A line longer than 255 characters is one entry, cut; a file without line
// ends (a binary linked as user.eds) is read without taking memory of its
// size; a pipe is no file.
TEST_F(TableFiles, LongLinesAreCutAndHugeOnesCostNoMemory) {
  WriteWholeFile("user.mnu", "Liste P" + std::string(300, ' ') + "x\r\nZwei Q 1\r\n");
  MenuHandle menu = LoadExternalMenu();
  ASSERT_EQ(ExternalMenu.count, 2);
  EXPECT_EQ(ExternalMenu.entries[1].program, "Q");
  DisposeMenu(menu);
  ClearExternalTables();
  ASSERT_EQ(mkfifo("user.eds", 0644), 0);
  LoadEditorTable();
  EXPECT_EQ(EditorTable.count, 0);

  if (!ZW_MEMORY_LIMITS) return;
  std::filesystem::remove("user.eds");
  MakeHoleFile("user.eds", 32 << 20);
  EXPECT_TRUE(WithinMemory([] { LoadEditorTable(); }, 8 << 20));
}

}  // namespace
