/*
 * Checks the counting of words and characters, from single lines up to whole projects. The fixture
 * writes text files and a matching pair of project files into a temporary folder, then loads the
 * pair into a tree. The tests count one topic's text, a subtree, or the project below the root,
 * and compare the totals along with the numbers of counted and missing texts.
 */
#include "common/project/word_count.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/host/heap.h"
#include "common/project/project_files.h"

namespace {

namespace fs = std::filesystem;

TEST(WordCountTest, LinesCountTheirBytesAndRunsOfNonBlanks) {
  struct Case {
    std::string line;
    TextCount count;
  };
  // A tab parts words like a blank but still counts as a character: 3 + 1 + 8 + 1 gives 13.
  // Punctuation and control bytes belong to the word they touch.
  const std::vector<Case> cases = {
      {"", {0, 0}},
      {"   ", {0, 3}},
      {"ein Wort", {2, 8}},
      {"  zwei  Blanks  ", {2, 16}},
      {"Tab\tgetrennt\t", {2, 13}},
      {"K\x94nigin, Drohne; 3.2.1", {3, 22}},
      {"\x1B-\x01 Code", {2, 8}},
  };
  for (const Case& c : cases) {
    TextCount count;
    CountLine(c.line, count);
    EXPECT_EQ(count, c.count) << "\"" << c.line << "\"";
  }
}

TEST(WordCountTest, NumbersAreGroupedByThousands) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1.000");
  EXPECT_EQ(GroupedNumber(1234567), "1.234.567");
}

class ProjectCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeap();
    char templ[] = "/tmp/zw_count_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = std::string(templ) + "/";
    owner_ = TreeCreate();
    ASSERT_NE(owner_, nullptr);
    tree = owner_.get();
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a reader opens it.
    std::ofstream(dir + name, std::ios::binary) << bytes;
  }
  // Writes and loads the project from (level, heading, file) triples.
  void Load(const std::vector<std::tuple<int, std::string, std::string>>& topics) {
    // The two files run in parallel: one record per topic in tre, and two bytes, the level and a
    // zero, at the same position in tin.
    std::string tre, tin;
    for (const auto& [level, heading, file] : topics) {
      TopicRecord record = NewTopicRecord(heading);
      SetTopicFileName(record, file);
      tre.append(reinterpret_cast<const char*>(&record), sizeof record);
      tin += static_cast<char>(level);
      tin += '\0';
    }
    Write("P.TRE", tre);
    Write("P.TIN", tin);
    bool failed = !LoadTopics(tree, dir + "P", tree->root);
    ASSERT_FALSE(failed);
  }
  // Steps count from 1 on each level: {1, 2} is the second child of the first topic, here A2. The
  // path must exist, as null links are not checked.
  TreeNode* Node(std::vector<int> path) {
    TreeNode* node = tree->root;
    for (int step : path) {
      node = node->firstChild;
      for (int i = 1; i < step; ++i) node = node->next;
    }
    return node;
  }

  std::string dir;
  TreeStoreHandle owner_;
  TreeStore tree = nullptr;
};

TEST_F(ProjectCountTest, TopicSubtreeAndProjectCountTheirPrintedTexts) {
  // A: two lines; A1 without file; A2 missing; A3 a pipe, never opened;
  // B: a line of 300 characters printed in two pieces, then Ctrl-Z and
  // bytes no reader sees; C links a name with a directory.
  Write("A.TXT", "eins zwei\r\n\r\ndrei\r\n");
  std::string longLine;
  for (int i = 0; i < 60; ++i) longLine += "wort ";
  Write("B.TXT", longLine + "\r\nende\x1Aversteckt viele Worte\r\n");
  // Opening a pipe for reading would wait for a writer and hang the test.
  ASSERT_EQ(mkfifo((dir + "PIPE.TXT").c_str(), 0600), 0);
  Load({{1, "A", "A.TXT"},
        {2, "A1", ""},
        {2, "A2", "FEHLT.TXT"},
        {2, "A3", "PIPE.TXT"},
        {1, "B", "b.txt"},
        {1, "C", "../A.TXT"}});

  TextCount a;
  EXPECT_EQ(CountTopicText(AsTopic(Node({1})->data), dir, a), TextState::Counted);
  // Line ends are not counted: 9 + 0 + 4 characters.
  EXPECT_EQ(a, (TextCount{3, 13}));
  TextCount none;
  EXPECT_EQ(CountTopicText(AsTopic(Node({1, 1})->data), dir, none), TextState::NoFile);
  EXPECT_EQ(CountTopicText(AsTopic(Node({1, 2})->data), dir, none), TextState::Missing);
  EXPECT_EQ(CountTopicText(AsTopic(Node({1, 3})->data), dir, none), TextState::Missing);
  EXPECT_EQ(CountTopicText(AsTopic(Node({3})->data), dir, none), TextState::Missing);
  EXPECT_EQ(none, TextCount{});

  TextTotals subtree;
  CountSubtreeTexts(Node({1}), true, dir, subtree);
  EXPECT_EQ(subtree.count, (TextCount{3, 13}));
  // A is counted, A2 and A3 are missing, and A1, which names no file, is in neither number.
  EXPECT_EQ(subtree.texts, 1u);
  EXPECT_EQ(subtree.missing, 2u);

  TextTotals project;
  CountSubtreeTexts(tree->root, false, dir, project);
  // The 300 characters of B still give 60 words although they are printed in two pieces, so the
  // break must not add a word. The sums are 64 words and 317 characters.
  EXPECT_EQ(project.count, (TextCount{3 + 60 + 1, 13 + 300 + 4}));
  EXPECT_EQ(project.texts, 2u);
  EXPECT_EQ(project.missing, 3u);

  TextTotals leaf;  // a subtree is the topic and what lies below it, not its siblings
  CountSubtreeTexts(Node({1, 1}), true, dir, leaf);
  EXPECT_EQ(leaf.count, TextCount{});
}

}  // namespace
