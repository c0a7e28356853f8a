#include "zweig/output/hit_list.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/host/crt.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"

namespace {

constexpr char kHitListTitle[] = " Fundstellen-Liste ";
constexpr uint16_t kAreaX = 1 + 1, kAreaY = 1, kAreaWidth = 76, kAreaHeight = 21;
// Window row of the editor's cursor when a hit is opened.
constexpr uint16_t kHitRow = 10;

HitEntry CurrentHit(const StringList* hits) {
  HitEntry hit;
  ListCopyCurrent(hits, hit);
  return hit;
}

// "NAME: text", filled with blanks and cut to the area's width.
void DrawHit(const StringList* hits, uint16_t width, uint8_t attr) {
  const HitEntry hit = CurrentHit(hits);
  std::string line = hit.fileName.Str();
  line += ": ";
  line += hit.text.View();
  TextAttr = attr;
  CrtWrite(PadRight(line, width));
}

// A value for a field of the editor's position, which may be narrower than
// the hit's line number.
template <typename Field>
Field Clamped(uint32_t value) {
  return static_cast<Field>(std::min<uint32_t>(value, std::numeric_limits<Field>::max()));
}

void OpenHit(std::string_view directory, const HitEntry& hit) {
  std::string path(directory);
  path += hit.fileName.View();
  if (!LoadEditorFile(ProgramEditor(), path)) return;
  EditPosition position;
  position.column = hit.column;
  position.line = Clamped<decltype(position.line)>(hit.lineNumber);
  position.row = kHitRow;
  EditFile(ProgramEditor(), path, position, Colors.treeWindow, Colors.message);
}

}  // namespace

void ShowHitList(StringList* hits, std::string_view directory, const HitListKeys& keys,
                 const StatusExtras& status) {
  WindowHandle w = OpenWindow(1, 2, 80, 23, Colors.editorText, kHitListTitle);
  if (w == nullptr) return;
  ClrScr();
  ListSetArea(hits, kAreaX, kAreaY, kAreaWidth, kAreaHeight);
  const uint8_t normal = Colors.treeText;
  const uint8_t selected = Colors.treeSelected;
  for (;;) {
    KeyCode key = 0;
    if (ListEmpty(hits)) {
      // The picker returns at once on an empty list; the empty window is
      // shown until a key is pressed, so that a search without hits is seen.
      key = ReadKeyCode();
    } else {
      if (!RunListPicker(
              hits, [hits, normal](uint16_t width) { DrawHit(hits, width, normal); },
              [hits, selected](uint16_t width) { DrawHit(hits, width, selected); }, key)) {
        break;
      }
      if (key == KeyEnter && hits->currentData != nullptr) {
        ShowStatus(w.get(), "");
        OpenHit(directory, CurrentHit(hits));
        ShowStatus(w.get(), "", status);
        continue;
      }
    }
    if (!keys || !keys(key, hits)) break;
    ClrScr();
    ListSetArea(hits, kAreaX, kAreaY, kAreaWidth, kAreaHeight);
  }
}
