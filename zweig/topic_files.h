// The tree view's functions that connect a topic with files: edit (D) and
// format (F) its linked file, save (S) and insert (B) a subtree, and the tree
// listing NAME.GTR of the main menu.
#pragma once

#include <string>
#include <string_view>

#include "common/project/topic_record.h"

inline constexpr char kRootNoEditMessage[] = "Die Wurzel l\x84\xE1t sich nicht bearbeiten";
inline constexpr char kRootNoFormatMessage[] = "Die Wurzel l\x84\xE1t sich nicht formatieren";
inline constexpr char kNoFileMessage[] = "Es ist noch keine Datei angegeben worden";
inline constexpr char kNoFormatMessage[] = "Kann nicht formatiert werden";
inline constexpr char kFormatFailedMessage[] =
    "Formatieren konnte nicht korrekt durchgef\x81hrt werden";
inline constexpr char kNoSubtreeMessage[] = "Es ist kein Teil-Baum vorhanden";
inline constexpr char kSubtreeSaveFailedMessage[] =
    "Teil-Baum konnte nicht korrekt gespeichert werden";
inline constexpr char kHasSubtreeMessage[] = "Aktueller Begriff enth\x84lt schon einen Teilbaum";
inline constexpr char kSubtreeLoadFailedMessage[] = "Projekt konnte nicht korrekt geladen werden";

// Edits the selected topic's linked file: with the user.eds program for its
// extension, or else with the built-in editor.
void EditTopicFile();
// The same for the topic of record (not the root), selected or not.
void EditTopicText(TopicRecord& record);
// The user.eds extension of a path: the text after its last "." (searched
// from the last character down to the second), cut to 3, upper-cased.
std::string EditorExtension(std::string_view path);
// Runs the user.eds programs for the path's extension in file order until
// one starts; true when one did.
bool TryExternalEditor(const std::string& path);
// Runs program with the path as its argument, with the tree window and the
// desktop closed around it; false (after the message) when it did not start.
bool RunExternalEditor(const std::string& program, const std::string& path);

// Formats the selected topic's file with its width, indent and alignment.
void FormatTopicFile();
// Saves the selected topic's children under a typed name.
void SaveSubtree();
// Inserts a chosen subtree file pair below the selected topic.
void InsertSubtree();

// Writes globalPath + projectName + ".gtr": the display lines at the current
// depth, a last marker byte written as "+". False after a create, write or
// close failure (or for a listing that did not fit into memory).
[[nodiscard]] bool WriteTreeListing();
