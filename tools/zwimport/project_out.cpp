#include "tools/zwimport/project_out.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/convert/heading_numbers.h"
#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/host/new_file.h"
#include "common/host/new_file_set.h"
#include "common/host/scratch_dir.h"
#include "common/host/signals.h"
#include "common/host/terminal.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_numbers.h"
#include "common/project/topic_record.h"
#include "common/ui/full_screen.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"
#include "tools/zwimport/texts_ahead.h"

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
    // The search includes index 255: a blank there leaves a piece of exactly 255 characters. A
    // line of 300 with blanks at 100 and 250 gives a piece of 250 and a rest of 49.
    const std::size_t blank = line.rfind(' ', kMaxLine);
    // A blank at index 0 would give an empty piece, so the line is cut hard at 255 in that case
    // too.
    if (blank == std::string_view::npos || blank == 0) {
      out.append(line.substr(0, kMaxLine));
      line.remove_prefix(kMaxLine);
    } else {
      out.append(line.substr(0, blank));
      line.remove_prefix(blank + 1);
    }
    out += kCrLf;
  }
  // The rest is written even when empty, so an empty line still becomes one CR LF.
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

namespace {

// Where the first line of text ends (at its CR or LF), npos for a text of
// one line without an end.
std::size_t FirstLineEnd(std::string_view text) {
  const void* lf = std::memchr(text.data(), '\n', text.size());
  const std::size_t end =
      lf == nullptr ? text.size()
                    : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  const void* cr = std::memchr(text.data(), '\r', end);
  if (cr != nullptr) return static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
  return lf == nullptr ? std::string_view::npos : end;
}

}  // namespace

void ConvertText(std::string_view text, bool markdown,
                 const std::function<void(std::string_view)>& write) {
  std::string out;
  std::string line;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = FirstLineEnd(rest);
    line.clear();
    AppendUtf8ToCp437Text(line, rest.substr(0, end));
    if (markdown) {
      AppendMarkdownDosLine(out, line);
    } else {
      AppendDosLine(out, line);
    }
    if (out.size() >= 64 * 1024) {
      write(out);
      out.clear();
    }
    if (end == std::string_view::npos) break;
    const bool crLf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
    rest.remove_prefix(end + (crLf ? 2 : 1));
    if (rest.empty()) AppendDosLine(out, "");  // the text ends in an empty line
  }
  write(out);
}

bool CutHeading(std::string& heading) {
  if (heading.size() <= kMaxHeading) return false;
  std::size_t cut = kMaxHeading;
  // A blank right behind the limit means that the first kMaxHeading characters end with a whole
  // word, and nothing more need go.
  if (heading[kMaxHeading] != ' ') {
    const std::size_t blank = heading.rfind(' ', kMaxHeading - 1);
    if (blank != std::string::npos) cut = blank;
  }
  const std::size_t end = heading.find_last_not_of(' ', cut == 0 ? 0 : cut - 1);
  // With only blanks before the cut, or the cut at 0, cutting there would leave no heading, so the
  // full record length is used instead.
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
    // Refuses control characters along with the blank; codes from 0x80 up pass, so umlauts are
    // allowed.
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

ProjectBuilder::Outcome ProjectBuilder::Write(bool fullScreen, TextsAhead* ahead) {
  NewFileSet own;
  NewFileSet* files = ahead != nullptr && ahead->Files().IsOpen() ? &ahead->Files() : &own;
  if (files == &own) {
    ahead = nullptr;
    if (!own.Open("")) {
      failedFile_ = projectName_ + ".TRE";
      return Outcome::WriteFailed;
    }
  }
  EnterFullScreen(fullScreen);
  ClrScr();
  WindowHandle window = OpenWindow(0, 0, 33, 10, 0x07, " Projekt wird angelegt ");
  ClrScr();
  const Outcome outcome = PlaceFiles(*files, ahead);
  if (ahead != nullptr) ahead->Discard();  // files written for names not given go
  CloseWindow(window);
  LeaveFullScreen(fullScreen);
  return outcome;
}

// A name taken since the folder was planned, in any case, stops the import
// before a name is given. The listing holds every name spelt in ASCII as it
// is; only a name with other letters may be on disk in a spelling it
// leaves out. Empty when none is taken.
std::string ProjectBuilder::FirstClash() const {
  std::vector<std::string> names;
  for (const std::string& name : fileNames_) {
    if (!name.empty()) names.push_back(name);
  }
  if (outline_->kind != TextKind::Plain) names.push_back(TextKindPath(projectName_));
  names.push_back(projectName_ + ".TIN");
  names.push_back(projectName_ + ".TRE");
  const FileNamePicker folder(FolderNames());
  for (const std::string& name : names) {
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (folder.Taken(name) || (!ascii && PathExists(name))) return name;
  }
  return {};
}

// The texts in order, each named as its line shows (a key stops), then
// the project's files. The ending signals wait meanwhile: one that comes
// takes every name given back before it ends the program.
ProjectBuilder::Outcome ProjectBuilder::PlaceFiles(NewFileSet& files, TextsAhead* ahead) {
  const std::string clash = FirstClash();
  EndingSignalsHeld held;
  Outcome outcome = Outcome::Done;
  std::size_t file = 0;
  for (std::size_t i = 0; i < fileNames_.size() && outcome == Outcome::Done; ++i) {
    const std::string& name = fileNames_[i];
    if (name.empty()) continue;
    CrtWriteLn(" Schreibe Datei: " + name);
    PresentScreen();
    failedFile_ = name;
    if (clash.empty()) outcome = PlaceText(files, ahead, file, i);
    ++file;
    if (outcome == Outcome::Done && KeyPressed()) {
      ReadKeyCode();
      outcome = Outcome::Stopped;
    }
    if (outcome == Outcome::Done && file % 64 == 0 && held.Pending()) outcome = Outcome::Stopped;
  }
  if (outcome == Outcome::Done) outcome = PlaceProjectFiles(files, clash);
  if (outcome == Outcome::Done && held.Pending()) outcome = Outcome::Stopped;
  if (outcome != Outcome::Done) {
    files.RemoveNames();
  } else {
    files.KeepNames();
    failedFile_.clear();
  }
  return outcome;
}

// Text number file of the project, topic's: named as written ahead, or
// written now under its name.
ProjectBuilder::Outcome ProjectBuilder::PlaceText(NewFileSet& files, TextsAhead* ahead,
                                                  std::size_t file, std::size_t topic) {
  const std::string& name = fileNames_[topic];
  const std::string_view text = outline_->Text(outline_->topics[topic]);
  NewFileSet::Named named = NewFileSet::Named::Failed;
  UnnamedFile written;
  if (ahead != nullptr && ahead->Take(file, text, written)) {
    named = files.Name(written, name);
  } else {
    named = files.BeginNamed(name);
    if (named == NewFileSet::Named::Ok) {
      ConvertText(text, outline_->kind == TextKind::Markdown,
                  [&files](std::string_view bytes) { files.Write(bytes); });
      if (!files.EndNamed()) named = NewFileSet::Named::Failed;
    }
  }
  switch (named) {
    case NewFileSet::Named::Ok:
      return Outcome::Done;
    case NewFileSet::Named::Exists:
      return Outcome::FileClash;
    case NewFileSet::Named::Failed:
      break;
  }
  return Outcome::WriteFailed;
}

// NAME.ZWT (for Markdown texts), NAME.TIN and NAME.TRE, each written whole
// before any of them is named (a failure names the file, NAME.TRE for
// the pair), then named in that order. Where the folder cannot hold files
// without a name, they are written into a scratch folder and moved in.
ProjectBuilder::Outcome ProjectBuilder::PlaceProjectFiles(NewFileSet& files,
                                                          const std::string& clash) {
  enum class Holds { Kind, Levels, Records };
  struct ProjectFile {
    Holds holds;
    std::string name;
    std::string failName;
    UnnamedFile file;
  };
  std::vector<ProjectFile> list;
  if (outline_->kind != TextKind::Plain) {
    list.push_back({Holds::Kind, TextKindPath(projectName_), TextKindPath(projectName_), {}});
  }
  list.push_back({Holds::Levels, projectName_ + ".TIN", projectName_ + ".TRE", {}});
  list.push_back({Holds::Records, projectName_ + ".TRE", projectName_ + ".TRE", {}});

  const TreeNode* first = tree_->root->firstChild;
  std::string tin;
  ForEachTopicOfFile(first, [&tin](std::string_view, uint16_t level) {
    tin += static_cast<char>(level & 0xFF);
    tin += static_cast<char>(level >> 8);
  });
  // The records in pieces of about 64 KB.
  const auto writeRecords = [first](const std::function<void(std::string_view)>& write) {
    std::string piece;
    ForEachTopicOfFile(first, [&](std::string_view record, uint16_t) {
      piece.append(record);
      piece.append(kTopicRecordSize - record.size(), '\0');
      if (piece.size() >= 64 * 1024) {
        write(piece);
        piece.clear();
      }
    });
    write(piece);
  };
  const auto writeContents = [&](const ProjectFile& f,
                                 const std::function<void(std::string_view)>& write) {
    switch (f.holds) {
      case Holds::Kind:
        write(NewTextKindFileBytes(outline_->kind));
        break;
      case Holds::Levels:
        write(tin);
        break;
      case Holds::Records:
        writeRecords(write);
        break;
    }
  };

  ScratchDir scratch;  // made only where files without a name cannot be
  std::vector<bool> inScratch(list.size(), false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    ProjectFile& f = list[i];
    failedFile_ = f.failName;
    if (files.MakeUnnamed(f.file)) {
      writeContents(f, [&f](std::string_view bytes) { f.file.Write(bytes); });
      if (f.file.Finish()) continue;
      return Outcome::WriteFailed;
    }
    NewFile out;
    if ((scratch.Prefix().empty() && !scratch.Create("")) ||
        out.CreateExact(scratch.Prefix() + f.name) != NewFile::Created::Ok) {
      return Outcome::WriteFailed;
    }
    writeContents(f, [&out](std::string_view bytes) { out.Write(bytes); });
    if (!out.Close()) return Outcome::WriteFailed;
    inScratch[i] = true;
  }
  if (!clash.empty()) {
    failedFile_ = clash;
    return Outcome::FileClash;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    ProjectFile& f = list[i];
    failedFile_ = f.name;
    NewFileSet::Named named = NewFileSet::Named::Failed;
    if (!inScratch[i]) {
      named = files.Name(f.file, f.name);
    } else if (scratch.MoveOut(f.name, f.name)) {
      files.AddName(f.name);
      named = NewFileSet::Named::Ok;
    } else if (NameExists(f.name)) {
      named = NewFileSet::Named::Exists;
    }
    if (named == NewFileSet::Named::Exists) return Outcome::FileClash;
    if (named != NewFileSet::Named::Ok) return Outcome::WriteFailed;
  }
  return Outcome::Done;
}

}  // namespace zwimport
