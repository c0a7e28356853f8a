// Projects and files for tests of the programs that read and write
// projects: a project written with the project writer from a list of topics
// in pre-order, files read and written whole, and the built programs run in
// a folder with their output caught.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "tests/support/plain_output.h"

namespace testproject {

struct Topic {
  int level;
  std::string heading;  // CP437
  std::string file;     // linked file name, "" for none
  bool format = true;
  bool newPage = false;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes pathAndName.TRE / .TIN holding the topics (levels as given, each at
// most one deeper than the one before).
inline void WriteProject(const std::string& pathAndName, const std::vector<Topic>& topics) {
  TreeStoreHandle tree = TreeCreate();
  ASSERT_NE(tree, nullptr);
  std::vector<TreeNode*> path;  // latest topic per level
  for (const Topic& t : topics) {
    TopicRecord r = NewTopicRecord(t.heading);
    SetTopicFileName(r, t.file);
    r.format = t.format ? 1 : 0;
    r.newPage = t.newPage ? 1 : 0;
    const auto level = static_cast<std::size_t>(t.level);
    ASSERT_LE(level, path.size() + 1);
    if (path.size() >= level) {
      ASSERT_TRUE(TreeAdd(tree.get(), path[level - 1], false, &r, sizeof r));
      path[level - 1] = path[level - 1]->next;
    } else {
      TreeNode* parent = level == 1 ? tree->root : path[level - 2];
      ASSERT_TRUE(TreeAdd(tree.get(), parent, true, &r, sizeof r));
      path.push_back(parent->firstChild);
    }
    path.resize(level);
  }
  bool failed = !SaveTopics(tree.get(), pathAndName, tree->root->firstChild);
  ASSERT_FALSE(failed);
}

// A topic as read back from project files: level, record, linked text.
struct Stored {
  int level;
  std::string heading, file, text;
  TopicRecord record;
};

inline std::vector<Stored> ReadProject(const std::filesystem::path& dir, const std::string& name) {
  const std::string tre = ReadBytes(dir / (name + ".TRE"));
  const std::string tin = ReadBytes(dir / (name + ".TIN"));
  std::vector<Stored> out;
  for (std::size_t i = 0; i + kTopicRecordSize <= tre.size(); i += kTopicRecordSize) {
    Stored s;
    std::memcpy(&s.record, tre.data() + i, kTopicRecordSize);
    const std::size_t at = 2 * (i / kTopicRecordSize);
    s.level = static_cast<int16_t>(static_cast<uint8_t>(tin[at]) | static_cast<uint8_t>(tin[at + 1])
                                                                       << 8);
    s.heading = TopicHeading(s.record);
    s.file = TopicFileName(s.record);
    if (!s.file.empty()) s.text = ReadBytes(dir / s.file);
    out.push_back(std::move(s));
  }
  return out;
}

// Every name in a folder, sorted, with the contents of its files.
inline std::vector<std::pair<std::string, std::string>> Folder(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    entries.emplace_back(e.path().filename().string(),
                         e.is_regular_file() ? ReadBytes(e.path()) : std::string("<dir>"));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Runs a built program with arguments (already quoted for the shell) in dir,
// standard input and output not a terminal. Returns its exit code; out gets
// what it printed (UTF-8), in CP437.
inline int RunProgram(const std::filesystem::path& dir, const std::string& program,
                      const std::string& args, std::string& out) {
  const std::filesystem::path log = dir.parent_path() / (dir.filename().string() + ".log");
  const std::string command = "cd '" + dir.string() + "' && '" + ZW_BIN_DIR + "/" + program + "' " +
                              args + " </dev/null >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  out = PipeOutputAsCp437(ReadBytes(log));
  std::filesystem::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testproject
