/*
 * Reads search and replace requests on the prompt row and carries them out on the lines of the
 * text. The prompts fill search text, replacement and options in the settings, which stay there so
 * that a repeat can run without asking. Finding and replacing share SearchText: it writes the line
 * buffer back, because it reads the stored lines, and on a match moves the view there and loads
 * that line. ReplaceMatch then edits the loaded buffer, and the next SearchText goes on from the
 * cursor column, so each step must leave the cursor where the search should resume.
 */
#include "zweig/editor/editor_find.h"

#include <algorithm>
#include <cstdint>

#include "common/host/crt.h"
#include "common/ui/keyboard.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_commands.h"
#include "zweig/editor/editor_view.h"

namespace {

constexpr uint8_t kCtrlR = KeyCtrl('R');
constexpr uint8_t kCtrlU = KeyCtrl('U');
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
// Time between two moves of the cursor while the replace question waits, so
// that the cursor blinks between question and match.
constexpr int kBlinkMilliseconds = 250;

const char kSearchPrompt[] = "Suchen: ";
const char kReplacePrompt[] = "Ersetzen durch: ";
const char kOptionsPrompt[] = "Options: ";
const char kNotFound[] = "Suchbegriff nicht gefunden <ESC> ";
// Its 16 characters put kQuestionEndColumn at 17; the two change together.
const char kReplaceQuestion[] = "Ersetzen (J/N)? ";
// Window column just behind the replace question.
constexpr int kQuestionEndColumn = 17;

// Writes a prompt at column 1 of the prompt row and clears the rest of it;
// the cursor stays behind the prompt.
void WritePrompt(std::string_view text) {
  GotoXY(1, 1);
  CrtWrite(text);
  ClrEol();
}

void ShowNotFound(Editor& ed) {
  WritePrompt(kNotFound);
  while (ReadEditorKey(ed) != kEsc) {
  }
}

uint8_t UpperCase(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch;
}

uint8_t FoldCase(uint8_t ch, bool ignoreCase) {
  if (ignoreCase && ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 32);
  return ch;
}

}  // namespace

SearchOptions DecodeSearchOptions(std::string_view letters) {
  SearchOptions options;
  for (char c : letters) {
    auto ch = static_cast<uint8_t>(c);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
    switch (ch) {
      case 'B':
        options.backward = true;
        break;
      case 'G':
        options.global = true;
        break;
      case 'N':
        options.noQuery = true;
        break;
      case 'U':
        options.ignoreCase = true;
        break;
      case 'W':
        options.wholeWords = true;
        break;
      default:
        break;
    }
  }
  return options;
}

int FindForward(std::string_view pattern, std::string_view text, int from, bool ignoreCase) {
  const int textLength = static_cast<int>(text.size());
  const int patternLength = static_cast<int>(pattern.size());
  if (patternLength == 0) return from >= 1 && from <= textLength + 1 ? from : 0;
  // Last possible start: 10 characters of text and a pattern of 3 give 8. A pattern longer than
  // the text gives 0 or less, and the loop does not run.
  const int last = textLength - patternLength + 1;
  for (int p = std::max(from, 1); p <= last; ++p) {
    int i = 0;
    while (i < patternLength && FoldCase(static_cast<uint8_t>(text[p - 1 + i]), ignoreCase) ==
                                    FoldCase(static_cast<uint8_t>(pattern[i]), ignoreCase)) {
      ++i;
    }
    if (i == patternLength) return p;
  }
  return 0;
}

int FindBackward(std::string_view pattern, std::string_view text, int limit, bool ignoreCase) {
  // Matters for an empty pattern, which would otherwise count as ending at column 0 and be found;
  // a longer one cannot end there.
  if (limit == 0) return 0;
  const int patternLength = static_cast<int>(pattern.size());
  int result = 0;
  int p = FindForward(pattern, text, 1, ignoreCase);
  // The limit applies to the match's end: "ab" in "abab" with limit 3 gives 1, because the match
  // at 3 ends at 4. Going on from p + 1 lets overlapping matches count.
  while (p != 0 && p + patternLength - 1 <= limit) {
    result = p;
    p = FindForward(pattern, text, p + 1, ignoreCase);
  }
  return result;
}

void ReadPromptString(Editor& ed, std::string& target) {
  // A paste enters its first line; none of it is a key.
  bool pasted = false;
  uint8_t key = ReadEditorKeyOrPaste(ed, PasteUse::Line, pasted);
  if (!pasted && (key == 7 || key == kBackspace || key == 10 || key == kEnter || key == 26)) {
    target.clear();
    return;
  }
  if (pasted || key != kCtrlR) target.assign(1, static_cast<char>(key));
  CrtWrite(target);
  // The length is tested only after a key, so a kept value of full length can still be shortened
  // with Backspace; otherwise the input ends by itself once 32 characters are reached.
  do {
    key = ReadEditorKeyOrPaste(ed, PasteUse::Line, pasted);
    if (pasted) {
      if (key >= 32 && target.size() < kMaxPromptLength) {
        target.push_back(static_cast<char>(key));
        CrtWrite(std::string_view(target).substr(target.size() - 1));
      }
      // Keeps a pasted 13 from ending the input in the loop test.
      key = 0;
    } else if (key >= 32) {
      if (target.size() < kMaxPromptLength) {
        target.push_back(static_cast<char>(key));
        CrtWrite(std::string_view(target).substr(target.size() - 1));
      }
    } else if (key == kBackspace && !target.empty()) {
      target.pop_back();
      CrtWrite("\x08 \x08");
    }
  } while (key != kEnter && target.size() < kMaxPromptLength);
  // The answer ran past the end of the prompt row and wrote over rows below, so the window is
  // drawn again.
  if (WhereY() != 1) {
    WriteBack(ed);
    RedrawAll(ed);
  }
}

void ReadSearchOptions(Editor& ed) {
  WritePrompt(kOptionsPrompt);
  ReadPromptString(ed, ed.settings.optionText);
  ed.settings.options = DecodeSearchOptions(ed.settings.optionText);
}

bool SearchText(Editor& ed) {
  WriteBack(ed);
  const std::string& pattern = ed.settings.searchText;
  const SearchOptions& options = ed.settings.options;
  const int patternLength = static_cast<int>(pattern.size());
  EditPosition& position = *ed.view.position;
  // The search runs on local copies, so a failed one leaves cursor and current line where they
  // were.
  EditorLine* l = ed.view.current;
  int c = position.column;
  int r = position.row;
  int n = position.line;
  // A backward match must end left of the cursor; from column 1 the limit is 0, which leads on to
  // the previous line.
  if (options.backward) --c;
  bool accepted = false;
  while (l != nullptr && !accepted) {
    const std::string_view text = LineString(l->text);
    const int textLength = static_cast<int>(text.size());
    c = options.backward ? FindBackward(pattern, text, c, options.ignoreCase)
                         : FindForward(pattern, text, c, options.ignoreCase);
    if (c == 0) {
      if (options.backward) {
        l = l->prev;
        c = kMaxLineLength;
        --n;
        if (r > 1) --r;
      } else {
        l = l->next;
        c = 1;
        ++n;
        ++r;
      }
      continue;
    }
    accepted = true;
    if (options.wholeWords) {
      // c counts from 1, so text[c - 2] stands before the match and text[c + patternLength - 1]
      // behind it. For "an" in "man an" the match at 2 fails because of the m; the one at 5 has a
      // blank before it and the line's end behind it.
      if (c > 1 && IsWordCharacter(static_cast<uint8_t>(text[c - 2]))) {
        accepted = false;
      }
      if (textLength >= c + patternLength &&
          IsWordCharacter(static_cast<uint8_t>(text[c + patternLength - 1]))) {
        accepted = false;
      }
    }
    // Forward the search resumes one column further; backward the new limit admits only matches
    // that end before the rejected one starts.
    if (!accepted) c += options.backward ? -1 : 1;
  }
  if (!accepted) return false;
  position.column = c;
  position.row = std::min(r, ed.view.lastCursorRow);
  ed.view.current = l;
  position.line = n;
  LoadLine(ed);
  if (c > ed.view.hOffset + ed.view.width) {
    ed.view.hOffset = c - ed.view.width;
  } else if (c <= ed.view.hOffset) {
    // Makes the match's first column the leftmost cell: with offset 40 and a match at 11 the
    // offset becomes 10.
    ed.view.hOffset = c - 1;
  }
  if (ed.settings.replaceDisplay) RedrawAll(ed);
  return true;
}

void RunFind(Editor& ed, bool withPrompts) {
  bool search = true;
  if (withPrompts) {
    WritePrompt(kSearchPrompt);
    ReadPromptString(ed, ed.settings.searchText);
    search = !ed.settings.searchText.empty();
    if (search) ReadSearchOptions(ed);
  }
  if (search) {
    if (SearchText(ed)) {
      if (!ed.settings.options.backward) {
        // Behind the match, so that a repeat finds the next one; a backward search already looks
        // only left of the cursor.
        ed.view.position->column += static_cast<int32_t>(ed.settings.searchText.size());
      }
    } else {
      ShowNotFound(ed);
    }
  }
  RestorePromptRow(ed);
  ed.settings.lastSearchWasReplace = false;
}

namespace {

// Waits for J, N or Ctrl-U while the cursor blinks between the question and
// the match; returns the answer upper-cased.
uint8_t AskReplace(Editor& ed) {
  WritePrompt(kReplaceQuestion);
  bool atMatch = false;
  for (;;) {
    if (KeyPressedWithin(kBlinkMilliseconds)) {
      const uint8_t answer = UpperCase(ReadEditorKey(ed));
      if (answer == 'J' || answer == 'N' || answer == kCtrlU) return answer;
      continue;
    }
    atMatch = !atMatch;
    if (atMatch) {
      GotoXY(ed.view.position->column - ed.view.hOffset,
             ed.view.statusOffset + ed.view.position->row);
    } else {
      GotoXY(kQuestionEndColumn, 1);
    }
  }
}

// Replaces the match under the cursor in the line buffer (cut at 255).
// False, with the line as it was, when the change would find no room.
bool ReplaceMatch(Editor& ed) {
  if (!RoomForLineEdit(ed)) return false;
  EditPosition& position = *ed.view.position;
  std::string& line = ed.view.lineBuffer;
  const std::size_t at = position.column - 1u;
  line.replace(at, ed.settings.searchText.size(), ed.settings.replaceText);
  if (line.size() > static_cast<std::size_t>(kMaxLineLength)) {
    line.resize(kMaxLineLength);
  }
  // Forward, the replacement must be skipped: with "a" replaced by "aa" a global run would keep
  // finding its own result. Backward, the cursor stays at the match's start, and the next search
  // looks left of it.
  if (!ed.settings.options.backward) {
    // Behind the replacement, but never beyond one past the longest line
    // when the replacement was cut.
    const int behind = position.column + static_cast<int>(ed.settings.replaceText.size());
    position.column = std::min(behind, kMaxEditColumn);
  }
  if (ed.settings.replaceDisplay) RedrawLineFrom(ed, ed.view.hOffset + 1);
  return true;
}

// Searches and replaces with the stored values; Ctrl-U at the question ends
// at the current match.
void ReplaceOccurrences(Editor& ed) {
  const SearchOptions& options = ed.settings.options;
  if (options.global) {
    if (options.backward) {
      TextEnd(ed);
    } else {
      TextStart(ed);
    }
  }
  bool found = SearchText(ed);
  ed.settings.replaceDisplay = true;
  if (!found) ShowNotFound(ed);
  while (found) {
    uint8_t answer = 0;
    if (!options.noQuery) {
      answer = AskReplace(ed);
    } else if (KeyPressed()) {
      // A key pressed during a run without questions turns the display off for the rest of it;
      // Ctrl-U ends the run as well.
      answer = ReadEditorKey(ed);
      ed.settings.replaceDisplay = false;
    }
    // Returns past the final jump to the text's start or end, so the cursor stays at this match.
    if (answer == kCtrlU) return;
    if (options.noQuery || answer == 'J') {
      if (!ReplaceMatch(ed)) break;  // no memory left for the changed line
    } else if (!options.backward) {
      // A declined match is still in the text; without this step the next forward search would
      // find it again at the same column.
      ++ed.view.position->column;
    }
    found = options.global && SearchText(ed);
  }
  if (options.global) {
    if (options.backward) {
      TextStart(ed);
    } else {
      TextEnd(ed);
    }
  }
}

}  // namespace

void RunReplace(Editor& ed, bool withPrompts) {
  bool replace = true;
  if (withPrompts) {
    WritePrompt(kSearchPrompt);
    ReadPromptString(ed, ed.settings.searchText);
    replace = !ed.settings.searchText.empty();
    if (replace) {
      WritePrompt(kReplacePrompt);
      // An empty answer is valid here and deletes the matches.
      ReadPromptString(ed, ed.settings.replaceText);
      ReadSearchOptions(ed);
    }
  } else {
    // An empty search text is found again at the same place after every
    // replacement; repeating such a replace would never end.
    replace = !ed.settings.searchText.empty();
  }
  if (replace) ReplaceOccurrences(ed);
  // The flag may have been turned off during the run, and changes made since then were not drawn;
  // the full redraw below shows them.
  ed.settings.replaceDisplay = true;
  WriteBack(ed);
  RedrawAll(ed);
  if (ed.view.statusLine) DrawStatusLine(ed);
  ed.settings.lastSearchWasReplace = true;
}

void RepeatLastSearch(Editor& ed) {
  if (ed.settings.lastSearchWasReplace) {
    RunReplace(ed, false);
  } else {
    RunFind(ed, false);
  }
}
