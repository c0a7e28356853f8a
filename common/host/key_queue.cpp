#include "common/host/key_queue.h"

void KeyQueue::Clear() {
  entries_.clear();
  typed_ = 0;
  cutPaste_ = 0;
}

void KeyQueue::PushKeys(std::string_view pcBytes) {
  for (char c : pcBytes) entries_.push_back({static_cast<uint8_t>(c), 0});
  typed_ += pcBytes.size();
}

void KeyQueue::StartPaste() {
  ++paste_;
  if (paste_ == 0) paste_ = 1;
}

void KeyQueue::PushPasted(std::string_view text) {
  if (paste_ == 0) StartPaste();
  for (char c : text) entries_.push_back({static_cast<uint8_t>(c), paste_});
}

bool KeyQueue::DropUntaken(PasteUse use) {
  while (!entries_.empty()) {
    Entry& front = entries_.front();
    if (front.paste == 0) return true;
    bool drop = front.paste == cutPaste_ || use == PasteUse::None;
    if (!drop && use == PasteUse::Line) {
      if (front.byte == '\r') {
        cutPaste_ = front.paste;
        drop = true;
      } else if (front.byte == '\t') {
        front.byte = ' ';
      }
    }
    if (!drop) return true;
    entries_.pop_front();
  }
  return false;
}

bool KeyQueue::PasteAhead() {
  return DropUntaken(PasteUse::Text) && entries_.front().paste != 0;
}

bool KeyQueue::Ready(PasteUse use) {
  // Keys only: a typed key anywhere behind pasted text will do; the paste
  // stays until a reader takes or drops it.
  if (use == PasteUse::None) return typed_ > 0;
  return DropUntaken(use);
}

uint8_t KeyQueue::Take(PasteUse use, bool* pasted) {
  if (pasted != nullptr) *pasted = false;
  if (!DropUntaken(use)) return 0;
  Entry front = entries_.front();
  entries_.pop_front();
  if (front.paste == 0) --typed_;
  if (pasted != nullptr) *pasted = front.paste != 0;
  return front.byte;
}
