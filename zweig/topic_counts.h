// The " Umfang " window of the tree view: the words and characters of the
// selected topic's text, of its subtree and of the whole project, counted
// as the print file prints the texts.
#pragma once

#include <string>
#include <vector>

#include "zweig/tree_view.h"

inline constexpr char kCountsTitle[] = " Umfang ";
inline constexpr char kTargetsKeyLine[] = "Z: Schreibziele setzen";

// The window's lines for the given line of the tree view; the texts are
// looked up in Options.globalPath.
std::vector<std::string> TopicCountLines(const TreeLine& line);
// Shows them for the selected line of TreeLines, with the progress towards
// the writing targets, until a key is pressed; Z then opens the form of the
// targets.
void ShowTopicCounts();
