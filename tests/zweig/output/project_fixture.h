// Shared fixture of the project-wide commands: headless terminal, every
// module in its start-up state, a project in memory whose directory is a
// fresh folder, and helpers to add topics and to put and read files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "tests/support/headless_session.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_view.h"

class ProjectWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    ResetEditor(ProgramEditor());
    folder_ = std::make_unique<ScratchFolder>("zw_walk");
    std::filesystem::create_directory(folder_->Path() / "proj");
    Options.globalPath = (folder_->Path() / "proj").string() + "/";
    Options.projectName = "TEST";
    NewProjectTree(Options.projectName, "TEST");
    ASSERT_NE(ProjectTree, nullptr);
  }
  void TearDown() override {
    if (ProjectTree != nullptr) DropProjectTree();
    folder_.reset();
    EndHeadlessSession();
  }

  // Appends a topic as the last child of parent (nullptr: the root).
  TreeNode* Add(TreeNode* parent, const std::string& heading, const std::string& file = "",
                bool format = true) {
    if (parent == nullptr) parent = ProjectTree->root;
    TopicRecord record = NewTopicRecord(heading);
    SetTopicFileName(record, file);
    record.format = format ? 1 : 0;
    TreeNode* last = parent->firstChild;
    while (last != nullptr && last->next != nullptr) last = last->next;
    if (last == nullptr) {
      EXPECT_TRUE(TreeAdd(ProjectTree, parent, true, &record, sizeof record));
      return parent->firstChild;
    }
    EXPECT_TRUE(TreeAdd(ProjectTree, last, false, &record, sizeof record));
    return last->next;
  }

  std::string Path(const std::string& name) const { return Options.globalPath + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<ScratchFolder> folder_;
};
