// Settings of zweig that zweig.opt has no field for, kept in a text file of
// their own beside it, zweig.ini in the current directory:
//
//   ; a comment
//   Kapitelnummern=ein
//
// One "Name=Wert" a line; names without regard to case, blanks around name
// and value ignored; "ein", "ja" and "1" mean on, "aus", "nein" and "0" off.
// Lines the program does not know are ignored and kept when the file is
// written again.
#pragma once

#include <string>
#include <vector>

inline constexpr char kExtraSettingsFileName[] = "zweig.ini";

struct ExtraSettings {
  bool chapterNumbers = false;  // the tree view shows the print file's heading numbers
  // The project's history (read only, never written by the program):
  bool versions = false;         // "Versionen": automatic snapshots
  bool versionsThinned = false;  // "Versionen-Ausd\x81nnen": the last 50, then one a day
  std::string versionsCopy;      // "Versionen-Kopie": a git remote for a copy (CP437, as written)
};

extern ExtraSettings Extras;

// Defaults, and nothing known of a file. Also the reset for tests.
void ResetExtraSettings();
// Reads zweig.ini when it is a regular file: at most 200 lines of at most
// 255 characters; a longer file is read that far and is never written over.
void LoadExtraSettings();
// Writes Extras into zweig.ini through the scratch file and a rename,
// keeping the lines read that it does not know. False when nothing was
// written: a write failed (zweig.ini is then unchanged), the file read
// was too long to be kept whole, or the line added for a setting would make
// it longer than the reader takes.
bool SaveExtraSettings();
