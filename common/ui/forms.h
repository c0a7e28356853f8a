// Input fields and forms. Every text entry goes through EditLine, a
// single-line field editor that edits a string in place inside a fixed-width
// field, takes only the characters of the set it is given and returns the
// key that ended the edit. The typed editors give their character set. A
// form is a table of fields run by RunForm: labels and values are written
// once, then one field at a time is edited and Down/Up move between fields.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/keyboard.h"
#include "common/ui/window.h"

using CharSet = std::bitset<256>;

// 20h-9Ah and E1h: blank, ASCII printable, the accented letters of CP437 up
// to and including the umlauts, sharp s.
const CharSet& PrintableChars();
const CharSet& DigitChars();        // "0"-"9"
const CharSet& FlagChars();         // blank and "*"
const CharSet& FileNameChars();     // blank, ".", "0"-"9", "A"-"Z", "a"-"z"
const CharSet& PrinterCodeChars();  // blank and "0"-"9"
const CharSet& SeparatorChars();    // 20h-FEh

// Clicks while a field of a form is edited. endsEdit tells whether a cell
// of the text window (1-based) is one of another field: a click there ends
// the edit with KeyMouse and is kept in `click`. A click kept there when an
// edit starts places the cursor, if it lies on that field, and is used up.
struct FieldClicks {
  std::function<bool(int x, int y)> endsEdit;
  MouseEvent click;
};

// Edits s at column x, row y of the current text window, taking the
// characters of allowed only, showing
// visibleWidth characters of a field of maxLen characters, in attr. On
// return s has no trailing blanks and key is KeyEnter, KeyEsc, KeyDown, KeyUp
// or KeyF1. The first Esc restores the value s had on entry and the edit goes
// on; a second Esc (with no typed character in between) ends it. The first
// typed character replaces the old value. A click on the field places the
// cursor there (the next typed character is inserted there); with `clicks`,
// a click on another field ends the edit (key KeyMouse, see FieldClicks).
void EditLine(std::string& s, const CharSet& allowed, uint8_t x, uint8_t y, uint8_t visibleWidth,
              uint8_t maxLen, uint8_t attr, KeyCode& key, FieldClicks* clicks = nullptr);
// Printable characters.
void EditText(std::string& s, uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen,
              uint8_t attr, KeyCode& key, FieldClicks* clicks = nullptr);
// A number of up to `digits` digits; an empty field gives 0.
void EditNumber(uint16_t& n, uint8_t x, uint8_t y, uint8_t digits, uint8_t attr, KeyCode& key,
                FieldClicks* clicks = nullptr);
// A yes/no flag shown as "*" (1) or a blank (0).
void EditFlag(uint8_t& f, uint8_t x, uint8_t y, uint8_t attr, KeyCode& key,
              FieldClicks* clicks = nullptr);
// A framed one-line box (x, y = 0: centred) with the prompt and a field.
void PromptLine(std::string_view prompt, std::string& s, uint8_t x, uint8_t y, uint8_t visibleWidth,
                uint8_t maxLen, uint8_t windowAttr, uint8_t fieldAttr, KeyCode& key);
// A directory path; F1 opens the directory-tree dialog, whose choice
// replaces the value. Ends on Enter, Esc, Down or Up (or KeyMouse).
void EditPath(std::string& s, uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen,
              uint8_t attr, uint8_t treeAttr, uint8_t treeSelectedAttr, KeyCode& key,
              FieldClicks* clicks = nullptr);
// A file name of up to 12 characters, shown in 12 columns; F1 opens the
// file list of directory + mask, whose choice (cut to 12) replaces the
// value. A 13th character typed stays in the value (the field scrolls), so
// that the caller can tell a name typed too long and refuse it; what is
// typed beyond that is lost. Ends on Enter, Esc, Down or Up (or KeyMouse).
constexpr uint8_t kFileNameTyped = 13;
void EditFileName(std::string& s, uint8_t x, uint8_t y, uint8_t attr, uint8_t listAttr,
                  uint8_t listSelectedAttr, std::string_view directory, std::string_view mask,
                  KeyCode& key, FieldClicks* clicks = nullptr);

// Decimal value of a number field's text: leading blanks are skipped; a text
// that is empty gives 0, as does one with anything but digits after them or
// a value above 65535.
uint16_t NumberFieldValue(std::string_view text);

// ---------------------------------------------------------------- forms

enum class FieldKind { Text, Line, Number, Flag, Path, FileName };

struct FormField {
  FieldKind kind = FieldKind::Text;
  uint8_t x = 0, y = 0;  // position in the form window's interior
  uint8_t visibleWidth = 0;
  uint8_t maxLen = 0;              // Number: the digits
  std::string* text = nullptr;     // Text, Line, Path, FileName
  uint16_t* number = nullptr;      // Number
  uint8_t* flag = nullptr;         // Flag
  const CharSet* chars = nullptr;  // Line: the characters it takes
  // Path: colours of the tree dialog; FileName: colours of the file list,
  // which lists directory + mask.
  uint8_t listAttr = 0, listSelectedAttr = 0;
  std::string directory, mask;
  std::string help;  // passed to the form's help display before the field is edited
  // Applied after each edit of the field (ranges, upper-casing, ...).
  std::function<void()> afterEdit;
  // Writes the current value when the form opens (cursor at the field, field
  // colour set); by default the value as the field's editor shows it.
  std::function<void()> show;
};

// Field makers; the rest of a field (help, afterEdit, show) is set on the result.
FormField TextField(uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen, std::string& s);
FormField LineField(uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen,
                    const CharSet& chars, std::string& s);
FormField NumberField(uint8_t x, uint8_t y, uint8_t digits, uint16_t& n);
FormField FlagField(uint8_t x, uint8_t y, uint8_t& f);
FormField PathField(uint8_t x, uint8_t y, uint8_t visibleWidth, uint8_t maxLen, uint8_t treeAttr,
                    uint8_t treeSelectedAttr, std::string& s);
FormField FileNameField(uint8_t x, uint8_t y, uint8_t listAttr, uint8_t listSelectedAttr,
                        std::string directory, std::string mask, std::string& s);

struct FormLabel {
  uint8_t x = 0, y = 0;
  std::string text;
};

struct Form {
  uint8_t x = 0, y = 0;  // 0: centred
  uint8_t width = 0, height = 0;
  uint8_t attr = 0;  // window and labels
  std::string title;
  uint8_t fieldAttr = 0;
  std::vector<FormLabel> labels;  // the legend included
  std::vector<FormField> fields;
  // Shows a field's help text (the status line), then makes the form window
  // active again. None: the form shows no help.
  std::function<void(Window* formWindow, const std::string& help)> showHelp;
};

// Opens and clears the form window, writes the labels and the current
// values, then edits field after field starting with the first: Down goes
// to the next (after the last, the first), Up to the previous (before the
// first, the last), a click on a field goes to that field (its cursor where
// clicked), any other key edits the same field again, until Enter or Esc.
// Each field writes its value back when it is left. Closes the window and
// returns the key that ended the form (KeyEnter or KeyEsc).
KeyCode RunForm(const Form& form);
