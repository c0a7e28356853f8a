/*
 * A doubly linked list of copied data blocks, with a scrolling picker on top of it. The chain ends
 * in an empty node that is not an entry; appending fills that node and hangs a new empty one
 * behind it. The list remembers its current entry, the entry at the top of the area and the
 * highlighted row, so that a picker can resume where it stopped. Draw procedures get only a width:
 * they find their entry through currentData, which is set before each line is drawn.
 */
#include "common/ui/string_list.h"

#include <new>

#include "common/host/crt.h"
#include "common/host/heap.h"

namespace {

// The end node is known by its missing next, not by its data, so loops over entries stop before
// it.
bool IsData(const ListNode* n) {
  return n != nullptr && n->next != nullptr;
}

ListNode* NewNode() {
  if (!HeapFits(kListNodeBytes)) return nullptr;
  void* p = HeapAlloc(kListNodeBytes);
  return p == nullptr ? nullptr : new (p) ListNode();
}

// Frees the node alone; a data block it points to must be released before.
void FreeNode(ListNode* n) {
  n->~ListNode();
  HeapFree(n, kListNodeBytes);
}

// Follows next up to n times; nullptr once past the end node.
ListNode* Forward(ListNode* n, std::size_t count) {
  for (std::size_t i = 0; i < count && n != nullptr; ++i) n = n->next;
  return n;
}

// Follows prev up to n times; nullptr once past the first node.
ListNode* Back(ListNode* n, std::size_t count) {
  for (std::size_t i = 0; i < count && n != nullptr; ++i) n = n->prev;
  return n;
}

// Entries from n to the end (n included), counting at most `limit`.
std::size_t EntriesFrom(const ListNode* n, std::size_t limit) {
  std::size_t count = 0;
  while (count < limit && IsData(n)) {
    ++count;
    n = n->next;
  }
  return count;
}

// Entries before n, counting at most `limit`.
std::size_t EntriesBefore(const ListNode* n, std::size_t limit) {
  std::size_t count = 0;
  while (count < limit && n != nullptr && n->prev != nullptr) {
    ++count;
    n = n->prev;
  }
  return count;
}

// The end node carries no data, so standing on it gives nullptr and size 0.
void MakeCurrentData(StringList* list, const ListNode* n) {
  list->currentData = n != nullptr ? n->data : nullptr;
  list->currentSize = n != nullptr ? n->size : 0;
}

void DrawLine(StringList* list, ListNode* n, uint16_t line, const DrawItemProc& draw) {
  MakeCurrentData(list, n);
  GotoXY(list->areaX, list->areaY + line - 1);
  if (draw) draw(list->areaWidth);
}

void DrawPage(StringList* list, ListNode* top, uint16_t row, const DrawItemProc& drawNormal,
              const DrawItemProc& drawSelected) {
  ListNode* n = top;
  for (uint16_t line = 1; line <= list->areaHeight && IsData(n); ++line, n = n->next) {
    DrawLine(list, n, line, drawNormal);
  }
  // The highlighted entry is drawn a second time, over its normal look, so currentData is left on
  // it. Lines below the last entry are not touched.
  ListNode* selected = Forward(top, row - 1);
  if (IsData(selected)) DrawLine(list, selected, row, drawSelected);
}

}  // namespace

StringListHandle ListInit() {
  if (!HeapFits(kListHeaderBytes)) return nullptr;
  void* header = HeapAlloc(kListHeaderBytes);
  if (header == nullptr) return nullptr;
  ListNode* end = NewNode();
  if (end == nullptr) {
    // The header is still raw memory here, so it is freed without a destructor call.
    HeapFree(header, kListHeaderBytes);
    return nullptr;
  }
  StringListHandle list(new (header) StringList());
  list->first = list->last = list->current = end;
  list->top = end;
  list->row = 1;
  return list;
}

bool ListAppend(StringList* list, const void* data, uint16_t size) {
  if (list == nullptr) return false;
  void* copy = AllocCopy(data, size);
  if (copy == nullptr) return false;
  // Both allocations come before any link changes, so a failure leaves the list as it was.
  ListNode* end = NewNode();
  if (end == nullptr) {
    FreeBlock(copy, size);
    return false;
  }
  // The old end node becomes the new entry. In an empty list current and top already point at it,
  // so they stand on the first entry after the first append without being moved; currentData is
  // not set until ListFirst or a draw.
  ListNode* filled = list->last;
  filled->data = copy;
  filled->size = size;
  filled->next = end;
  end->prev = filled;
  list->last = end;
  return true;
}

bool ListFirst(StringList* list) {
  if (list == nullptr || !IsData(list->first)) return false;
  list->current = list->first;
  MakeCurrentData(list, list->current);
  return true;
}

bool ListNext(StringList* list) {
  // On the last entry this returns false and current stays there.
  if (list == nullptr || !IsData(list->current) || !IsData(list->current->next)) return false;
  list->current = list->current->next;
  MakeCurrentData(list, list->current);
  return true;
}

void ListCopyCurrent(const StringList* list, void* buffer, std::size_t capacity) {
  if (list == nullptr || list->currentData == nullptr) return;
  // A shorter entry fills only the start of the buffer; the rest keeps its old content.
  std::size_t n = list->currentSize < capacity ? list->currentSize : capacity;
  CopyBytes(buffer, list->currentData, n);
}

std::size_t ListCount(const StringList* list) {
  return list == nullptr ? 0 : EntriesFrom(list->first, static_cast<std::size_t>(-1));
}

bool ListEmpty(const StringList* list) {
  return list == nullptr || !IsData(list->first);
}

void ListClear(StringList* list) {
  if (list == nullptr) return;
  // The first node is kept and emptied to serve as the new end node, so clearing needs no
  // allocation and the list can be filled again.
  ListNode* first = list->first;
  ListNode* n = first->next;
  while (n != nullptr) {
    ListNode* next = n->next;
    if (n->data != nullptr) FreeBlock(n->data, n->size);
    FreeNode(n);
    n = next;
  }
  if (first->data != nullptr) FreeBlock(first->data, first->size);
  first->data = nullptr;
  first->size = 0;
  first->next = nullptr;
  list->last = list->current = list->top = first;
  list->currentData = nullptr;
  list->currentSize = 0;
  list->row = 1;
}

void ListDisposer::operator()(StringList* list) const {
  if (list == nullptr) return;
  // Entries still held are released too, so nothing is lost.
  ListClear(list);
  // ListClear has left just this one node; it is reached through the header and so must go first.
  FreeNode(list->first);
  list->~StringList();
  HeapFree(list, kListHeaderBytes);
}

void ListDispose(StringListHandle& list) {
  list.reset();
}

void ListSetArea(StringList* list, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  if (list == nullptr) return;
  list->areaX = x;
  list->areaY = y;
  list->areaWidth = width;
  list->areaHeight = height;
  // The old scroll position may not suit the new area, so the view returns to the start; current
  // is not moved.
  list->top = list->first;
  list->row = 1;
}

void ListLocate(StringList* list) {
  if (list == nullptr) return;
  const std::size_t h = list->areaHeight;
  ListNode* c = list->current;
  // Places current so that the area is filled as far as the list allows. With 10 entries, a height
  // of 5 and current on the 9th, m is 2, so top goes back 3 to the 6th and row is 4. With only 3
  // entries and current on the 2nd, there is 1 entry before it where 3 are wanted, so top is the
  // first and row is 2.
  const std::size_t m = EntriesFrom(c, h);
  if (m >= h) {
    list->top = c;
    list->row = 1;
  } else {
    const std::size_t before = EntriesBefore(c, h - m);
    if (before < h - m) {
      list->top = list->first;
      list->row = static_cast<uint16_t>(1 + before);
    } else {
      list->top = Back(c, h - m);
      list->row = static_cast<uint16_t>(h - m + 1);
    }
  }
  MakeCurrentData(list, c);
}

void ListShow(StringList* list, const DrawItemProc& drawNormal, const DrawItemProc& drawSelected) {
  if (list == nullptr || !IsData(list->first) || list->top == nullptr) return;
  DrawPage(list, list->top, list->row, drawNormal, drawSelected);
  // Drawing has moved currentData along the lines; this sets it back to current.
  MakeCurrentData(list, list->current);
}

bool RunListPicker(StringList* list, const DrawItemProc& drawNormal,
                   const DrawItemProc& drawSelected, KeyCode& key, ListClicks clicks) {
  if (list == nullptr) return false;
  if (!IsData(list->first)) {
    list->currentData = nullptr;
    list->currentSize = 0;
    return false;
  }
  const std::size_t h = list->areaHeight;
  // The picker scrolls these local copies and writes them back to the list only when it ends.
  ListNode* top = list->top;
  uint16_t row = list->row;
  DrawPage(list, top, row, drawNormal, drawSelected);

  auto down = [&] {
    // The highlighted entry is row - 1 steps from top, so row steps reach the one after it; the
    // end node there means there is nowhere to go.
    if (!IsData(Forward(top, row))) return;
    if (row < h) {
      DrawLine(list, Forward(top, row - 1), row, drawNormal);
      ++row;
      DrawLine(list, Forward(top, row - 1), row, drawSelected);
    } else {
      // The highlight stays on the bottom row while the entries move up by one, so the whole page
      // is redrawn rather than two lines.
      top = top->next;
      DrawPage(list, top, row, drawNormal, drawSelected);
    }
  };
  auto up = [&] {
    if (row > 1) {
      DrawLine(list, Forward(top, row - 1), row, drawNormal);
      --row;
      DrawLine(list, Forward(top, row - 1), row, drawSelected);
    } else if (top->prev != nullptr) {
      top = top->prev;
      DrawPage(list, top, row, drawNormal, drawSelected);
    }
  };
  // The entry the last click of this run landed on: a double click acts as
  // Enter only on it, so that the second click of a double click that
  // chose something in the screen before (a menu) only selects here.
  const ListNode* clicked = nullptr;
  // A mouse event: the key it ends the picker with, or 0.
  auto mouseEvent = [&](const MouseEvent& mouse) -> KeyCode {
    int x = 0;
    int y = 0;
    if (!MouseInWindow(mouse, x, y)) return 0;
    if (mouse.kind == MouseEvent::WheelUp || mouse.kind == MouseEvent::WheelDown) {
      const int steps = clicks == ListClicks::Choose ? 1 : kWheelLines;
      for (int i = 0; i < steps; ++i) {
        if (mouse.kind == MouseEvent::WheelUp) {
          up();
        } else {
          down();
        }
      }
      return 0;
    }
    // In a menu the second click of a double click may land on a menu
    // opened by the first: it chooses nothing.
    if (clicks == ListClicks::Choose && mouse.kind == MouseEvent::DoubleClick) return 0;
    const int line = y - static_cast<int>(list->areaY) + 1;
    if (line < 1 || line > static_cast<int>(h)) return 0;
    const ListNode* node = Forward(top, line - 1);
    if (!IsData(node)) return 0;
    // Noted before the highlight moves, as afterwards the clicked line is the highlighted one in
    // either case.
    const bool onHighlighted = line == row;
    if (line != row) {
      DrawLine(list, Forward(top, row - 1), row, drawNormal);
      row = static_cast<uint16_t>(line);
      DrawLine(list, Forward(top, row - 1), row, drawSelected);
    }
    const bool doubled = mouse.kind == MouseEvent::DoubleClick && node == clicked;
    clicked = node;
    switch (clicks) {
      case ListClicks::Choose:
        return KeyEnter;
      case ListClicks::Select:
        return doubled ? KeyEnter : 0;
      case ListClicks::Open:
        // A click on the line already highlighted acts as Enter, unless it
        // is the first of a double click, which opens the line.
        if (doubled) return KeyOpen;
        if (mouse.kind == MouseEvent::Click && onHighlighted &&
            !DoubleClickAhead(static_cast<int>(kDoubleClickTime.count()))) {
          return KeyEnter;
        }
        return 0;
    }
    return 0;
  };

  for (;;) {
    MouseEvent mouse;
    key = ReadKeyCodeOrMouse(mouse);
    if (key == KeyMouse) {
      key = mouseEvent(mouse);
      // 0 means the event was used up or ignored, so the picker goes on reading.
      if (key == 0) continue;
      break;
    }
    if (key == KeyDown) {
      down();
    } else if (key == KeyUp) {
      up();
    } else if (key == KeyPgDn) {
      // Counts just far enough to tell the cases apart. With a height of 10 and at least 21
      // entries from top, top moves 9, so the last line shown becomes the first and row stays.
      // With 15, top moves 5 to show the last full page and row becomes 10. With 4, top stays and
      // row becomes 4.
      const std::size_t fromTop = EntriesFrom(top, 2 * h + 1);
      if (fromTop >= 2 * h + 1) {
        top = Forward(top, h - 1);
      } else {
        if (fromTop > h) top = Forward(top, fromTop - h);
        const std::size_t shown = EntriesFrom(top, h);
        row = static_cast<uint16_t>(shown);
      }
      DrawPage(list, top, row, drawNormal, drawSelected);
    } else if (key == KeyPgUp) {
      // The mirror case: with a height of 10 and at least 11 entries above, top goes back 9 and
      // row stays; otherwise the view jumps to the first entry.
      const std::size_t before = EntriesBefore(top, h + 1);
      if (before >= h + 1) {
        top = Back(top, h - 1);
      } else {
        top = list->first;
        row = 1;
      }
      DrawPage(list, top, row, drawNormal, drawSelected);
    } else {
      // A key the picker does not use itself, Enter and Esc included, ends it and is left in key
      // for the caller to judge.
      break;
    }
  }

  // Saved even after Esc, so the next run on this list starts with the same entry highlighted; a
  // menu shows this when its sub-menu is left.
  list->current = Forward(top, row - 1);
  MakeCurrentData(list, list->current);
  list->top = top;
  list->row = row;
  return true;
}
