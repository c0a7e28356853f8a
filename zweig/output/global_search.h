// Global search ("AS"): every linked file of the project is searched for the
// term of " Such-Optionen ", the hits are collected in the hit list and
// shown in " Fundstellen-Liste ".
#pragma once

#include <string_view>

inline constexpr char kGlobalSearchStoppedMessage[] = "Globale Suche konnte nicht beendet werden";
inline constexpr char kNoSearchTermMessage[] = "Es ist kein Such-Begriff angegeben worden";
inline constexpr char kHitListFullMessage[] = "Speicher reicht nicht aus f\x81r komplette Liste";

// Set by SearchFile when it has shown a message (no term, list full); the
// walk stops on it.
extern bool SearchStopped;

// Appends the hits of directory + fileName to HitList. An empty term shows
// its message and sets SearchStopped; a file that is missing, not a plain
// file or not a bare name gives no hits and no message. When the list has no
// memory for a hit, the hits so far stay, the message is shown and
// SearchStopped is set.
void SearchFile(std::string_view directory, std::string_view fileName, std::string_view term,
                bool ignoreCase, bool wholeWords);

// Runs " Such-Optionen " (Esc: nothing else happens), searches the linked
// files of ProjectTree (which must exist) in pre-order with the progress
// window, and shows the hits. stopped tells that the walk ended early: a key
// was pressed, SearchFile stopped it, or there was no memory for the list.
void GlobalSearch(bool& stopped);

// Program-start state (SearchStopped false, no hit list). For tests.
void ResetGlobalSearch();
