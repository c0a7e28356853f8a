// Words and characters of the project's texts, counted as the print file
// prints them: every line of a linked text as it is read (in pieces of at
// most 255 characters, Ctrl-Z ends the text), without its line end.
// Characters are the bytes of those lines, blanks included; words are runs
// of bytes other than blank and Tab. Headings are not counted. A topic
// without a file counts 0; a linked file that is missing or cannot be read
// to its end counts 0 and is counted as missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/project/topic_record.h"
#include "common/project/tree_store.h"

struct TextCount {
  uint64_t words = 0;
  uint64_t characters = 0;

  TextCount& operator+=(const TextCount& other) {
    words += other.words;
    characters += other.characters;
    return *this;
  }
  bool operator==(const TextCount&) const = default;
};

// Adds one line (without its line end).
void CountLine(std::string_view line, TextCount& count);

enum class TextState {
  NoFile,   // no file is linked
  Counted,  // the file was read to its end
  Missing,  // not a bare name, not a readable regular file, or a read error
};

// Counts the text linked from topic, found as directory + its file name.
// Only a regular file is opened (a pipe or device is never read).
TextState CountTopicText(const TopicRecord& topic, std::string_view directory, TextCount& count);

struct TextTotals {
  TextCount count;
  unsigned texts = 0;    // linked files counted
  unsigned missing = 0;  // linked files missing or unreadable
};

// Counts top's text (when withTop) and the texts of everything below top;
// top's later siblings are not visited. The project: the root without top.
void CountSubtreeTexts(const TreeNode* top, bool withTop, std::string_view directory,
                       TextTotals& totals);

// A number with its thousands grouped by points: 1234567 -> "1.234.567".
std::string GroupedNumber(uint64_t n);

// The lines of a count window: a head line ("Wörter", "Zeichen") and one
// line per (label, count), the numbers right-aligned under the head.
std::vector<std::string> CountTableLines(
    const std::vector<std::pair<std::string, TextCount>>& rows);
