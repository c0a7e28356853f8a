/*
 * Checks the spelling of the project's headings and linked texts and lets the user work through
 * the unknown words in a list window. CheckProjectSpelling walks the topic tree, feeds a collector
 * and hands back its words; SpellingListWindow keeps that vector together with a string list whose
 * entries are mere indexes into it. A change of the vector therefore has to be followed by Refill
 * before the list is drawn or read again. Opening a place or switching the heading setting runs
 * the whole check anew, and the highlight is then found again by the word itself, because indexes
 * do not outlast a new vector.
 */
#include "zweig/spelling_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_record.h"
#include "common/project/topic_walk.h"
#include "common/ui/dialogs.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/output/project_walk.h"
#include "zweig/spell/program_speller.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_view.h"

namespace {

constexpr uint16_t kAreaX = 2, kAreaY = 1, kAreaWidth = 76, kAreaHeight = 21;
constexpr std::size_t kWordColumns = 24;
constexpr std::size_t kCountColumns = 5;
// Window row of the editor's cursor when a place is opened.
constexpr int32_t kPlaceRow = 10;
// Ends in the middle of the U entry on purpose: ShowKeys appends "ein" or "aus" and, after a
// stopped walk, the note below.
constexpr char kHelp[] = "Enter Stelle  W Wortliste  U Titelw\x94rter: ";
constexpr char kStoppedNote[] = " (abgebrochen)";

std::string ProjectPathAndName() {
  return Options.globalPath + Options.projectName;
}

bool ProjectTextsAreMarkdown() {
  return ReadTextKind(ProjectPathAndName()) == TextKind::Markdown;
}

// An empty file name marks a word found in a heading; such a place is shown by its topic's heading
// instead of by file, line and context.
std::string PlaceText(const UnknownWord& word) {
  if (word.first.fileName.empty()) {
    return "\x9A"
           "berschrift: " +
           (word.first.topic != nullptr ? TopicHeading(AsTopic(word.first.topic->data))
                                        : std::string());
  }
  return word.first.fileName + " " + std::to_string(word.first.line) + ": " + word.context;
}

class SpellingListWindow {
 public:
  explicit SpellingListWindow(std::vector<UnknownWord> words, bool stopped)
      : words_(std::move(words)), stopped_(stopped) {}
  void Run();

 private:
  bool Refill(const std::string& keepWord);
  void Draw(uint16_t width, uint8_t attr);
  void ShowKeys(Window* window);
  void OpenPlace(const UnknownWord& word);
  bool CheckAgain();

  std::vector<UnknownWord> words_;
  bool stopped_ = false;
  StringListHandle list_;
};

// Rebuilds the list from words_; false means that memory ran out and only the first entries are in
// it, which are still valid indexes. The row is read before ListClear so that the highlight's old
// screen line is known afterwards. An empty keepWord leaves out the search for the old place.
bool SpellingListWindow::Refill(const std::string& keepWord) {
  StringList* list = list_.get();
  const uint16_t row = list->row;
  ListClear(list);
  bool whole = true;
  for (uint32_t i = 0; i < words_.size() && whole; ++i) whole = ListAppendValue(list, i);
  ListSetArea(list, kAreaX, kAreaY, kAreaWidth, kAreaHeight);
  // The highlight goes back to the word, or to the one that now stands in
  // its place.
  if (!keepWord.empty() && ListFirst(list)) {
    // Stops at the first entry that does not sort before keepWord, so words_ has to be in the
    // order of SpellListBefore. With "Haus" just taken out of "Hase", "Haus", "Hut", the search
    // for "Haus" ends on "Hut".
    do {
      uint32_t index = 0;
      ListCopyCurrent(list, index);
      if (!SpellListBefore(words_[index].word, keepWord)) break;
    } while (ListNext(list));
    ListLocate(list);
    // The highlight keeps its line where the entries above allow it.
    while (list->row < row && list->top->prev != nullptr) {
      // Moving the top back one entry pushes the highlight down one row, so both change together.
      // From row 3 with an old row of 8 the top goes back five entries, or fewer when the list
      // begins sooner.
      list->top = list->top->prev;
      ++list->row;
    }
  }
  return whole;
}

void SpellingListWindow::Draw(uint16_t width, uint8_t attr) {
  uint32_t index = 0;
  ListCopyCurrent(list_.get(), index);
  TextAttr = attr;
  // Padding to the full width gives the whole row the attribute and covers what an earlier, longer
  // entry left there.
  CrtWrite(PadRight(SpellingListLine(words_[index]), width));
}

void SpellingListWindow::ShowKeys(Window* window) {
  std::string info = kHelp;
  info += Extras.headingWordsKnown ? "ein" : "aus";
  if (stopped_) info += kStoppedNote;
  ShowStatus(window, info);
}

void SpellingListWindow::OpenPlace(const UnknownWord& word) {
  if (word.first.fileName.empty()) {
    // A heading is put right in its topic's parameter form.
    if (word.first.topic == nullptr || TreeLines() == nullptr) return;
    // The parameter form works on the selected line, so the topic has to be selected first.
    SelectNodeLine(const_cast<TreeNode*>(word.first.topic));
    EditTopicParameters();
    RefreshTreeLines(const_cast<TreeNode*>(word.first.topic));
    return;
  }
  const std::string path = Options.globalPath + word.first.fileName;
  if (!LoadEditorFile(ProgramEditor(), path)) return;
  EditPosition position;
  // The word's column and line are unsigned 32-bit numbers: the column is held to the editor's
  // limit, and a line above the int32_t maximum would otherwise turn negative.
  position.column = static_cast<int32_t>(std::min<uint32_t>(word.first.column, kMaxEditColumn));
  position.line = static_cast<int32_t>(
      std::min<uint32_t>(word.first.line, std::numeric_limits<int32_t>::max()));
  position.row = kPlaceRow;
  // The editor takes none of the list's keys that the info names.
  ShowStatus(nullptr, "");
  EditFile(ProgramEditor(), path, position, Colors.treeWindow, Colors.message);
}

// Collects into a fresh vector and replaces words_ only on success. Run leaves the window when
// this returns false.
bool SpellingListWindow::CheckAgain() {
  std::vector<UnknownWord> words;
  bool stopped = false;
  if (!CheckProjectSpelling(words, stopped)) return false;
  words_ = std::move(words);
  stopped_ = stopped;
  return true;
}

void SpellingListWindow::Run() {
  WindowHandle w = OpenWindow(1, 2, 80, 23, Colors.editorText, kSpellingTitle);
  if (w == nullptr) return;
  list_ = ListInit();
  if (list_ == nullptr) return;
  StringList* list = list_.get();
  bool fits = Refill({});
  for (;;) {
    ShowKeys(w.get());
    ClrScr();
    if (!fits) MessageBox("Speicher reicht nicht aus f\x81r komplette Liste", Colors.message);
    // The message belongs to one refill; without the reset it would come back after each key.
    fits = true;
    KeyCode key = 0;
    // Without entries there is nothing to pick from, so the key is read here; U still works and
    // may bring words back.
    if (ListEmpty(list)) {
      GotoXY(kAreaX, kAreaY);
      TextAttr = Colors.treeText;
      CrtWrite(kNoUnknownWords);
      key = ReadKeyCode();
      if (key == KeyEsc || key == KeyEnter) break;
    } else {
      (void)RunListPicker(
          list, [this](uint16_t width) { Draw(width, Colors.treeText); },
          [this](uint16_t width) { Draw(width, Colors.treeSelected); }, key);
    }
    if (key == KeyEsc) break;
    std::string current;
    if (!ListEmpty(list) && list->currentData != nullptr) {
      uint32_t index = 0;
      ListCopyCurrent(list, index);
      // A copy, because the vector that holds the word is replaced or shortened before Refill
      // looks for it.
      current = words_[index].word;
      if (key == KeyEnter) {
        OpenPlace(words_[index]);
        if (!CheckAgain()) break;
        fits = Refill(current);
        continue;
      }
      if (key == 'W' || key == 'w') {
        if (!AddToProjectWords(ProjectPathAndName(), current)) {
          MessageBox("Die W\x94rterliste konnte nicht geschrieben werden", Colors.message);
        }
        // Only this entry goes, without a new walk through the project. The entries behind it move
        // up by one, so the list's indexes have to be rebuilt.
        words_.erase(words_.begin() + index);
        fits = Refill(current);
        continue;
      }
    }
    // 0x9A and 0x81 are the capital and the small U umlaut in CP437.
    if (key == 'U' || key == 'u' || key == 0x9A || key == 0x81) {
      Extras.headingWordsKnown = !Extras.headingWordsKnown;
      SaveExtraSettings();
      if (!CheckAgain()) break;
      fits = Refill(current);
      continue;
    }
    // Other keys leave a filled list open, while on an empty one they close the window.
    if (!ListEmpty(list)) continue;
    break;
  }
}

}  // namespace

// A count of 12 is set as three blanks and "12" behind the 24 columns of the word. The size is
// compared before subtracting, since a count of more than five digits would make the unsigned
// difference wrap round; such a count just widens the line.
std::string SpellingListLine(const UnknownWord& word) {
  std::string line = PadRight(word.word, kWordColumns);
  const std::string count = std::to_string(word.count);
  line += std::string(kCountColumns > count.size() ? kCountColumns - count.size() : 0, ' ');
  return line + count + "  " + PlaceText(word);
}

// A walk stopped by a key still returns true, with the words found up to then. Without a project
// it returns false and shows no message.
bool CheckProjectSpelling(std::vector<UnknownWord>& words, bool& stopped) {
  words.clear();
  stopped = false;
  if (ProjectTree == nullptr) return false;
  SpellerSetup setup;
  setup.dictionary = Extras.dictionary;
  setup.pathAndName = ProjectPathAndName();
  setup.tree = ProjectTree;
  setup.headingWordsKnown = Extras.headingWordsKnown;
  const DictionaryLoad load = PrepareSpeller(setup);
  if (load != DictionaryLoad::Loaded) {
    MessageBox(DictionaryMessage(load, Extras.dictionary), Colors.message);
    return false;
  }
  UnknownWordCollector collector(ProgramSpeller(), ProjectTextsAreMarkdown());
  {
    // The inner block ends the progress window's life before the words are taken over and a caller
    // opens the next window.
    ProgressWindow progress;
    WalkTopicNodes(ProjectTree->root, [&](TreeNode* node) {
      const TopicRecord& topic = AsTopic(node->data);
      collector.AddHeading(node, TopicHeading(topic));
      const std::string fileName = TopicFileName(topic);
      // Names with a path are not followed, so only files directly in the project directory are
      // read; a file that is absent or does not open is passed over silently.
      if (!fileName.empty() && IsBareFileName(fileName)) {
        progress.Show(fileName);
        const std::string path = Options.globalPath + fileName;
        TextReader reader;
        // Only plain files: a pipe or device could make the walk wait.
        if (FileExists(path) && reader.Open(path)) {
          (void)collector.AddText(node, fileName, reader);
          reader.Close();
        }
      }
      // Asked after the topic's heading and text, so a stop never leaves a topic half checked.
      if (KeyStopsWalk()) stopped = true;
      return !stopped;
    });
  }
  words = collector.Words();
  return true;
}

void ShowProjectSpelling() {
  if (ProjectTree == nullptr || ProjectTree->root->firstChild == nullptr) return;
  std::vector<UnknownWord> words;
  bool stopped = false;
  if (!CheckProjectSpelling(words, stopped)) return;
  SpellingListWindow(std::move(words), stopped).Run();
}
