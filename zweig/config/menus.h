// The menu tree of zweig and the colour-scheme change that repaints it.
#pragma once

struct Menu;

// The menus, built once by BuildMenus (nullptr before and after).
extern Menu* FunktionenMenu;  // " Funktionen ", run by the tree view
extern Menu* FarbMenu;        // " Farb-Menü "
extern Menu* DateiMenu;       // " Datei-Menü "
extern Menu* ArbeitsMenu;     // " Arbeits-Menü "
extern Menu* SonstigesMenu;   // " Sonstiges "
extern Menu* HauptMenu;       // " Haupt-Menü ", the main menu
// The " Extern-Menü " is ExternalMenu.menu (external.h).

// Builds Funktionen, reads user.mnu (LoadExternalMenu), then Farb, Datei,
// Arbeits, Sonstiges and Haupt. Haupt has the " Extern-Menü " item only
// when user.mnu gave at least one entry.
void BuildMenus();
// Colours every menu from the current colour slots.
void ApplyMenuColors();
// Disposes every menu built by BuildMenus.
void DisposeMenus();

// Switches to colour scheme n (0-3): applies it, closes and redraws the
// desktop, re-colours the menus and stores n in Options.colorScheme.
void ChangeColorScheme(int n);
