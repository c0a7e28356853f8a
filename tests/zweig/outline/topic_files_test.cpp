// The file actions of a topic: external editing, formatting, subtrees and
// the tree listing.
#include "zweig/topic_files.h"

#include <string>
#include <vector>

#include "outline_fixture.h"
#include "tests/support/file_faults.h"
#include "zweig/topic_ops.h"

namespace {

using Topics = std::vector<std::pair<int, std::string>>;

// ---- subtrees

TEST_F(OutlineTest, SavedSubtreeInsertsBelowAnotherTopic) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}, {2, "A1"}, {3, "A1a"}, {2, "A2"}, {1, "B"}});
  OpenView(nodes[0]);
  // The answer to the name prompt is queued before SaveSubtree runs, because the call itself reads
  // the keys and returns only when it is done.
  WhenIdle([] { EXPECT_TRUE(OnScreen("Datei-Name")); }, "SUB" + kEnter);
  SaveSubtree();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "SUB.TRE"));
  // Records have a fixed size, so the file's size counts the topics saved: A1, A1a and A2 make
  // three.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "SUB.TRE"), 3 * kTopicRecordSize)
      << "A's children, without A";

  SelectNodeLine(nodes[4]);
  WhenIdle([] { EXPECT_TRUE(OnScreen("SUB.TRE")); }, kEnter);  // the file list
  InsertSubtree();
  EXPECT_EQ(
      Outline(),
      (Topics{
          {1, "A"}, {2, "A1"}, {3, "A1a"}, {2, "A2"}, {1, "B"}, {2, "A1"}, {3, "A1a"}, {2, "A2"}}));
  // The selection stays on B, the topic inserted below, and does not move to the first new topic.
  EXPECT_EQ(SelectedNode(), nodes[4]);

  SelectNodeLine(ProjectTree->root);  // the root's subtree is the whole project
  Keys("GANZ" + kEnter);
  SaveSubtree();
  // Five topics built and three inserted make eight; the root line has no record of its own.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "GANZ.TRE"), 8 * kTopicRecordSize);
}

TEST_F(OutlineTest, SubtreeFunctionsRefuseWhereThereIsNothingToDo) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}, {2, "A1"}, {1, "B"}});
  OpenView(nodes[2]);
  // B has no children. No key is queued for the name prompt, so the refusal must come before the
  // program asks for a name.
  ExpectMessage(kNoSubtreeMessage);
  SaveSubtree();

  SelectNodeLine(nodes[0]);
  // A already has A1 below it, and a subtree goes only below a topic without children. Again no
  // key is queued, so this is told before the file list opens.
  ExpectMessage(kHasSubtreeMessage);
  InsertSubtree();

  Keys(kEsc + kEsc);  // the name prompt
  SaveSubtree();
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(OutlineTest, FailedSubtreeLoadRemovesWhatItInsertedAndKeepsTheTopic) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}, {2, "A1"}, {2, "A2"}, {1, "B"}});
  // Saving from A1 takes its next sibling A2 along but not their parent, which gives the two
  // records that the cut level file no longer matches.
  bool failed = !SaveTopics(ProjectTree, Options.globalPath + "BAD", nodes[1]);
  ASSERT_FALSE(failed);
  // One level for two records: the second record cannot be read.
  std::filesystem::resize_file(dir_ / "BAD.TIN", 2);

  OpenView(nodes[3]);
  Keys(kEnter);
  ExpectMessage(kSubtreeLoadFailedMessage);
  InsertSubtree();
  // The first record still has its level and can be read, so a topic may already hang below B when
  // the second one fails. The outline must be the same as before the call.
  EXPECT_EQ(Outline(), (Topics{{1, "A"}, {2, "A1"}, {2, "A2"}, {1, "B"}}));
  EXPECT_EQ(SelectedNode(), nodes[3]);
}

TEST_F(OutlineTest, SubtreeNameWithADirectoryIsRefused) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}, {2, "A1"}});
  // The folder exists, so the refusal comes from the name having a directory in it and not from a
  // path that cannot be opened.
  std::filesystem::create_directory(dir_ / "sub");
  OpenView(nodes[0]);
  Keys("sub/S" + kEnter);
  ExpectMessage(kSubtreeSaveFailedMessage);
  SaveSubtree();
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "sub"));
}

TEST_F(OutlineTest, SubtreeThatWouldPassTheDeepestLevelIsNotInserted) {
  // A chain of 32767 levels saved as a subtree, and a topic A to put it
  // below: its deepest topic would be on level 32768.
  Topics topics = {{1, "A"}};
  // The chain's top, nodes[1], is on level 1 as A's next sibling, and its end is on 32767. Below A
  // each level grows by one, which puts the end on 32768.
  for (int level = 1; level <= kMaxTopicLevel; ++level) topics.emplace_back(level, "T");
  std::vector<TreeNode*> nodes = Build(topics);
  bool failed = !SaveTopics(ProjectTree, Options.globalPath + "TIEF", nodes[1]);
  ASSERT_FALSE(failed);
  TreeDelete(ProjectTree, nodes[1]);

  OpenView(nodes[0]);
  Keys(kEnter);  // the file list
  ExpectMessage(kSubtreeLoadFailedMessage);
  InsertSubtree();
  EXPECT_EQ(Outline(), (Topics{{1, "A"}}));

  // Below the root of an empty project the chain fits.
  CloseView();
  TreeClear(ProjectTree);
  OpenView();
  Keys(kEnter);
  InsertSubtree();
  // The root counts as a level here, so a chain of 32767 topics below it gives 32768.
  EXPECT_EQ(TreeSubtreeLevels(ProjectTree->root), kMaxTopicLevel + 1);
}

TEST_F(OutlineTest, SubtreeCanBeInsertedBelowTheRootOfAnEmptyProject) {
  std::vector<TreeNode*> nodes = Build({{1, "X"}, {2, "X1"}, {2, "X2"}});
  bool failed = !SaveTopics(ProjectTree, Options.globalPath + "TEIL", nodes[1]);
  ASSERT_FALSE(failed);
  TreeClear(ProjectTree);

  OpenView();
  Keys(kEnter);
  InsertSubtree();
  // X1 and X2 were on level 2 when saved and come back on level 1: the levels follow the place of
  // insertion, not the place they were saved from.
  EXPECT_EQ(Outline(), (Topics{{1, "X1"}, {1, "X2"}}));
  EXPECT_EQ(SelectedNode(), ProjectTree->root);
}

// ---- tree listing

TEST_F(OutlineTest, TreeListingHoldsTheDisplayLinesWithPlusForHiddenChildren) {
  struct Case {
    Topics topics;
    uint16_t depth;
    std::string bytes;
  };
  // A depth of 20 is more than these trees have, so every topic is listed. With depth 1 the line
  // of A1 is left out and A gets " +" instead. The bar before A1 carries on the branch from A to
  // its later sibling B.
  const std::vector<Case> cases = {
      {{}, 20, "DOKU\r\n"},
      {{{1, "A"}, {2, "A1"}, {1, "B"}},
       20,
       "DOKU\r\n" + kTee + "A\r\n" + kBar + kEll + "A1\r\n" + kEll + "B\r\n"},
      {{{1, "A"}, {2, "A1"}, {1, "B"}}, 1, "DOKU\r\n" + kTee + "A +\r\n" + kEll + "B\r\n"},
  };
  for (const Case& c : cases) {
    TreeClear(ProjectTree);
    Build(c.topics);
    Options.depth = c.depth;
    EXPECT_TRUE(WriteTreeListing());
    EXPECT_EQ(ReadFileBytes(dir_ / "DOKU.GTR"), c.bytes) << "depth " << c.depth;
  }
}

TEST_F(OutlineTest, TreeListingReportsWhatCannotBeWritten) {
  Build({{1, "A"}});
  Options.globalPath = (dir_ / "fehlt").string() + "/";
  EXPECT_FALSE(WriteTreeListing());

  Options.globalPath = dir_.string() + "/";
  // The path is valid again, so only memory can fail now: 200 bytes are left above the reserve. A
  // listing cut short must be reported as a failure and not pass as a complete one.
  SetHeapCapacity(HeapInUse() + static_cast<std::size_t>(HeapReserve) + 200);
  EXPECT_FALSE(WriteTreeListing()) << "a listing without all its lines";
}

// A full disk: the subtree files, the linked text and the tree listing stay
// as they were, and the failure is shown.
TEST_F(OutlineTest, FullDiskLeavesEveryFileAndSaysSo) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}, {2, "A1"}, {2, "A2"}});
  SetTopicFileName(Record(nodes[0]), "KAP.TXT");
  // The text has 13 + 2002 = 2015 bytes, so a rewritten copy cannot fit within the limit of 300
  // set below.
  const std::string text = "eins   zwei\r\n" + std::string(2000, 'x') + "\r\n";
  WriteFileBytes(dir_ / "KAP.TXT", text);
  WriteFileBytes(dir_ / "SUB.TRE", "alt");
  WriteFileBytes(dir_ / "SUB.TIN", "al");
  WriteFileBytes(dir_ / "DOKU.GTR", "alte Liste");
  OpenView(nodes[0]);
  Keys("SUB" + kEnter);
  // The messages are queued in the order of the calls below: SaveSubtree fails first, then
  // FormatTopicFile.
  ExpectMessage(kSubtreeSaveFailedMessage);
  ExpectMessage(kFormatFailedMessage);
  {
    FileSizeLimit full(300);
    SaveSubtree();
    FormatTopicFile();
  }
  {
    // "DOKU" and its line end take 6 of the 10 bytes, so the topic lines no longer fit.
    FileSizeLimit full(10);
    EXPECT_FALSE(WriteTreeListing());
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "SUB.TRE"), "alt");
  // Two levels need only 4 bytes and would fit within the limit; it is the .TRE file that fails.
  // The pair belongs together, so the old .TIN has to stay as well.
  EXPECT_EQ(ReadFileBytes(dir_ / "SUB.TIN"), "al");
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP.TXT"), text);
  EXPECT_EQ(ReadFileBytes(dir_ / "DOKU.GTR"), "alte Liste");
  // The four files written above and nothing else: no half-written or temporary file is left in
  // the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 4);
}

// ---- editing the linked file

class EditFileTest : public OutlineTest {
 protected:
  void SetUp() override {
    OutlineTest::SetUp();
    SetProgramRunnerForTests(
        [this](const std::string& program, const std::vector<std::string>& args) {
          runs_.push_back(program);
          args_ = args;
          return ProgramRun{program != "/fehlt/editor", 0};
        });
  }
  void AddEditor(const std::string& extension, const std::string& command) {
    // Entries are tried in table order, so the order of the AddEditor calls in a test decides
    // which editor comes first.
    EditorTable.entries[EditorTable.count++] = {extension, command};
  }
  std::vector<std::string> runs_;
  std::vector<std::string> args_;
};

TEST_F(EditFileTest, ExternalEditorGetsTheFilesPath) {
  WriteFileBytes(dir_ / "kap1.txt", "Text");
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  SetTopicFileName(Record(nodes[0]), "KAP1.TXT");
  AddEditor("DOC", "/bin/doc");
  AddEditor("TXT", "/bin/edit");
  OpenView(nodes[0]);
  EditTopicFile();
  EXPECT_EQ(runs_, std::vector<std::string>{"/bin/edit"});
  // The record says KAP1.TXT but the file on disk is kap1.txt. The editor must get the spelling on
  // disk, which matters where file names are case-sensitive.
  EXPECT_EQ(args_, std::vector<std::string>{(dir_ / "kap1.txt").string()});
  EXPECT_NE(TreeWindow(), nullptr) << "the tree window is open again";
  EXPECT_TRUE(DesktopOpen());
}

TEST_F(EditFileTest, ExternalEditorGetsTheFilesNameInUtf8) {
  WriteFileBytes(dir_ / "Übung.txt", "Text");
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  // Records hold names in code page 437, where 9A is the capital U umlaut. The literal is split
  // because the B after it would otherwise be read as another hex digit.
  SetTopicFileName(Record(nodes[0]),
                   "\x9A"
                   "BUNG.TXT");
  AddEditor("TXT", "/bin/\x84nder");
  OpenView(nodes[0]);
  EditTopicFile();
  // The command from the table is converted from code page 437 to UTF-8 too, just like the file's
  // path.
  EXPECT_EQ(runs_, std::vector<std::string>{"/bin/änder"});
  EXPECT_EQ(args_, std::vector<std::string>{(dir_ / "Übung.txt").string()});
}

TEST_F(EditFileTest, FailedExternalEditorFallsToTheNextEntry) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  SetTopicFileName(Record(nodes[0]), "KAP1.TXT");
  AddEditor("TXT", "/fehlt/editor");
  AddEditor("TXT", "/bin/edit");
  OpenView(nodes[0]);
  ExpectMessage(kExecFailedMessage);
  EditTopicFile();
  // Both entries are for TXT. The failure of the first is shown, and then the second gets its
  // turn.
  EXPECT_EQ(runs_, (std::vector<std::string>{"/fehlt/editor", "/bin/edit"}));
}

TEST_F(EditFileTest, WithoutExternalEditorTheBuiltInEditorOpensAtTheStoredPosition) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}, {1, "B"}});
  SetTopicFileName(Record(nodes[0]), "KAP1.TXT");
  // The only external editor is for DOC, so a TXT file falls to the built-in one.
  AddEditor("DOC", "/bin/doc");
  OpenView(nodes[0]);
  // The file does not exist yet: an empty text, created by saving.
  WhenIdle(
      [this] {
        EXPECT_TRUE(OnScreen(" " + (dir_ / "KAP1.TXT").string() + " ")) << "the title";
        EXPECT_TRUE(OnScreen("   Zeile 1    Spalte 1   Einf\x81gen"));
      },
      "Hallo\r");
  Keys("Welt");
  WhenIdle(nullptr, kEsc);
  WhenIdle([this] { EXPECT_TRUE(OnScreen(" Speichern (J/N)?")); }, "J");
  EditTopicFile();
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), "Hallo\r\nWelt");
  EXPECT_EQ(Record(nodes[0]).editColumn, 5);
  EXPECT_EQ(Record(nodes[0]).editLine, 2);
  EXPECT_EQ(Record(nodes[0]).editRow, 2);
  EXPECT_NE(TreeWindow(), nullptr);
  EXPECT_EQ(ActiveWindow, TreeWindow()) << "the tree view continues";

  // The next editing starts where the last one ended; N keeps the file.
  Keys("!");
  WhenIdle(nullptr, kEsc);
  WhenIdle(nullptr, "N");
  EditTopicFile();
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), "Hallo\r\nWelt");
  // The "!" moved the cursor from column 5 to 6. The position is stored even though N threw the
  // text away.
  EXPECT_EQ(Record(nodes[0]).editColumn, 6);
  EXPECT_EQ(Record(nodes[0]).editLine, 2);
  Keys(kEsc);
  WhenIdle(nullptr, "J");
  EditTopicFile();
  // Nothing was typed this time. The stored column 6 lies beyond the end of "Welt", and saving
  // must not pad the line up to it.
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), "Hallo\r\nWelt");

  SelectNodeLine(nodes[1]);  // no file
  ExpectMessage(kNoFileMessage);
  EditTopicFile();

  SelectNodeLine(ProjectTree->root);
  ExpectMessage(kRootNoEditMessage);
  EditTopicFile();
  EXPECT_TRUE(runs_.empty());
}

TEST_F(EditFileTest, StoredPositionsAreKeptWithinTheEditorsAndTheRecordsRanges) {
  std::string text;
  // 70000 lines are more than the record's 16-bit line field can count, which the second half of
  // the test needs.
  for (int i = 0; i < 70000; ++i) text += "z\r\n";
  WriteFileBytes(dir_ / "KAP1.TXT", text);
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  TopicRecord& record = Record(nodes[0]);
  SetTopicFileName(record, "KAP1.TXT");
  // A damaged record: every field far beyond what the editor allows.
  record.editColumn = record.editLine = record.editRow = 60000;
  OpenView(nodes[0]);
  WhenIdle([this] { EXPECT_TRUE(OnScreen("   Zeile 60000Spalte 256")); }, kEsc);
  WhenIdle(nullptr, "N");
  EditTopicFile();
  EXPECT_EQ(record.editColumn, 256);
  EXPECT_EQ(record.editLine, 60000);
  EXPECT_EQ(record.editRow, 19);

  // A line beyond the record's 16 bits is kept as the furthest it holds.
  Keys(
      "\x11"
      "c" +
      kEsc + "N");  // Ctrl-Q C: the last line, 70,001
  EditTopicFile();
  EXPECT_EQ(record.editLine, 65535);
  EXPECT_EQ(record.editColumn, 1);
}

TEST(EditorExtension, TakesUpToThreeCharactersAfterTheLastPoint) {
  // The result is in capitals and cut to three characters, and a point in a folder name does not
  // count if the file name has one. Without any point the first character is skipped: KAP1 gives
  // AP1 and X gives nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"KAP1.TXT", "TXT"}, {"dir/kap1.txt", "TXT"}, {"a.b/KAP1.MARKDOWN", "MAR"},
      {"KAP1", "AP1"},     {".TX", "TX"},           {"X", ""},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(EditorExtension(path), extension) << path;
}

// ---- formatting

TEST_F(OutlineTest, FormatRefusesBeforeTouchingAFile) {
  std::vector<TreeNode*> nodes = Build({{1, "A"}, {1, "B"}});
  // Both reasons to refuse apply to A, and the message expected next shows that the format mark is
  // checked before the file name.
  Record(nodes[0]).format = 0;  // and no file linked
  OpenView(nodes[0]);
  ExpectMessage(kNoFormatMessage);
  FormatTopicFile();

  SelectNodeLine(nodes[1]);
  ExpectMessage(kNoFileMessage);
  FormatTopicFile();

  SelectNodeLine(ProjectTree->root);
  ExpectMessage(kRootNoFormatMessage);
  FormatTopicFile();

  // A linked name whose file is missing passes the checks above and fails only in the formatting
  // itself.
  SetTopicFileName(Record(nodes[1]), "FEHLT.TXT");
  SelectNodeLine(nodes[1]);
  ExpectMessage(kFormatFailedMessage);
  FormatTopicFile();
}

TEST_F(OutlineTest, FormatUsesTheTopicsParameters) {
  const std::string text = "eins zwei drei vier fuenf sechs sieben acht neun zehn\r\n";
  WriteFileBytes(dir_ / "KAP1.TXT", text);
  WriteFileBytes(dir_ / "SAME.TXT", text);
  std::vector<TreeNode*> nodes = Build({{1, "A"}});
  TopicRecord& record = Record(nodes[0]);
  SetTopicFileName(record, "KAP1.TXT");
  record.width = 20;
  record.indent = 3;
  record.alignment = 'R';
  OpenView(nodes[0]);
  FormatTopicFile();  // a failure would show its message, which no step answers
  // The same text formatted directly with the record's width, indent and alignment serves as the
  // expected result.
  EXPECT_TRUE(FormatFile(Options.globalPath, "SAME.TXT", 20, 3, 'R'));
  // Without this check the comparison below would also hold if neither file had been changed.
  EXPECT_NE(ReadFileBytes(dir_ / "KAP1.TXT"), text);
  EXPECT_EQ(ReadFileBytes(dir_ / "KAP1.TXT"), ReadFileBytes(dir_ / "SAME.TXT"));
}

}  // namespace
