// Additions of ours on the status line: the columns after its designed
// fields (" Frei n  Tiefe d " and the info text) hold a key hint, left-
// aligned right after them, and a writing target, right-aligned so that it
// ends in the line's last column. Each comes from a zweig.ini setting; when
// both do not fit, the hint gives way first (it loses its last items), and
// a target too long for the columns alone is cut.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct StatusExtras {
  std::vector<std::string> hint;  // the key hint's items ("F1 Hilfe"), the most useful first
  std::string target;             // the writing target
  // Shorter forms of the target, each shorter than the one before: the
  // first that fits the free columns is shown when the target does not.
  std::vector<std::string> shorterTargets;
};

// Where the extras go in the free columns.
struct StatusExtrasLayout {
  std::string hint;     // right after the designed fields: a blank, then items two blanks apart
  std::size_t gap = 0;  // blanks between hint and target
  std::string target;   // ending in the last free column
};

// The extras laid out in width free columns: hint, gap and target together
// take at most width columns (all of them when there is a target), with at
// least two blanks between hint and target. A target too long for the
// columns takes the first of its shorter forms that fits, and is cut when
// none does.
StatusExtrasLayout ComposeStatusExtras(std::size_t width, const StatusExtras& extras);
