// Insert, delete, move and the parameter form of a topic.
#include "zweig/topic_ops.h"

#include <string>
#include <vector>

#include "outline_fixture.h"
#include "tests/support/test_project.h"

namespace {

using Topics = std::vector<std::pair<int, std::string>>;

std::string Heading(TreeNode* node) {
  return node == nullptr ? "<none>" : TopicHeading(AsTopic(node->data));
}

// ---- insert

TEST_F(OutlineTest, InsertPlacesTheNewTopicAndSelectsIt) {
  struct Case {
    int selected;  // index into the built nodes, -1 for the root line
    std::string answer, heading;
    Topics after;
  };
  const Topics before = {{1, "A"}, {2, "A1"}, {1, "B"}};
  const std::vector<Case> cases = {
      {-1, "u", "NEU", {{1, "NEU"}, {1, "A"}, {2, "A1"}, {1, "B"}}},
      {0, "k", "X", {{1, "A"}, {2, "A1"}, {1, "X"}, {1, "B"}}},
      {0, "U", "", {{1, "A"}, {2, ""}, {2, "A1"}, {1, "B"}}},
      {1, "x", "Y", {{1, "A"}, {2, "A1"}, {2, "Y"}, {1, "B"}}},  // any key but U: chapter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + " " + c.heading);
    TreeClear(ProjectTree);
    std::vector<TreeNode*> nodes = Build(before);
    OpenView(c.selected < 0 ? nullptr : nodes[c.selected]);
    Keys(c.answer);
    Keys(c.heading + kEnter);
    InsertTopic();
    EXPECT_EQ(Outline(), c.after);
    EXPECT_EQ(Heading(SelectedNode()), c.heading);
    CloseView();
  }
}

TEST_F(OutlineTest, InsertedTopicWithoutHeadingShowsOnlyItsGuide) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  OpenView(nodes[0]);
  Keys("k");
  Keys(kEnter);
  InsertTopic();
  EXPECT_EQ(Lines(TreeLines()), (std::vector<std::string>{"DOKU", kTee + "A", kEll}));
}

TEST_F(OutlineTest, InsertIsRefusedOrCancelledWithoutChange) {
  const Topics topics = {{1, "A"}};
  std::vector<TreeNode*> nodes = Build(topics);

  OpenView();  // root line: a chapter cannot go next to the root
  Keys("k");
  ExpectMessage(kRootNoChapterMessage);
  InsertTopic();
  CloseView();

  OpenView(nodes[0]);
  Keys(kEsc);  // at the question
  InsertTopic();
  Keys("k");
  Keys("Neu" + kEsc + kEsc);  // the first Esc restores the empty field
  InsertTopic();
  EXPECT_EQ(Outline(), topics);
}

TEST_F(OutlineTest, InsertWithoutMemoryAddsNothing) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  OpenView(nodes[0]);
  SetHeapCapacity(HeapInUse() + 9000);  // windows fit, a topic not under the reserve
  Keys("k");
  Keys("Neu" + kEnter);
  ExpectMessage(kInsertNoMemoryMessage);
  InsertTopic();
  EXPECT_EQ(Outline(), (Topics{{1, "A"}}));
  EXPECT_EQ(SelectedNode(), nodes[0]);
}

// ---- delete

TEST_F(OutlineTest, DeleteSelectsTheLinkOwnerOrItsFirstChild) {
  const Topics tree = {{1, "A"}, {2, "A1"}, {2, "A2"}, {3, "A2a"}, {1, "B"}, {2, "B1"}, {1, "C"}};
  struct Case {
    int deleted;
    std::string selectedAfter;
  };
  const std::vector<Case> cases = {
      {1, "A2"},  // first child: its former next sibling
      {5, "B"},   // only child: the parent
      {6, "B1"},  // later child: the previous sibling's first child
      {0, "B"},   // first top-level chapter: the root's new first child
  };
  for (const Case& c : cases) {
    TreeClear(ProjectTree);
    std::vector<TreeNode*> nodes = Build(tree);
    const std::string name = Heading(nodes[c.deleted]);
    SCOPED_TRACE(name);
    OpenView(nodes[c.deleted]);
    Keys("j");
    DeleteTopic();
    for (const auto& t : Outline()) EXPECT_NE(t.second, name);
    EXPECT_EQ(Heading(SelectedNode()), c.selectedAfter);
    CloseView();
  }
}

TEST_F(OutlineTest, DeleteIsRefusedAtTheRootAndWithoutJ) {
  const Topics topics = {{1, "A"}, {2, "A1"}};
  std::vector<TreeNode*> nodes = Build(topics);
  OpenView();
  ExpectMessage(kRootNoDeleteMessage);
  DeleteTopic();
  CloseView();

  OpenView(nodes[0]);
  WhenIdle([] { EXPECT_TRUE(OnScreen("Sind Sie sicher (J/N)?")); }, "n");
  DeleteTopic();
  EXPECT_EQ(Outline(), topics);
}

// ---- move

struct MoveCase {
  std::string name;
  int moved;               // index into the nodes, -1 for the root line
  std::string pickerKeys;  // from the moved topic's line to the target
  std::string answer;      // to the chapter question; empty when not asked
  std::string message;     // shown instead of moving; empty when none
  Topics after;
};

// Shown in test listings by its name instead of its bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class MoveTest : public OutlineTest, public ::testing::WithParamInterface<MoveCase> {};

// Lines: 1 DOKU, 2 A, 3 A1, 4 A1a, 5 B, 6 C.
const Topics kMoveTree = {{1, "A"}, {2, "A1"}, {3, "A1a"}, {1, "B"}, {1, "C"}};

TEST_P(MoveTest, MovesOrRefuses) {
  const MoveCase& c = GetParam();
  std::vector<TreeNode*> nodes = Build(kMoveTree);
  TreeNode* moved = c.moved < 0 ? ProjectTree->root : nodes[c.moved];
  OpenView(moved);
  WhenIdle([] { EXPECT_TRUE(OnScreen("\x1E \x1F um neue Position zu w\x84hlen, dann [ENTER]")); },
           c.pickerKeys + kEnter);
  if (!c.answer.empty()) Keys(c.answer);
  if (!c.message.empty()) ExpectMessage(c.message);
  MoveTopic();
  EXPECT_EQ(Outline(), c.after);
  if (c.message.empty() && c.answer != kEsc) {
    EXPECT_EQ(SelectedNode(), moved);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outline, MoveTest,
    ::testing::Values(MoveCase{"OntoOwnSubChapter", 0, kDown, "", kMoveIntoItselfMessage,
                               kMoveTree},
                      MoveCase{"OntoItself", 0, "", "", kMoveIntoItselfMessage, kMoveTree},
                      MoveCase{"TheRoot", -1, kDown + kDown, "", kMoveIntoItselfMessage, kMoveTree},
                      MoveCase{"ChapterNextToTheRoot", 3, kUp + kUp + kUp + kUp, "k",
                               kRootNoChapterMessage, kMoveTree},
                      MoveCase{"AfterOwnPreviousSibling", 3, kUp + kUp + kUp, "k", "", kMoveTree},
                      MoveCase{"CancelledAtTheQuestion", 4, kUp, kEsc, "", kMoveTree},
                      MoveCase{"AsSubChapter",
                               4,
                               kUp + kUp,
                               "u",
                               "",
                               {{1, "A"}, {2, "A1"}, {3, "A1a"}, {4, "C"}, {1, "B"}}},
                      MoveCase{"AsChapterWithSubtree",
                               0,
                               kDown + kDown + kDown + kDown,
                               "k",
                               "",
                               {{1, "B"}, {1, "C"}, {1, "A"}, {2, "A1"}, {3, "A1a"}}}),
    [](const ::testing::TestParamInfo<MoveCase>& testInfo) { return testInfo.param.name; });

TEST_F(OutlineTest, MoveThatWouldPassTheDeepestLevelIsRefused) {
  // A, then B with a chain below it down to level 32767 (the deepest the
  // project files hold): B below A would put the chain's end on 32768.
  Topics topics = {{1, "A"}};
  for (int level = 1; level <= kMaxTopicLevel; ++level) topics.emplace_back(level, "B");
  std::vector<TreeNode*> nodes = Build(topics);
  OpenView(nodes[1]);
  Keys(kUp + kEnter);  // the picker: A
  Keys("u");
  ExpectMessage(kInsertNoMemoryMessage);
  MoveTopic();
  EXPECT_EQ(ProjectTree->root->firstChild, nodes[0]);
  EXPECT_EQ(nodes[0]->firstChild, nullptr);
  EXPECT_EQ(nodes[0]->next, nodes[1]);

  // As a chapter after A the chain keeps its levels.
  SelectNodeLine(nodes[1]);
  Keys(kUp + kEnter);
  Keys("k");
  MoveTopic();
  EXPECT_EQ(nodes[0]->next, nodes[1]);
  EXPECT_EQ(TreeSubtreeLevels(ProjectTree->root), kMaxTopicLevel + 1);
}

// ---- parameter form

struct ParameterCase {
  std::string keys;  // typed into the form, ending it
  std::function<void(const TopicRecord&)> check;
};

TEST_F(OutlineTest, ParameterFormAppliesItsRangeRules) {
  const std::string down = kDown;
  const std::vector<ParameterCase> cases = {
      {down + down + "19" + kEnter, [](const TopicRecord& r) { EXPECT_EQ(r.width, 65); }},
      {down + down + "20" + kEnter, [](const TopicRecord& r) { EXPECT_EQ(r.width, 20); }},
      {down + down + "254" + kEnter, [](const TopicRecord& r) { EXPECT_EQ(r.width, 254); }},
      {down + down + "255" + kEnter, [](const TopicRecord& r) { EXPECT_EQ(r.width, 65); }},
      {down + down + down + "40" + kEnter, [](const TopicRecord& r) { EXPECT_EQ(r.indent, 0); }},
      {down + down + down + "31" + kEnter, [](const TopicRecord& r) { EXPECT_EQ(r.indent, 31); }},
      {down + down + down + down + "r" + kEnter,
       [](const TopicRecord& r) { EXPECT_EQ(r.alignment, 'R'); }},
      {down + down + down + down + "X" + kEnter,
       [](const TopicRecord& r) { EXPECT_EQ(r.alignment, 'L'); }},
      {kUp + " " + kUp + "*" + kEnter,  // fields 7 and 6 (Up wraps from the first)
       [](const TopicRecord& r) {
         EXPECT_EQ(r.format, 0);
         EXPECT_EQ(r.newPage, 1);
       }},
      {"Neu" + down + kEsc + kEsc,  // Esc keeps what was changed
       [](const TopicRecord& r) { EXPECT_EQ(TopicHeading(r), "Neu"); }},
      {down + "kap3.txt" + kEnter,
       [](const TopicRecord& r) { EXPECT_EQ(TopicFileName(r), "KAP3.TXT"); }},
  };
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TreeClear(ProjectTree);
    std::vector<TreeNode*> nodes = Build({{1, "A"}});
    OpenView(nodes[0]);
    WhenIdle([] { EXPECT_TRUE(OnScreen(" Parameter ")); }, c.keys);
    EditTopicParameters();
    c.check(Record(nodes[0]));
    CloseView();
  }
}

TEST_F(OutlineTest, ParameterFormShowsTheRecordAndRefusesTheRoot) {
  std::vector<TreeNode*> nodes = Build({{1, "Kapitel"}});
  Record(nodes[0]).width = 7;
  SetTopicFileName(Record(nodes[0]), "KAP1.TXT");
  OpenView();
  ExpectMessage(kRootNoParametersMessage);
  EditTopicParameters();
  CloseView();

  OpenView(nodes[0]);
  WhenIdle(
      [] {
        // The form is 64 x 11 at column 9, row 8: field (c, r) is at
        // screen column 9 + c, row 8 + r.
        EXPECT_EQ(Row(8, 9, 72).substr(26, 11), " Parameter ");
        EXPECT_EQ(Row(11, 11, 70), "Kapitel" + std::string(53, ' '));
        EXPECT_EQ(Row(14, 11, 41),
                  "KAP1.TXT    "
                  "    7"
                  "      0"
                  "      B");
        EXPECT_EQ(Row(14, 51, 51), " ");  // no new page
        EXPECT_EQ(Row(14, 63, 63), "*");  // may be formatted
        EXPECT_TRUE(
            OnScreen("Begriff bzw. \x9A"
                     "berschrift"));  // help of field 1
      },
      kEnter);
  EditTopicParameters();
  EXPECT_EQ(Lines(TreeLines())[1], kEll + "Kapitel");
}

TEST_F(OutlineTest, ParameterFormShowsTheValuesAfterTheirChecks) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  OpenView(nodes[0]);
  Keys(kDown + "kap3.txt" + kDown + "19" + kDown + "40" + kDown + "x" + kDown);
  WhenIdle(
      [] {
        // File name, width, indent and alignment as they will be stored.
        EXPECT_EQ(Row(14, 11, 41),
                  "KAP3.TXT    "
                  "  65 "
                  "     0 "
                  "      L");
      },
      kEnter);
  EditTopicParameters();
}

// ---- the former linked file

class LinkedFileTest : public OutlineTest {
 protected:
  TreeNode* LinkedTopic(const std::string& fileName) {
    std::vector<TreeNode*> nodes = Build({{1, "A"}});
    SetTopicFileName(Record(nodes[0]), fileName);
    OpenView(nodes[0]);
    return nodes[0];
  }
  // Keys for the form: field 2 gets `typed`, Enter ends it.
  void TypeFileName(const std::string& typed) { Keys(kDown + typed + kEnter); }
};

TEST_F(LinkedFileTest, ClearingTheNameOffersToDeleteTheFile) {
  for (const std::string answer : {"n", "J"}) {
    SCOPED_TRACE(answer);
    WriteFileBytes(dir_ / "kap1.txt", "Text");
    TreeClear(ProjectTree);
    TreeNode* topic = LinkedTopic("KAP1.TXT");
    TypeFileName(" ");  // a blank replaces the name; it is trimmed away
    WhenIdle(
        [] {
          EXPECT_TRUE(OnScreen(" L\x94schen "));
          EXPECT_TRUE(OnScreen("Die vorher mit dem Begriff verbundene Datei l\x94schen (J/N)?"));
        },
        answer);
    EditTopicParameters();
    EXPECT_EQ(TopicFileName(Record(topic)), "");
    EXPECT_EQ(std::filesystem::exists(dir_ / "kap1.txt"), answer == "n");
    CloseView();
  }
}

TEST_F(LinkedFileTest, RenamingOntoAnExistingFileChangesNoFile) {
  WriteFileBytes(dir_ / "KAP1.TXT", "eins");
  WriteFileBytes(dir_ / "KAP2.TXT", "zwei");
  TreeNode* topic = LinkedTopic("KAP1.TXT");
  TypeFileName("KAP2.TXT");
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Umbenennen ")); }, "j");
  ExpectMessage(kFileExistsMessage);
  EditTopicParameters();
  EXPECT_EQ(TopicFileName(Record(topic)), "KAP2.TXT");
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), "eins");
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP2.TXT"), "zwei");
}

TEST_F(LinkedFileTest, RenamingGivesTheFileTheNewName) {
  WriteFileBytes(dir_ / "KAP1.TXT", "eins");
  TreeNode* topic = LinkedTopic("KAP1.TXT");
  TypeFileName("kap2.txt");
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen("Die vorher mit dem Begriff verbundene Datei umbenennen  (J/N)?"));
      },
      "j");
  EditTopicParameters();
  EXPECT_EQ(TopicFileName(Record(topic)), "KAP2.TXT");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KAP1.TXT"));
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP2.TXT"), "eins");
}

// Other projects of the project directory that link the new name are named
// in a warning before the offers; the open project's own files do not
// count, and the name is kept.
TEST_F(LinkedFileTest, NameOtherProjectsLinkIsWarnedAbout) {
  for (const char* project : {"DOKU", "GARTEN", "IMKEREI"}) {
    testproject::WriteProject((dir_ / project).string(), {{1, "Vorwort", "VORWORT.TXT"}});
  }
  WriteFileBytes(dir_ / "KAP1.TXT", "eins");
  TreeNode* topic = LinkedTopic("KAP1.TXT");
  TypeFileName("vorwort.txt");
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen(" Warnung "));
        EXPECT_TRUE(
            OnScreen("Die Datei VORWORT.TXT geh\x94rt auch zu den Projekten GARTEN und IMKEREI"));
      },
      " ");
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Umbenennen ")); }, "n");
  EditTopicParameters();
  EXPECT_EQ(TopicFileName(Record(topic)), "VORWORT.TXT");
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), "eins");

  // A name left as it was is not looked up again: no warning.
  Keys(kDown + kEnter);
  EditTopicParameters();
  EXPECT_EQ(TopicFileName(Record(topic)), "VORWORT.TXT");
}

TEST_F(LinkedFileTest, NameThatIsNoBareFileNameIsRefused) {
  WriteFileBytes(dir_ / "KAP1.TXT", "eins");
  TreeNode* topic = LinkedTopic("KAP1.TXT");
  TypeFileName("..");
  ExpectMessage(kInvalidFileNameMessage);
  EditTopicParameters();
  EXPECT_EQ(TopicFileName(Record(topic)), "KAP1.TXT");
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), "eins");
}

// A name typed longer than 8.3 is refused with a message and the topic
// keeps its file; it is never cut into another name.
TEST_F(LinkedFileTest, NameLongerThanEightThreeIsRefusedNotCut) {
  WriteFileBytes(dir_ / "KAP1.TXT", "eins");
  for (const char* typed : {"einleitung.txt", "kapitel1.text", "EINLEITUNG.T", "a.b.c", ".txt"}) {
    SCOPED_TRACE(typed);
    TreeClear(ProjectTree);
    TreeNode* topic = LinkedTopic("KAP1.TXT");
    TypeFileName(typed);
    ExpectMessage(kNotDosNameMessage);
    EditTopicParameters();
    EXPECT_EQ(TopicFileName(Record(topic)), "KAP1.TXT");
    CloseView();
  }
  TreeClear(ProjectTree);
  TreeNode* topic = LinkedTopic("KAP1.TXT");
  TypeFileName("kapitel3.txt");
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Umbenennen ")); }, "n");
  EditTopicParameters();
  EXPECT_EQ(TopicFileName(Record(topic)), "KAPITEL3.TXT");
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), "eins");
}

TEST_F(LinkedFileTest, StoredNameOutsideTheProjectDirectoryIsNeverTouched) {
  std::filesystem::create_directory(dir_ / "sub");
  WriteFileBytes(dir_ / "sub" / "X.TXT", "x");
  // Names from a project file may hold anything; no question is asked.
  OfferDeleteLinkedFile("sub/X.TXT");
  OfferRenameLinkedFile("sub/X.TXT", "Y.TXT");
  OfferRenameLinkedFile("KAP1.TXT", "..");
  EXPECT_EQ(ReadFileBytes(dir_ / "sub" / "X.TXT"), "x");
}

}  // namespace
