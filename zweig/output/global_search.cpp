#include "zweig/output/global_search.h"

#include <string>

#include "common/host/file_stamp.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/string_list.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/config/settings.h"
#include "zweig/output/hit_list.h"
#include "zweig/output/project_walk.h"
#include "zweig/output/text_search.h"

// Lines are read in pieces of at most 255 characters (TextReader splits a
// longer line as the editor does), so a file without line ends or a binary
// file costs one piece of memory, not its size, and every hit's line and
// column are where the editor shows that text.
bool SearchFile(StringList* hits, std::string_view directory, std::string_view fileName,
                std::string_view term, bool ignoreCase, bool wholeWords) {
  if (term.empty()) {
    MessageBox(kNoSearchTermMessage, Colors.message);
    return false;
  }
  std::string searched(term);
  if (ignoreCase) UpperCaseGerman(searched);

  if (hits == nullptr || !IsBareFileName(fileName)) return true;
  std::string path(directory);
  path += fileName;
  // Only plain files: opening a pipe or a device could wait for ever.
  TextReader file;
  if (!FileExists(path) || !file.Open(path)) return true;
  // The text as it was read: a replace of its hits asks when it changed.
  RememberStamp(path);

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
    // The entries are all of one size: once one does not fit, none will.
    if (!ListAppendValue(hits, hit)) {
      full = true;
      break;
    }
  }
  file.Close();
  if (full) {
    MessageBox(kHitListFullMessage, Colors.message);
    return false;
  }
  return true;
}

bool SearchProjectTexts(StringList* hits, TreeNode* root) {
  const std::string term = Options.searchTerm;
  const bool ignoreCase = Options.ignoreCase != 0;
  const bool wholeWords = Options.wholeWords != 0;
  bool stopped = false;
  ProgressWindow progress;
  WalkTopicRecords(root, [&](const TopicRecord& topic) {
    const std::string fileName = TopicFileName(topic);
    if (fileName.empty() || !IsBareFileName(fileName)) return true;
    progress.Show(fileName);
    const bool goOn = SearchFile(hits, Options.globalPath, fileName, term, ignoreCase, wholeWords);
    if (KeyStopsWalk()) stopped = true;
    if (!goOn) stopped = true;
    return !stopped;
  });
  return !stopped;
}

bool GlobalSearch(const HitListKeys& keys, const std::vector<std::string>& keyHint) {
  TreeNode* root = ProjectTree->root;
  if (root->firstChild == nullptr) return true;
  KeyCode key = 0;
  EditSearchOptions(key);
  if (key == KeyEsc) return true;

  StringListHandle hits = ListInit();
  if (hits == nullptr) return false;
  const bool complete = SearchProjectTexts(hits.get(), root);
  StatusExtras extras;
  if (Extras.keyHint) extras.hint = keyHint;
  ShowStatus(nullptr, "", extras);
  ShowHitList(hits.get(), Options.globalPath, keys, extras);
  return complete;
}
