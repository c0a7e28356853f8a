// An imported outline written as a new project in the current folder: the
// texts as DOS text files under 8.3 names made from the headings, the
// records with the default format values, NAME.TRE and NAME.TIN. Nothing
// existing is overwritten, and a failure leaves the folder as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/project/text_names.h"
#include "common/project/tree_store.h"
#include "tools/zwimport/imported_topic.h"

class NewFileSet;

namespace zwimport {

class TextsAhead;

// One line of text for a DOS text file: lines longer than 255 characters
// are wrapped at the last blank that lets the piece hold at most 255 (the
// blank goes), or cut at 255 where there is none; each piece ends in CR LF.
void AppendDosLine(std::string& out, std::string_view line);

// The same for a line of a Markdown text, which must stay what it was: a
// long line is broken only at a blank before a letter, so that the next
// line goes on with its paragraph (and never starts a list, a quote or a
// heading), and no blanks stay at the end of a piece (two would be a hard
// line break). A line without such a blank is wrapped as above.
void AppendMarkdownDosLine(std::string& out, std::string_view line);

// A text in UTF-8 (lines ending in LF, CR LF or CR, the last one perhaps
// without an end) as the bytes of a DOS text file: each line in CP437,
// wrapped by AppendMarkdownDosLine for a Markdown text and by AppendDosLine
// for a plain one, every piece ending in CR LF; a text that ends in a line
// end ends in an empty line. The bytes go to write in pieces of about 64 KB.
void ConvertText(std::string_view text, bool markdown,
                 const std::function<void(std::string_view)>& write);

// Cuts a heading longer than a record holds at the last blank that lets it
// fit (blanks before the cut go too), or at the record's length where there
// is none. True when it was cut.
bool CutHeading(std::string& heading);

// The same for a heading in UTF-8, by the length of its CP437 form, keeping
// what goes: rest gets it (the blanks before the cut first), so that
// heading + rest is the heading as it was. True when it was cut.
bool SplitLongHeading(std::string& heading, std::string& rest);

// A project name the folder can take: 1 to 8 characters, no path, no
// extension, no blanks.
bool IsProjectName(std::string_view name);

class ProjectBuilder {
 public:
  enum class Outcome {
    Done,
    BadName,        // not a project name
    ProjectExists,  // a file of the project is there already
    NoTopics,       // the outline is empty
    OutOfMemory,    // the topics do not fit
    FileClash,      // a file of that name appeared before it could be placed
    WriteFailed,    // a file could not be written or placed
    Stopped,        // a key was pressed
  };

  ProjectBuilder() = default;
  ProjectBuilder(const ProjectBuilder&) = delete;
  ProjectBuilder& operator=(const ProjectBuilder&) = delete;

  // Checks the name and the folder, builds the records and picks the text
  // files' names. The outline must stay until Write is done.
  Outcome Plan(const ImportedOutline& outline, std::string_view projectName);
  // The file name of each topic ("" without text), after Plan.
  const std::vector<std::string>& FileNames() const { return fileNames_; }
  // The headings that had to be cut, as lines for the console.
  const std::vector<std::string>& Notes() const { return notes_; }
  // Writes the texts and the project's files and gives them their names,
  // the texts first and NAME.TRE last, each file complete before its name
  // is given; on a failure every name given goes again. Texts that ahead
  // (where given) wrote from the outline's bytes get their names as they
  // are; ahead is stopped at the end. With fullScreen a progress window
  // shows on the terminal.
  Outcome Write(bool fullScreen, TextsAhead* ahead = nullptr);
  // The file a failure concerns.
  const std::string& FailedFile() const { return failedFile_; }

 private:
  bool BuildTree();
  bool SetRecords();
  std::string FirstClash() const;
  Outcome PlaceFiles(NewFileSet& files, TextsAhead* ahead);
  Outcome PlaceText(NewFileSet& files, TextsAhead* ahead, std::size_t file, std::size_t topic);
  Outcome PlaceProjectFiles(NewFileSet& files, const std::string& clash);

  const ImportedOutline* outline_ = nullptr;
  std::string projectName_;  // upper case
  std::vector<std::string> existing_;
  TreeStoreHandle tree_;
  std::vector<std::string> fileNames_;
  std::vector<std::string> notes_;
  std::string failedFile_;
};

}  // namespace zwimport
