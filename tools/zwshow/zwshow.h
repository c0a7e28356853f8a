// zwshow: the read-only viewer of a project. It shows the project tree as the
// tree view of zweig does, changes the number of levels shown with Left and
// Right, and opens a topic's linked file with the user.eds program for its
// extension or in a built-in scrolling view. It never writes a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zwshow {

inline constexpr char kShowTitle[] = " ZWEIGWERK-SHOW";
inline constexpr char kLoadingInfo[] = "Projekt wird geladen...";
inline constexpr char kLoadFailedMessage[] = "Projekt konnte nicht korrekt geladen werden";
inline constexpr char kTreeMemoryMessage[] =
    "Der Speicher reicht nicht aus um den kompletten Baum darzustellen";
inline constexpr char kRootNoViewMessage[] = "Die Wurzel l\x84\xE1t sich nicht betrachten";
inline constexpr char kNoLinkedFileMessage[] = "Mit diesem Begriff ist keine Datei verbunden";
inline constexpr char kFileMissingMessage[] = "Die zugeh\x94rige Datei ist nicht zu finden";
// Info text of the status line when lines of a viewed file did not fit into
// memory and were left out.
inline constexpr char kFileCutInfo[] = "Datei zu gro\xE1: nicht alle Zeilen geladen";

// The no-terminal line of main (standard error).
inline constexpr char kNeedsTerminal[] =
    "zwshow: ZWEIGWERK-SHOW braucht ein Terminal (Standard-Ein- und -Ausgabe).";

// Width of a line of the built-in view.
constexpr int kViewLineWidth = 76;

// The usage text, one entry a line.
const std::vector<std::string>& UsageLines();

// Colour scheme named by the second argument: only its first character
// counts, "1" to "3"; anything else is 0 (Schwarz/Weiss).
int ColorSchemeArgument(std::string_view argument);

// The tree window with the display lines until Esc: Enter, D or d views the
// selected topic; Left and Right change the depth.
void RunViewer();
// Views the topic of the selected display line.
void ViewSelectedTopic();
// The built-in scrolling view of fileName (a bare name in the current
// directory).
void ViewFile(const std::string& fileName);

// The whole program below the terminal start: args are the command-line
// arguments without the program name. Without arguments the usage text is
// written to the console. Returns the exit code: 0, or kExitFailed when the
// project could not be loaded or no project was named.
int RunZwShow(const std::vector<std::string>& args);

}  // namespace zwshow
