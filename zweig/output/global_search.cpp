#include "zweig/output/global_search.h"

#include <string>

#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/string_list.h"
#include "zweig/config/desktop.h"
#include "zweig/config/options.h"
#include "zweig/config/settings.h"
#include "zweig/output/hit_list.h"
#include "zweig/output/project_walk.h"
#include "zweig/output/text_search.h"

bool SearchStopped = false;

void ResetGlobalSearch() {
  SearchStopped = false;
  if (HitList != nullptr) {
    ListClear(HitList);
    ListDispose(HitList);
  }
  HitList = nullptr;
}

// Lines are read in pieces of at most 255 characters (TextReader splits a
// longer line as the editor does), so a file without line ends or a binary
// file costs one piece of memory, not its size, and every hit's line and
// column are where the editor shows that text.
void SearchFile(std::string_view directory, std::string_view fileName, std::string_view term,
                bool ignoreCase, bool wholeWords) {
  if (term.empty()) {
    MessageBox(kNoSearchTermMessage, Colors.message);
    SearchStopped = true;
    return;
  }
  SearchStopped = false;
  std::string searched(term);
  if (ignoreCase) UpperCaseGerman(searched);

  if (HitList == nullptr || !IsBareFileName(fileName)) return;
  std::string path(directory);
  path += fileName;
  // Only plain files: opening a pipe or a device could wait for ever.
  TextReader file;
  if (!FileExists(path) || !file.Open(path)) return;

  HitEntry hit;
  hit.fileName = fileName;
  std::string line;
  uint16_t column = 0;
  uint32_t lineNumber = 0;
  bool full = false;
  while (FindNextHit(file, line, column, lineNumber, searched, ignoreCase, wholeWords)) {
    hit.column = column;
    hit.lineNumber = lineNumber;
    hit.text = std::string_view(line).substr(0, kHitTextLength);
    ListAppendValue(HitList, hit);
    // The entries are all of one size: once one does not fit, none will.
    if (ListError) {
      full = true;
      break;
    }
  }
  file.Close();
  if (full) {
    MessageBox(kHitListFullMessage, Colors.message);
    SearchStopped = true;
  }
}

void GlobalSearch(bool& stopped) {
  stopped = false;
  TreeNode* root = ProjectTree->root;
  if (root->firstChild == nullptr) return;
  KeyCode key = 0;
  EditSearchOptions(key);
  if (key == KeyEsc) return;

  ListInit(HitList);
  if (HitList == nullptr) {
    stopped = true;
    return;
  }
  SearchStopped = false;
  const std::string term = Options.searchTerm;
  const bool ignoreCase = Options.ignoreCase != 0;
  const bool wholeWords = Options.wholeWords != 0;
  {
    ProgressWindow progress;
    WalkTopicRecords(root, [&](const TopicRecord& topic) {
      const std::string fileName = TopicFileName(topic);
      if (fileName.empty() || !IsBareFileName(fileName)) return true;
      progress.Show(fileName);
      SearchFile(Options.globalPath, fileName, term, ignoreCase, wholeWords);
      if (KeyStopsWalk()) stopped = true;
      if (SearchStopped) stopped = true;
      return !stopped;
    });
  }
  ShowStatus(nullptr, "");
  ShowHitList(Options.globalPath);
  ListClear(HitList);
  ListDispose(HitList);
}
