#include "zweig/topic_files.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_view.h"
#include "zweig/main_loop.h"
#include "zweig/output/formatter.h"
#include "zweig/output/markdown_formatter.h"
#include "zweig/topic_names.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_view.h"

namespace {

constexpr char kFormatInfo[] = "Datei wird formatiert...";
constexpr char kSaveSubtreeInfo[] = "Teilbaum wird gespeichert...";
constexpr char kInsertSubtreeInfo[] = "Teilbaum wird eingebaut...";
constexpr char kNamePrompt[] = "Datei-Name";
constexpr char kListingExtension[] = ".GTR";  // created in upper case, as DOS stores names

void Message(std::string_view text) {
  MessageBox(text, Colors.message);
}

// An editor position field as a record's 16-bit word.
uint16_t ToRecordWord(int32_t value) {
  return static_cast<uint16_t>(std::clamp<int32_t>(value, 1, UINT16_MAX));
}

// The built-in editor's part of EditTopicFile: the file at path (a new text
// when it cannot be read), opened at the cursor position kept in the record,
// which gets the final position back.
void EditWithBuiltInEditor(const std::string& path, TopicRecord& record) {
  if (!LoadEditorFile(ProgramEditor(), path)) ClearEditorBuffer(ProgramEditor());
  ShowStatus(TreeWindow(), "");
  // The record's fields are packed: the editor works on an aligned copy,
  // which it brings into its own ranges. Its line numbers are wider than the
  // record's words: a line beyond them is stored as the furthest one.
  EditPosition position;
  position.column = record.editColumn;
  position.line = record.editLine;
  position.row = record.editRow;
  EditFile(ProgramEditor(), path, position, Colors.editorText, Colors.message, record.width);
  record.editColumn = ToRecordWord(position.column);
  record.editLine = ToRecordWord(position.line);
  record.editRow = ToRecordWord(position.row);
}

// The selected line when it shows a topic (not the root) with a linked file
// that may be used; otherwise shows why not and returns false.
bool LinkedTopic(TreeLine& selected, std::string_view rootMessage) {
  if (!SelectedTreeLine(selected)) return false;
  if (IsRootLine(selected)) {
    Message(rootMessage);
    return false;
  }
  return true;
}

bool UsableFileName(const std::string& fileName) {
  if (fileName.empty()) {
    Message(kNoFileMessage);
    return false;
  }
  if (!IsBareFileName(fileName)) {
    Message(kInvalidFileNameMessage);
    return false;
  }
  return true;
}

}  // namespace

void EditTopicFile() {
  TreeLine selected;
  if (!LinkedTopic(selected, kRootNoEditMessage)) return;
  EditTopicText(*selected.record);
}

void EditTopicText(TopicRecord& record) {
  // A topic without a file may get one named after its heading.
  if (TopicFileName(record).empty() && OfferNewTextName(record) == NameOffer::Declined) return;
  const std::string fileName = TopicFileName(record);
  if (!UsableFileName(fileName)) return;
  const std::string path = Options.globalPath + fileName;
  if (TryExternalEditor(path)) return;
  EditWithBuiltInEditor(path, record);
}

std::string EditorExtension(std::string_view path) {
  if (path.empty()) return {};
  std::size_t i = path.size() - 1;
  while (i > 0 && path[i] != '.') --i;
  std::string extension(path.substr(i + 1, 3));
  UpperCase(extension);
  return extension;
}

bool TryExternalEditor(const std::string& path) {
  const std::string extension = EditorExtension(path);
  for (int i = 0; i < EditorTable.count; ++i) {
    const EditorEntry& entry = EditorTable.entries[i];
    if (entry.extension == extension && RunExternalEditor(entry.command, path)) return true;
  }
  return false;
}

bool RunExternalEditor(const std::string& program, const std::string& path) {
  const bool treeWasOpen = TreeWindow() != nullptr;
  CloseTreeWindow();
  // The program gets the host's name of the file, in the spelling found on
  // disk.
  const bool started = ExecCommand(Cp437ToHostName(program), {ResolvePath(path)});
  if (treeWasOpen) OpenTreeWindow();
  return started;
}

void FormatTopicFile() {
  TreeLine selected;
  if (!LinkedTopic(selected, kRootNoFormatMessage)) return;
  const TopicRecord& record = *selected.record;
  if (record.format != 1) {
    Message(kNoFormatMessage);
    return;
  }
  const std::string fileName = TopicFileName(record);
  if (!UsableFileName(fileName)) return;
  ShowStatus(TreeWindow(), kFormatInfo);
  // A Markdown text keeps its blocks; a kind that cannot be read is no
  // reason to take the text for a plain one.
  const TextKindFile kind = ReadTextKindFile(Options.globalPath + Options.projectName);
  const bool formatted =
      kind.readable && FormatTextFile(kind.kind, Options.globalPath, fileName, record.width,
                                      record.indent, record.alignment);
  if (!formatted) Message(kFormatFailedMessage);
}

void SaveSubtree() {
  TreeLine selected;
  if (!SelectedTreeLine(selected)) return;
  TreeGoTo(ProjectTree, selected.node);
  TreeNode* firstChild = nullptr;
  if (!TreePeekChild(ProjectTree, firstChild)) {
    Message(kNoSubtreeMessage);
    return;
  }
  std::string name;
  KeyCode key = KeyEsc;
  PromptLine(kNamePrompt, name, 0, 0, 8, 8, Colors.dialog, Colors.inputField, key);
  if (key == KeyEsc) return;
  // Files that another program changed since this one loaded or saved them
  // are not written over unasked.
  if (!name.empty() && ProjectFilesChanged(Options.globalPath + name) &&
      !AskWarning(kProjectChangedQuestion, static_cast<int>(sizeof kProjectChangedQuestion) + 3)) {
    return;
  }
  ShowStatus(nullptr, kSaveSubtreeInfo);
  // An empty name would make files that are nothing but an extension, and a
  // path would put them outside the project directory; the save fails as
  // creating such a file does on the PC.
  bool failed = !IsProjectName(name);
  if (!failed) failed = !SaveTopics(ProjectTree, Options.globalPath + name, firstChild);
  if (failed) Message(kSubtreeSaveFailedMessage);
}

void InsertSubtree() {
  TreeLine selected;
  if (!SelectedTreeLine(selected)) return;
  TreeNode* topic = selected.node;
  TreeGoTo(ProjectTree, topic);
  TreeNode* child = nullptr;
  if (TreePeekChild(ProjectTree, child)) {
    Message(kHasSubtreeMessage);
    return;
  }
  std::string file;
  FileListDialog(file, Options.globalPath, "*.tre", Colors.dialog, Colors.dialogSelected);
  if (!file.empty()) {
    const std::string name = file.substr(0, file.find('.'));
    ShowStatus(nullptr, kInsertSubtreeInfo);
    bool failed = !IsProjectName(name);
    if (!failed) failed = !LoadTopics(ProjectTree, Options.globalPath + name, topic);
    // The topics must stay within the deepest level the project files hold.
    if (!failed && TreeLevel(ProjectTree, topic) + TreeSubtreeLevels(topic) - 1 > kMaxTopicLevel) {
      failed = true;
    }
    if (failed) {
      // The topic had no children before: whatever the load built below it
      // goes again, and the topic itself stays as it was.
      while (topic->firstChild != nullptr) TreeDelete(ProjectTree, topic->firstChild);
      Message(kSubtreeLoadFailedMessage);
    }
  }
  RefreshTreeLines(topic);
}

bool WriteTreeListing() {
  TextWriter out;
  if (!out.Create(Options.globalPath + Cp437UpperCase(Options.projectName) + kListingExtension)) {
    return false;
  }
  bool failed = false;
  StringListHandle lines = ListInit();
  if (lines == nullptr) {
    failed = true;
  } else {
    // A listing that lacks lines for want of memory is no listing.
    failed = !AppendTreeLines(lines.get(), ProjectTree, Options.projectName, Options.depth);
    bool more = !failed && ListFirst(lines.get());
    while (more) {
      TreeLine line;
      CurrentTreeLine(lines.get(), line);
      std::string text = line.text.Str();
      if (!text.empty() && text.back() == '\x10') text.back() = '+';
      out.WriteLine(text);
      if (out.Error()) failed = true;
      more = !failed && ListNext(lines.get());
    }
  }
  // The old listing stays unless the new one is complete.
  if (failed) {
    out.Discard();
  } else if (!out.Close()) {
    failed = true;
  }
  return !failed;
}
