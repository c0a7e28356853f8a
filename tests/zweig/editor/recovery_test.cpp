// The recovery copy of the text in the editor: written while the text has
// unsaved changes, gone once it is saved or left; offered when the text is
// opened again (saying so when the text changed since); kept and reported
// when it cannot be read, is held by another program or is no copy of ours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/host/file_stamp.h"
#include "common/host/keys.h"
#include "common/host/recovery_files.h"
#include "tests/support/headless_session.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"

namespace {

namespace fs = std::filesystem;

const std::string kUndo = std::string(1, '\0') + static_cast<char>(scan::AltBackspace);
const std::string kEsc = "\x1B";
const char kText[] = "KAP.TXT";
const char kCopy[] = "KAP.TXT.~ZW";
const char kNote[] = "KAP.TXT.~ZI";
const std::string kChangedQuestion =
    "Datei wurde von einem anderen Programm ge\x84ndert! Trotzdem speichern (J/N)?";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A copy as a program leaves it behind: made from the text as it is now.
void PlantCopy(const std::string& bytes) {
  RecoveryCopy copy;
  copy.Attach(kText);
  copy.Look();
  ASSERT_TRUE(copy.Write(bytes, StampOf(kText)));
}

std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(PeekChar(c, r));
  return s;
}

bool Shows(const std::string& text) {
  return ScreenText().find(text) != std::string::npos;
}

// The first line of the editing window's text area.
std::string FirstTextRow() {
  std::string s;
  for (int c = 2; c <= 20; ++c) s += static_cast<char>(PeekChar(c, 4));
  return s;
}

// Reads fail once, then work: the copy cannot be read, the text can.
int readCalls = 0;
long FailFirstRead(std::FILE* file, char* buffer, std::size_t size) {
  if (readCalls++ == 0) return -1;
  const std::size_t n = std::fread(buffer, 1, size, file);
  return n > 0 ? static_cast<long>(n) : (std::ferror(file) != 0 ? -1 : 0);
}

class TextRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    ResetEditor(ProgramEditor());
    steps_.Install();
  }
  void TearDown() override {
    EXPECT_TRUE(steps_.Done()) << "the editor stopped waiting before every step ran";
    SetTextFileReaderForTests(nullptr);
    ClearEditorBuffer(ProgramEditor());
    EndHeadlessSession();
  }
  void Edit() {
    if (!LoadEditorFile(ProgramEditor(), kText)) ClearEditorBuffer(ProgramEditor());
    EditPosition position;
    EditFile(ProgramEditor(), kText, position, 0x1F, 0x70);
  }

  ScratchFolder folder_{"zw_textrec"};
  IdleSteps steps_;
};

TEST_F(TextRecoveryTest, CopyFollowsTheChangesAndGoesWhenEditingEnds) {
  for (const char* answer : {"J", "N"}) {
    SCOPED_TRACE(answer);
    WriteBytes(kText, "alt\r\nzwei");
    steps_.Add(nullptr, "neu ");
    steps_.Add(
        [] {
          KeepTextRecovery(ProgramEditor());  // as at a pause of the keyboard
          EXPECT_EQ(ReadBytes(kCopy), "neu alt\r\nzwei");
          EXPECT_EQ(ReadBytes(kText), "alt\r\nzwei");
          EXPECT_FALSE(fs::exists("KAP.TXT.~ZW.$$$"));
        },
        kUndo);
    steps_.Add(
        [] {
          KeepTextRecovery(ProgramEditor());  // back to what the file holds: no copy
          EXPECT_FALSE(fs::exists(kCopy));
        },
        "x\x18\x13y");
    steps_.Add(
        [] {
          KeepTextRecovery(ProgramEditor());  // the line being typed in counts as it stands
          EXPECT_EQ(ReadBytes(kCopy), "xalt\r\nyzwei");
        },
        kEsc);
    steps_.Add([] { EXPECT_TRUE(Shows("Speichern (J/N)?")); }, answer);
    Edit();
    EXPECT_FALSE(fs::exists(kCopy));
    EXPECT_EQ(ReadBytes(kText), answer[0] == 'J' ? "xalt\r\nyzwei" : "alt\r\nzwei");
  }
}

TEST_F(TextRecoveryTest, CurrentCopyIsOfferedAndTakenOrDropped) {
  struct Case {
    const char* what;
    std::string answer;
    std::string firstLine;  // the editor's first text row afterwards
    bool copyKept;          // while the text is open
  };
  const Case cases[] = {
      {"J takes the copy", "J", "gerettet", true},
      {"j takes it too", "j", "gerettet", true},
      {"N drops it", "n", "alt", false},
      {"only J or N answer", std::string("x") + kEsc + "J", "gerettet", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(kText, "alt");
    PlantCopy("gerettet\r\nzwei");
    steps_.Add(
        [] {
          EXPECT_TRUE(Shows(" Warnung "));
          EXPECT_TRUE(Shows(RecoveryFindingLine("Text KAP.TXT")));
          EXPECT_TRUE(Shows(kRecoveryTake));
        },
        c.answer);
    steps_.Add(
        [&] {
          EXPECT_EQ(FirstTextRow().substr(0, c.firstLine.size()), c.firstLine);
          EXPECT_EQ(fs::exists(kCopy), c.copyKept);
          // Taken work is unsaved work: saving is still the user's choice.
          EXPECT_EQ(TextChanged(ProgramEditor()), c.copyKept);
        },
        kEsc + "N");
    Edit();
    EXPECT_EQ(ReadBytes(kText), "alt");
    EXPECT_FALSE(fs::exists(kCopy));
    EXPECT_FALSE(fs::exists(kNote));
  }
}

// The program ended (kill -9), then another program added to the text: the
// copy, older than the text now, is still offered, saying that the text
// changed, and saving the work taken from it asks before the addition goes.
TEST_F(TextRecoveryTest, CopyOfATextChangedSinceSaysSoAndItsSaveAsks) {
  WriteBytes(kText, "alt");
  PlantCopy("neu alt");
  WriteBytes(kText, "alt\r\nNachtrag");
  fs::last_write_time(kCopy, fs::last_write_time(kText) - std::chrono::hours(1));
  steps_.Add(
      [] {
        EXPECT_TRUE(Shows(" Warnung "));
        EXPECT_TRUE(
            Shows("Text KAP.TXT: Sicherungskopie mit ungespeicherten \x8Enderungen gefunden."));
        EXPECT_TRUE(Shows(kRecoveryTextChanged));
      },
      "J");
  steps_.Add([] { EXPECT_EQ(FirstTextRow().substr(0, 7), "neu alt"); }, kEsc + "J");
  steps_.Add([] { EXPECT_TRUE(Shows(kChangedQuestion)); }, "N");  // back to the text
  steps_.Add([] { EXPECT_EQ(ReadBytes(kText), "alt\r\nNachtrag"); }, kEsc + "J");
  steps_.Add([] { EXPECT_TRUE(Shows(kChangedQuestion)); }, "J");
  Edit();
  EXPECT_EQ(ReadBytes(kText), "neu alt");
  EXPECT_FALSE(fs::exists(kCopy));
  EXPECT_FALSE(fs::exists(kNote));

  // A copy of the text as it is: its save asks nothing (a question would
  // wait for a key the script does not give).
  PlantCopy("wieder neu");
  steps_.Add([] { EXPECT_TRUE(Shows(kRecoveryTake)); }, "J");
  steps_.Add(nullptr, kEsc + "J");
  Edit();
  EXPECT_EQ(ReadBytes(kText), "wieder neu");
}

// A link planted at the copy's name is never read nor written through, and a
// copy that another running program holds is neither offered nor written
// over: both are reported, and the text is edited without a copy.
TEST_F(TextRecoveryTest, NameHoldingNoCopyToTakeIsReportedAndLeftAlone) {
  struct Case {
    const char* what;
    bool link;  // else a copy held by another program
    std::string message;
  };
  const Case cases[] = {
      {"link to a secret", true,
       "Sicherungskopie KAP.TXT.~ZW ist keine eigene Datei und bleibt unber\x81hrt"},
      {"copy in use", false, "Sicherungskopie KAP.TXT.~ZW wird von einem anderen Programm benutzt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(kText, "alt");
    WriteBytes("geheim.txt", "geheim");
    int other = -1;
    if (c.link) {
      fs::create_symlink("geheim.txt", kCopy);
    } else {
      PlantCopy("fremd");
      other = open(kCopy, O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    }
    const std::string note = ReadBytes(kNote);
    steps_.Add(
        [&] {
          EXPECT_TRUE(Shows(c.message));
          EXPECT_FALSE(Shows(kRecoveryFinding));
        },
        " ");
    steps_.Add([] { EXPECT_EQ(FirstTextRow().substr(0, 3), "alt"); }, "neu");
    steps_.Add([] { KeepTextRecovery(ProgramEditor()); }, kEsc + "N");
    Edit();
    EXPECT_EQ(ReadBytes("geheim.txt"), "geheim");
    EXPECT_EQ(fs::is_symlink(kCopy), c.link);
    EXPECT_EQ(ReadBytes(kCopy), c.link ? "geheim" : "fremd");
    EXPECT_EQ(ReadBytes(kNote), note);
    EXPECT_EQ(ReadBytes(kText), "alt");
    if (other >= 0) close(other);
    fs::remove(kCopy);
    fs::remove(kNote);
  }
}

TEST_F(TextRecoveryTest, UnreadableCopyIsKeptAndReported) {
  WriteBytes(kText, "alt");
  WriteBytes(kCopy, "gerettet");
  readCalls = 0;
  steps_.Add(nullptr, "J");
  steps_.Add(
      [] {
        EXPECT_TRUE(Shows("Sicherungskopie KAP.TXT.~ZW ist nicht lesbar und bleibt erhalten"));
      },
      " ");
  steps_.Add(
      [] {
        EXPECT_EQ(FirstTextRow().substr(0, 3), "alt");
        KeepTextRecovery(ProgramEditor());  // the kept copy is not written over
      },
      "neu");
  steps_.Add([] { KeepTextRecovery(ProgramEditor()); }, kEsc + "N");
  if (!LoadEditorFile(ProgramEditor(), kText)) ClearEditorBuffer(ProgramEditor());
  SetTextFileReaderForTests(FailFirstRead);
  EditPosition position;
  EditFile(ProgramEditor(), kText, position, 0x1F, 0x70);
  EXPECT_EQ(ReadBytes(kCopy), "gerettet");
  EXPECT_EQ(ReadBytes(kText), "alt");
}

}  // namespace
