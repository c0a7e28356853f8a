// The hits of the global search and the list " Fundstellen-Liste " that
// shows them and opens a hit in the built-in editor at its place.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "zweig/config/status_extras.h"

// The text of a hit: the first characters of its line.
constexpr std::size_t kHitTextLength = 70;

// One entry of the hit list, stored by value. The line number is kept in
// 32 bits so that a hit far down a long file opens the editor at that line
// and not at a number wrapped around; it is clamped only where the editor's
// position cannot hold it.
struct HitEntry {
  ShortString<12> fileName;          // the linked file's name, without directory
  uint16_t column = 0;               // column of the hit's first character, from 1
  uint32_t lineNumber = 0;           // line of the hit, from 1
  ShortString<kHitTextLength> text;  // the line as searched, cut
};

// Keys of the hit list besides Enter, handled by its caller: true when the
// key was taken (the list stays open and is drawn again from its top,
// its entries as the handler left them).
using HitListKeys = std::function<bool(KeyCode key, StringList* hits)>;

// The list window over the hits: Enter opens the highlighted hit's file
// (directory + file name) in the built-in editor at the hit and comes back
// to the list at the same entry afterwards; a key that keys takes keeps the
// list open; any other key closes it. An empty list stays on the screen
// until a key is pressed. While the editor is open the status line names
// none of the list's keys; status (the list's extras, as its caller drew
// them) is drawn again when the list comes back.
void ShowHitList(StringList* hits, std::string_view directory, const HitListKeys& keys = {},
                 const StatusExtras& status = {});
