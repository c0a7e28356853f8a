// Pop-up menus: framed windows with a vertical list of items, each with a
// hot letter and possibly a sub-menu. RunMenu returns the upper-cased hot
// letters of the items chosen from the top menu down ("SFN").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Result of the last CreateMenu (true = not enough heap).
extern bool MenuError;
// For tests: clears MenuError.
void ResetMenus();

// Creates an empty menu at x, y (0 centres) with the title (cut to 80). On
// lack of heap: m = nullptr, MenuError set, nothing allocated. Every menu
// operation ignores a nullptr menu (RunMenu then returns an empty code).
void CreateMenu(Menu*& m, uint8_t x, uint8_t y, std::string_view title);
// Appends an item (text cut to 30). A sub-menu must be finished before.
// False when the heap does not take it.
bool AddMenuItem(Menu* m, std::string_view text, uint8_t hotPos, Menu* subMenu = nullptr);
// After the last item: computes width and itemCount and sets the list area.
void FinishMenu(Menu* m);
void SetMenuColors(Menu* m, uint8_t windowAttr, uint8_t itemAttr, uint8_t selectedAttr,
                   uint8_t hotAttr, uint8_t hotSelectedAttr);
// Runs the menu tree. code (normally empty on entry) gets the chosen path's
// letters appended, or becomes empty when the top menu is left with Esc.
void RunMenu(Menu* m, MenuCommand& code);
// Releases the items and the record (not the sub-menus); m = nullptr.
void DisposeMenu(Menu*& m);
// Hot letter of an item: its character at hotPos, upper-cased (a-z only);
// 0 when hotPos is not within the text.
char MenuHotLetter(const MenuItem& item);
