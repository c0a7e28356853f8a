// zwcheck: checks a project and its files in the current directory and
// writes one line per problem found, then a summary line:
//
//  - NAME.TRE and NAME.TIN: present and readable, no truncated record or
//    entry, as many records as levels, possible levels (the first 1, none
//    below 1, none more than one deeper than the one before);
//  - every topic's linked file: a bare name, present as a readable regular
//    file, linked by no other topic;
//  - every linked text: no line longer than 255 characters, no byte a DOS
//    text should not hold (NUL and the control bytes other than Tab, LF,
//    Form Feed and CR), nothing but Ctrl-Z after a Ctrl-Z;
//  - text files in the directory that no topic links (the extension TXT and
//    every extension a topic's file has), but those of other projects
//    there; a directory that cannot be listed is a problem itself;
//  - texts that other projects of the directory link as well: told in a
//    "Hinweis:" line each, not counted as problems;
//  - the backups NAME.TRB and NAME.TIB: both or neither, a pair that
//    matches; their age against NAME.TRE and NAME.TIN is told.
//
// Files are read in bounded pieces; a pipe or device is never opened. What
// the check holds is counted against the heap budget: a project the heap
// could not load is told and not read, and a check that runs out of room
// ends with a line that says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zwcheck {

// What the bytes of one text file hold, fed in pieces of any size.
class TextScan {
 public:
  void Feed(std::string_view bytes);
  // Ends the last line; call once after the last piece.
  void Finish();

  uint64_t lines = 0;          // lines up to the first Ctrl-Z
  uint64_t longLines = 0;      // lines longer than 255 characters
  uint64_t firstLongLine = 0;  // its line number (1-based) and length
  uint64_t firstLongLength = 0;
  uint64_t badBytes = 0;  // NUL and control bytes but Tab, LF, FF, CR
  uint8_t firstBadByte = 0;
  uint64_t firstBadLine = 0, firstBadColumn = 0;
  bool ctrlZ = false;        // a Ctrl-Z ends the text
  uint64_t ctrlZLine = 0;    // the line it stands in
  uint64_t hiddenBytes = 0;  // bytes after it other than Ctrl-Z
  bool ProblemFree() const { return longLines == 0 && badBytes == 0 && hiddenBytes == 0; }

 private:
  void EndLine();
  uint64_t lineLength_ = 0;
  bool afterCr_ = false;
  bool lineOpen_ = false;
};

struct Report {
  std::vector<std::string> lines;  // CP437, without line ends
  std::size_t problems = 0;
};

// Checks the project name (NAME.TRE, NAME.TIN, ...) with its linked files
// in the current directory.
Report CheckProject(const std::string& name);

// The whole program: args are the command-line arguments without the
// program name. Writes the report as plain lines. Exit code: 0 without a
// problem, 1 with problems, 2 for a wrong call (usage text).
int RunZwCheck(const std::vector<std::string>& args);

}  // namespace zwcheck
