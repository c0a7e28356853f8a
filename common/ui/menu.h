// Pop-up menus: framed windows with a vertical list of items, each with a
// hot letter and possibly a sub-menu. RunMenu returns the upper-cased hot
// letters of the items chosen from the top menu down ("SFN"). A program
// writes its menus once as data (MenuDef); that one definition gives the
// items to build and tells which command a code stands for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ui/string_list.h"
#include "common/ui/strings.h"

using MenuCommand = std::string;

struct Menu {
  uint8_t x = 0, y = 0;   // top-left corner of the window; 0 centres
  uint8_t width = 0;      // longest item text or title (FinishMenu)
  uint8_t itemCount = 0;  // FinishMenu
  uint8_t windowAttr = 0x07;
  ShortString<80> title;
  uint8_t itemAttr = 0x07;
  uint8_t selectedAttr = 0x70;
  uint8_t hotAttr = 0x07;
  uint8_t hotSelectedAttr = 0x70;
  StringListHandle items;  // entries are MenuItems
};

struct MenuItem {
  ShortString<30> text;
  uint8_t hotPos = 0;  // 1-based position of the hot letter in text
  Menu* subMenu = nullptr;
};

constexpr std::size_t kMenuRecordBytes = sizeof(Menu);

// Releases a menu's items and record (not its sub-menus); what MenuHandle
// calls.
struct MenuDisposer {
  void operator()(Menu* m) const;
};
// A menu the handle owns; it is released when the handle is reset or ends.
// An empty handle is a menu that could not be made.
using MenuHandle = std::unique_ptr<Menu, MenuDisposer>;

// Creates an empty menu at x, y (0 centres) with the title (cut to 80). On
// lack of heap the handle is empty and nothing is allocated. Every menu
// operation ignores a nullptr menu (RunMenu then returns an empty code).
[[nodiscard]] MenuHandle CreateMenu(uint8_t x, uint8_t y, std::string_view title);
// Appends an item (text cut to 30). A sub-menu must be finished before.
// False when the heap does not take it.
[[nodiscard]] bool AddMenuItem(Menu* m, std::string_view text, uint8_t hotPos,
                               Menu* subMenu = nullptr);
// After the last item: computes width and itemCount and sets the list area.
void FinishMenu(Menu* m);
void SetMenuColors(Menu* m, uint8_t windowAttr, uint8_t itemAttr, uint8_t selectedAttr,
                   uint8_t hotAttr, uint8_t hotSelectedAttr);
// Runs the menu tree. code (normally empty on entry) gets the chosen path's
// letters appended, or becomes empty when the top menu is left with Esc.
void RunMenu(Menu* m, MenuCommand& code);
// Releases the items and the record (not the sub-menus) now; the handle
// becomes empty.
void DisposeMenu(MenuHandle& m);
// Hot letter of an item: its character at hotPos, upper-cased (a-z only);
// 0 when hotPos is not within the text.
char MenuHotLetter(const MenuItem& item);

// A menu as data. An item names the command it stands for (a number of the
// program's own; 0 for none) or the menu it opens.
struct MenuDef;
struct MenuItemDef {
  std::string_view text;
  uint8_t hotPos = 0;
  int command = 0;
  const MenuDef* subMenu = nullptr;
};
struct MenuDef {
  uint8_t x = 0, y = 0;
  std::string_view title;
  std::span<const MenuItemDef> items;
};
// The hot letter of an item of a definition, by the rule of MenuHotLetter.
char MenuHotLetter(const MenuItemDef& item);

// Every menu of a definition's tree, built and released together.
struct MenuTree {
  const MenuDef* topDef = nullptr;
  MenuHandle top;
  std::vector<std::pair<const MenuDef*, MenuHandle>> subMenus;
  // The built menu of def (the top one or a sub-menu); nullptr for none.
  Menu* Of(const MenuDef& def) const;
};
// For an item the definition gives no sub-menu: sets sub to a menu built
// elsewhere (or leaves it nullptr); false leaves the item out.
using MenuItemResolver = std::function<bool(const MenuItemDef& item, Menu*& sub)>;
// Builds the menus of a definition: first every sub-menu its items open
// (each once), then the top one; FinishMenu on each. A menu the heap does
// not take in full holds the items that fitted.
[[nodiscard]] MenuTree BuildMenuTree(const MenuDef& top, const MenuItemResolver& resolve = {});

// The command of the item a code of RunMenu reaches in the definition: each
// letter picks the one item of its menu with that hot letter and the last
// one must be an item without a sub-menu. 0 when the code reaches none (no
// item or several with a letter, a letter left over, or a sub-menu).
int MenuCodeCommand(const MenuDef& top, std::string_view code);
