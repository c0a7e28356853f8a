#include "common/project/project_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/project/topic_record.h"
#include "tests/support/file_faults.h"

namespace {

namespace fs = std::filesystem;

std::string RecordBytes(const std::string& heading, const std::string& fileName = "") {
  TopicRecord record = NewTopicRecord(heading);
  SetTopicFileName(record, fileName);
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Each level is a signed 16-bit number with the low byte first: 1 becomes 01 00, -1 becomes FF FF
// and -32768 becomes 00 80.
std::string Levels(const std::vector<int>& levels) {
  std::string out;
  for (int level : levels) {
    auto v = static_cast<uint16_t>(static_cast<int16_t>(level));
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  return out;
}

class ProjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeap();
    ResetProjectFiles();
    std::string templ = FastScratchBase() + "/zw_project_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ + "/";
    ASSERT_TRUE(NewProjectTree(projectName, "PROJEKT"));
  }
  void TearDown() override {
    ResetProjectFiles();
    EXPECT_EQ(HeapInUse(), 0u);
    ResetHeap();
    fs::remove_all(dir);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) { return fs::exists(dir + name); }

  TreeNode* Add(TreeNode* node, bool asChild, const std::string& heading,
                const std::string& fileName = "") {
    std::string bytes = RecordBytes(heading, fileName);
    EXPECT_TRUE(
        TreeAdd(ProjectTree, node, asChild, bytes.data(), static_cast<uint16_t>(bytes.size())));
    return asChild ? node->firstChild : node->next;
  }
  static std::string Shape(const TreeNode* node) {
    std::string out;
    for (const TreeNode* c = node->firstChild; c != nullptr; c = c->next) {
      if (!out.empty()) out += ' ';
      out += TopicHeading(AsTopic(c->data));
      if (c->firstChild != nullptr) out += "(" + Shape(c) + ")";
    }
    return out;
  }
  std::string Shape() const { return Shape(ProjectTree->root); }

  // A (A1, A2), B
  void BuildSample() {
    TreeNode* a = Add(ProjectTree->root, true, "A", "A.TXT");
    TreeNode* a1 = Add(a, true, "A1");
    Add(a1, false, "A2", "A2.TXT");
    Add(a, false, "B");
    ASSERT_EQ(Shape(), "A(A1 A2) B");
  }
  void Load(bool expectFailed) {
    bool failed = !expectFailed;
    failed = !LoadProject(dir, projectName);
    EXPECT_EQ(failed, expectFailed);
  }
  void Save(bool expectFailed) {
    bool failed = !expectFailed;
    failed = !SaveProject(dir, projectName);
    EXPECT_EQ(failed, expectFailed);
  }

  std::string dir;
  std::string projectName;
};

TEST_F(ProjectFilesTest, NewProjectTreeCutsNameToEight) {
  std::string name;
  // DropProjectTree empties the global pointer, so the fixture's tree is kept aside and put back
  // for TearDown to free.
  TreeStore kept = ProjectTree;
  ProjectTree = nullptr;
  NewProjectTree(name, "GESCHICHTE");
  EXPECT_EQ(name, "GESCHICH");
  DropProjectTree();
  EXPECT_EQ(ProjectTree, nullptr);
  ProjectTree = kept;
}

TEST_F(ProjectFilesTest, SaveWritesPreOrderWithLevelsAndLoadsBack) {
  BuildSample();
  Save(false);
  EXPECT_EQ(Read("PROJEKT.TRE"), RecordBytes("A", "A.TXT") + RecordBytes("A1") +
                                     RecordBytes("A2", "A2.TXT") + RecordBytes("B"));
  // The walk visits A, A1, A2, B, with the top topics at level 1 and their children at 2.
  EXPECT_EQ(Read("PROJEKT.TIN"), Levels({1, 2, 2, 1}));
  EXPECT_FALSE(Exists("PROJEKT.TRB"));
  EXPECT_FALSE(Exists("PROJEKT.TIB"));

  TreeClear(ProjectTree);
  Load(false);
  EXPECT_EQ(Shape(), "A(A1 A2) B");
  const TreeNode* a2 = ProjectTree->root->firstChild->firstChild->next;
  EXPECT_EQ(TopicFileName(AsTopic(a2->data)), "A2.TXT");
  EXPECT_EQ(a2->size, kTopicRecordSize);
}

TEST_F(ProjectFilesTest, SavingTwiceKeepsTheFirstAsBackup) {
  BuildSample();
  Save(false);
  const std::string tre1 = Read("PROJEKT.TRE"), tin1 = Read("PROJEKT.TIN");
  Add(ProjectTree->root, true, "Vorwort");
  Save(false);
  EXPECT_EQ(Read("PROJEKT.TRB"), tre1);
  EXPECT_EQ(Read("PROJEKT.TIB"), tin1);
  EXPECT_EQ(Read("PROJEKT.TIN"), Levels({1, 1, 2, 2, 1}));

  // A project file with a second name is copied into its backup: the other
  // name stays a file of its own.
  const std::string tre2 = Read("PROJEKT.TRE");
  // Renaming PROJEKT.TRE to its backup would leave both names on one file with a link count of 2.
  // The count of 1 shows that the backup is a copy.
  fs::create_hard_link(dir + "PROJEKT.TRE", dir + "ZWEITER.NAM");
  Add(ProjectTree->root, true, "Nachwort");
  Save(false);
  EXPECT_EQ(Read("PROJEKT.TRB"), tre2);
  EXPECT_EQ(Read("ZWEITER.NAM"), tre2);
  EXPECT_EQ(fs::hard_link_count(dir + "PROJEKT.TRB"), 1u);
}

// Files are saved under upper-case names, as DOS keeps them: a project found
// in lower case on disk ends up as one spelling of each file.
TEST_F(ProjectFilesTest, SavedFilesAreSpeltInUpperCase) {
  BuildSample();
  Save(false);
  // The save has to find both files despite their spelling: they are the pair to be backed up, so
  // they turn into .TRB and .TIB and no lower-case name remains.
  fs::rename(dir + "PROJEKT.TRE", dir + "projekt.tre");
  fs::rename(dir + "PROJEKT.TIN", dir + "Projekt.Tin");
  Save(false);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"PROJEKT.TIB", "PROJEKT.TIN", "PROJEKT.TRB", "PROJEKT.TRE"}));
}

// A project named with an umlaut ("märz", upper-cased as typed names are:
// M\x84RZ) is saved under the name DOS would keep, MÄRZ, in UTF-8, and loads
// again. Files an earlier build wrote in CP437 bytes are loaded too, and
// the next save gives them their UTF-8 names.
TEST_F(ProjectFilesTest, UmlautNamesAreSavedInUtf8AndOldCp437NamesStillLoad) {
  projectName = "M\x84RZ";
  BuildSample();
  Save(false);
  auto names = [this] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"MÄRZ.TIN", "MÄRZ.TRE"}));
  TreeClear(ProjectTree);
  Load(false);
  EXPECT_EQ(Shape(), "A(A1 A2) B");

  fs::rename(dir + "MÄRZ.TRE", dir + "M\x84RZ.TRE");
  fs::rename(dir + "MÄRZ.TIN", dir + "M\x84RZ.TIN");
  TreeClear(ProjectTree);
  Load(false);
  EXPECT_EQ(Shape(), "A(A1 A2) B");
  Save(false);
  // The CP437 pair has become the backup under UTF-8 names. Had it been overlooked, it would show
  // here as two more files and there would be no backup.
  EXPECT_EQ(names(), (std::vector<std::string>{"MÄRZ.TIB", "MÄRZ.TIN", "MÄRZ.TRB", "MÄRZ.TRE"}));
}

// Backups are replaced only by a whole project: where there is no pair to
// take their place, the old ones stay.
TEST_F(ProjectFilesTest, BackupsStayWhenThereIsNoWholeProjectToReplaceThem) {
  Write("PROJEKT.TRB", "old");
  Write("PROJEKT.TIB", "old");
  BuildSample();
  Save(false);
  EXPECT_EQ(Read("PROJEKT.TRB"), "old");
  const std::string tre = Read("PROJEKT.TRE");
  // Without its .TIN the remaining .TRE is no pair, so the next save replaces it without making a
  // backup. The tree is unchanged, hence the same bytes. The save after that finds a full pair
  // again and does replace the old backup.
  fs::remove(dir + "PROJEKT.TIN");
  Save(false);
  EXPECT_EQ(Read("PROJEKT.TRB"), "old");
  EXPECT_EQ(Read("PROJEKT.TIB"), "old");
  EXPECT_EQ(Read("PROJEKT.TRE"), tre);
  Save(false);
  EXPECT_EQ(Read("PROJEKT.TRB"), tre);
}

// A full disk: the save fails and every file stays as it was, however often
// it is tried; the project and its backups survive.
TEST_F(ProjectFilesTest, FailedSavesChangeNoFile) {
  BuildSample();
  Save(false);
  Add(ProjectTree->root, true, "Vorwort");
  Save(false);
  const std::vector<std::string> names = {"PROJEKT.TRE", "PROJEKT.TIN", "PROJEKT.TRB",
                                          "PROJEKT.TIB"};
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(Read(name));
  Add(ProjectTree->root, true, "Nachwort");
  // Six topics are to be saved. Their levels take only 12 bytes, so at 600 and 1000 it is the
  // record file that runs into the limit part way through, while at 0 not even the first byte can
  // be written.
  for (rlim_t limit : {rlim_t{0}, rlim_t{600}, rlim_t{1000}}) {
    SCOPED_TRACE(limit);
    {
      FileSizeLimit full(limit);
      Save(true);
      // A second try must not take anything left by the first for the project and push it into the
      // backup.
      Save(true);
    }
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Read(names[i]), before[i]);
    std::size_t entries = 0;
    // Four entries mean that no unfinished file was left behind.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 4u);
  }
  // The project loads as it was last saved.
  ResetProjectFiles();
  NewProjectTree(projectName, "PROJEKT");
  Load(false);
  EXPECT_EQ(Shape(), "Vorwort A(A1 A2) B");
}

TEST_F(ProjectFilesTest, SaveWithoutTopicsWritesNothing) {
  Save(true);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ProjectFilesTest, SaveFailsWhenAFileCannotBeCreated) {
  BuildSample();
  Save(false);
  const std::string tre1 = Read("PROJEKT.TRE"), tin1 = Read("PROJEKT.TIN");
  Add(ProjectTree->root, true, "Vorwort");
  // Where a directory stands in the place of a file, the save fails before
  // any file is changed.
  for (const char* blocked : {"PROJEKT.TIN", "PROJEKT.TRE", "PROJEKT.TRB"}) {
    SCOPED_TRACE(blocked);
    // The folder is rebuilt each time, with a directory under the blocked name and the earlier
    // pair in the remaining places. For PROJEKT.TRB both project files exist and just the backup
    // is in the way.
    fs::remove_all(dir);
    fs::create_directories(dir + blocked);
    for (const char* name : {"PROJEKT.TRE", "PROJEKT.TIN"}) {
      if (std::string(name) != blocked) Write(name, name[10] == 'E' ? tre1 : tin1);
    }
    Save(true);
    if (std::string(blocked) != "PROJEKT.TRE") {
      EXPECT_EQ(Read("PROJEKT.TRE"), tre1);
    }
    if (std::string(blocked) != "PROJEKT.TIN") {
      EXPECT_EQ(Read("PROJEKT.TIN"), tin1);
    }
    // This name is free in all three cases, so finding it would mean that a backup was begun
    // before the obstacle was noticed.
    EXPECT_FALSE(Exists("PROJEKT.TIB"));
  }
}

TEST_F(ProjectFilesTest, SubtreeSavedFromTopicLoadsBelowAnother) {
  // T(T1(T11) T2) U(U1)
  TreeNode* t = Add(ProjectTree->root, true, "T");
  TreeNode* u = Add(t, false, "U");
  Add(u, true, "U1");
  TreeNode* t1 = Add(t, true, "T1");
  Add(t1, true, "T11");
  Add(t1, false, "T2");
  ASSERT_EQ(Shape(), "T(T1(T11) T2) U(U1)");
  bool failed = !SaveTopics(ProjectTree, dir + "TEIL", t->firstChild);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Read("TEIL.TIN"), Levels({1, 2, 1}));
  failed = !LoadTopics(ProjectTree, dir + "TEIL", u);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Shape(), "T(T1(T11) T2) U(T1(T11) T2 U1)");
  // A level of 0 adds a sibling of the attach node.
  Write("NULL.TRE", RecordBytes("N"));
  Write("NULL.TIN", Levels({0}));
  failed = !LoadTopics(ProjectTree, dir + "NULL", t1);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Shape(), "T(T1(T11) N T2) U(T1(T11) T2 U1)");
}

TEST_F(ProjectFilesTest, MalformedFilesLoadSafely) {
  const std::string a = RecordBytes("A"), b = RecordBytes("B"), c = RecordBytes("C"),
                    d = RecordBytes("D");
  std::string longStrings = a;
  // Bytes 0 and 161 are the lengths of heading and file name; 255 is more than either field holds.
  longStrings[0] = '\xFF';
  longStrings[161] = '\xFF';
  // tre and tin are raw file contents and shape is the tree expected afterwards, which is empty
  // for a failed load. A null shape skips the comparison.
  struct Case {
    const char* what;
    std::string tre;
    std::string tin;  // "-" = no file
    bool failed;
    const char* shape;
  } cases[] = {
      {"empty files", "", "", false, ""},
      {"empty tre, levels left over", "", Levels({1, 1}), false, ""},
      {"tre without tin", a, "-", true, ""},
      {"tin shorter than tre", a + b, Levels({1}), true, ""},
      {"tin with half a level", a + b, Levels({1}) + "\x01", true, ""},
      {"tin longer than tre", a + b, Levels({1, 2, 1, 1}), false, "A(B)"},
      {"truncated last record", a + b.substr(0, 100), Levels({1, 1}), true, ""},
      {"levels 1 2 3 1", a + b + c + d, Levels({1, 2, 3, 1}), false, "A(B(C)) D"},
      {"levels 1 2 3 2", a + b + c + d, Levels({1, 2, 3, 2}), false, "A(B(C) D)"},
      {"jump placed one deeper", a + b + c, Levels({1, 3, 2}), false, "A(B C)"},
      {"jump then back", a + b + c, Levels({1, 5, 1}), false, "A(B) C"},
      {"huge levels", a + b + c, Levels({1, 32767, 32767}), false, "A(B(C))"},
      {"first level 0", a, Levels({0}), true, ""},
      {"level 0 later", a + b + c, Levels({1, 2, 0}), true, ""},
      {"first level 2", a + b, Levels({2, 1}), false, "A B"},
      {"negative level ends the reading", a + b + c, Levels({1, 2, -1}), false, "A(B)"},
      {"most negative level", a + b, Levels({-32768, 1}), false, ""},
      {"length bytes 255", longStrings, Levels({1}), false, nullptr},
  };
  // A level more than one deeper than the topic before is pulled up to one deeper, and later
  // levels are measured from there: 1 3 2 puts B at 2, so C at 2 becomes its sibling, giving A(B
  // C). With 2 1, A lands at the top and B beside it. A negative level ends the reading without
  // failure, so 1 2 -1 keeps A(B) and drops C. Too few levels fail, while surplus ones are
  // ignored.
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    Write("PROJEKT.TRE", t.tre);
    // The previous case may have left this file, and "-" needs it absent.
    fs::remove(dir + "PROJEKT.TIN");
    if (std::string(t.tin) != "-") Write("PROJEKT.TIN", t.tin);
    Load(t.failed);
    if (t.shape != nullptr) {
      EXPECT_EQ(Shape(), t.shape);
    }
    TreeClear(ProjectTree);
  }
  // The length bytes are read as the fields' maximum.
  Write("PROJEKT.TRE", longStrings);
  Write("PROJEKT.TIN", Levels({1}));
  Load(false);
  const TopicRecord& record = AsTopic(ProjectTree->root->firstChild->data);
  EXPECT_EQ(TopicHeading(record), "A" + std::string(159, '\0'));
  EXPECT_EQ(TopicFileName(record).size(), kMaxFileName);
}

TEST_F(ProjectFilesTest, DeepestFileLoadsAndSavesBackUnchanged) {
  // Every level one deeper, up to the largest level, then back to 1.
  std::vector<int> levels;
  std::string tre;
  const std::string record = RecordBytes("x");
  for (int i = 1; i <= 32767; ++i) levels.push_back(i);
  levels.insert(levels.end(), {32767, 1});
  for (std::size_t i = 0; i < levels.size(); ++i) tre += record;
  Write("PROJEKT.TRE", tre);
  Write("PROJEKT.TIN", Levels(levels));
  Load(false);
  bool failed = !SaveTopics(ProjectTree, dir + "KOPIE", ProjectTree->root->firstChild);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Read("KOPIE.TIN"), Levels(levels));
  EXPECT_EQ(Read("KOPIE.TRE"), tre);
}

TEST_F(ProjectFilesTest, OutOfMemoryFailsTheLoadAndLeavesNoTopic) {
  BuildSample();
  Save(false);
  TreeClear(ProjectTree);
  const std::size_t empty = HeapInUse();
  // Room for two topics under the reserve, not for three.
  SetHeapCapacity(empty + 2 * (kTopicRecordSize + sizeof(TreeNode)) + sizeof(TreeNode) +
                  kDefaultHeapReserve);
  // After two topics there is room for one more node, but not for a record as well. The load fails
  // at the third topic and has to take back A and A1, which the heap count confirms.
  Load(true);
  EXPECT_EQ(Shape(), "");
  EXPECT_EQ(HeapInUse(), empty);
  SetHeapCapacity(kDefaultHeapCapacity);
  Load(false);
  EXPECT_EQ(Shape(), "A(A1 A2) B");
}

TEST_F(ProjectFilesTest, MissingProjectFailsToLoad) {
  Load(true);
}

// What this program knows of a pair decides whether a save over it asks: a
// pair it never saw is not as known (ProjectFilesChanged alone misses it),
// one it loaded, even when the load failed, or remembered is known until
// another program changes it, and a missing pair it remembered is not as
// known once it appears. Any of the four files, in any case, is a project.
TEST_F(ProjectFilesTest, PairsThisProgramNeverSawAreNotAsKnown) {
  const std::string pair = dir + projectName;
  EXPECT_FALSE(ProjectFilesExist(pair));
  EXPECT_FALSE(ProjectFilesNotAsKnown(pair));

  Write("projekt.tre", RecordBytes("A"));
  Write("projekt.tin", Levels({1}));
  EXPECT_TRUE(ProjectFilesExist(pair));
  EXPECT_TRUE(ProjectFilesNotAsKnown(pair));
  EXPECT_FALSE(ProjectFilesChanged(pair));
  Load(false);
  EXPECT_FALSE(ProjectFilesNotAsKnown(pair));

  Write("projekt.tin", Levels({1, 1}));  // another program
  EXPECT_TRUE(ProjectFilesNotAsKnown(pair));
  Write("projekt.tin", "");  // too short for its records: the load fails
  TreeClear(ProjectTree);
  Load(true);
  EXPECT_FALSE(ProjectFilesNotAsKnown(pair));

  const std::string other = dir + "NEU";
  RememberProjectFiles(other);
  EXPECT_FALSE(ProjectFilesNotAsKnown(other));
  Write("NEU.TIN", Levels({1}));
  EXPECT_TRUE(ProjectFilesNotAsKnown(other));

  Write("alt.tib", "");
  EXPECT_TRUE(ProjectFilesExist(dir + "ALT"));
  EXPECT_FALSE(ProjectFilesNotAsKnown(dir + "ALT"));
}

// The example project of the run command loads, and every linked file exists.
TEST(ExampleProject, LoadsWithItsLinkedFiles) {
  ResetHeap();
  ResetProjectFiles();
  std::string name;
  NewProjectTree(name, "IMKEREI");
  const std::string dir = ZW_SOURCE_DIR "/examples/";
  bool failed = !LoadProject(dir, name);
  ASSERT_FALSE(failed);
  int topics = 0;
  std::vector<const TreeNode*> pending = {ProjectTree->root->firstChild};
  while (!pending.empty()) {
    const TreeNode* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    ++topics;
    std::string file = TopicFileName(AsTopic(node->data));
    if (!file.empty()) {
      EXPECT_TRUE(fs::exists(dir + file)) << file;
    }
    pending.push_back(node->next);
    pending.push_back(node->firstChild);
  }
  EXPECT_EQ(topics, 13);
  EXPECT_EQ(TopicHeading(AsTopic(ProjectTree->root->firstChild->next->firstChild->data)),
            "Die K\x94nigin");
  ResetProjectFiles();
  ResetHeap();
}

}  // namespace

namespace {

// Random project files: levels drawn mostly from a plausible range with
// wild values mixed in, records of random bytes (length bytes included),
// files cut anywhere. Whatever comes in, the load ends in order: a tree that
// can be walked and saved again, or a failure with no topic left behind.
TEST_F(ProjectFilesTest, RandomFilesLoadInOrderOrFailCleanly) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 300; ++round) {
    const int records = static_cast<int>(random() % 12);
    std::string tre, tin;
    for (int i = 0; i < records; ++i) {
      std::string record(kTopicRecordSize, '\0');
      for (char& c : record) c = static_cast<char>(random());
      tre += record;
      int level = static_cast<int>(random() % 5);
      if (random() % 8 == 0) level = static_cast<int16_t>(random());
      tin += Levels({level});
    }
    if (random() % 4 == 0 && !tre.empty()) tre.resize(random() % tre.size());
    if (random() % 4 == 0 && !tin.empty()) tin.resize(random() % tin.size());
    Write("PROJEKT.TRE", tre);
    Write("PROJEKT.TIN", tin);

    TreeClear(ProjectTree);
    bool failed = !LoadProject(dir, projectName);
    if (failed) {
      EXPECT_EQ(ProjectTree->root->firstChild, nullptr) << "round " << round;
      continue;
    }
    // Every loaded record reads back within its fields.
    std::vector<const TreeNode*> pending = {ProjectTree->root->firstChild};
    while (!pending.empty()) {
      const TreeNode* node = pending.back();
      pending.pop_back();
      if (node == nullptr) continue;
      EXPECT_LE(TopicHeading(AsTopic(node->data)).size(), 160u);
      EXPECT_LE(TopicFileName(AsTopic(node->data)).size(), 12u);
      pending.push_back(node->next);
      pending.push_back(node->firstChild);
    }
    if (ProjectTree->root->firstChild != nullptr) {
      failed = !SaveProject(dir, "KOPIE");
      EXPECT_FALSE(failed) << "round " << round;
    }
  }
}

}  // namespace
