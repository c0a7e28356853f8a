// Ready-made dialogs: the one-line message box, the directory-tree dialog
// (scans the user's home folder and lets the user pick a folder) and the
// file-list dialog (files matching a mask with size, time and date).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ui/dir_scan.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"

// Shows text in a centred framed box (width length + 4, height 3) in attr
// until a key is pressed.
void MessageBox(std::string_view text, uint8_t attr);
// Asks question in a centred " Warnung " window in attr, a blank on each
// side of it; true when the key is J or j.
bool WarningQuestion(std::string_view question, uint8_t attr);

// The directory-tree dialog over the home folder (PathTreeRoot when set). A
// key pressed while it scans ends the scan; the tree found so far is shown.
// path receives the chosen folder's full path with a final "/", or is empty
// when the user did not choose. HeapReserve is 0 while the dialog runs.
void PathTreeDialog(std::string& path, uint8_t attr, uint8_t selectedAttr);

// The file-list dialog over directory + mask: plain files whose names fit a
// file-name field (FitsFileNameField). name receives the chosen file's name,
// or is empty. HeapReserve is 0 while the dialog runs.
void FileListDialog(std::string& name, std::string_view directory, std::string_view mask,
                    uint8_t attr, uint8_t selectedAttr);

// Folder the tree dialog scans: empty at program start, meaning the home
// folder (HomeFolder); tests point it at a folder of their own.
extern std::string PathTreeRoot;
// Program-start state of the dialogs (PathTreeRoot empty). For tests.
void ResetDialogs();

// Fills list with the root entry (no glyphs, the root's path as its name and
// path) and the scan of root below it. A key pressed meanwhile ends the scan
// and is taken. Stops quietly at the first entry the heap does not take.
void BuildDirectoryList(StringList* list, std::string_view root);

// One file of the file list, stored by value in the list.
struct FileEntry {
  uint8_t attr = 0;
  uint32_t time = 0;  // packed DOS date and time
  uint32_t size = 0;
  ShortString<255> name;  // name as found on disk
};

// True when a file name fits a file-name field of the data formats as it
// stands, so that choosing it never yields a cut, different name: a base name
// of 1 to 8 characters, at most one ".", an extension of at most 3
// characters, and no final blank (a field drops trailing blanks).
bool FitsFileNameField(std::string_view name);

constexpr std::size_t kFileLineWidth = 43;
// The 43-character line of a file: name filled to 12, size right-aligned in
// 10, " Bytes ", time HH.MM, a blank, date DD:MM:YY.
std::string FileListLine(const FileEntry& entry);
