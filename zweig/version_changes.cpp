/*
 * Shows a finished line-by-line comparison full screen and lets the keys and the mouse wheel move
 * through it. ShowTextChanges keeps two positions, the first line and the first text column on
 * show. Each pass of its loop redraws the whole window through Draw, reads one event and moves a
 * position within its bounds. Draw gets the bytes of each row from ChangeLineText, always filled
 * to the full width, so a redraw needs no clearing. Nothing is kept from one call to the next.
 */
#include "zweig/version_changes.h"

#include <algorithm>

#include "common/host/crt.h"
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/options.h"

using versions::ChangeLine;

namespace {

constexpr int kWidth = 78;  // the window's interior
constexpr int kRows = 22;   // lines shown; the last row holds the legend
constexpr int kSideStep = 20;
constexpr char kLegend[] =
    "- vorher  + jetzt   \x18\x19 Bild Pos1 Ende \x1B\x1A: bewegen   Esc: zur\x81"
    "ck";
constexpr char kNoChanges[] = "Keine \x8Enderungen.";

uint8_t ColourOf(ChangeLine::Kind kind) {
  switch (kind) {
    case ChangeLine::TakenOut:
      return Colors.message;
    case ChangeLine::PutIn:
      return Colors.menuHot;
    default:
      return Colors.treeText;
  }
}

void Draw(const Window* w, const std::vector<ChangeLine>& changes, std::size_t top,
          std::size_t from) {
  for (int row = 0; row < kRows; ++row) {
    // Rows past the last change are written as blanks, which wipes what an earlier pass left
    // there.
    const std::size_t i = top + static_cast<std::size_t>(row);
    const std::string text =
        i < changes.size() ? ChangeLineText(changes[i], from, kWidth) : Blanks(kWidth);
    const uint8_t attr = i < changes.size() ? ColourOf(changes[i].kind) : Colors.treeText;
    // Straight into the cells: every byte of a text shows as its glyph.
    WriteAt(w->x + 1, w->y + 1 + row, attr, text);
  }
  WriteAt(w->x + 1, w->y + 1 + kRows, Colors.editorText, PadRight(kLegend, kWidth));
}

}  // namespace

std::string ChangeLineText(const ChangeLine& line, std::size_t from, std::size_t width) {
  std::string text;
  if (line.kind == ChangeLine::Run) {
    text = "\xC4\xC4 Zeile " + std::to_string(line.newLine) + " (vorher " +
           std::to_string(line.oldLine) + ") \xC4\xC4";
    return PadRight(text, width);
  }
  // The numeric value of the kind is itself the mark printed in front, so the enumerators of
  // ChangeLine have to stay printable characters.
  text = std::string(1, static_cast<char>(line.kind)) + " ";
  // Only the text moves sideways, the mark stays in front. The test also keeps substr from
  // throwing when a short line ends before column from.
  if (from < line.text.size()) text += line.text.substr(from);
  // Tabs and line-end bytes would move the cursor; the cells get blanks.
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return PadRight(text, width);
}

void ShowTextChanges(std::string_view title, const std::vector<ChangeLine>& changes) {
  WindowHandle w = OpenWindow(1, 1, 80, 25, Colors.editorText, CutTo(title, 76));
  if (w == nullptr) return;
  ClrScr();
  static const std::vector<ChangeLine> none = {ChangeLine{ChangeLine::Same, 0, 0, kNoChanges}};
  const std::vector<ChangeLine>& shown = changes.empty() ? none : changes;
  // The highest first line that still fills the window: 30 lines give 8, and 22 or fewer give 0,
  // so the list does not scroll.
  const std::size_t last = shown.size() > kRows ? shown.size() - kRows : 0;
  std::size_t top = 0, from = 0;
  std::size_t widest = 0;
  for (const ChangeLine& l : shown) widest = std::max(widest, l.text.size());
  for (;;) {
    Draw(w.get(), shown, top, from);
    MouseEvent mouse;
    const KeyCode key = ReadKeyCodeOrMouse(mouse);
    if (key == KeyEsc || key == KeyEnter) break;
    if (key == KeyDown && top < last) ++top;
    if (key == KeyUp && top > 0) --top;
    if (key == KeyPgDn) top = std::min(last, top + kRows);
    if (key == KeyPgUp) top = top > kRows ? top - kRows : 0;
    if (key == KeyHome) top = 0;
    if (key == KeyEnd) top = last;
    // Stops while the longest text still has a character in view: with 50 characters the columns
    // are 0, 20 and 40.
    if (key == KeyRight && from + kSideStep < widest) from += kSideStep;
    if (key == KeyLeft) from = from > kSideStep ? from - kSideStep : 0;
    if (key == KeyMouse && mouse.kind == MouseEvent::WheelDown) top = std::min(last, top + 3);
    if (key == KeyMouse && mouse.kind == MouseEvent::WheelUp) top = top > 3 ? top - 3 : 0;
  }
}
