// Global search ("AS"): every linked file of the project is searched for the
// term of " Such-Optionen ", the hits are collected in the hit list and
// shown in " Fundstellen-Liste ".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zweig/output/hit_list.h"

inline constexpr char kGlobalSearchStoppedMessage[] = "Globale Suche konnte nicht beendet werden";
inline constexpr char kNoSearchTermMessage[] = "Es ist kein Such-Begriff angegeben worden";
inline constexpr char kHitListFullMessage[] = "Speicher reicht nicht aus f\x81r komplette Liste";

struct StringList;
struct TreeNode;

// Appends the hits of directory + fileName to hits. An empty term shows its
// message and returns false; a file that is missing, not a plain file or not
// a bare name gives no hits and no message. When the list has no memory for
// a hit, the hits so far stay, the message is shown and the result is false.
// False ends a walk over the project.
[[nodiscard]] bool SearchFile(StringList* hits, std::string_view directory,
                              std::string_view fileName, std::string_view term, bool ignoreCase,
                              bool wholeWords);

// Searches the linked files below root in pre-order for the term of the
// options, with the progress window, into hits. False when the walk ended
// early: a key was pressed or SearchFile stopped it.
[[nodiscard]] bool SearchProjectTexts(StringList* hits, TreeNode* root);

// Runs " Such-Optionen " (Esc: nothing else happens), searches the linked
// files of ProjectTree (which must exist) and shows the hits, with the keys
// of the caller's (and their names on the status line while the key hint
// is on). False when the search ended early: a key was pressed, SearchFile
// stopped it, or there was no memory for the list.
[[nodiscard]] bool GlobalSearch(const HitListKeys& keys = {},
                                const std::vector<std::string>& keyHint = {});
