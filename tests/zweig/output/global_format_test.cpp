// Global formatting: which topics are formatted, what their records and
// files hold afterwards, and where the walk stops.
#include "zweig/output/global_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/host/files.h"
#include "common/project/topic_record.h"
#include "tests/zweig/output/project_fixture.h"
#include "zweig/output/formatter.h"

namespace {

std::string Bytes(const TopicRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

class GlobalFormatTest : public ProjectWalkTest {
 protected:
  void SetUp() override {
    ProjectWalkTest::SetUp();
    Options.textWidth = 20;
    Options.paragraphIndent = 2;
    Options.alignment.assign(1, 'R');
  }
  static TopicRecord& Record(TreeNode* node) { return AsTopic(node->data); }
  // The record as it was with the global parameters put in.
  static std::string Formatted(std::string before) {
    TopicRecord r;
    std::memcpy(&r, before.data(), sizeof r);
    r.width = 20;
    r.indent = 2;
    r.alignment = 'R';
    return Bytes(r);
  }
};

constexpr char kText[] = "eins zwei drei vier fuenf sechs\r\n";
constexpr char kFormatted[] = "      eins zwei drei\r\n    vier fuenf sechs\r\n";

TEST_F(GlobalFormatTest, FlaggedFilesAreFormattedUntilOneFails) {
  TreeNode* eins = Add(nullptr, "Eins", "A.TXT");
  TreeNode* einsEins = Add(eins, "Eins.Eins", "B.TXT", false);
  TreeNode* zwei = Add(nullptr, "Zwei", "FEHLT.TXT");
  TreeNode* drei = Add(nullptr, "Drei", "../X.TXT");
  TreeNode* vier = Add(nullptr, "Vier", "LESEFEHL.TXT");
  TreeNode* fuenf = Add(nullptr, "F\x81nf", "C.TXT");
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Put(name, kText);
  // A plain file whose reading fails at once.
  std::error_code ec;
  std::filesystem::create_symlink("/proc/self/mem", Path("LESEFEHL.TXT"), ec);
  if (ec || !FileExists(Path("LESEFEHL.TXT"))) GTEST_SKIP() << "no /proc/self/mem";
  std::ofstream(folder_->Path() / "X.TXT", std::ios::binary) << kText;
  const std::string before[] = {Bytes(Record(eins)), Bytes(Record(einsEins)), Bytes(Record(zwei)),
                                Bytes(Record(drei)), Bytes(Record(vier)),     Bytes(Record(fuenf))};

  bool stopped = false;
  stopped = !GlobalFormat();
  EXPECT_TRUE(stopped);

  EXPECT_EQ(Get("A.TXT"), kFormatted);
  EXPECT_EQ(Bytes(Record(eins)), Formatted(before[0]));
  EXPECT_EQ(Get("B.TXT"), kText);  // not flagged
  EXPECT_EQ(Bytes(Record(einsEins)), before[1]);
  EXPECT_EQ(Bytes(Record(zwei)), before[2]);  // no file: passed over
  EXPECT_EQ(Bytes(Record(drei)), before[3]);  // not in the project directory
  EXPECT_EQ(Get("../X.TXT"), kText);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("LESEFEHL.TXT")));  // not formatted...
  EXPECT_EQ(Bytes(Record(vier)), Formatted(before[4]));            // ...its record has the values
  EXPECT_EQ(Get("C.TXT"), kText);                                  // the walk stopped before it
  EXPECT_EQ(Bytes(Record(fuenf)), before[5]);
}

TEST_F(GlobalFormatTest, KeyStopsTheWalkAfterTheCurrentFile) {
  Add(nullptr, "Eins", "A.TXT");
  TreeNode* zwei = Add(nullptr, "Zwei", "C.TXT");
  Put("A.TXT", kText);
  Put("C.TXT", kText);
  const std::string before = Bytes(Record(zwei));
  HeadlessPushKeys("x");

  bool stopped = false;
  stopped = !GlobalFormat();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  EXPECT_EQ(Get("A.TXT"), kFormatted);
  EXPECT_EQ(Get("C.TXT"), kText);
  EXPECT_EQ(Bytes(Record(zwei)), before);

  // Without a key every flagged file is done.
  stopped = true;
  stopped = !GlobalFormat();
  EXPECT_FALSE(stopped);
  EXPECT_EQ(Get("C.TXT"), kFormatted);
}

// The new texts are put in place in groups; a text linked to several
// topics (by its name or through a link) is read again only after its first
// new version is in place, so it ends as formatted twice, one after the
// other.
TEST_F(GlobalFormatTest, ManyTextsAndATextLinkedTwiceEndAsFormattedOneByOne) {
  const int kTexts = 70;  // more than one group
  std::filesystem::create_symlink("T60.TXT", Path("L60.TXT"));
  for (int i = 0; i < kTexts; ++i) {
    const std::string name = "T" + std::to_string(i) + ".TXT";
    Add(nullptr, "Text", name);
    Put(name, kText);
    if (i == 10) Add(nullptr, "Noch einmal", "T5.TXT");
    if (i == 62) Add(nullptr, "Verweis", "L60.TXT");
  }
  Put("TWICE.TXT", kText);
  ASSERT_TRUE(FormatFile(Options.globalPath, "TWICE.TXT", 20, 2, 'R'));
  ASSERT_TRUE(FormatFile(Options.globalPath, "TWICE.TXT", 20, 2, 'R'));

  bool stopped = true;
  stopped = !GlobalFormat();
  EXPECT_FALSE(stopped);
  for (int i = 0; i < kTexts; ++i) {
    const std::string name = "T" + std::to_string(i) + ".TXT";
    EXPECT_EQ(Get(name), i == 5 || i == 60 ? Get("TWICE.TXT") : kFormatted) << name;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(Path("L60.TXT")));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Options.globalPath)) {
    ++entries;
  }
  EXPECT_EQ(entries, kTexts + 2u);  // no scratch file left
}

}  // namespace
