#include "tools/zwword/zwword.h"

#include <string>
#include <vector>

#include "common/convert/word_text.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/project/topic_numbers.h"
#include "common/project/topic_record.h"
#include "common/ui/full_screen.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"

namespace zwword {

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr std::size_t kFlushAt = 1 << 16;
// Lines are read in pieces of this size: a line longer than that (a text
// without line ends, a linked binary) is copied through piece by piece.
constexpr std::size_t kInputPiece = 4096;

const char* const kUsage[] = {
    "ZWEIGWERK-to-WORD  Version 1.4 vom 12.03.1993, ZWEIGWERK-Werkstatt",
    "",
    "Aufruf: ZWWORD Dokument-Name Word-Name",
    "",
    "Dokument-Name",
    "  sollte die max. 8-stellige Bezeichnung",
    "  eines Dokumentes sein. Dokumente sind an",
    "  der Endung \"TRE\" zu erkennen. Die Endung",
    "  aber nicht angeben.",
    "Word-Name",
    "  Bezeichnung der zu erzeugenden WORD-Datei,",
    "  aber ohne Endung.",
};

constexpr char kLoadFailed[] =
    "Fehler: Projekt konnte nicht korrekt geladen werden (Speichermangel?)";
constexpr char kExportFailed[] = "Fehler: Irgendwas hat nicht geklappt";
constexpr char kOutputIsProjectFile[] =
    "Fehler: Die WORD-Datei w\x81rde eine Datei des Projektes \x81"
    "berschreiben";

// The output file with a buffer of pending bytes.
class Output {
 public:
  bool Create(const std::string& path) {
    pending_.reserve(2 * kFlushAt);
    return writer_.Create(path);
  }
  std::string& Buffer() { return pending_; }
  void MaybeFlush() {
    if (pending_.size() >= kFlushAt) Flush();
  }
  void Flush() {
    writer_.Write(pending_);
    pending_.clear();
  }
  bool Error() const { return writer_.Error(); }
  // Drops what was written: a file of that name stays as it was.
  void Discard() {
    pending_.clear();
    writer_.Discard();
  }
  bool Close() {
    Flush();
    return writer_.Close();
  }

 private:
  TextWriter writer_;
  std::string pending_;
};

// Appends the text of the linked file name; false when it could be opened
// but not read to its end. A file that cannot be opened has no lines.
bool AppendText(Output& out, const std::string& name, bool joined) {
  TextReader reader;
  // A missing file or a name that is not bare counts as not opened and leaves ok true, so the
  // export goes on with the heading but no text.
  bool opened = IsBareFileName(name) && reader.Open(name);
  bool ok = true;
  if (opened) {
    std::string piece;
    JoinedLine line;
    while (reader.ReadLine(piece, kInputPiece)) {
      // A line of 10000 characters arrives as pieces of 4096, 4096 and 1808; only the last one
      // ends the line, so no break is put inside it.
      const bool lineEnds = !reader.LineContinues();
      if (joined) {
        AppendJoinedPiece(out.Buffer(), piece, line);
        if (lineEnds) EndJoinedLine(out.Buffer(), line);
      } else {
        out.Buffer() += piece;
        if (lineEnds) out.Buffer() += kCrLf;
      }
      out.MaybeFlush();
    }
    ok = !reader.Error();
    reader.Close();
  }
  // Joined text gets its two line ends even when no file was opened; other text gets one only
  // after an opened file.
  if (joined) {
    out.Buffer() += "\r\n\r\n";
  } else if (opened) {
    out.Buffer() += kCrLf;
  }
  return ok;
}

}  // namespace

bool ExportProject(TreeStore tree, const std::string& outputPath, bool fullScreen) {
  Output out;
  if (!out.Create(outputPath)) return true;
  TreeNode* node = nullptr;
  TreeGoRoot(tree);
  if (!TreePeekChild(tree, node)) return !out.Close();

  EnterFullScreen(fullScreen);
  ClrScr();
  WindowHandle window = OpenWindow(0, 0, 33, 10, 0x07, " WORD-Datei wird erzeugt ");
  ClrScr();

  bool failed = false;
  bool readFailed = false;         // a text that could not be read: no export at all
  std::vector<TreeNode*> pending;  // siblings to go on with after a subtree
  while (node != nullptr) {
    TreeGoTo(tree, node);
    const TopicRecord& topic = AsTopic(tree->data);
    std::string fileName = TopicFileName(topic);
    if (!fileName.empty()) {
      CrtWriteLn(" Bearbeite Datei: " + fileName);
      PresentScreen();  // the file may take a while: show which one it is
      AppendHeadingBlock(out.Buffer(), TopicHeading(topic));
      if (!AppendText(out, fileName, topic.format != 0)) {
        readFailed = true;
        break;
      }
      out.MaybeFlush();
      if (out.Error()) {
        failed = true;
        break;
      }
      if (KeyPressed()) {
        ReadKeyCode();
        failed = true;
        break;
      }
    }
    TreeNode* next = nullptr;
    TreeNode* child = nullptr;
    TreePeekNext(tree, next);
    TreePeekChild(tree, child);
    if (child != nullptr) {
      if (next != nullptr) pending.push_back(next);
      node = child;
    } else if (next != nullptr) {
      node = next;
    } else if (!pending.empty()) {
      node = pending.back();
      pending.pop_back();
    } else {
      node = nullptr;
    }
  }

  CloseWindow(window);
  if (readFailed) {
    out.Discard();
    failed = true;
  } else if (!out.Close()) {
    failed = true;
  }
  LeaveFullScreen(fullScreen);
  return failed;
}

int RunZwWord(const std::vector<std::string>& args, bool fullScreen) {
  if (args.size() != 2) {
    for (const char* line : kUsage) CrtWriteLn(line);
    return kExitFailed;
  }
  TreeStoreHandle tree = TreeCreate();
  bool failed = tree == nullptr;
  if (!failed) {
    TreeGoRoot(tree.get());
    failed = !LoadTopics(tree.get(), args[0], tree->root);
  }
  const std::string outputPath = args[1] + ".txt";
  if (failed) {
    CrtWriteLn(kLoadFailed);
  } else if (IsOwnFileOfProject(tree->root, "", outputPath, args[0])) {
    // Nothing is written: the export would replace what it reads.
    CrtWriteLn(kOutputIsProjectFile);
    failed = true;
  } else if (ExportProject(tree.get(), outputPath, fullScreen)) {
    CrtWriteLn(kExportFailed);
    failed = true;
  }
  return failed ? kExitFailed : 0;
}

}  // namespace zwword
