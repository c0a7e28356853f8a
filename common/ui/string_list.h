// StringList: a doubly linked list of heap copies of data blocks with a
// current entry and a display area, and the list picker that shows it as a
// scrolling column in the active window.
//
// Every list ends with an end node that holds no data; an empty list is the
// end node alone. Appending fills the end node and links a new end node
// behind it, so the first node stays the same for the list's life. Every
// allocation keeps HeapReserve free (HeapFits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "common/ui/keyboard.h"

struct ListNode {
  ListNode* next = nullptr;  // none only in the end node
  ListNode* prev = nullptr;  // none in the first node
  void* data = nullptr;      // heap copy of the entry
  uint16_t size = 0;         // its size in bytes
};

struct StringList {
  ListNode* first = nullptr;          // first node (the end node while empty)
  ListNode* last = nullptr;           // the end node
  ListNode* current = nullptr;        // current node
  const void* currentData = nullptr;  // current entry's data, or the entry being drawn
  uint16_t currentSize = 0;
  uint16_t areaX = 0, areaY = 0;  // first display line, relative to the active window
  uint16_t areaWidth = 0;         // width passed to the drawing procedures
  uint16_t areaHeight = 0;        // number of display lines
  ListNode* top = nullptr;        // node on the first display line
  uint16_t row = 0;               // highlighted display line, 1..areaHeight
};

// Heap bytes counted for a node and for a list header.
constexpr std::size_t kListNodeBytes = sizeof(ListNode);
constexpr std::size_t kListHeaderBytes = sizeof(StringList);

// Writes the entry in list->currentData in exactly `width` characters at
// the cursor, in its own colours.
using DrawItemProc = std::function<void(uint16_t width)>;

// Releases a list with its entries (see ListDispose); what StringListHandle
// calls.
struct ListDisposer {
  void operator()(StringList* list) const;
};
// A list the handle owns: its entries, nodes and header go back to the heap
// when the handle is reset or ends. An empty handle is a list that could not
// be made.
using StringListHandle = std::unique_ptr<StringList, ListDisposer>;

// Creates an empty list. On lack of heap the handle is empty and nothing is
// allocated.
[[nodiscard]] StringListHandle ListInit();
// Appends a copy of size bytes from data. Current entry and display position
// stay. False when the heap does not take it (or there is no list): nothing
// changes then.
[[nodiscard]] bool ListAppend(StringList* list, const void* data, uint16_t size);
template <class T>
[[nodiscard]] bool ListAppendValue(StringList* list, const T& value) {
  static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
  static_assert(sizeof(T) <= 0xFFFF);
  return ListAppend(list, &value, static_cast<uint16_t>(sizeof(T)));
}
// current := first entry; false for an empty list.
bool ListFirst(StringList* list);
// current := next entry; false (current unchanged) at the last entry.
bool ListNext(StringList* list);
// Copies the current entry into buffer, at most capacity bytes.
void ListCopyCurrent(const StringList* list, void* buffer, std::size_t capacity);
template <class T>
void ListCopyCurrent(const StringList* list, T& buffer) {
  static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
  ListCopyCurrent(list, &buffer, sizeof(T));
}
// Number of entries (walks the list).
std::size_t ListCount(const StringList* list);
// True when the list has no entries.
bool ListEmpty(const StringList* list);
// Releases every entry; the first node becomes the end node again. Current
// entry and display position go back to the start (callers set them again
// with ListSetArea, ListLocate or ListFirst).
void ListClear(StringList* list);
// Releases every entry, the end node and the header now; the handle becomes
// empty. Nothing for an empty handle.
void ListDispose(StringListHandle& list);
// Sets the display area; top := first entry, row := 1.
void ListSetArea(StringList* list, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// Sets top and row so that the current entry is highlighted: at the top of
// the page if a full page follows it, otherwise on a page that ends with the
// last entry.
void ListLocate(StringList* list);
// What a click on a line of the picker does: select it (a double click
// then acts as Enter), or choose it at once, as Enter (menus), or (Open)
// select it, a click on the line already highlighted acting as Enter once
// no second click follows within the double-click time, and a double click
// returning KeyOpen (the tree view opens the topic's text with it).
enum class ListClicks { Select, Choose, Open };
// Shows the page of the list as the picker shows it, the current entry
// highlighted, without reading a key (a screen drawn behind a question).
void ListShow(StringList* list, const DrawItemProc& drawNormal, const DrawItemProc& drawSelected);
// Lines one step of the mouse wheel moves the highlight.
constexpr int kWheelLines = 3;

// Shows the list and moves the highlight with Up, Down, PgUp and PgDn;
// returns the first other key in key, with the highlighted entry current.
// The mouse: a click on a line of the list highlights it (and, as
// `clicks` says, a double click or the click itself returns KeyEnter, or
// KeyOpen); the
// wheel moves the highlight kWheelLines lines (one in a list that chooses
// with a click); clicks and wheel steps outside the active window's
// interior do nothing.
// False for an empty list (or none): currentData = nullptr, and it returns
// at once without reading a key (key unchanged).
[[nodiscard]] bool RunListPicker(StringList* list, const DrawItemProc& drawNormal,
                                 const DrawItemProc& drawSelected, KeyCode& key,
                                 ListClicks clicks = ListClicks::Select);
