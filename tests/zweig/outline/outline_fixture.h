// Shared fixture of the outline editor tests: headless terminal, every module
// in its start-up state, the desktop and menus of zweig, a project in a
// fresh directory, and helpers to build trees, drive keys and read screens.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/menu.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "tests/support/headless_session.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/menus.h"
#include "zweig/config/options.h"
#include "zweig/output/formatter.h"
#include "zweig/tree_view.h"

// Key bytes as the keyboard delivers them.
inline std::string Ext(uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}
inline const std::string kDown = Ext(scan::Down);
inline const std::string kUp = Ext(scan::Up);
inline const std::string kLeft = Ext(scan::Left);
inline const std::string kRight = Ext(scan::Right);
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1B";

// Box characters of the guide lines.
inline const std::string kTee = "\xC3\xC4\xC4\xC4";
inline const std::string kEll = "\xC0\xC4\xC4\xC4";
inline const std::string kBar = "\xB3   ";
inline const std::string kGap = "    ";

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class OutlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = FastScratchBase() + "/zw_outline_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);

    StartHeadlessSession();
    Options.globalPath = dir_.string() + "/";
    steps_.Install();

    menus_ = BuildMenus();
    ApplyMenuColors(menus_);
    DrawDesktop();
    NewProjectTree(Options.projectName, "DOKU");
    ASSERT_NE(ProjectTree, nullptr);
  }

  void TearDown() override {
    EXPECT_TRUE(steps_.Done()) << "the program stopped waiting before every step ran";
    EXPECT_EQ(HeadlessPendingKeys(), 0u) << "keys left unread";
    CloseView();
    DropProjectTree();
    menus_ = ZweigMenus{};
    ResetTreeView();
    EndHeadlessSession();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // ---- trees

  // Builds topics below the root from (level, heading) pairs in pre-order.
  // Returns the nodes in the same order.
  std::vector<TreeNode*> Build(const std::vector<std::pair<int, std::string>>& topics) {
    std::vector<TreeNode*> nodes;
    std::vector<TreeNode*> lastAt = {ProjectTree->root};  // last node per level
    for (const auto& [level, heading] : topics) {
      TopicRecord record = NewTopicRecord(heading);
      TreeNode* parent = lastAt[level - 1];
      TreeNode* node = nullptr;
      if (parent->firstChild == nullptr) {
        EXPECT_TRUE(TreeAdd(ProjectTree, parent, true, &record, sizeof record));
        node = parent->firstChild;
      } else {
        TreeNode* last = parent->firstChild;
        while (last->next != nullptr) last = last->next;
        EXPECT_TRUE(TreeAdd(ProjectTree, last, false, &record, sizeof record));
        node = last->next;
      }
      lastAt.resize(level);
      lastAt.push_back(node);
      nodes.push_back(node);
    }
    return nodes;
  }

  // The tree as (level, heading) pairs in pre-order.
  static void Collect(TreeNode* first, int level, std::vector<std::pair<int, std::string>>& out) {
    for (TreeNode* n = first; n != nullptr; n = n->next) {
      out.emplace_back(level, TopicHeading(AsTopic(n->data)));
      Collect(n->firstChild, level + 1, out);
    }
  }
  static std::vector<std::pair<int, std::string>> Outline() {
    std::vector<std::pair<int, std::string>> out;
    Collect(ProjectTree->root->firstChild, 1, out);
    return out;
  }

  static TopicRecord& Record(TreeNode* node) { return AsTopic(node->data); }

  // ---- the tree view without its loop: window and display list, with the
  // line of node selected; the topic functions are called directly.

  void OpenView(TreeNode* selected = nullptr) {
    OpenTreeWindow();
    // Tests with a small heap see what the build left.
    if (OpenTreeLines()) static_cast<void>(BuildTreeLines());
    SelectNodeLine(selected != nullptr ? selected : ProjectTree->root);
  }
  void CloseView() {
    CloseTreeLines();
    CloseTreeWindow();
  }
  static TreeNode* SelectedNode() {
    TreeLine line;
    return SelectedTreeLine(line) ? line.node : nullptr;
  }
  static std::vector<std::string> Lines(StringList* list) {
    std::vector<std::string> out;
    for (bool more = ListFirst(list); more; more = ListNext(list)) {
      TreeLine line;
      CurrentTreeLine(list, line);
      out.push_back(line.text.Str());
    }
    return out;
  }

  // ---- keys: each step runs when the program waits for a key with an
  // empty queue; it inspects the screen, then its keys are delivered.
  // Waiting with no step left fails the test and answers Esc.
  void WhenIdle(std::function<void()> inspect, std::string keys) {
    steps_.Add(std::move(inspect), std::move(keys));
  }
  void Keys(std::string keys) { WhenIdle(nullptr, std::move(keys)); }
  // A step that queues its own input (the mouse: PushClick ...).
  void WhenIdleInput(std::function<void()> inspect, std::function<void()> input) {
    steps_.AddInput(std::move(inspect), std::move(input));
  }
  // A message box is showing text; any key closes it.
  void ExpectMessage(const std::string& text) {
    WhenIdle([this, text] { EXPECT_TRUE(OnScreen(text)) << "no message: " << text; }, " ");
  }

  // ---- screen

  static std::string Row(int row, int c1 = 1, int c2 = kScreenCols) {
    return ScreenRow(row, c1, c2);
  }
  static bool OnScreen(const std::string& text) { return ScreenShows(text); }
  // Display line k (1-based) of the tree window as shown on screen.
  static std::string ShownLine(int k) { return Row(2 + k, 3, 78); }
  // The display line drawn in the highlight colour, 0 when none is.
  static int HighlightedLine() {
    for (int k = 1; k <= 21; ++k) {
      if (PeekAttr(3, 2 + k) == Colors.treeSelected) return k;
    }
    return 0;
  }

  std::filesystem::path dir_;
  ZweigMenus menus_;

 private:
  IdleSteps steps_;
  std::filesystem::path previous_;
};
