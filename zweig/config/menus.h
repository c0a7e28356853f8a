// The menus of zweig, written once as data: the items, their hot letters and
// the command each stands for. The same definitions build the menus on the
// screen (BuildMenus) and tell the main loop and the tree view what a chosen
// code means (MainMenuCommand, FunctionCommand).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/ui/menu.h"

// What an item of zweig's menus does.
enum class Command : int {
  kNone = 0,
  // " Datei-Menü "
  kLoadProject,
  kSaveProject,
  kNewProject,
  kChoosePath,
  // " Arbeits-Menü "
  kEditProject,
  kGlobalFormat,
  kPrintFile,
  kTreeListing,
  kGlobalSearch,
  // " Sonstiges " and its " Farb-Menü "
  kGlobalParameters,
  kSystemSettings,
  kColorNormal,
  kColorBlueMoon,
  kColorDesert,
  kBlackWhite,
  kAbout,
  // " Haupt-Menü ": the " Extern-Menü " (its items come from user.mnu) and the end
  kExternal,
  kQuit,
  // " Funktionen " of the tree view; their hot letters also act as keys there
  kEditText,
  kFormatText,
  kEditParameters,
  kInsertTopic,
  kDeleteTopic,
  kMoveTopic,
  kSaveSubtree,
  kInsertSubtree,
};

constexpr MenuItemDef MenuItemOf(std::string_view text, uint8_t hotPos, Command command) {
  return MenuItemDef{text, hotPos, static_cast<int>(command), nullptr};
}
constexpr MenuItemDef SubMenuItem(std::string_view text, uint8_t hotPos, const MenuDef& sub) {
  return MenuItemDef{text, hotPos, 0, &sub};
}

inline constexpr MenuItemDef kFunktionenItems[] = {
    MenuItemOf(" Datei bearbeiten", 2, Command::kEditText),
    MenuItemOf(" Datei formatieren", 8, Command::kFormatText),
    MenuItemOf(" Parameter einstellen ", 2, Command::kEditParameters),
    MenuItemOf(" Einf\x81gen", 2, Command::kInsertTopic),
    MenuItemOf(" L\x94schen", 2, Command::kDeleteTopic),
    MenuItemOf(" Verschieben", 2, Command::kMoveTopic),
    MenuItemOf(" Teilbaum speichern", 11, Command::kSaveSubtree),
    MenuItemOf(" Teilbaum einbauen", 14, Command::kInsertSubtree),
};
inline constexpr MenuDef kFunktionenMenu{0, 0, " Funktionen ", kFunktionenItems};

inline constexpr MenuItemDef kFarbItems[] = {
    MenuItemOf("     Normal", 6, Command::kColorNormal),
    MenuItemOf("     Blue-Moon     ", 6, Command::kColorBlueMoon),
    MenuItemOf("     Desert", 6, Command::kColorDesert),
};
inline constexpr MenuDef kFarbMenu{13, 11, " Farb-Men\x81 ", kFarbItems};

inline constexpr MenuItemDef kDateiItems[] = {
    MenuItemOf(" Projekt laden", 10, Command::kLoadProject),
    MenuItemOf(" Projekt speichern ", 10, Command::kSaveProject),
    MenuItemOf(" Projekt anlegen", 10, Command::kNewProject),
    MenuItemOf(" Such-Pfad setzen", 7, Command::kChoosePath),
};
inline constexpr MenuDef kDateiMenu{8, 5, " Datei-Men\x81 ", kDateiItems};

inline constexpr MenuItemDef kArbeitsItems[] = {
    MenuItemOf(" Projekt bearbeiten", 2, Command::kEditProject),
    MenuItemOf(" Globales Formatieren ", 11, Command::kGlobalFormat),
    MenuItemOf(" Druck-Datei erzeugen", 2, Command::kPrintFile),
    MenuItemOf(" Baum-Datei erzeugen", 2, Command::kTreeListing),
    MenuItemOf(" Globale Suche", 10, Command::kGlobalSearch),
};
inline constexpr MenuDef kArbeitsMenu{8, 6, " Arbeits-Men\x81 ", kArbeitsItems};

inline constexpr MenuItemDef kSonstigesItems[] = {
    MenuItemOf(" Globale Parameter ", 2, Command::kGlobalParameters),
    MenuItemOf(" System-Einstellungen ", 9, Command::kSystemSettings),
    SubMenuItem(" Farb-Men\x81", 2, kFarbMenu),
    MenuItemOf(" Schwarz/Wei\xE1", 2, Command::kBlackWhite),
    MenuItemOf(" \x9A"
               "ber die Autoren",
               11, Command::kAbout),
};
inline constexpr MenuDef kSonstigesMenu{8, 7, " Sonstiges ", kSonstigesItems};

// The " Extern-Menü " item opens the menu built from user.mnu; it is there
// only when that file gave an entry.
inline constexpr MenuItemDef kHauptItems[] = {
    SubMenuItem(" Datei-Men\x81", 2, kDateiMenu),
    SubMenuItem(" Arbeits-Men\x81 ", 2, kArbeitsMenu),
    SubMenuItem(" Sonstiges", 2, kSonstigesMenu),
    MenuItemOf(" Extern-Men\x81 ", 2, Command::kExternal),
    MenuItemOf(" Beenden", 2, Command::kQuit),
};
inline constexpr MenuDef kHauptMenu{3, 3, " Haupt-Men\x81 ", kHauptItems};

// The menus of one run, built from the definitions. Each menu is released
// with the object.
struct ZweigMenus {
  MenuTree funktionen;  // " Funktionen ", run by the tree view
  MenuHandle external;  // " Extern-Menü ", only when user.mnu gave an entry
  MenuTree main;        // " Haupt-Menü " with the menus it opens

  Menu* Funktionen() const { return funktionen.top.get(); }
  Menu* Haupt() const { return main.top.get(); }
};

// Builds Funktionen, reads user.mnu (LoadExternalMenu), then Farb, Datei,
// Arbeits, Sonstiges and Haupt. Haupt has the " Extern-Menü " item only
// when user.mnu gave at least one entry.
[[nodiscard]] ZweigMenus BuildMenus();
// Colours every menu from the current colour slots.
void ApplyMenuColors(const ZweigMenus& menus);

// The command a code of the main menu stands for. A code of the
// " Extern-Menü " ("E" and an entry's hot letter) is kExternal; the letter
// tells which entries run.
Command MainMenuCommand(std::string_view code);
// The command of a hot letter of the " Funktionen " menu (upper case), as
// chosen in the menu or typed in the tree view.
Command FunctionCommand(char letter);

// Switches to colour scheme n (0-3): applies it, closes and redraws the
// desktop, re-colours the menus and stores n in Options.colorScheme.
void ChangeColorScheme(const ZweigMenus& menus, int n);
