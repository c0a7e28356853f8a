/*
 * Creates the menus from the submenus up to HauptMenu, recolours them from the Colors slots and
 * disposes them again. The menu pointers are shared globals, set by BuildMenus and used by the
 * other functions. The external menu takes part only while ExternalMenu.count is above zero, a
 * test repeated for its item, its colours and its disposal.
 */
#include "zweig/config/menus.h"

#include "common/ui/menu.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"

Menu* FunktionenMenu = nullptr;
Menu* FarbMenu = nullptr;
Menu* DateiMenu = nullptr;
Menu* ArbeitsMenu = nullptr;
Menu* SonstigesMenu = nullptr;
Menu* HauptMenu = nullptr;

void BuildMenus() {
  CreateMenu(FunktionenMenu, 0, 0, " Funktionen ");
  AddMenuItem(FunktionenMenu, " Datei bearbeiten", 2);
  // The number counts characters from 1 and lands on a letter that no other item of the same menu
  // uses: here 8 is the f, as D belongs to the item above.
  AddMenuItem(FunktionenMenu, " Datei formatieren", 8);
  AddMenuItem(FunktionenMenu, " Parameter einstellen ", 2);
  AddMenuItem(FunktionenMenu, " Einf\x81gen", 2);
  AddMenuItem(FunktionenMenu, " L\x94schen", 2);
  AddMenuItem(FunktionenMenu, " Verschieben", 2);
  AddMenuItem(FunktionenMenu, " Teilbaum speichern", 11);
  AddMenuItem(FunktionenMenu, " Teilbaum einbauen", 14);
  FinishMenu(FunktionenMenu);

  LoadExternalMenu();

  CreateMenu(FarbMenu, 13, 11, " Farb-Men\x81 ");
  AddMenuItem(FarbMenu, "     Normal", 6);
  AddMenuItem(FarbMenu, "     Blue-Moon     ", 6);
  AddMenuItem(FarbMenu, "     Desert", 6);
  FinishMenu(FarbMenu);

  CreateMenu(DateiMenu, 8, 5, " Datei-Men\x81 ");
  AddMenuItem(DateiMenu, " Projekt laden", 10);
  AddMenuItem(DateiMenu, " Projekt speichern ", 10);
  AddMenuItem(DateiMenu, " Projekt anlegen", 10);
  AddMenuItem(DateiMenu, " Such-Pfad setzen", 7);
  FinishMenu(DateiMenu);

  CreateMenu(ArbeitsMenu, 8, 6, " Arbeits-Men\x81 ");
  AddMenuItem(ArbeitsMenu, " Projekt bearbeiten", 2);
  AddMenuItem(ArbeitsMenu, " Globales Formatieren ", 11);
  AddMenuItem(ArbeitsMenu, " Druck-Datei erzeugen", 2);
  AddMenuItem(ArbeitsMenu, " Baum-Datei erzeugen", 2);
  AddMenuItem(ArbeitsMenu, " Globale Suche", 10);
  FinishMenu(ArbeitsMenu);

  CreateMenu(SonstigesMenu, 8, 7, " Sonstiges ");
  AddMenuItem(SonstigesMenu, " Globale Parameter ", 2);
  AddMenuItem(SonstigesMenu, " System-Einstellungen ", 9);
  AddMenuItem(SonstigesMenu, " Farb-Men\x81", 2, FarbMenu);
  AddMenuItem(SonstigesMenu, " Schwarz/Wei\xE1", 2);
  // The literal is split because a hex escape takes in all hex digits that follow, and here b and
  // e would be read into it.
  AddMenuItem(SonstigesMenu,
              " \x9A"
              "ber die Autoren",
              11);
  FinishMenu(SonstigesMenu);

  CreateMenu(HauptMenu, 3, 3, " Haupt-Men\x81 ");
  AddMenuItem(HauptMenu, " Datei-Men\x81", 2, DateiMenu);
  AddMenuItem(HauptMenu, " Arbeits-Men\x81 ", 2, ArbeitsMenu);
  AddMenuItem(HauptMenu, " Sonstiges", 2, SonstigesMenu);
  // With this item " Beenden" is the fifth entry, without it the fourth.
  if (ExternalMenu.count > 0) AddMenuItem(HauptMenu, " Extern-Men\x81 ", 2, ExternalMenu.menu);
  AddMenuItem(HauptMenu, " Beenden", 2);
  FinishMenu(HauptMenu);
}

void ApplyMenuColors() {
  Menu* const menus[] = {FunktionenMenu, ExternalMenu.count > 0 ? ExternalMenu.menu : nullptr,
                         FarbMenu,       DateiMenu,
                         ArbeitsMenu,    SonstigesMenu,
                         HauptMenu};
  for (Menu* m : menus) {
    if (m == nullptr) continue;
    SetMenuColors(m, Colors.dialog, Colors.dialog, Colors.dialogSelected, Colors.menuHot,
                  Colors.menuHotSelected);
  }
}

void DisposeMenus() {
  // Exact reverse of the build order, so a menu goes before the submenus its items refer to:
  // HauptMenu before SonstigesMenu, and that before FarbMenu.
  DisposeMenu(HauptMenu);
  DisposeMenu(SonstigesMenu);
  DisposeMenu(ArbeitsMenu);
  DisposeMenu(DateiMenu);
  DisposeMenu(FarbMenu);
  if (ExternalMenu.count > 0) DisposeMenu(ExternalMenu.menu);
  DisposeMenu(FunktionenMenu);
}

void ChangeColorScheme(int n) {
  // Must come first, because ApplyMenuColors reads the slots from Colors. Callers pass 0-3, as the
  // store at the end does not depend on whether n was applied.
  ApplyColorScheme(n);
  CloseDesktop();
  DrawDesktop();
  ApplyMenuColors();
  Options.colorScheme = static_cast<uint8_t>(n);
}
