// The frame of zweig: start-up, the main menu loop with its command table,
// the project commands (load, create, save), the question before unsaved work
// is lost, the about box and the orderly end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/ui/menu.h"
#include "zweig/config/menus.h"

// What zweig holds while it runs, handed to every command of the main menu.
struct Workshop {
  ZweigMenus menus;
  // A project tree exists in memory.
  bool projectLoaded = false;
  // No unsaved changes are assumed: true after start, a load and a save;
  // false after every visit to the tree view.
  bool projectSaved = true;
};

inline constexpr char kNotLoadedMessage[] = "Es ist noch kein Projekt geladen worden";
inline constexpr char kLoadFailedMessage[] = "Projekt konnte nicht korrekt geladen werden";
inline constexpr char kSaveFailedMessage[] = "Projekt konnte nicht korrekt gespeichert werden";
// Asked before a save replaces project files that another program changed
// since this one loaded or saved them, or that it never loaded.
inline constexpr char kProjectChangedQuestion[] =
    "Projekt wurde von einem anderen Programm ge\x84ndert! Trotzdem speichern (J/N)?";

// Asked before "Projekt anlegen" starts a project under the name of files
// that are there.
inline constexpr char kProjectExistsQuestion[] =
    "Ein Projekt dieses Namens gibt es schon! \x9A"
    "berschreiben (J/N)?";

// The yes/no question in a centred " Warnung " window width wide; true for J.
bool AskWarning(std::string_view question, int width);
// The about box.
void ShowAbout();
// "Projekt laden": choose a .tre file in the global path and load it.
void LoadProjectCommand(Workshop& workshop);
// "Projekt anlegen": an empty project under a new name.
void NewProjectCommand(Workshop& workshop);
// Opens the project named by the first argument (or the remembered one) and,
// when it loads, runs the tree view.
void LoadAtStart(Workshop& workshop, const std::vector<std::string>& args);
// Runs the command a code of the main menu stands for; true when the
// program is to end.
bool DispatchCommand(Workshop& workshop, const MenuCommand& code);
// Runs the main menu until "Beenden" is confirmed; drops the project then.
void MainLoop(Workshop& workshop);

// The whole program between taking over the terminal and giving it back:
// start-up, LoadAtStart, MainLoop and the orderly end with zweig.opt
// written. Returns the exit code: 0, or kExitFailed when zweig.opt could not
// be written.
int RunZweig(const std::vector<std::string>& args);
