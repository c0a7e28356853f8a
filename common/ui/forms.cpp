/*
 * Edits values in place in a text window and runs whole forms of such fields. EditLine holds the
 * keyboard and mouse loop; the typed editors turn their value into a string, pass it through
 * EditLine and convert the result back. RunForm picks a field, EditField calls the editor for its
 * kind, and the key that comes back decides which field is next or whether the form ends. A
 * FieldClicks object shared by RunForm and EditLine carries a click from the field being left to
 * the one it hit.
 */
#include "common/ui/forms.h"

#include <algorithm>

#include "common/host/crt.h"
#include "common/ui/dialogs.h"
#include "common/ui/strings.h"

namespace {

CharSet Range(int from, int to) {
  CharSet set;
  for (int c = from; c <= to; ++c) set.set(c);
  return set;
}

CharSet Of(std::string_view chars) {
  CharSet set;
  // The cast matters where char is signed: E1h would otherwise turn into a negative, out-of-range
  // bit index.
  for (char c : chars) set.set(static_cast<uint8_t>(c));
  return set;
}

constexpr char kDigits[] = "0123456789";
// A frame without a visible title while the window is active.
constexpr char kBlankTitle[] = "\xCD";

bool EndsEdit(KeyCode key) {
  return key == KeyEnter || key == KeyEsc || key == KeyDown || key == KeyUp || key == KeyF1 ||
         key == KeyMouse;
}

// Unlike EndsEdit this leaves out F1: EditLine hands F1 back, and the path and file-name editors
// use it to open their dialog and then go on editing.
bool EndsDialogField(KeyCode key) {
  return key == KeyEnter || key == KeyEsc || key == KeyDown || key == KeyUp || key == KeyMouse;
}

bool IsClick(const MouseEvent& mouse) {
  return mouse.kind == MouseEvent::Click || mouse.kind == MouseEvent::DoubleClick;
}

std::string NumberText(uint16_t n) {
  return std::to_string(n);
}

std::string FlagText(uint8_t f) {
  // Any value other than 1 shows as a blank, and EditFlag then stores it back as 0 unless "*" is
  // entered.
  return f == 1 ? "*" : " ";
}

// Only the pointer that belongs to the field's kind is dereferenced, so it must be set; the field
// makers below do that.
void EditField(const FormField& f, uint8_t attr, KeyCode& key, FieldClicks* clicks) {
  switch (f.kind) {
    case FieldKind::Text:
      EditText(*f.text, f.x, f.y, f.visibleWidth, f.maxLen, attr, key, clicks);
      break;
    case FieldKind::Line:
      EditLine(*f.text, *f.chars, f.x, f.y, f.visibleWidth, f.maxLen, attr, key, clicks);
      break;
    case FieldKind::Number:
      EditNumber(*f.number, f.x, f.y, f.maxLen, attr, key, clicks);
      break;
    case FieldKind::Flag:
      EditFlag(*f.flag, f.x, f.y, attr, key, clicks);
      break;
    case FieldKind::Path:
      EditPath(*f.text, f.x, f.y, f.visibleWidth, f.maxLen, attr, f.listAttr, f.listSelectedAttr,
               key, clicks);
      break;
    case FieldKind::FileName:
      EditFileName(*f.text, f.x, f.y, attr, f.listAttr, f.listSelectedAttr, f.directory, f.mask,
                   key, clicks);
      break;
  }
}

// The field of the form whose cells hold x, y of the window's interior, or -1.
int FieldAt(const Form& form, int x, int y) {
  for (std::size_t j = 0; j < form.fields.size(); ++j) {
    const FormField& f = form.fields[j];
    // The right edge is exclusive: a field at x = 10 of width 12 covers columns 10 to 21. If
    // fields overlap, the earlier one in the table wins.
    if (y == f.y && x >= f.x && x < f.x + f.visibleWidth) return static_cast<int>(j);
  }
  return -1;
}

// The value as the field's editor shows it.
std::string ShownValue(const FormField& f) {
  switch (f.kind) {
    case FieldKind::Number:
      return PadRight(NumberText(*f.number), f.maxLen);
    case FieldKind::Flag:
      return FlagText(*f.flag);
    case FieldKind::FileName:
      return PadRight(*f.text, 12);
    default:
      return PadRight(*f.text, f.visibleWidth);
  }
}

}  // namespace

const CharSet& PrintableChars() {
  // The set is built on the first call and lives until the program ends, so a FormField may keep
  // its address.
  static const CharSet set = Range(0x20, 0x9A) | Of("\xE1");
  return set;
}
const CharSet& DigitChars() {
  static const CharSet set = Of(kDigits);
  return set;
}
const CharSet& FlagChars() {
  static const CharSet set = Of(" *");
  return set;
}
const CharSet& FileNameChars() {
  static const CharSet set = Of(" .") | Of(kDigits) | Range('A', 'Z') | Range('a', 'z');
  return set;
}
const CharSet& PrinterCodeChars() {
  static const CharSet set = Of(" ") | Of(kDigits);
  return set;
}
const CharSet& SeparatorChars() {
  static const CharSet set = Range(0x20, 0xFE);
  return set;
}

void EditLine(std::string& s, const CharSet& allowed, uint8_t x, uint8_t y, uint8_t visibleWidth,
              uint8_t maxLen, uint8_t attr, KeyCode& key, FieldClicks* clicks) {
  TextAttr = attr;
  // A text longer than the field is edited as it comes: the field grows to it.
  if (s.size() < maxLen) s.resize(maxLen, ' ');
  const std::size_t length = s.size();
  // Copied after the padding, so that restoring it on Esc keeps s at its fixed length.
  const std::string entryValue = s;
  const int width = visibleWidth;
  int offset = 0;  // characters scrolled out at the left
  int cursor = 1;  // 1 ... width
  // While this is true, a typed character replaces the whole value instead of being inserted.
  bool firstKey = true;
  bool escArmed = false;

  // A click on the field puts the cursor on the clicked cell.
  auto clickInField = [&](const MouseEvent& mouse) {
    int mx = 0;
    int my = 0;
    if (!IsClick(mouse) || !MouseInWindow(mouse, mx, my)) return false;
    if (my != y || mx < x || mx >= x + width) return false;
    // For a field at x = 10, a click in column 12 gives cursor 3. Clearing firstKey keeps the old
    // value, since a click means it is to be corrected, not replaced.
    cursor = mx - x + 1;
    firstKey = false;
    return true;
  };
  // The click that led to this field sets the cursor once and is then erased, so a later edit with
  // the same object, as after F1 in EditPath, does not use it again.
  if (clicks != nullptr) {
    clickInField(clicks->click);
    clicks->click = MouseEvent{};
  }

  auto right = [&] {
    // The cursor moves to the right edge first, then the text scrolls. With width 5 and length 8
    // the offset stops at 3, so the cursor ends on the eighth character, not behind it.
    if (cursor + 1 <= width) {
      ++cursor;
    } else if (static_cast<std::size_t>(offset + width + 1) <= length) {
      ++offset;
    }
  };

  // A character key: inserted at the cursor when the field takes it.
  auto type = [&](uint8_t ch) {
    // Disarmed before the character is checked, so even a refused one makes the next Esc restore
    // again.
    escArmed = false;
    if (!allowed.test(ch)) return;
    if (firstKey) s.assign(length, ' ');
    const std::size_t p = static_cast<std::size_t>(offset + cursor);  // 1-based, in s
    if (p <= length) {
      // The text behind the cursor moves right and its last character falls off. At the last
      // position the new character therefore replaces the old one.
      s.insert(s.begin() + static_cast<std::ptrdiff_t>(p - 1), static_cast<char>(ch));
      s.pop_back();
    }
    right();
  };

  do {
    GotoXY(x, y);
    CrtWrite(PadRight(std::string_view(s).substr(std::min<std::size_t>(offset, length)), width));
    GotoXY(x + cursor - 1, y);
    const std::size_t p = static_cast<std::size_t>(offset + cursor);  // 1-based, in s

    // A paste enters its first line as typed characters: no pasted byte
    // ends the edit or acts as a key.
    bool pasted = false;
    MouseEvent mouse;
    key = ReadKeyCodeOrPaste(PasteUse::Line, pasted, &mouse);
    if (pasted) {
      // The first pasted character may still replace the old value; the ones after it are
      // inserted, because firstKey is cleared below.
      type(static_cast<uint8_t>(key));
      // continue jumps to the loop condition, which tests key; zero keeps a pasted byte from being
      // taken for an ending key.
      key = 0;
      firstKey = false;
      continue;
    }
    if (key == KeyMouse) {
      int mx = 0;
      int my = 0;
      // The field's own cells are tried first. For another field, endsEdit also makes RunForm note
      // which one was hit, and key stays KeyMouse to tell the caller why the edit ended.
      if (!clickInField(mouse) && clicks != nullptr && clicks->endsEdit && IsClick(mouse) &&
          MouseInWindow(mouse, mx, my) && clicks->endsEdit(mx, my)) {
        clicks->click = mouse;
        break;  // the form goes to the clicked field
      }
      key = 0;
      continue;
    }
    switch (key) {
      case KeyEsc:
        // The first Esc is reported as KeyRestored so that the loop goes on. With escArmed set,
        // the next one stays KeyEsc and ends the edit. Cursor and delete keys in between do not
        // disarm it.
        if (!escArmed) {
          s = entryValue;
          offset = 0;
          cursor = 1;
          escArmed = true;
          key = KeyRestored;
        }
        break;
      case KeyRight:
        right();
        break;
      case KeyLeft:
        if (cursor >= 2) {
          --cursor;
        } else if (offset >= 1) {
          --offset;
        }
        break;
      case KeyEnd: {
        // Puts the cursor on the last non-blank character. With width 5 and "ABCDEFG", used is 7,
        // so offset 2 and cursor 5 point at "G"; an empty field gives cursor 1.
        int used = static_cast<int>(TrimRight(s).size());
        if (used > width) {
          offset = used - width;
          cursor = width;
        } else {
          offset = 0;
          cursor = used == 0 ? 1 : used;
        }
        break;
      }
      case KeyHome:
        offset = 0;
        cursor = 1;
        break;
      case KeyDel:
        // The appended blank makes up for the erased character and keeps the length fixed.
        if (p <= length) {
          s.erase(p - 1, 1);
          s += ' ';
        }
        break;
      case KeyBackspace:
        // Erases the character left of the cursor: p is 1-based, so p = 4 removes index 2. At the
        // left edge of a scrolled text it only scrolls back by one and erases nothing.
        if (cursor >= 2) {
          if (p - 1 <= length) {
            s.erase(p - 2, 1);
            s += ' ';
          }
          --cursor;
        } else if (offset >= 1) {
          --offset;
        }
        break;
      default:
        type(static_cast<uint8_t>(key & 0xFF));
        break;
    }
    // Any key handled by the switch ends the replace mode, so after Right, or after a refused
    // character, typing inserts into the old value.
    firstKey = false;
  } while (!EndsEdit(key));
  s = TrimRight(s);
}

void EditText(std::string& s, uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen,
              uint8_t attr, KeyCode& key, FieldClicks* clicks) {
  EditLine(s, PrintableChars(), x, y, visibleWidth, maxLen, attr, key, clicks);
}

uint16_t NumberFieldValue(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    // A blank after the first digit also gives 0. That can come up although the field takes digits
    // only: moving right past the text before typing leaves blanks inside, as in "12 3".
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checked after each digit, so value never exceeds 65535 * 10 + 9 before the test and cannot
    // wrap. "65535" is accepted, "65536" gives 0.
    if (value > 0xFFFF) return 0;
  }
  return static_cast<uint16_t>(value);
}

void EditNumber(uint16_t& n, uint8_t x, uint8_t y, uint8_t digits, uint8_t attr, KeyCode& key,
                FieldClicks* clicks) {
  std::string s = NumberText(n);
  EditLine(s, DigitChars(), x, y, digits, digits, attr, key, clicks);
  // Written back on any ending key, Esc included.
  n = NumberFieldValue(s);
}

void EditFlag(uint8_t& f, uint8_t x, uint8_t y, uint8_t attr, KeyCode& key, FieldClicks* clicks) {
  std::string s = FlagText(f);
  EditLine(s, FlagChars(), x, y, 1, 1, attr, key, clicks);
  // EditLine trims its result, so a blank comes back as an empty string and gives 0.
  f = s == "*" ? 1 : 0;
}

void PromptLine(std::string_view prompt, std::string& s, uint8_t x, uint8_t y, uint8_t visibleWidth,
                uint8_t maxLen, uint8_t windowAttr, uint8_t fieldAttr, KeyCode& key) {
  // The 5 extra columns are two frame sides and three blanks: before the prompt, between prompt
  // and field, and after the field. A prompt of 5 with a field of 10 gives width 20 and puts the
  // field in columns 8 to 17 of 18.
  WindowHandle w = OpenWindow(x, y, static_cast<uint8_t>(visibleWidth + prompt.size() + 5), 3,
                              windowAttr, kBlankTitle);
  ClrScr();
  GotoXY(2, 1);
  CrtWrite(prompt);
  EditLine(s, PrintableChars(), static_cast<uint8_t>(prompt.size() + 3), 1, visibleWidth, maxLen,
           fieldAttr, key);
}

void EditPath(std::string& s, uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen,
              uint8_t attr, uint8_t treeAttr, uint8_t treeSelectedAttr, KeyCode& key,
              FieldClicks* clicks) {
  do {
    EditLine(s, PrintableChars(), x, y, visibleWidth, maxLen, attr, key, clicks);
    if (key == KeyF1) {
      std::string chosen;
      PathTreeDialog(chosen, treeAttr, treeSelectedAttr);
      // Leaving the dialog without a choice keeps the typed text. A choice becomes the starting
      // value of the next EditLine, so the first Esc there returns to it.
      if (!chosen.empty()) s = chosen;
    }
  } while (!EndsDialogField(key));
}

void EditFileName(std::string& s, uint8_t x, uint8_t y, uint8_t attr, uint8_t listAttr,
                  uint8_t listSelectedAttr, std::string_view directory, std::string_view mask,
                  KeyCode& key, FieldClicks* clicks) {
  do {
    // One character more than the field shows is kept, so that a name typed
    // too long comes back too long, not cut into another name.
    EditLine(s, FileNameChars(), x, y, 12, kFileNameTyped, attr, key, clicks);
    if (key == KeyF1) {
      std::string chosen;
      FileListDialog(chosen, directory, mask, listAttr, listSelectedAttr);
      // FitsFileNameField lets through at most 8 + 1 + 3 = 12 characters, so the cut does not
      // alter a name from the list.
      if (!chosen.empty()) s = CutTo(chosen, 12);
    }
  } while (!EndsDialogField(key));
}

// ---------------------------------------------------------------- forms

FormField TextField(uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen, std::string& s) {
  FormField f;
  f.kind = FieldKind::Text;
  f.x = x;
  f.y = y;
  f.visibleWidth = visibleWidth;
  f.maxLen = maxLen;
  // The field points at the caller's string, which must outlive the form; the editors change it
  // directly.
  f.text = &s;
  return f;
}

FormField LineField(uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen,
                    const CharSet& chars, std::string& s) {
  FormField f = TextField(x, y, visibleWidth, maxLen, s);
  f.kind = FieldKind::Line;
  // Only the address is kept, so chars must not be a temporary. The sets returned by the functions
  // above are suitable.
  f.chars = &chars;
  return f;
}

FormField NumberField(uint8_t x, uint8_t y, uint8_t digits, uint16_t& n) {
  FormField f;
  f.kind = FieldKind::Number;
  f.x = x;
  f.y = y;
  // RunForm finds a clicked field by visibleWidth, so it has to be set although EditNumber is
  // given maxLen only.
  f.visibleWidth = digits;
  f.maxLen = digits;
  f.number = &n;
  return f;
}

FormField FlagField(uint8_t x, uint8_t y, uint8_t& flag) {
  FormField f;
  f.kind = FieldKind::Flag;
  f.x = x;
  f.y = y;
  f.visibleWidth = 1;
  f.maxLen = 1;
  f.flag = &flag;
  return f;
}

FormField PathField(uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen, uint8_t treeAttr,
                    uint8_t treeSelectedAttr, std::string& s) {
  FormField f = TextField(x, y, visibleWidth, maxLen, s);
  f.kind = FieldKind::Path;
  f.listAttr = treeAttr;
  f.listSelectedAttr = treeSelectedAttr;
  return f;
}

FormField FileNameField(uint8_t x, uint8_t y, uint8_t listAttr, uint8_t listSelectedAttr,
                        std::string directory, std::string mask, std::string& s) {
  // The 12 serves for display and click tests; the editor uses its own limit, kFileNameTyped, to
  // keep one character more.
  FormField f = TextField(x, y, 12, 12, s);
  f.kind = FieldKind::FileName;
  f.listAttr = listAttr;
  f.listSelectedAttr = listSelectedAttr;
  f.directory = std::move(directory);
  f.mask = std::move(mask);
  return f;
}

KeyCode RunForm(const Form& form) {
  WindowHandle w = OpenWindow(form.x, form.y, form.width, form.height, form.attr, form.title);
  ClrScr();
  for (const FormLabel& label : form.labels) {
    GotoXY(label.x, label.y);
    CrtWrite(label.text);
  }
  // A field's value as the form shows it when it opens.
  auto showValue = [&form](const FormField& f) {
    TextAttr = form.fieldAttr;
    GotoXY(f.x, f.y);
    if (f.show) {
      f.show();
    } else {
      CrtWrite(ShownValue(f));
    }
    // Back to the form's colour, so that a field's colour does not leak into what is written next.
    TextAttr = form.attr;
  };
  for (const FormField& f : form.fields) showValue(f);

  // A form without fields skips the loop and returns KeyEsc.
  KeyCode key = KeyEsc;
  const std::size_t count = form.fields.size();
  std::size_t i = 0;
  int clicked = -1;  // the field a click went to
  FieldClicks clicks;
  clicks.endsEdit = [&](int x, int y) {
    clicked = FieldAt(form, x, y);
    // A click on the field being edited does not count here, as EditLine handles it by moving the
    // cursor.
    return clicked >= 0 && static_cast<std::size_t>(clicked) != i;
  };
  while (count > 0) {
    const FormField& f = form.fields[i];
    // Has to leave the form window active, because the editors place the cursor relative to the
    // current window.
    if (form.showHelp) form.showHelp(w.get(), f.help);
    EditField(f, form.fieldAttr, key, &clicks);
    if (f.afterEdit) {
      // The check may have changed what was typed: show what is stored, the
      // way the field's editor shows it.
      f.afterEdit();
      // Runs after Esc and Enter too, since the loop ends only further down.
      TextAttr = form.fieldAttr;
      GotoXY(f.x, f.y);
      CrtWrite(ShownValue(f));
      TextAttr = form.attr;
    }
    if (key == KeyDown) i = (i + 1) % count;
    // count is added before subtracting because i is unsigned: with 3 fields, Up from field 0
    // gives (0 + 3 - 1) % 3 = 2.
    if (key == KeyUp) i = (i + count - 1) % count;
    // KeyMouse comes back only after endsEdit returned true, so clicked is a valid index here.
    if (key == KeyMouse) i = static_cast<std::size_t>(clicked);
    if (key == KeyEnter || key == KeyEsc) break;
  }
  CloseWindow(w);
  // Esc does not take back fields already left, whose values are stored by then. A caller that
  // wants to cancel must keep copies and check the returned key.
  return key;
}
