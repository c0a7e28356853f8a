// Saving never destroys the text on disk: a save that cannot be completed
// leaves the old file whole, and a text that was only partly loaded is not
// written over the complete file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/headless_session.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_view.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    ResetEditor();
  }
  void TearDown() override {
    ClearEditorBuffer();
    EndHeadlessSession();
  }
  ScratchFolder folder_{"zw_save"};
};

TEST_F(SaveSafetyTest, FailedSaveLeavesTheOldFileWhole) {
  std::ofstream("KAP.TXT", std::ios::binary) << "alt\r\nText";
  ASSERT_TRUE(LoadEditorFile("KAP.TXT"));
  // The scratch file cannot be created where a folder of its name stands.
  std::filesystem::create_directory("KAP.TXT.$$$");
  IdleSteps steps;
  std::string shown;
  steps.Add([&] { shown = ScreenText(); }, " ");
  steps.Install();
  SaveTextFile("KAP.TXT", EditorText);
  EXPECT_NE(shown.find("Text konnte nicht korrekt abgespeichert werden"), std::string::npos);
  EXPECT_EQ(ReadBytes("KAP.TXT"), "alt\r\nText");

  // Without the obstacle the new text replaces the old one, and no scratch
  // file is left behind.
  std::filesystem::remove("KAP.TXT.$$$");
  SaveTextFile("kap.txt", EditorText);
  EXPECT_EQ(ReadBytes("KAP.TXT"), "alt\r\nText");
  EXPECT_FALSE(std::filesystem::exists("KAP.TXT.$$$"));
  EXPECT_FALSE(std::filesystem::exists("kap.txt"));
}

TEST_F(SaveSafetyTest, PartlyLoadedTextIsNotSavedOverTheFile) {
  const std::string original(200000, 'x');
  std::ofstream("GROSS.TXT", std::ios::binary) << original;
  // Room for only part of the file above the editor's reserve.
  SetHeapCapacity(HeapInUse() + 60000);
  ASSERT_TRUE(LoadEditorFile("GROSS.TXT"));
  EXPECT_TRUE(EditorLoadIncomplete);
  IdleSteps steps;
  std::string shown;
  steps.Add(nullptr, std::string("\x1B") + "j");  // leave the editor, answer J
  steps.Add([&] { shown = ScreenText(); }, " ");  // the message box
  steps.Install();
  EditPosition position;
  position.column = position.line = position.row = 1;
  EditFile("GROSS.TXT", position, 0x07, 0x70);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(shown.find("nicht abgespeichert"), std::string::npos);
  EXPECT_EQ(ReadBytes("GROSS.TXT"), original);
}

}  // namespace
