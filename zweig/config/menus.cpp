#include "zweig/config/menus.h"

#include <vector>

#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"

namespace {

char ExternalMenuLetter() {
  for (const MenuItemDef& item : kHauptMenu.items) {
    if (item.command == static_cast<int>(Command::kExternal)) return MenuHotLetter(item);
  }
  return 0;
}

}  // namespace

ZweigMenus BuildMenus() {
  ZweigMenus menus;
  menus.funktionen = BuildMenuTree(kFunktionenMenu);
  menus.external = LoadExternalMenu();
  // The " Extern-Menü " item opens the menu of user.mnu, and is left out
  // without one.
  Menu* external = menus.external.get();
  menus.main = BuildMenuTree(kHauptMenu, [external](const MenuItemDef& item, Menu*& sub) {
    if (item.command != static_cast<int>(Command::kExternal)) return true;
    sub = external;
    return external != nullptr;
  });
  return menus;
}

void ApplyMenuColors(const ZweigMenus& menus) {
  std::vector<Menu*> all = {menus.funktionen.top.get(), menus.external.get(), menus.main.top.get()};
  for (const auto& sub : menus.main.subMenus) all.push_back(sub.second.get());
  for (Menu* m : all) {
    if (m == nullptr) continue;
    SetMenuColors(m, Colors.dialog, Colors.dialog, Colors.dialogSelected, Colors.menuHot,
                  Colors.menuHotSelected);
  }
}

Command MainMenuCommand(std::string_view code) {
  // The items of the " Extern-Menü " are not in the definition: every code
  // of an entry there is the letter of the item and one more.
  if (!code.empty() && code[0] == ExternalMenuLetter()) {
    return code.size() == 2 ? Command::kExternal : Command::kNone;
  }
  return static_cast<Command>(MenuCodeCommand(kHauptMenu, code));
}

Command FunctionCommand(char letter) {
  return static_cast<Command>(MenuCodeCommand(kFunktionenMenu, std::string_view(&letter, 1)));
}

void ChangeColorScheme(const ZweigMenus& menus, int n) {
  ApplyColorScheme(n);
  CloseDesktop();
  DrawDesktop();
  ApplyMenuColors(menus);
  Options.colorScheme = static_cast<uint8_t>(n);
}
