#include "tools/zwimport/project_out.h"

#include <algorithm>
#include <iterator>

#include "common/convert/heading_numbers.h"
#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/host/new_file.h"
#include "common/host/scratch_dir.h"
#include "common/host/terminal.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_numbers.h"
#include "common/project/topic_record.h"
#include "common/ui/full_screen.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"

namespace zwimport {

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr char kCrLf[] = "\r\n";
// The files of a project; a text-kind file left alone would give a new
// project of that name its kind.
constexpr const char* kProjectExtensions[] = {".TRE", ".TIN", ".TRB", ".TIB", ".ZWT"};

// Upper case as names are kept (umlauts included), so that names are
// compared as the file layer matches them.
std::string Upper(std::string_view name) {
  return Cp437UpperCase(name);
}

// Every name in the current folder, whatever is at it (a dangling link
// too: a name is free only where nothing is).
std::vector<std::string> FolderNames() {
  return FolderEntryNames("");
}

// Something of this name is there, a file, a folder or a link.
bool NameExists(const std::string& name) {
  return FileExists(name) || DirectoryExists(name) || IsSymbolicLink(name) || FileSize(name) >= 0;
}

}  // namespace

void AppendDosLine(std::string& out, std::string_view line) {
  while (line.size() > kMaxLine) {
    const std::size_t blank = line.rfind(' ', kMaxLine);
    if (blank == std::string_view::npos || blank == 0) {
      out.append(line.substr(0, kMaxLine));
      line.remove_prefix(kMaxLine);
    } else {
      out.append(line.substr(0, blank));
      line.remove_prefix(blank + 1);
    }
    out += kCrLf;
  }
  out.append(line);
  out += kCrLf;
}

namespace {

bool IsLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// Where a Markdown line may break so that the next line goes on with the
// paragraph: at a blank before a letter, never where the blanks left at
// the end of the first piece would make a hard line break. npos for none
// within the first limit + 1 characters.
std::size_t MarkdownBreak(std::string_view line, std::size_t limit) {
  for (std::size_t blank = std::min(limit, line.size() - 2); blank > 0; --blank) {
    if (line[blank] != ' ' || !IsLetter(static_cast<uint8_t>(line[blank + 1]))) continue;
    std::size_t end = blank;
    while (end > 0 && line[end - 1] == ' ') --end;
    if (end > 0) return blank;
  }
  return std::string_view::npos;
}

}  // namespace

void AppendMarkdownDosLine(std::string& out, std::string_view line) {
  while (line.size() > kMaxLine) {
    const std::size_t blank = MarkdownBreak(line, kMaxLine);
    if (blank == std::string_view::npos) {
      AppendDosLine(out, line);
      return;
    }
    std::size_t end = blank;
    while (end > 0 && line[end - 1] == ' ') --end;
    out.append(line.substr(0, end));
    out += kCrLf;
    line.remove_prefix(blank + 1);
  }
  out.append(line);
  out += kCrLf;
}

bool CutHeading(std::string& heading) {
  if (heading.size() <= kMaxHeading) return false;
  std::size_t cut = kMaxHeading;
  if (heading[kMaxHeading] != ' ') {
    const std::size_t blank = heading.rfind(' ', kMaxHeading - 1);
    if (blank != std::string::npos) cut = blank;
  }
  const std::size_t end = heading.find_last_not_of(' ', cut == 0 ? 0 : cut - 1);
  if (end == std::string::npos || cut == 0) {
    heading.resize(kMaxHeading);
  } else {
    heading.resize(end + 1);
  }
  return true;
}

bool SplitLongHeading(std::string& heading, std::string& rest) {
  rest.clear();
  if (heading.empty()) return false;
  std::size_t width = 0;         // of heading up to at, in CP437
  std::size_t fitsUpTo = 0;      // the last character boundary that fits
  std::size_t wordEnd = 0;       // the end of the last word before a blank that fits
  std::size_t lastNonBlank = 0;  // the end of the last character not a blank
  std::string converted;
  for (std::size_t at = 0; at < heading.size();) {
    const Utf8Step step = DecodeUtf8(std::string_view(heading).substr(at));
    const std::size_t length = step.status == Utf8Step::Ok ? step.length : 1;
    if (heading[at] == ' ' && lastNonBlank > 0) {
      wordEnd = lastNonBlank;
    }
    converted.clear();
    AppendUtf8ToCp437Text(converted, std::string_view(heading).substr(at, length));
    width += converted.size();
    if (width > kMaxHeading) break;
    at += length;
    fitsUpTo = at;
    if (heading[at - 1] != ' ') lastNonBlank = at;
    if (at == heading.size()) return false;
  }
  const std::size_t cut = wordEnd > 0 ? wordEnd : fitsUpTo;
  rest = heading.substr(cut);
  heading.resize(cut);
  return true;
}

bool IsProjectName(std::string_view name) {
  for (char c : name) {
    const auto code = static_cast<uint8_t>(c);
    if (code <= ' ' || c == '/' || c == '\\' || c == '.' || code == 0x7F) return false;
  }
  return !name.empty() && name.size() <= kMaxProjectName;
}

ProjectBuilder::Outcome ProjectBuilder::Plan(const ImportedOutline& outline,
                                             std::string_view projectName) {
  outline_ = &outline;
  if (!IsProjectName(projectName)) return Outcome::BadName;
  projectName_ = Upper(projectName);
  existing_ = FolderNames();
  const FileNamePicker folder(existing_);
  for (const char* extension : kProjectExtensions) {
    // The listing leaves out names the programs cannot spell; the lookup
    // also finds project files an earlier build named in CP437 bytes.
    if (folder.Taken(projectName_ + extension) || PathExists(projectName_ + extension)) {
      failedFile_ = projectName_ + kProjectExtensions[0];
      return Outcome::ProjectExists;
    }
  }
  if (outline.topics.empty()) return Outcome::NoTopics;
  if (!BuildTree()) return Outcome::OutOfMemory;
  // A hundred million texts of one base take more records than a heap holds.
  if (!SetRecords()) return Outcome::OutOfMemory;
  return Outcome::Done;
}

// The topics in a tree of empty records, each at its level.
bool ProjectBuilder::BuildTree() {
  tree_ = TreeCreate();
  if (tree_ == nullptr) return false;
  const TopicRecord blank = NewTopicRecord("");
  std::vector<TreeNode*> path;  // the latest topic on each level
  for (const ImportedTopic& topic : outline_->topics) {
    const auto level =
        static_cast<std::size_t>(std::clamp(topic.level, 1, static_cast<int>(path.size()) + 1));
    TreeNode* added = nullptr;
    if (path.size() >= level) {
      if (!TreeAdd(tree_.get(), path[level - 1], false, &blank, sizeof blank)) return false;
      added = path[level - 1]->next;
    } else {
      TreeNode* parent = level == 1 ? tree_->root : path[level - 2];
      if (!TreeAdd(tree_.get(), parent, true, &blank, sizeof blank)) return false;
      added = parent->firstChild;
    }
    path.resize(level - 1);
    path.push_back(added);
  }
  return true;
}

// Headings (numbers of an exported document taken off, cut to the record)
// and file names. False when a base ran out of names.
bool ProjectBuilder::SetRecords() {
  FileNamePicker picker(existing_);
  fileNames_.assign(outline_->topics.size(), std::string());
  std::size_t index = 0;
  bool named = true;
  WalkNumberedTopics(tree_->root, kDocumentNumberDepth,
                     [&](TreeNode* node, const std::string& entry) {
                       const ImportedTopic& topic = outline_->topics[index];
                       std::string heading = topic.heading;
                       if (outline_->numberedHeadings) {
                         StripHeadingNumber(heading, NumberOfEntry(entry));
                       }
                       std::string text = Utf8ToCp437Text(heading);
                       if (CutHeading(text)) {
                         notes_.push_back(
                             "Hinweis: \x9A"
                             "berschrift gek\x81rzt: " +
                             text);
                       }
                       TopicRecord& record = AsTopic(node->data);
                       SetTopicHeading(record, text);
                       // Imported texts are kept as they came: filling them
                       // would join lists, code and verse. Markdown texts
                       // of nothing but flowing paragraphs may be filled.
                       record.format = topic.fill ? 1 : 0;
                       record.alignment = 'L';
                       if (topic.hasText) {
                         fileNames_[index] = picker.Pick(text);
                         if (fileNames_[index].empty()) return named = false;
                         SetTopicFileName(record, fileNames_[index]);
                       }
                       ++index;
                       return true;
                     });
  return named;
}

ProjectBuilder::Outcome ProjectBuilder::Write(bool fullScreen) {
  placed_.clear();
  ScratchDir scratch;
  if (!scratch.Create("")) {
    failedFile_ = projectName_ + ".TRE";
    return Outcome::WriteFailed;
  }
  EnterFullScreen(fullScreen);
  ClrScr();
  WindowHandle window = OpenWindow(0, 0, 33, 10, 0x07, " Projekt wird angelegt ");
  ClrScr();
  Outcome outcome = WriteFiles(scratch.Prefix());
  if (outcome == Outcome::Done) outcome = PlaceFiles(scratch);
  CloseWindow(window);
  LeaveFullScreen(fullScreen);
  if (outcome != Outcome::Done) {
    for (const std::string& name : placed_) DeleteFile(name);
    placed_.clear();
  }
  return outcome;
}

ProjectBuilder::Outcome ProjectBuilder::WriteFiles(const std::string& scratch) {
  std::string text;
  std::string line;
  for (std::size_t i = 0; i < fileNames_.size(); ++i) {
    const std::string& name = fileNames_[i];
    if (name.empty()) continue;
    CrtWriteLn(" Schreibe Datei: " + name);
    PresentScreen();
    failedFile_ = name;
    NewFile file;
    if (file.CreateExact(scratch + name) != NewFile::Created::Ok) return Outcome::WriteFailed;
    const bool markdown = outline_->kind == TextKind::Markdown;
    std::string_view rest = outline_->Text(outline_->topics[i]);
    while (!rest.empty()) {
      const std::size_t end = rest.find_first_of("\r\n");
      line.clear();
      AppendUtf8ToCp437Text(line, rest.substr(0, end));
      if (markdown) {
        AppendMarkdownDosLine(text, line);
      } else {
        AppendDosLine(text, line);
      }
      if (text.size() >= 64 * 1024) {
        file.Write(text);
        text.clear();
      }
      if (end == std::string_view::npos) break;
      const bool crLf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
      rest.remove_prefix(end + (crLf ? 2 : 1));
      if (rest.empty()) AppendDosLine(text, "");  // the text ends in an empty line
    }
    file.Write(text);
    text.clear();
    if (!file.Close()) return Outcome::WriteFailed;
    if (KeyPressed()) {
      ReadKeyCode();
      return Outcome::Stopped;
    }
  }
  if (outline_->kind != TextKind::Plain) {
    failedFile_ = TextKindPath(projectName_);
    if (!WriteTextKind(scratch + projectName_, outline_->kind)) return Outcome::WriteFailed;
  }
  failedFile_ = projectName_ + ".TRE";
  if (!SaveTopics(tree_.get(), scratch + projectName_, tree_->root->firstChild)) {
    return Outcome::WriteFailed;
  }
  return Outcome::Done;
}

// The moves never replace: a name taken meanwhile, in any case, stops the
// import. The folder is looked at once more before the first move, so that a
// file differing only in case is not placed beside another.
ProjectBuilder::Outcome ProjectBuilder::PlaceFiles(const ScratchDir& scratch) {
  std::vector<std::string> names;
  for (const std::string& name : fileNames_) {
    if (!name.empty()) names.push_back(name);
  }
  if (outline_->kind != TextKind::Plain) names.push_back(TextKindPath(projectName_));
  names.push_back(projectName_ + ".TIN");
  names.push_back(projectName_ + ".TRE");
  const FileNamePicker folder(FolderNames());
  for (const std::string& name : names) {
    // The listing holds every name spelt in ASCII as it is; only a name
    // with other letters may be on disk in a spelling it leaves out.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (folder.Taken(name) || (!ascii && PathExists(name))) {
      failedFile_ = name;
      return Outcome::FileClash;
    }
  }
  for (const std::string& name : names) {
    failedFile_ = name;
    if (!scratch.MoveOut(name, name)) {
      return NameExists(name) ? Outcome::FileClash : Outcome::WriteFailed;
    }
    placed_.push_back(name);
  }
  failedFile_.clear();
  return Outcome::Done;
}

}  // namespace zwimport
