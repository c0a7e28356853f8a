// Settings of zweig that zweig.opt has no field for, kept in a text file of
// their own beside it, zweig.ini in the current directory:
//
//   ; a comment
//   Kapitelnummern=ein
//
// One "Name=Wert" a line; names without regard to case, blanks around name
// and value ignored; "ein", "ja" and "1" mean on, "aus", "nein" and "0" off;
// numbers in decimal digits (points between them, as in 1.500, are
// allowed). Lines the program does not know are ignored and kept when the
// file is written again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kExtraSettingsFileName[] = "zweig.ini";

struct ExtraSettings {
  bool chapterNumbers = false;  // the tree view shows the print file's heading numbers
  // Spelling: the dictionary's name (or path) and whether the words of the
  // project's headings count as right.
  std::string dictionary = "de_DE";
  bool headingWordsKnown = false;

  bool operator==(const ExtraSettings&) const = default;
};

extern ExtraSettings Extras;

// Defaults, and nothing known of a file. Also the reset for tests.
void ResetExtraSettings();
// Reads zweig.ini when it is a regular file: at most 200 lines of at most
// 255 characters; a longer file is read that far and is never written over.
void LoadExtraSettings();
// Writes Extras into zweig.ini through the scratch file and a rename,
// keeping the lines read that it does not know: each setting the file
// holds gets its value, and a setting it lacks gets a line of its own when
// its value changed since the file was read. False when nothing was
// written: a write failed (zweig.ini is then unchanged), the file read was
// too long to be kept whole, or the lines added would make it longer than
// the reader takes.
bool SaveExtraSettings();
