#include "zweig/editor/editor_spelling.h"

#include <algorithm>
#include <cstdint>

#include "common/host/crt.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"
#include "zweig/spell/markdown_mask.h"
#include "zweig/spell/program_speller.h"
#include "zweig/spell/spell_words.h"

namespace {

constexpr std::size_t kMostSuggestions = 9;
constexpr std::size_t kMostCorrection = 64;
constexpr uint8_t kWordAttr = 0x70;  // the unknown word: black on light grey
constexpr uint8_t kListWidth = 36;
// The first screen row the list window may take: below the prompt row.
constexpr int kFirstListRow = 4;
constexpr char kListTitle[] = " Rechtschreibung ";
constexpr char kCorrectionPrompt[] = "Korrektur: ";
constexpr char kUnknownPrompt[] = "Unbekannt: ";
constexpr char kEndHint[] = "  (Esc beendet)";
constexpr char kListFullMessage[] = "Die W\x94rterliste konnte nicht geschrieben werden";

// The other choices, after the suggestions, with their keys.
struct OtherChoice {
  const char* line;
  char key;
  SpellChoice::Kind kind;
};
constexpr OtherChoice kOtherChoices[] = {
    {" U  \x81"
     "bergehen",
     'U', SpellChoice::Skip},
    {" A  \x81"
     "berall \x81"
     "bergehen",
     'A', SpellChoice::SkipEverywhere},
    {" W  in die W\x94rterliste", 'W', SpellChoice::AddToList},
    {" K  Korrektur eingeben", 'K', SpellChoice::Replace},
};
constexpr std::size_t kOtherCount = sizeof kOtherChoices / sizeof kOtherChoices[0];

std::string ProjectPathAndName() {
  return Options.globalPath + Options.projectName;
}

void WritePrompt(std::string_view text) {
  GotoXY(1, 1);
  CrtWrite(text);
  ClrEol();
}

// The text rows of the word, written in the highlight colour.
void HighlightWord(Editor& ed, const LineWord& word) {
  const std::string& line = ed.view.lineBuffer;
  for (std::size_t i = 0; i < word.length; ++i) {
    const int column = static_cast<int>(word.column + i);
    if (column <= ed.view.hOffset || column > ed.view.hOffset + ed.view.width) continue;
    const int x0 = WindMin & 0xFF;
    const int y0 = WindMin >> 8;
    PokeCell(x0 + column - ed.view.hOffset, y0 + ed.view.statusOffset + ed.view.position->row,
             static_cast<uint8_t>(line[word.column - 1 + i]), kWordAttr);
  }
}

// Brings the view to the word at column of line l (number n, moved rows
// from the cursor's row), as a find brings it to a match.
void ShowWordAt(Editor& ed, EditorLine* l, int32_t n, int32_t rows, const LineWord& word) {
  EditPosition& position = *ed.view.position;
  const auto column = static_cast<int32_t>(word.column);
  const bool moved = l != ed.view.current;
  if (moved) {
    WriteBack(ed);
    ed.view.current = l;
    position.line = n;
    position.row = std::min(position.row + rows, ed.view.lastCursorRow);
    LoadLine(ed);
  }
  position.column = column;
  const int32_t hOffset = ed.view.hOffset;
  const auto end = static_cast<int32_t>(word.column + word.length);
  if (end - 1 > ed.view.hOffset + ed.view.width) {
    ed.view.hOffset = std::min<int32_t>(column - 1, end - 1 - ed.view.width);
  } else if (column <= ed.view.hOffset) {
    ed.view.hOffset = column - 1;
  }
  if (moved || hOffset != ed.view.hOffset) RedrawAll(ed);
}

// The correction typed on the prompt row; false when it was left with Esc.
bool ReadCorrection(Editor& ed, const std::string& word, std::string& correction) {
  WritePrompt(kCorrectionPrompt);
  correction = word;
  KeyCode key = 0;
  const auto x = static_cast<uint8_t>(sizeof kCorrectionPrompt);
  const auto width = static_cast<uint8_t>(std::min<int>(ed.view.width - x, kMostCorrection));
  EditText(correction, x, 1, width, kMostCorrection, kWordAttr, key);
  correction = TrimRight(correction);
  while (!correction.empty() && correction.front() == ' ') correction.erase(0, 1);
  return key != KeyEsc;
}

// The list window for a word on screen row screenRow: on the side of the
// word with more room (the prompt row above the text stays free), with as
// many suggestions as fit there.
SpellChoice AskWord(Editor& ed, const std::string& word, std::vector<std::string> suggestions,
                    int screenRow) {
  const int above = screenRow - kFirstListRow;    // rows between the prompt row and the word
  const int below = kScreenRows - 1 - screenRow;  // rows between the word and the status line
  const int room = std::max(above, below) - 2;
  const auto fitting = static_cast<std::size_t>(std::max<int>(room - int{kOtherCount}, 0));
  if (suggestions.size() > fitting) suggestions.resize(fitting);
  const std::vector<std::string> lines = SpellChoiceLines(suggestions);
  const auto height = static_cast<uint8_t>(lines.size() + 2);
  const auto y = static_cast<uint8_t>(below >= above ? screenRow + 1 : screenRow - height);
  for (;;) {
    WritePrompt(std::string(kUnknownPrompt) + word + kEndHint);
    WindowHandle w = OpenWindow(0, y, kListWidth, height, Colors.treeText, kListTitle);
    if (w == nullptr) return {};
    ClrScr();
    StringListHandle list = ListInit();
    if (list == nullptr) return {};
    for (const std::string& line : lines) {
      ShortString<kListWidth> entry(line);
      if (!ListAppendValue(list.get(), entry)) return {};
    }
    // A blank on either side: a line written to the window's last column
    // would wrap.
    ListSetArea(list.get(), 2, 1, kListWidth - 4, static_cast<uint16_t>(lines.size()));
    auto draw = [&list](uint16_t width, uint8_t attr) {
      ShortString<kListWidth> entry;
      ListCopyCurrent(list.get(), entry);
      TextAttr = attr;
      CrtWrite(PadRight(entry.View(), width));
    };
    KeyCode key = 0;
    (void)RunListPicker(
        list.get(), [&](uint16_t width) { draw(width, Colors.treeText); },
        [&](uint16_t width) { draw(width, Colors.treeSelected); }, key);
    // The entry chosen: the highlighted one with Enter, else by its key.
    std::size_t chosen = lines.size();
    if (key == KeyEnter) {
      chosen = 0;
      for (ListNode* n = list->first; n != nullptr && n != list->current; n = n->next) ++chosen;
    } else if (key >= '1' && key <= '9' &&
               static_cast<std::size_t>(key - '0') <= suggestions.size()) {
      chosen = static_cast<std::size_t>(key - '1');
    } else if (key < 0x100) {
      const char letter = UpperChar(static_cast<char>(key));
      for (std::size_t i = 0; i < kOtherCount; ++i) {
        if (kOtherChoices[i].key == letter) chosen = suggestions.size() + i;
      }
    }
    list.reset();
    CloseWindow(w);
    if (key == KeyEsc) return {};
    if (chosen >= lines.size()) continue;
    if (chosen < suggestions.size()) return {SpellChoice::Replace, suggestions[chosen]};
    const OtherChoice& other = kOtherChoices[chosen - suggestions.size()];
    if (other.kind != SpellChoice::Replace) return {other.kind, {}};
    std::string correction;
    if (ReadCorrection(ed, word, correction)) return {SpellChoice::Replace, correction};
  }
}

// Puts replacement in the place of the word in the line buffer; false (and
// the bell) when the line would grow beyond a line's length.
bool ReplaceWord(Editor& ed, const LineWord& word, const std::string& replacement) {
  std::string& line = ed.view.lineBuffer;
  if (line.size() - word.length + replacement.size() > kMaxLineLength) {
    Bell();
    return false;
  }
  if (!RoomForLineEdit(ed)) return false;
  line.replace(word.column - 1, word.length, replacement);
  WriteBack(ed);
  RedrawLineFrom(ed, ed.view.hOffset + 1);
  return true;
}

}  // namespace

std::vector<std::string> SpellChoiceLines(const std::vector<std::string>& suggestions) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < suggestions.size() && i < kMostSuggestions; ++i) {
    lines.push_back(Joined({" ", std::to_string(i + 1), "  ", suggestions[i]}));
  }
  for (const OtherChoice& other : kOtherChoices) lines.emplace_back(other.line);
  return lines;
}

void RunSpellCheck(Editor& ed) {
  const std::string pathAndName = ProjectPathAndName();
  SpellerSetup setup;
  setup.dictionary = Extras.dictionary;
  setup.pathAndName = pathAndName;
  setup.tree = ProjectTree;
  setup.headingWordsKnown = Extras.headingWordsKnown;
  const DictionaryLoad load = PrepareSpeller(setup);
  if (load != DictionaryLoad::Loaded) {
    MessageBox(DictionaryMessage(load, Extras.dictionary), Colors.message);
    return;
  }
  SpellChecker& checker = ProgramSpeller();
  const bool markdown = ProjectTree != nullptr && ReadTextKind(pathAndName) == TextKind::Markdown;

  WriteBack(ed);
  MarkdownMask mask;
  // The mask knows the blocks that the lines above the cursor open.
  if (markdown) {
    for (EditorLine* l = ed.view.buffer->first; l != nullptr && l != ed.view.current; l = l->next) {
      std::string line(LineString(l->text));
      mask.Apply(line);
    }
  }
  EditPosition& position = *ed.view.position;
  EditorLine* l = ed.view.current;
  int32_t n = position.line;
  int32_t rows = 0;  // lines passed since the cursor's line
  // The check starts at the word the cursor stands in, or the next one.
  auto next = static_cast<std::size_t>(position.column);
  bool ended = false;
  for (; l != nullptr && !ended; l = l->next, ++n, ++rows, next = 1) {
    std::string masked(LineString(l->text));
    if (markdown) mask.Apply(masked);
    while (!ended) {
      LineWord word;
      bool found = false;
      for (const LineWord& w : LineWords(masked)) {
        if (w.column + w.length <= next) continue;
        if (checker.Accepts(WordText(masked, w), w.pointBehind)) continue;
        word = w;
        found = true;
        break;
      }
      if (!found) break;
      const std::string text(WordText(masked, word));
      ShowWordAt(ed, l, n, rows, word);
      rows = 0;
      HighlightWord(ed, word);
      PlaceCursor(ed);
      const int screenRow = (WindMin >> 8) + ed.view.statusOffset + position.row;
      const SpellChoice choice =
          AskWord(ed, text, checker.Suggestions(text, kMostSuggestions), screenRow);
      RedrawLineFrom(ed, ed.view.hOffset + 1);
      next = word.column + word.length;
      switch (choice.kind) {
        case SpellChoice::End:
          ended = true;
          break;
        case SpellChoice::Skip:
          break;
        case SpellChoice::SkipEverywhere:
          checker.SkippedWords().Add(text);
          break;
        case SpellChoice::AddToList:
          if (!AddToProjectWords(pathAndName, text)) MessageBox(kListFullMessage, Colors.message);
          break;
        case SpellChoice::Replace:
          if (ReplaceWord(ed, word, choice.replacement)) {
            // Each correction is a step of its own for undo.
            UndoCommandEnds(ed, 0);
            UndoCommandStarts(ed);
            masked.replace(word.column - 1, word.length, choice.replacement);
            next = word.column + choice.replacement.size();
            position.column = static_cast<int32_t>(next);
          }
          break;
      }
    }
  }
  if (!ended) {
    WritePrompt(kSpellingDone);
    while (ReadEditorKey(ed) != kEditorEsc) {
    }
  }
  RestorePromptRow(ed);
}
