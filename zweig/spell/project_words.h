// The project's own word list: the words its texts use that the dictionary
// does not know (names, terms of the trade), kept beside the project in
// NAME.ZWW, a DOS text file in code page 437 with one word a line. The
// spelling accepts every word of it; adding a word writes the file anew.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The word list of pathAndName (a directory prefix and a project name):
// pathAndName + ".ZWW", the name spelt in upper case as the project's files.
std::string ProjectWordsPath(std::string_view pathAndName);

struct ProjectWordFile {
  std::vector<std::string> words;  // as read, without blanks around them
  // False when a file is there that could not be read whole (not a regular
  // file, a read error, longer than the reader takes): it is never written
  // over then.
  bool readable = true;
};

// Reads the word list: at most 100,000 lines of at most 255 characters;
// empty lines are passed over. A missing file is an empty list.
[[nodiscard]] ProjectWordFile ReadProjectWords(std::string_view pathAndName);

// Adds word to the list on disk (read again first, so that words another
// program added are kept) and writes it in order through the scratch file
// and a rename. A word already there changes nothing. False for a word
// that cannot be a line of the file (empty, longer than 255, holding a
// control character) and when the file could not be written (it is then
// as it was).
[[nodiscard]] bool AddProjectWord(std::string_view pathAndName, std::string_view word);
