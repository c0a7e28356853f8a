// Saving never destroys the text on disk: a save that cannot be completed
// leaves the old file whole, a text that was only partly loaded (memory ran
// out or the file could not be read to its end) is not written over the
// complete file, and a save that fails keeps the typed text in the editor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "tests/support/file_faults.h"
#include "tests/support/headless_session.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_view.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(PeekChar(c, r));
  return s;
}

class SaveSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    ResetEditor(ProgramEditor());
  }
  void TearDown() override {
    ClearEditorBuffer(ProgramEditor());
    EndHeadlessSession();
  }
  ScratchFolder folder_{"zw_save"};
};

// A save that cannot be completed (a full disk, a read-only text) shows the
// message and leaves the old file byte for byte, with no scratch file left.
TEST_F(SaveSafetyTest, FailedSaveLeavesTheOldFileWhole) {
  std::string old = "alt";
  for (int i = 0; i < 20; ++i) old += "\r\n" + std::string(100, 'x');
  std::ofstream("KAP.TXT", std::ios::binary) << old;
  std::ofstream("NUR.TXT", std::ios::binary) << "alt";
  std::filesystem::permissions("NUR.TXT", std::filesystem::perms::owner_read);
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "KAP.TXT"));
  IdleSteps steps;
  std::string shown;
  for (int i = 0; i < 2; ++i) steps.Add([&] { shown += ScreenText(); }, " ");
  steps.Install();
  {
    FileSizeLimit full(1000);
    SaveTextFile("KAP.TXT", ProgramEditor().text);
  }
  SaveTextFile("NUR.TXT", ProgramEditor().text);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(shown.find("Text konnte nicht korrekt abgespeichert werden"), std::string::npos);
  EXPECT_EQ(ReadBytes("KAP.TXT"), old);
  EXPECT_EQ(ReadBytes("NUR.TXT"), "alt");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"KAP.TXT", "NUR.TXT"}));

  // Without the obstacle the text replaces the file found under any case.
  SaveTextFile("kap.txt", ProgramEditor().text);
  EXPECT_EQ(ReadBytes("KAP.TXT"), old);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"KAP.TXT", "NUR.TXT"}));
}

// A linked text stays a link to its saved target, the permissions stay, and
// a name planted where the old scratch name lay is never written through.
TEST_F(SaveSafetyTest, SaveKeepsLinksAndPermissionsAndNeverFollowsAPlantedName) {
  namespace fs = std::filesystem;
  fs::create_directory("texte");
  std::ofstream("texte/volk.txt", std::ios::binary) << "alt";
  fs::permissions("texte/volk.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("texte/volk.txt", "VOLK.TXT");
  std::ofstream("aussen.txt", std::ios::binary) << "fremd";
  fs::create_symlink("aussen.txt", "VOLK.TXT.$$$");
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "VOLK.TXT"));
  ProgramEditor().text.first->text[1] = 'n';  // "nlt"
  SaveTextFile("VOLK.TXT", ProgramEditor().text);
  EXPECT_TRUE(fs::is_symlink("VOLK.TXT"));
  EXPECT_EQ(ReadBytes("texte/volk.txt"), "nlt");
  EXPECT_EQ(fs::status("texte/volk.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReadBytes("aussen.txt"), "fremd");
}

// Another program changed the text while it was being edited: the save asks
// first; N goes back to the text, J saves over the other program's text.
TEST_F(SaveSafetyTest, TextChangedByAnotherProgramIsNotSavedUnasked) {
  std::ofstream("KAP.TXT", std::ios::binary) << "mein";
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "KAP.TXT"));
  std::string asked;
  IdleSteps steps;
  steps.Add([] { std::ofstream("KAP.TXT", std::ios::binary) << "fremder Text"; },
            std::string("\x1B") + "j");           // leave the editor, answer J
  steps.Add([&] { asked = ScreenText(); }, "n");  // not over it
  steps.Add(nullptr, std::string("\x1B") + "j");  // back in the editor
  steps.Add(nullptr, "j");                        // asked again: J
  steps.Install();
  EditPosition position;
  position.column = position.line = position.row = 1;
  EditFile(ProgramEditor(), "KAP.TXT", position, 0x07, 0x70);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(asked.find(" Warnung "), std::string::npos);
  EXPECT_NE(asked.find("Datei wurde von einem anderen Programm ge\x84ndert! Trotzdem speichern "
                       "(J/N)?"),
            std::string::npos);
  EXPECT_EQ(ReadBytes("KAP.TXT"), "mein");

  // Unchanged since the last save: no question.
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "KAP.TXT"));
  IdleSteps again;
  again.Add(nullptr, std::string("\x1B") + "j");
  again.Install();
  EditFile(ProgramEditor(), "KAP.TXT", position, 0x07, 0x70);
  EXPECT_TRUE(again.Done());
}

// A linked name that is a named pipe or an endless device is a text that
// cannot be loaded (the editor starts empty); nothing waits or grows.
TEST_F(SaveSafetyTest, PipesAndDevicesAreTextsThatCannotBeLoaded) {
  ASSERT_EQ(mkfifo("ROHR.TXT", 0644), 0);
  std::filesystem::create_symlink("/dev/zero", "NULL.TXT");
  EXPECT_FALSE(LoadEditorFile(ProgramEditor(), "ROHR.TXT"));
  EXPECT_FALSE(LoadEditorFile(ProgramEditor(), "NULL.TXT"));
  EXPECT_EQ(ProgramEditor().text.first, nullptr);
}

// Keys of the editor.
const std::string kEsc = "\x1B";
const std::string kCtrlY = "\x19";
const std::string kReadBlock =
    "\x0B"
    "R";  // Ctrl-K R

EditPosition Start() {
  EditPosition position;
  position.column = position.line = position.row = 1;
  return position;
}

TEST_F(SaveSafetyTest, OnlyTheMainTextsOwnLoadDecidesWhetherItMaySave) {
  // A text that fitted only in part: memory that comes back and a block
  // read in later do not make it whole.
  const std::string original(220000, 'x');
  std::ofstream("GROSS.TXT", std::ios::binary) << original;
  std::ofstream("KLEIN.TXT", std::ios::binary) << "klein";
  SetHeapCapacity(HeapInUse() + 60000);
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "GROSS.TXT"));
  EXPECT_EQ(ProgramEditor().textLoad, TextLoad::kOutOfMemory);
  IdleSteps steps;
  std::string shown;
  steps.Add(nullptr, std::string(20, kCtrlY[0]));
  steps.Add(nullptr, kReadBlock + "KLEIN.TXT\r");
  steps.Add([&] { EXPECT_GE(EditorFreeMemory(ProgramEditor()), kEditorMemoryReserve); },
            kEsc + "j");
  steps.Add([&] { shown = ScreenText(); }, " ");  // the message box
  // Back in the editor with the text; N leaves it unsaved.
  steps.Add([&] { EXPECT_NE(ScreenText().find("klein"), std::string::npos); }, kEsc + "n");
  steps.Install();
  EditPosition position = Start();
  EditFile(ProgramEditor(), "GROSS.TXT", position, 0x07, 0x70);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(shown.find("Text war zu gro\xE1 f\x81r den Speicher und wird nicht abgespeichert"),
            std::string::npos);
  EXPECT_EQ(ReadBytes("GROSS.TXT"), original);

  // A whole text, and a block read that does not fit: the block is left
  // out with the memory warning, and the text with its changes is saved.
  SetHeapCapacity(kDefaultHeapCapacity);
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "KLEIN.TXT"));
  SetHeapCapacity(HeapInUse() + 40000);
  steps.Add(nullptr, "neu ");
  steps.Add(nullptr, kReadBlock + "GROSS.TXT\r");
  steps.Add([&] { shown = ScreenText(); }, " ");
  steps.Add(nullptr, kEsc + "j");
  steps.Install();
  position = Start();
  EditFile(ProgramEditor(), "KLEIN.TXT", position, 0x07, 0x70);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(shown.find("SpeicherVoll!"), std::string::npos);
  EXPECT_EQ(ReadBytes("KLEIN.TXT"), "neu klein");
}

// Reads the first 100 bytes of a file, then fails.
long FailingReader(std::FILE* file, char* buffer, std::size_t size) {
  static bool readBefore = false;
  readBefore = !readBefore;
  if (!readBefore) return -1;
  return static_cast<long>(std::fread(buffer, 1, std::min<std::size_t>(size, 100), file));
}

TEST_F(SaveSafetyTest, ATextCutShortByAReadErrorIsNotSavedOverTheFile) {
  std::string original;
  for (int i = 0; i < 500; ++i) original += "Zeile " + std::to_string(i) + "\r\n";
  std::ofstream("KAP.TXT", std::ios::binary) << original;
  SetTextFileReaderForTests(FailingReader);
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "KAP.TXT"));
  SetTextFileReaderForTests(nullptr);
  EXPECT_EQ(ProgramEditor().textLoad, TextLoad::kReadError);
  EXPECT_NE(ProgramEditor().text.first, nullptr) << "what was read is shown";
  IdleSteps steps;
  std::string shown;
  steps.Add(nullptr, kEsc + "J");
  steps.Add([&] { shown = ScreenText(); }, " ");
  steps.Add(nullptr, kEsc + "N");
  steps.Install();
  EditPosition position = Start();
  EditFile(ProgramEditor(), "KAP.TXT", position, 0x07, 0x70);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(shown.find("Text konnte nicht vollst\x84ndig gelesen werden und wird nicht "
                       "abgespeichert"),
            std::string::npos);
  EXPECT_EQ(ReadBytes("KAP.TXT"), original);

  // A read error of the system itself: memory that cannot be read.
  EditorLine* chain = nullptr;
  EXPECT_EQ(LoadTextFile(ProgramEditor(), "/proc/self/mem", chain), TextLoad::kReadError);
  FreeLines(ProgramEditor(), chain);
}

TEST_F(SaveSafetyTest, AFailedSaveGoesBackToTheTextToTryAgain) {
  // The folder of the file is missing: saving fails until it is made.
  EXPECT_FALSE(LoadEditorFile(ProgramEditor(), "NEU/KAP.TXT"));
  ClearEditorBuffer(ProgramEditor());
  IdleSteps steps;
  std::string shown;
  steps.Add(nullptr, "Getipptes" + kEsc + "J");
  steps.Add([&] { shown = ScreenText(); }, " ");  // the failure message
  // Back in the editor with the text, at the cursor where it was.
  steps.Add(
      [&] {
        EXPECT_NE(ScreenText().find("Getipptes"), std::string::npos);
        std::filesystem::create_directory("NEU");
      },
      "!\x0B"
      "D"
      "J");  // Ctrl-K D ends editing as Esc does
  steps.Install();
  EditPosition position = Start();
  EditFile(ProgramEditor(), "NEU/KAP.TXT", position, 0x07, 0x70);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(shown.find("Text konnte nicht korrekt abgespeichert werden"), std::string::npos);
  EXPECT_EQ(ReadBytes("NEU/KAP.TXT"), "Getipptes!");
}

}  // namespace
