#include "common/project/folder_projects.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/project/topic_record.h"
#include "tests/support/file_faults.h"

namespace {

namespace fs = std::filesystem;

class FolderProjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = FastScratchBase() + "/zw_folder_projects_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ + "/";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the record file name + treExt and the level file name + ".TIN"
  // (none when tinExt is empty) of topics given as (level, linked name).
  void Project(const std::string& name, const std::vector<std::pair<int, std::string>>& topics,
               const std::string& treExt = ".TRE", const std::string& tinExt = ".TIN") {
    std::string tre, tin;
    for (const auto& [level, file] : topics) {
      TopicRecord record = NewTopicRecord("Begriff");
      SetTopicFileName(record, file);
      tre.append(reinterpret_cast<const char*>(&record), sizeof record);
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(level));
      tin += static_cast<char>(v & 0xFF);
      tin += static_cast<char>(v >> 8);
    }
    std::ofstream(dir + name + treExt, std::ios::binary) << tre;
    if (!tinExt.empty()) std::ofstream(dir + name + tinExt, std::ios::binary) << tin;
  }

  std::string dir;
};

TEST_F(FolderProjectsTest, FindsTheOtherProjectsThatLinkEachName) {
  Project("EIGEN", {{1, "VORWORT.TXT"}, {1, "A.TXT"}, {2, "B.TXT"}});
  // Linked names and file names in any case; the project named in the
  // lower case of its files is still one project.
  Project("imkerei", {{1, "ANHANG.TXT"}, {2, "vorwort.txt"}}, ".tre", ".tin");
  Project("GARTEN", {{1, "B.TXT"}, {1, "VORWORT.TXT"}, {1, "VORWORT.TXT"}});
  // A subtree file links the folder's texts as a project does.
  Project("TEIL", {{1, "A.TXT"}});
  // Not projects, or topics no reader gets to: a name too long for a
  // project, a name with a second ".", a record file without levels, the
  // topics after a level below 0, a backup, a recovery copy.
  Project("ZUSATZLANG", {{1, "A.TXT"}});
  Project("X.Y", {{1, "A.TXT"}});
  Project("OHNE", {{1, "A.TXT"}}, ".TRE", "");
  Project("ABBRUCH", {{1, "C.TXT"}, {-1, "A.TXT"}, {1, "B.TXT"}});
  Project("ALT", {{1, "A.TXT"}}, ".TRB", ".TIB");
  Project("WIEDER", {{1, "A.TXT"}}, ".TRE.~ZW", ".TIN.~ZW");

  const ProjectsByText found =
      OtherProjectsLinking(dir, dir + "Eigen.tre", {"VORWORT.TXT", "A.TXT", "B.TXT", "D.TXT"});
  const ProjectsByText expected = {
      {"VORWORT.TXT", {"GARTEN", "IMKEREI"}},
      {"A.TXT", {"TEIL"}},
      {"B.TXT", {"GARTEN"}},
  };
  EXPECT_EQ(found, expected);

  // A project not saved yet has no file of its own to pass over.
  EXPECT_EQ(OtherProjectsLinking(dir, dir + "NEU.TRE", {"B.TXT"}).at("B.TXT"),
            (std::vector<std::string>{"EIGEN", "GARTEN"}));
  EXPECT_TRUE(OtherProjectsLinking(dir, dir + "EIGEN.TRE", {}).empty());
  EXPECT_TRUE(OtherProjectsLinking(dir + "fehlt/", "", {"A.TXT"}).empty());
}

TEST(FolderProjectsPhrase, NamesOrCountsTheProjects) {
  struct Case {
    std::vector<std::string> projects;
    std::size_t named;
    std::string phrase;
  } cases[] = {
      {{"IMKEREI"}, 2, "zum Projekt IMKEREI"},
      {{"A", "B"}, 2, "zu den Projekten A und B"},
      {{"A", "B", "C"}, 3, "zu den Projekten A, B und C"},
      {{"A", "B", "C"}, 2, "zum Projekt A und 2 weiteren"},
      {{}, 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OtherProjectsPhrase(c.projects, c.named), c.phrase);
}

}  // namespace
