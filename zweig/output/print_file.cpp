#include "zweig/output/print_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/project/topic_numbers.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/options.h"
#include "zweig/output/formatter.h"

namespace {

// Created in upper case, as DOS stores names.
constexpr char kPrintExtension[] = ".PRT";
constexpr char kContentsExtension[] = ".CHP";
constexpr char kProgressTitle[] = " Aktuelle Datei ";
constexpr char kProgressFile[] = " Datei: ";
constexpr char kContentsTitle[] = "Inhaltsverzeichnis";
constexpr char kFormFeed[] = "\f";
constexpr char kUnderlineOn[] = "\x1B\x2D\x01";
constexpr char kUnderlineOff[] = "\x1B\x2D\x00";
// A text line is printed in pieces of at most this many characters.
constexpr std::size_t kMaxPrintText = 255;

std::string Blanks(long count) {
  return std::string(static_cast<std::size_t>(std::max(count, 0L)), ' ');
}

// The first count characters of a fill string (none for count <= 0).
std::string_view FillRun(const std::string& fill, long count) {
  if (count <= 0) return {};
  return std::string_view(fill).substr(0, static_cast<std::size_t>(count));
}

// One run of the print file.
class PrintRun {
 public:
  PrintRun(TextWriter& prt, TextWriter& chp, int numberColumnWidth)
      : prt_(prt),
        chp_(chp),
        margin_(Blanks(Options.leftMargin)),
        numberColumnWidth_(numberColumnWidth),
        // A heading keeps at least one character a line, however narrow the
        // text width, so that cutting it always moves on.
        avail_(std::max(1, static_cast<int>(Options.textWidth) - numberColumnWidth - 5)) {}

  bool failed = false;

  // A topic of the chapter pages.
  void Chapter(const TopicRecord& topic, const std::string& entry) {
    NewPageIfDue(topic.newPage != 0);
    Heading(TopicHeading(topic), entry);
    const std::string fileName = TopicFileName(topic);
    if (!fileName.empty() && IsBareFileName(fileName)) {
      LinkedText(Options.globalPath + fileName, fileName);
    }
    if (prt_.Error() || chp_.Error()) failed = true;
  }

  // The contents pages: the lines of the contents file (read from where it
  // was written) under their own title.
  void Contents(const std::string& contentsPath, const std::string& contentsName) {
    contentsMode_ = true;
    NewPageIfDue(true);
    LinkedText(contentsPath, contentsName);
    if (prt_.Error()) failed = true;
  }

 private:
  TextWriter& prt_;
  TextWriter& chp_;
  const std::string margin_;
  const int numberColumnWidth_;
  const int avail_;
  int page_ = 1;
  int lineCount_ = 0;  // lines on this page, header included, top margin not
  bool contentsMode_ = false;

  void FormFeed() {
    prt_.Write(kFormFeed);
    lineCount_ = 0;
    ++page_;
  }

  void NewPageIfDue(bool newPage) {
    if ((newPage && lineCount_ > 3) || lineCount_ > Options.linesPerPage - 3) FormFeed();
  }

  void PutPrintLine(std::string_view text) {
    if (lineCount_ == 0) {
      for (int i = 0; i < Options.topMargin; ++i) prt_.WriteLine();
      const std::string title = contentsMode_ ? kContentsTitle : std::to_string(page_);
      const long width = Options.textWidth;
      prt_.WriteLine(margin_ + Blanks((width - static_cast<long>(title.size())) / 2) + title);
      prt_.WriteLine(margin_ + std::string(FillRun(SeparatorFill, width)));
      prt_.WriteLine();
      lineCount_ = 3;
    }
    std::string line = margin_;
    line += text;
    prt_.WriteLine(line);
    ++lineCount_;
    if (lineCount_ > Options.linesPerPage) FormFeed();
  }

  // The heading in pieces of at most avail characters, cut at blanks where
  // possible, each with its contents line; then an empty line.
  void Heading(const std::string& heading, const std::string& entry) {
    const std::size_t avail = static_cast<std::size_t>(avail_);
    std::string number = entry;
    std::string column = entry + Blanks(numberColumnWidth_ - static_cast<long>(entry.size()));
    std::string rest = heading;
    for (;;) {
      const bool last = rest.size() <= avail;
      std::string piece;
      if (last) {
        piece = std::move(rest);
      } else {
        std::size_t cut = avail;  // index of the last character of the piece
        if (rest[avail] != ' ') {
          const std::size_t blank = rest.find_last_of(' ', avail - 1);
          cut = blank == std::string::npos ? avail - 1 : blank;
        }
        piece = AlignLine(std::string_view(rest).substr(0, cut + 1), 'L', avail_);
        rest.erase(0, cut + 1);
      }
      if (Options.underlineHeadings != 0) {
        PutPrintLine(std::string(kUnderlineOn, 3) + number + piece + std::string(kUnderlineOff, 3));
      } else {
        PutPrintLine(number + piece);
      }
      if (!entry.empty()) {
        std::string line = column + piece;
        if (last) {
          char pageText[16];
          std::snprintf(pageText, sizeof pageText, "%4d", page_);
          line += FillRun(DotFill, avail_ - static_cast<long>(piece.size()));
          line += ' ';
          line += pageText;
        }
        chp_.WriteLine(line);
      }
      if (last) break;
      number = Blanks(static_cast<long>(number.size()));
      column = Blanks(static_cast<long>(column.size()));
    }
    PutPrintLine({});
    if (!entry.empty()) chp_.WriteLine();
  }

  // The lines of a text file, each through PutPrintLine; a line longer than
  // 255 characters goes on in further lines. A file that cannot be opened
  // prints nothing. A key pressed meanwhile is taken and stops the run.
  void LinkedText(const std::string& path, const std::string& name) {
    TextReader in;
    if (!in.Open(path)) return;
    CrtWriteLn(std::string(kProgressFile) + name);
    std::string line;
    while (in.ReadLine(line, kMaxPrintText)) PutPrintLine(line);
    if (in.Error()) failed = true;
    in.Close();
    if (KeyPressed()) {
      ReadKeyCode();
      failed = true;
    }
    if (lineCount_ != 0) PutPrintLine({});
  }
};

// Both files replace the old ones, or neither does (a write failed).
bool CommitBoth(TextWriter& prt, TextWriter& chp) {
  if (prt.Error() || chp.Error()) {
    prt.Discard();
    chp.Discard();
    return false;
  }
  return CommitTogether({&prt.Replacement(), &chp.Replacement()});
}

int NumberColumnWidth(TreeNode* root) {
  std::size_t width = 0;
  WalkNumberedTopics(root, Options.depth, [&width](TreeNode*, const std::string& entry) {
    width = std::max(width, entry.size());
    return true;
  });
  return static_cast<int>(width);
}

}  // namespace

std::string PrinterCodeBytes(std::string_view text) {
  std::string bytes;
  if (text.empty()) return bytes;
  std::size_t from = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', from);
    const std::string_view piece =
        text.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from);
    const bool number =
        std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
    unsigned value = 0;
    for (std::size_t i = 0; number && i < piece.size() && value <= 255; ++i) {
      value = value * 10 + static_cast<unsigned>(piece[i] - '0');
    }
    if (value <= 255) bytes += static_cast<char>(value);
    if (blank == std::string_view::npos) break;
    from = blank + 1;
  }
  return bytes;
}

bool CreatePrintFile() {
  TreeNode* root = ProjectTree->root;
  const int numberColumnWidth = NumberColumnWidth(root);

  const std::string name = Cp437UpperCase(Options.projectName);
  const std::string printPath = Options.globalPath + name + kPrintExtension;
  const std::string contentsName = name + kContentsExtension;
  const std::string contentsPath = Options.globalPath + contentsName;

  // Both files are written as replacements of the old ones, which stay as
  // they were until both new ones are complete; a failed write changes
  // neither. A run stopped by a key or by a text that could not be read to
  // its end still gives complete files.
  // A text of the project that happens to bear one of the two names stays
  // the text: the run is refused.
  if (IsOwnFileOfProject(root, Options.globalPath, printPath) ||
      IsOwnFileOfProject(root, Options.globalPath, contentsPath)) {
    return false;
  }
  TextWriter prt;
  if (!prt.Create(printPath)) return false;
  TextWriter chp;
  if (!chp.Create(contentsPath)) return false;
  if (root->firstChild == nullptr) return CommitBoth(prt, chp);
  prt.Write(PrinterCodeBytes(Options.printerInit));

  WindowHandle progress = OpenWindow(0, 0, 23, 10, Colors.treeText, kProgressTitle);
  ClrScr();

  PrintRun run(prt, chp, numberColumnWidth);
  WalkNumberedTopics(root, Options.depth, [&](TreeNode* node, const std::string& entry) {
    run.Chapter(AsTopic(node->data), entry);
    return !run.failed;
  });
  const bool contentsComplete = !chp.Error() && chp.Replacement().Finish();
  if (contentsComplete) {
    run.Contents(chp.Replacement().ScratchPath(), contentsName);
  } else {
    run.failed = true;
  }

  CloseWindow(progress);
  prt.Write(PrinterCodeBytes(Options.printerReset));
  if (!contentsComplete || !CommitBoth(prt, chp)) run.failed = true;
  return !run.failed;
}
