/*
 * Inserts, deletes and moves topics of the project tree and edits their parameters, including the
 * files linked to them. The commands start from the selected line of the tree view, turn down what
 * the root does not allow, ask the user, and only then change the tree. ProjectTree's current
 * position is shared state that the insert and delete steps set before they move on from it. After
 * a change RefreshTreeLines rebuilds the lines around the node to be shown, so a line fetched
 * earlier should not be used beyond that call.
 */
#include "zweig/topic_ops.h"

#include <cstdio>
#include <string>

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/project/folder_projects.h"
#include "common/project/project_files.h"
#include "common/project/text_names.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/options.h"
#include "zweig/topic_names.h"
#include "zweig/tree_view.h"

namespace {

constexpr char kInsertTitle[] = " Einf\x81gen ";
constexpr char kChapterQuestion[] = "(K)apitel oder (U)nterkapitel?";
constexpr char kDeleteTitle[] = " L\x94schen ";
constexpr char kSureQuestion[] = "Sind Sie sicher (J/N)?";
constexpr char kRenameTitle[] = " Umbenennen ";
constexpr char kDeleteFileQuestion[] =
    "Die vorher mit dem Begriff verbundene Datei l\x94schen (J/N)?";
constexpr char kRenameFileQuestion[] =
    "Die vorher mit dem Begriff verbundene Datei umbenennen  (J/N)?";
constexpr char kHeadingPrompt[] = "Info-Text";
constexpr char kMoveInfo[] = "\x1E \x1F um neue Position zu w\x84hlen, dann [ENTER]";

constexpr char kWarningTitle[] = " Warnung ";

constexpr uint16_t kDefaultWidth = 65;
// Projects named in the warning about a shared text; more are counted.
constexpr std::size_t kSharingProjectsNamed = 2;

void Message(std::string_view text) {
  MessageBox(text, Colors.message);
}

// A centred window of width x 3 with the question at column 2; reads one key.
KeyCode AskKey(uint8_t width, std::string_view title, std::string_view question, uint8_t attr) {
  WindowHandle w = OpenWindow(0, 0, width, 3, attr, title);
  ClrScr();
  GotoXY(2, 1);
  CrtWrite(question);
  const KeyCode key = ReadKeyCode();
  CloseWindow(w);
  return key;
}

// Key codes from 0x100 up are ruled out first, because the cast to char would drop their high part
// and could leave a "J". Everything else, Esc included, counts as no.
bool IsYes(KeyCode key) {
  return key < 0x100 && UpperChar(static_cast<char>(key)) == 'J';
}

// The places are a minimum: 65 in 3 places gives one blank and "65", and a longer number is
// printed whole.
std::string RightAligned(unsigned value, int places) {
  char text[16];
  std::snprintf(text, sizeof text, "%*u", places, value);
  return text;
}

// True when levels levels of topics, placed after chosen (Chapter) or below
// it (SubChapter), stay within the deepest level the project files hold.
bool FitsBelowDeepestLevel(TreeNode* chosen, ChapterAnswer answer, int levels) {
  // A subtree of 2 levels put below a topic of level 3 starts at level 4 and ends at 4 + 2 - 1 =
  // 5; placed after that topic it would end at level 4.
  const int first = TreeLevel(ProjectTree, chosen) + (answer == ChapterAnswer::SubChapter ? 1 : 0);
  return first + levels - 1 <= kMaxTopicLevel;
}

// Warns when other projects of the project directory link name too: a
// change of the text for this project changes it for them. The name stays.
void WarnIfLinkedElsewhere(const std::string& name) {
  const std::string& folder = Options.globalPath;
  const ProjectsByText others =
      OtherProjectsLinking(folder, folder + Options.projectName + ".TRE", {name});
  const auto shared = others.find(name);
  // No entry for the name means that no other project links it, and the user sees nothing.
  if (shared == others.end()) return;
  const std::string warning = SharedTextWarning(name, shared->second);
  // The key only closes the warning; its value is not used.
  AskKey(static_cast<uint8_t>(warning.size() + 4), kWarningTitle, warning, Colors.message);
}

}  // namespace

std::string SharedTextWarning(const std::string& name, const std::vector<std::string>& projects) {
  return "Die Datei " + name + " geh\x94rt auch " +
         OtherProjectsPhrase(projects, kSharingProjectsNamed);
}

// Only Esc and U are told apart; every other key, not just K, means a chapter. The root can have
// no topic beside it, so there that answer becomes a message and Cancel.
ChapterAnswer AskChapterQuestion(bool chosenIsRoot) {
  const KeyCode key = AskKey(34, kInsertTitle, kChapterQuestion, Colors.dialog);
  if (key == KeyEsc) return ChapterAnswer::Cancel;
  if (key < 0x100 && UpperChar(static_cast<char>(key)) == 'U') return ChapterAnswer::SubChapter;
  if (chosenIsRoot) {
    Message(kRootNoChapterMessage);
    return ChapterAnswer::Cancel;
  }
  return ChapterAnswer::Chapter;
}

void InsertTopic() {
  TreeLine selected;
  if (!SelectedTreeLine(selected)) return;
  const ChapterAnswer answer = AskChapterQuestion(IsRootLine(selected));
  if (answer == ChapterAnswer::Cancel) return;
  // Checked before the prompt, so that nobody types a heading that cannot be placed. One new topic
  // counts as one level.
  if (!FitsBelowDeepestLevel(selected.node, answer, 1)) {
    Message(kInsertNoMemoryMessage);
    return;
  }

  std::string heading;
  KeyCode key = KeyEsc;
  PromptLine(kHeadingPrompt, heading, 0, 0, 60, kMaxHeading, Colors.dialog, Colors.inputField, key);
  if (key == KeyEsc) return;

  TopicRecord record = NewTopicRecord(heading);
  // The file name is made from the heading, so the record has to hold it by now.
  NameNewTopicText(record);
  const bool asChild = answer == ChapterAnswer::SubChapter;
  if (!TreeAdd(ProjectTree, selected.node, asChild, &record, sizeof record)) {
    Message(kInsertNoMemoryMessage);
    return;
  }
  // The new node is reached by a step from the chosen one, which counts on TreeAdd placing it as
  // the first child or directly after the chosen topic.
  TreeGoTo(ProjectTree, selected.node);
  if (asChild) {
    TreeGoFirstChild(ProjectTree);
  } else {
    TreeGoNext(ProjectTree);
  }
  RefreshTreeLines(ProjectTree->current);
}

void DeleteTopic() {
  TreeLine selected;
  if (!SelectedTreeLine(selected)) return;
  if (IsRootLine(selected)) {
    Message(kRootNoDeleteMessage);
    return;
  }
  // The topic goes together with everything below it, so only J lets the deletion go on.
  if (!IsYes(AskKey(26, kDeleteTitle, kSureQuestion, Colors.dialog))) return;

  TreeGoTo(ProjectTree, selected.node);
  if (!TreeGoBack(ProjectTree)) return;  // not in the tree: nothing to delete
  // Kept before the deletion, since the selected node cannot be used after it. This node stays in
  // the tree and is the starting point for the new highlight.
  TreeNode* owner = ProjectTree->current;
  TreeDelete(ProjectTree, selected.node);

  TreeGoTo(ProjectTree, owner);
  TreeNode* child = nullptr;
  // The highlight goes to the first child of the node kept above, or to that node itself when it
  // has no children.
  if (TreePeekChild(ProjectTree, child)) TreeGoFirstChild(ProjectTree);
  RefreshTreeLines(ProjectTree->current);
}

// The topic to move is read before the picker runs and the target after it, because the picker
// changes the selection that both reads rely on.
void MoveTopic() {
  TreeLine moved;
  if (!SelectedTreeLine(moved)) return;
  ShowStatus(TreeWindow(), kMoveInfo);
  KeyCode key = KeyEsc;
  // Enter and Esc both take the highlighted line; an empty list leaves none.
  static_cast<void>(RunTreePicker(key));
  ShowStatus(TreeWindow(), "");

  TreeLine target;
  if (!SelectedTreeLine(target)) return;
  // A topic placed below itself would be cut off from the root with its whole subtree.
  if (TreeInSubtree(ProjectTree, moved.node, target.node)) {
    Message(kMoveIntoItselfMessage);
    return;
  }
  const ChapterAnswer answer = AskChapterQuestion(IsRootLine(target));
  if (answer == ChapterAnswer::Cancel) return;
  // The full height of the moved subtree counts, not just the topic: its deepest descendants must
  // also stay within the limit.
  if (!FitsBelowDeepestLevel(target.node, answer, TreeSubtreeLevels(moved.node))) {
    Message(kInsertNoMemoryMessage);
    return;
  }
  // The moved topic is always in the tree: its line was just selected.
  static_cast<void>(
      TreeMove(ProjectTree, moved.node, target.node, answer == ChapterAnswer::SubChapter));
  RefreshTreeLines(moved.node);
}

// Accepts 20 to 254; anything else is replaced, not moved to the nearest limit, so 19 and 300 both
// give 65.
uint16_t CheckedWidth(uint16_t width) {
  return (width < 20 || width > 254) ? kDefaultWidth : width;
}

// Half the width is a whole-number division: at width 65 an indent of 32 stays and 33 becomes 0.
uint16_t CheckedIndent(uint16_t indent, uint16_t width) {
  return indent > width / 2 ? 0 : indent;
}

// Small letters are accepted and raised; an empty or unknown entry becomes "L".
std::string CheckedAlignment(std::string_view alignment) {
  std::string a(alignment);
  UpperCase(a);
  if (a == "L" || a == "R" || a == "C" || a == "B") return a;
  return "L";
}

void EditTopicParameters() {
  TreeLine selected;
  if (!SelectedTreeLine(selected)) return;
  if (IsRootLine(selected)) {
    Message(kRootNoParametersMessage);
    return;
  }
  TopicRecord& record = *selected.record;

  // The form works on a copy that goes back into the record when it ends,
  // by Enter or by Esc.
  std::string heading = TopicHeading(record);
  std::string fileName = TopicFileName(record);
  // Wider than the record's bytes, so that a typed 300 reaches CheckedWidth as 300 and is not cut
  // to 44 first.
  uint16_t width = record.width;
  uint16_t indent = record.indent;
  std::string alignment(1, record.alignment);
  uint8_t newPage = record.newPage;
  uint8_t format = record.format;
  std::string linkedBefore = fileName;  // the name before the latest edit of the field

  Form form;
  form.width = 64;
  form.height = 11;
  form.attr = Colors.form;
  form.title = " Parameter ";
  form.fieldAttr = Colors.inputField;
  form.labels = {
      {2, 2,
       "\x9A"
       "berschrift"},
      {2, 5, "Datei-Name"},
      {2, 7, "F1 f\x81r Liste"},
      {16, 5, "Breite"},
      {24, 5, "Absatz"},
      {32, 5, "Aussehen"},
      {42, 5, "Neue Seite"},
      {54, 5, "Format."},
      {19, 9, "<Return> <Down> <Up> <ESC>"},
  };
  form.showHelp = [](Window* formWindow, const std::string& help) { ShowStatus(formWindow, help); };

  FormField headingField = TextField(2, 3, 60, kMaxHeading, heading);
  headingField.help =
      "Begriff bzw. \x9A"
      "berschrift";

  FormField fileField = FileNameField(2, 6, Colors.dialog, Colors.dialogSelected,
                                      Options.globalPath, "*.*", fileName);
  fileField.help = "Mit dem Begriff zu verbindende Datei";
  // Runs after an edit of the field, so a file is deleted or renamed while the form is still open,
  // not when it ends. The order matters: a refused name is first set back to linkedBefore, which
  // makes the comparisons below find no change and ask nothing.
  fileField.afterEdit = [&] {
    UpperCase(fileName);
    if (!fileName.empty() && !IsBareFileName(fileName)) {
      Message(kInvalidFileNameMessage);
      fileName = linkedBefore;
    } else if (!fileName.empty() && fileName != linkedBefore && !IsDosFileName(fileName)) {
      // Only a changed name is held to this rule; a link that already had such a name may stay.
      Message(kNotDosNameMessage);
      fileName = linkedBefore;
    }
    if (!fileName.empty() && fileName != linkedBefore) WarnIfLinkedElsewhere(fileName);
    if (!linkedBefore.empty() && fileName.empty()) {
      OfferDeleteLinkedFile(linkedBefore);
    } else if (!linkedBefore.empty() && !fileName.empty() && linkedBefore != fileName) {
      OfferRenameLinkedFile(linkedBefore, fileName);
    }
    // The next edit has to be compared with this name; with the older one the same deletion or
    // renaming would be offered again.
    linkedBefore = fileName;
  };

  FormField widthField = NumberField(16, 6, 3, width);
  widthField.help = "Textbreite f\x81r das Formatieren";
  widthField.afterEdit = [&] { width = CheckedWidth(width); };
  widthField.show = [&] { CrtWrite(RightAligned(width, 3)); };

  FormField indentField = NumberField(24, 6, 2, indent);
  indentField.help = "Bei jedem Absatzanfang einzuf\x81gende Leerz.";
  indentField.afterEdit = [&] { indent = CheckedIndent(indent, width); };
  indentField.show = [&] { CrtWrite(RightAligned(indent, 2)); };

  FormField alignmentField = TextField(32, 6, 1, 1, alignment);
  alignmentField.help = "L=Linksb. R=Rechtsb. C=Zentriert B=Blocksatz";
  alignmentField.afterEdit = [&] { alignment = CheckedAlignment(alignment); };

  FormField newPageField = FlagField(42, 6, newPage);
  newPageField.help = "Dieses Kapitel auf eine neue Seite?";
  FormField formatField = FlagField(54, 6, format);
  formatField.help = "Dieses Kapitel formatieren?";

  // The list copies the fields, so their help texts and functions must be set before this line.
  // The lambdas in the copies still work on the locals above, which have to live until RunForm
  // returns.
  form.fields = {headingField,   fileField,    widthField, indentField,
                 alignmentField, newPageField, formatField};
  RunForm(form);

  SetTopicHeading(record, heading);
  SetTopicFileName(record, fileName);
  // The checks leave a width of at most 254 and an indent of at most half of it, 127, so both fit
  // into a byte.
  record.width = static_cast<uint8_t>(width);
  record.indent = static_cast<uint8_t>(indent);
  // An empty text has no first letter to store; the record then keeps its alignment.
  if (!alignment.empty()) record.alignment = alignment[0];
  record.newPage = newPage;
  record.format = format;
  RefreshTreeLines(selected.node);
}

void OfferDeleteLinkedFile(const std::string& oldName) {
  // Only a file of the project directory may be touched.
  if (!IsBareFileName(oldName)) return;
  if (!IsYes(AskKey(62, kDeleteTitle, kDeleteFileQuestion, Colors.message))) return;
  const std::string path = Options.globalPath + oldName;
  // A linked file may never have been written; then there is nothing to delete and no message.
  if (FileExists(path)) DeleteFile(path);
}

// Renames the file only; the topic's link is the caller's matter and keeps the new name whatever
// the outcome here.
void OfferRenameLinkedFile(const std::string& oldName, const std::string& newName) {
  if (!IsBareFileName(oldName) || !IsBareFileName(newName)) return;
  if (!IsYes(AskKey(66, kRenameTitle, kRenameFileQuestion, Colors.message))) return;
  const std::string oldPath = Options.globalPath + oldName;
  const std::string newPath = Options.globalPath + newName;
  // An existing file is never replaced: both files stay as they are, and the topic is then linked
  // to the one already there.
  if (FileExists(newPath)) {
    Message(kFileExistsMessage);
    return;
  }
  // Without an old file the new name is just a link to a text still to be written.
  if (FileExists(oldPath)) RenameFile(oldPath, newPath);
}
