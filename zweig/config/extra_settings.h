// Settings of zweig that zweig.opt has no field for, kept in a text file of
// their own beside it, zweig.ini in the current directory:
//
//   ; a comment
//   Kapitelnummern=ein
//   Tastenhinweis=ein
//
// One "Name=Wert" a line; names without regard to case, blanks around name
// and value ignored; "ein", "ja" and "1" mean on, "aus", "nein" and "0" off;
// a number is written in decimal digits (points between them, as in 1.500,
// are allowed); a text value is taken as written. Lines the program does not know are
// ignored and kept when the file is written again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kExtraSettingsFileName[] = "zweig.ini";

// Every setting is off in the program, as the designed program behaves;
// the zweig.ini that the package installs switches the conveniences on.
struct ExtraSettings {
  bool chapterNumbers = false;  // Kapitelnummern: the tree view shows the print file's numbers
  bool keyHint = false;         // Tastenhinweis: the tree view's status line names its keys
  // NamenAusUeberschriften: a new topic's text gets a name made from its
  // heading, and D on a topic without a file offers one.
  bool namesFromHeadings = false;
  bool versions = false;         // Versionen: automatic snapshots of the project
  bool versionsThinned = false;  // Versionen-Ausd\x81nnen: the last 50, then one a day
  std::string versionsCopy;      // Versionen-Kopie: a git remote for a copy (CP437, as written)
  // Spelling: the dictionary's name or path (Woerterbuch), and whether the
  // words of the project's headings count as right (Titelwoerter).
  std::string dictionary = "de_DE";
  bool headingWordsKnown = false;
  // Writing targets: the field in the tree view's status line
  // (Schreibziel), and the targets of a project that sets none of its own
  // (Projektziel, Tagesziel; 0: none).
  bool targetInStatus = false;
  // Word wrap while typing in the editor (Zeilenumbruch).
  bool wordWrap = false;
  uint32_t projectTarget = 0;
  uint32_t dayTarget = 0;

  bool operator==(const ExtraSettings&) const = default;
};

extern ExtraSettings Extras;

// Defaults, and nothing known of a file. Also the reset for tests.
void ResetExtraSettings();
// Reads zweig.ini when it is a regular file: at most 200 lines of at most
// 255 characters, up to a Ctrl-Z; a longer file, or one that holds more
// than Ctrl-Z behind a Ctrl-Z, is read that far and is never written over.
void LoadExtraSettings();
// Writes Extras into zweig.ini through the scratch file and a rename,
// keeping the lines read that it does not know: the line of every setting
// it knows takes the setting's value, and a setting without a line gets
// one when its value is not its default. False when nothing was
// written: a write failed (zweig.ini is then unchanged), the file read
// was too long to be kept whole, or the line added for a setting would make
// it longer than the reader takes.
bool SaveExtraSettings();
