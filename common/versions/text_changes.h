// The changes between two versions of a text, as lines: those taken out,
// those put in, and a few unchanged ones around them, in runs that each
// begin with the numbers of their first lines (a diff with three lines of
// context, as git shows it). Lines come without their ends (CR LF, LF).
#pragma once

#include <string>
#include <vector>

namespace versions {

struct ChangeLine {
  enum Kind : char { Same = ' ', TakenOut = '-', PutIn = '+', Run = '@' };
  Kind kind = Same;
  int oldLine = 0, newLine = 0;  // numbers from 1 (for a Run: where it starts); 0: none
  std::string text;              // the line's bytes (CP437)
};

// The changes from before to after; empty when they are equal.
std::vector<ChangeLine> TextChanges(const std::string& before, const std::string& after);

// The tree of a project (its two files) as lines of text, one a topic:
// indented two blanks a level, the heading and the linked name in
// brackets, so that two trees compare as texts.
std::string TreeAsText(const std::string& tre, const std::string& tin);

}  // namespace versions
