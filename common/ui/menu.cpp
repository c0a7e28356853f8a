/*
 * Menus are kept as string lists of MenuItem entries and run through the list picker. A menu is
 * created, given its items and closed with FinishMenu before it can be run; RunLevel then opens
 * one window per level and calls itself for a sub-menu, collecting hot letters on the way down.
 * The later part builds such menus from data definitions and walks the same definitions again to
 * turn a letter code into a command number.
 */
#include "common/ui/menu.h"

#include <new>
#include <utility>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/ui/window.h"

namespace {

// Valid inside a draw procedure and after the picker returns true: the list points currentData at
// the line being drawn, and at the end at the highlighted entry.
const MenuItem* ItemOf(const StringList* list) {
  return static_cast<const MenuItem*>(list->currentData);
}

// Guards the substr calls and the index below: a hotPos of 0 or past the text means the item has
// no hot letter.
bool HasHotLetter(const MenuItem& item) {
  return item.hotPos >= 1 && item.hotPos <= item.text.size();
}

// Writes the item at the cursor in exactly `width` characters: the text in
// textAttr with its hot letter in hotAttr, then blanks.
void DrawItem(const MenuItem& item, uint16_t width, uint8_t textAttr, uint8_t hotAttr) {
  const std::string_view text = item.text.View();
  if (HasHotLetter(item)) {
    TextAttr = textAttr;
    CrtWrite(text.substr(0, item.hotPos - 1));
    TextAttr = hotAttr;
    CrtWrite(text.substr(item.hotPos - 1, 1));
    TextAttr = textAttr;
    CrtWrite(text.substr(item.hotPos));
  } else {
    TextAttr = textAttr;
    CrtWrite(text);
  }
  if (text.size() < width) CrtWrite(Blanks(width - text.size()));
}

enum class LevelResult { Chosen, Left };

// Runs one menu level; on a choice appends the letters to code.
LevelResult RunLevel(Menu* m, MenuCommand& code) {
  // A menu without items offers no choice; it is left at once, as with Esc.
  if (ListEmpty(m->items.get())) return LevelResult::Left;
  // Four columns more than the text: the frame and one blank on each side. With a width of 10 the
  // window is 14 wide, its interior 12, and the items fill columns 2 to 11, where FinishMenu put
  // the list area.
  WindowHandle w =
      OpenWindow(m->x, m->y, static_cast<uint8_t>(m->width + 4),
                 static_cast<uint8_t>(m->itemCount + 2), m->windowAttr, m->title.View());
  if (w == nullptr) return LevelResult::Left;  // no heap for the window: no choice
  ClrScr();

  StringList* list = m->items.get();
  const DrawItemProc drawNormal = [m, list](uint16_t width) {
    DrawItem(*ItemOf(list), width, m->itemAttr, m->hotAttr);
  };
  const DrawItemProc drawSelected = [m, list](uint16_t width) {
    DrawItem(*ItemOf(list), width, m->selectedAttr, m->hotSelectedAttr);
  };

  LevelResult result = LevelResult::Left;
  for (;;) {
    KeyCode key = KeyEsc;
    if (!RunListPicker(list, drawNormal, drawSelected, key, ListClicks::Choose)) break;
    if (key == KeyEsc) break;

    const MenuItem* chosen = nullptr;
    std::string letters;
    bool several = false;
    if (key == KeyEnter) {
      chosen = ItemOf(list);
      // An item without a hot letter can still be chosen with Enter; it then adds nothing to the
      // code.
      if (const char hot = MenuHotLetter(*chosen); hot != 0) letters = hot;
    } else {
      const char typed = UpperChar(static_cast<char>(key & 0xFF));
      // An extended key has a low byte of 0 (F1 is 3B00h), so it is ignored and the menu stays
      // open.
      if (typed == 0) continue;
      for (const ListNode* n = list->first; n->next != nullptr; n = n->next) {
        const auto* item = static_cast<const MenuItem*>(n->data);
        if (MenuHotLetter(*item) != typed) continue;
        if (chosen == nullptr) {
          chosen = item;
        } else {
          several = true;
        }
        // Added once per matching item: two items with hot letter S give "SS". No sub-menu is
        // opened then, and MenuCodeCommand answers 0 for such a code.
        letters += typed;
      }
      if (chosen == nullptr) continue;
    }

    if (!several && chosen->subMenu != nullptr) {
      // The sub-menu works on a copy, so leaving it with Esc drops its letters and this level goes
      // on with its window still open. A choice down there ends all the levels above it.
      MenuCommand sub = code + letters;
      if (RunLevel(chosen->subMenu, sub) == LevelResult::Chosen) {
        code = sub;
        result = LevelResult::Chosen;
        break;
      }
      continue;
    }
    code += letters;
    result = LevelResult::Chosen;
    break;
  }
  CloseWindow(w);
  return result;
}

}  // namespace

char MenuHotLetter(const MenuItem& item) {
  return HasHotLetter(item) ? UpperChar(item.text[item.hotPos - 1]) : 0;
}

MenuHandle CreateMenu(uint8_t x, uint8_t y, std::string_view title) {
  if (LargestFreeBlock() < kMenuRecordBytes) return nullptr;
  void* record = HeapAlloc(kMenuRecordBytes);
  if (record == nullptr) return nullptr;
  StringListHandle items = ListInit();
  if (items == nullptr) {
    // No Menu has been constructed in the record yet, so only the raw memory goes back.
    HeapFree(record, kMenuRecordBytes);
    return nullptr;
  }
  MenuHandle m(new (record) Menu());
  m->items = std::move(items);
  m->x = x;
  m->y = y;
  m->title = title;
  return m;
}

bool AddMenuItem(Menu* m, std::string_view text, uint8_t hotPos, Menu* subMenu) {
  if (m == nullptr) return false;
  MenuItem item;
  item.text = text;
  item.hotPos = hotPos;
  item.subMenu = subMenu;
  return ListAppendValue(m->items.get(), item);
}

void FinishMenu(Menu* m) {
  if (m == nullptr) return;
  std::size_t width = m->title.size();
  std::size_t count = 0;
  MenuItem item;
  StringList* items = m->items.get();
  if (ListFirst(items)) {
    do {
      ListCopyCurrent(items, item);
      if (item.text.size() > width) width = item.text.size();
      ++count;
    } while (ListNext(items));
  }
  m->width = static_cast<uint8_t>(width);
  m->itemCount = static_cast<uint8_t>(count);
  // Column 2 and row 1 match the window RunLevel opens. This also puts the highlight back on the
  // first item. Items added later need another FinishMenu, or window and area keep the old size.
  ListSetArea(items, 2, 1, m->width, m->itemCount);
}

void SetMenuColors(Menu* m, uint8_t windowAttr, uint8_t itemAttr, uint8_t selectedAttr,
                   uint8_t hotAttr, uint8_t hotSelectedAttr) {
  if (m == nullptr) return;
  m->windowAttr = windowAttr;
  m->itemAttr = itemAttr;
  m->selectedAttr = selectedAttr;
  m->hotAttr = hotAttr;
  m->hotSelectedAttr = hotSelectedAttr;
}

void RunMenu(Menu* m, MenuCommand& code) {
  if (m == nullptr || RunLevel(m, code) == LevelResult::Left) code.clear();
}

void MenuDisposer::operator()(Menu* m) const {
  if (m == nullptr) return;
  // The record was made by placement new, so the destructor is called by hand; it releases the
  // items and must run before the memory goes back.
  m->~Menu();
  HeapFree(m, kMenuRecordBytes);
}

void DisposeMenu(MenuHandle& m) {
  m.reset();
}

Menu* MenuTree::Of(const MenuDef& def) const {
  // Definitions are told apart by address, not by content.
  for (const auto& [d, m] : subMenus) {
    if (d == &def) return m.get();
  }
  return topDef == &def ? top.get() : nullptr;
}

namespace {

// Sub-menus are built first because AddMenuItem needs their finished pointers. Those stay valid
// while subMenus grows, since only the handles move, not the records. The definitions must not
// open one another in a circle, or the recursion would not end.
Menu* BuildInto(MenuTree& tree, const MenuDef& def, const MenuItemResolver& resolve,
                MenuHandle* topSlot) {
  std::vector<Menu*> subs;
  for (const MenuItemDef& item : def.items) {
    Menu* sub = nullptr;
    if (item.subMenu != nullptr) {
      sub = tree.Of(*item.subMenu);
      if (sub == nullptr) sub = BuildInto(tree, *item.subMenu, resolve, nullptr);
    }
    subs.push_back(sub);
  }
  MenuHandle m = CreateMenu(def.x, def.y, def.title);
  for (std::size_t i = 0; i < def.items.size(); ++i) {
    const MenuItemDef& item = def.items[i];
    Menu* sub = subs[i];
    if (item.subMenu == nullptr && resolve && !resolve(item, sub)) continue;
    static_cast<void>(AddMenuItem(m.get(), item.text, item.hotPos, sub));
  }
  FinishMenu(m.get());
  // Taken before the handle is moved away below.
  Menu* built = m.get();
  if (topSlot != nullptr) {
    *topSlot = std::move(m);
  } else {
    tree.subMenus.emplace_back(&def, std::move(m));
  }
  return built;
}

}  // namespace

MenuTree BuildMenuTree(const MenuDef& top, const MenuItemResolver& resolve) {
  MenuTree tree;
  tree.topDef = &top;
  BuildInto(tree, top, resolve, &tree.top);
  return tree;
}

char MenuHotLetter(const MenuItemDef& item) {
  if (item.hotPos < 1 || item.hotPos > item.text.size()) return 0;
  return UpperChar(item.text[item.hotPos - 1]);
}

// Follows the code one letter per level. If S opens a menu in which F is a plain item, "SF" gives
// F's command, while "S" (ends on a sub-menu) and "SFN" (a letter left over) give 0. Letters must
// be upper case, as the hot letters are.
int MenuCodeCommand(const MenuDef& top, std::string_view code) {
  const MenuDef* menu = &top;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const MenuItemDef* found = nullptr;
    for (const MenuItemDef& item : menu->items) {
      if (MenuHotLetter(item) != code[i]) continue;
      if (found != nullptr) return 0;
      found = &item;
    }
    if (found == nullptr) return 0;
    const bool last = i + 1 == code.size();
    if (found->subMenu == nullptr) return last ? found->command : 0;
    if (last) return 0;
    menu = found->subMenu;
  }
  return 0;
}
