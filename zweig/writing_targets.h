// Writing targets: a number of words for the whole project and one for each
// day, with the progress towards them, counted as the counts window counts
// (the project's texts as the print file prints them). The project's own
// targets and the start of its day are kept beside it in NAME.ZWZ:
//
//   ; ZWEIGWERK: Schreibziele dieses Projektes
//   Projektziel=80000
//   Tagesziel=1500
//   Heute=2025-01-04 41230
//
// "Heute" is the day (local time) and the project's words at its first
// count that day, so the day's words are right after a restart. zweig.ini's
// Projektziel and Tagesziel are the targets of a project that sets none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/project/tree_store.h"

struct TargetFile {
  uint32_t projectTarget = 0;  // 0: none
  uint32_t dayTarget = 0;
  bool hasProjectTarget = false;  // the file names them (0 included)
  bool hasDayTarget = false;
  std::string day;        // "YYYY-MM-DD", empty when none is kept
  uint64_t dayStart = 0;  // the project's words at the day's start
  // False when a file is there that could not be read whole: it is never
  // written over then.
  bool readable = true;
  std::vector<std::string> lines;  // as read, kept when written again
};

// pathAndName + ".ZWZ", the name spelt in upper case as the project's files.
std::string TargetFilePath(std::string_view pathAndName);
// At most 64 lines of at most 255 characters; a missing file has no targets.
[[nodiscard]] TargetFile ReadTargetFile(std::string_view pathAndName);
// Writes the values into the file's lines (unknown lines kept) through the
// scratch file and a rename. False when nothing was written.
[[nodiscard]] bool WriteTargetFile(std::string_view pathAndName, const TargetFile& file);

struct WritingProgress {
  uint64_t projectWords = 0;
  uint32_t projectTarget = 0;
  uint64_t todayWords = 0;  // written today: the words now less those at the day's start
  uint32_t dayTarget = 0;
  bool Any() const { return projectTarget != 0 || dayTarget != 0; }
};

// The progress of the open project (Options.globalPath and projectName,
// ProjectTree): counts its texts (a text unchanged since its last count is
// not read again) and, when a target is set and the day is new, keeps the
// day's start in NAME.ZWZ.
WritingProgress CurrentWritingProgress();

// "heute 812 von 1.500 Wörtern", then shorter forms of the same, for the
// tree view's status line (empty without a target).
std::vector<std::string> TargetStatusForms(const WritingProgress& progress);
// The lines the counts window shows: per target its numbers and a bar.
std::vector<std::string> TargetLines(const WritingProgress& progress);
// A bar of width cells, filled in the share done (at most full).
std::string ProgressBar(uint64_t done, uint64_t target, std::size_t width);

// The form " Schreibziele ": the project's two targets, written to NAME.ZWZ.
void EditWritingTargets();

// The day as "YYYY-MM-DD" (local time); tests set one of their own (empty:
// the clock's again).
std::string Today();
void SetTodayForTests(std::string day);
// Forgets the counted texts and the day's start. For tests.
void ResetWritingTargets();
