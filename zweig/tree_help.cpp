/*
 * Builds the key help of the tree view from one table and shows it in a scrolling window. Each
 * table entry becomes one fixed-width line, and the manual's entry joins them only if the external
 * menu lists that program. ShowTreeHelp copies the lines into a string list, which the picker then
 * draws row by row through DrawHelpLine. That list lives at file scope while the window is up,
 * because the drawing callbacks receive nothing but a width.
 */
#include "zweig/tree_help.h"

#include <algorithm>
#include <cstring>

#include "common/host/crt.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"

namespace {

struct TreeKeyHelp {
  const char* keys;  // as the writer presses them
  const char* what;  // what they do in the tree view
};

// The one table of the tree view's keys. Whoever gives the tree view a key
// adds its line here.
constexpr TreeKeyHelp kTreeKeys[] = {
    {"Pfeil hoch/runter", "Begriff w\x84hlen"},
    {"Bild hoch/runter", "seitenweise bl\x84ttern"},
    {"Pos1 / Ende", "erste / letzte Zeile"},
    {"Pfeil rechts/links", "eine Ebene mehr / weniger zeigen (Tiefe)"},
    {"Enter", "Men\x81 \" Funktionen \" f\x81r den gew\x84hlten Begriff"},
    {"D", "Text des Begriffs im Editor bearbeiten"},
    {"F", "Text des Begriffs formatieren"},
    {"P",
     "Parameter: \x9A"
     "berschrift, Datei-Name, Breite ..."},
    {"E", "Begriff einf\x81gen: (K)apitel oder (U)nterkapitel"},
    {"L", "Begriff mit allem darunter l\x94schen"},
    {"V", "Begriff verschieben: Ziel w\x84hlen, Enter"},
    {"S", "Teilbaum speichern"},
    {"B", "Teilbaum einbauen"},
    {"Esc",
     "zur\x81"
     "ck ins Haupt-Men\x81 (Projekt speichern: D S)"},
    {"F1", "diese Hilfe"},
    {"F2", "Kapitelnummern ein / aus"},
    {"F3", "Umfang: W\x94rter und Zeichen"},
    {"F4",
     "Versionen: Liste, vergleichen, zur\x81"
     "cksetzen"},
    {"F5", "Stand unter einem Namen sichern"},
    {"F6", "Texte als Markdown oder als reiner Text"},
    {"F7", "Rechtschreibung des ganzen Projekts"},
    {"Klick", "Zeile w\x84hlen; auf der gew\x84hlten Zeile: Men\x81"},
    {"Doppelklick", "Text des Begriffs bearbeiten"},
    {"Mausrad", "drei Zeilen weiter"},
};

// The manual, when the shipped external menu offers it.
constexpr TreeKeyHelp kManualKeys = {"Esc E H",
                                     "Handbuch (Haupt-Men\x81, Extern-Men\x81, Handbuch)"};
constexpr char kManualProgram[] = "HANDBUCH";

// With the leading blank, descriptions start at column 22, which leaves them 70 - 21 = 49
// characters before HelpLine cuts.
constexpr std::size_t kKeyColumn = 20;
constexpr std::size_t kLineWidth = 70;
constexpr int kMostRows = 17;
constexpr char kLegend[] =
    "\x18 \x19 Bild hoch/runter: bl\x84ttern   Esc: schlie\xE1"
    "en";

bool ExternalMenuOffersManual() {
  for (int i = 0; i < ExternalMenu.count; ++i) {
    // Works on a copy, since UpperCase changes its argument and the menu entry must keep its
    // spelling.
    std::string program = ExternalMenu.entries[i].program;
    UpperCase(program);
    if (program == kManualProgram) return true;
  }
  return false;
}

std::string HelpLine(const TreeKeyHelp& key) {
  std::string line = Joined({" ", PadRight(key.keys, kKeyColumn), key.what});
  return CutTo(line, kLineWidth);
}

StringListHandle helpList;

void DrawHelpLine(uint16_t width, uint8_t attr) {
  // One byte more than is copied, all zero, so a line shorter than the width ends at a zero byte.
  char text[kLineWidth + 1] = {};
  ListCopyCurrent(helpList.get(), text, kLineWidth);
  const std::string line = PadRight(std::string(text, strnlen(text, kLineWidth)), width);
  // WindMin packs the window's zero-based left column in the low byte and its top row in the high
  // byte; adding the one-based cursor position gives one-based screen coordinates.
  const int col = (WindMin & 0xFF) + WhereX();
  const int row = (WindMin >> 8) + WhereY();
  WriteAt(col, row, attr, line);
}

}  // namespace

std::vector<std::string> TreeHelpLines() {
  std::vector<std::string> lines;
  for (const TreeKeyHelp& key : kTreeKeys) lines.push_back(HelpLine(key));
  if (ExternalMenuOffersManual()) lines.push_back(HelpLine(kManualKeys));
  return lines;
}

void ShowTreeHelp() {
  const std::vector<std::string> lines = TreeHelpLines();
  // The table's 24 lines exceed the limit, so 17 rows show, the window is 21 high and the legend
  // sits on row 19.
  const int rows = std::min<int>(kMostRows, static_cast<int>(lines.size()));
  WindowHandle w = OpenWindow(0, 0, kLineWidth + 4, static_cast<uint8_t>(rows + 4), Colors.dialog,
                              kTreeHelpTitle);
  if (w == nullptr) return;
  ClrScr();
  GotoXY(3, rows + 2);
  CrtWrite(kLegend);
  helpList = ListInit();
  bool listed = helpList != nullptr;
  for (const std::string& line : lines) {
    // After one failed append the && skips the rest, and the picker does not run on a partial
    // list.
    listed = listed && ListAppend(helpList.get(), line.data(), static_cast<uint16_t>(line.size()));
  }
  if (listed) {
    ListSetArea(helpList.get(), 2, 1, kLineWidth, static_cast<uint16_t>(rows));
    // The picker requires a variable for the closing key; its value is not used afterwards.
    KeyCode key = KeyEsc;
    static_cast<void>(RunListPicker(
        helpList.get(), [](uint16_t width) { DrawHelpLine(width, Colors.dialog); },
        [](uint16_t width) { DrawHelpLine(width, Colors.dialogSelected); }, key));
  }
  ListDispose(helpList);
}

std::vector<std::string> TreeKeyHintItems() {
  return {"F1 Hilfe", "E Einf\x81gen", "D Text", "Enter Funktionen", "Esc Haupt-Men\x81"};
}
