/*
 * Runs modal dialogs in text windows: a message, a yes/no question, a folder tree and a file list.
 * The two list dialogs share one path: they fill a StringList, let RunListPicker move through it
 * with draw callbacks that read the list's current entry, then copy the chosen entry out. Their
 * result string is cleared first, so an empty result means that nothing was chosen.
 */
#include "common/ui/dialogs.h"

#include <cstdio>

#include "common/host/crt.h"
#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/host/folder_tree.h"
#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"

std::string PathTreeRoot;

namespace {

// A frame without a visible title while the window is active.
constexpr char kBlankTitle[] = "\xCD";

// Lifts the heap reserve for the duration of a dialog.
class NoHeapReserve {
 public:
  // The destructor puts the old value back on each way out of the dialog. Copying is deleted
  // because a second object would restore the reserve a second time, possibly too early.
  NoHeapReserve() : saved_(HeapReserve) { HeapReserve = 0; }
  ~NoHeapReserve() { HeapReserve = saved_; }
  NoHeapReserve(const NoHeapReserve&) = delete;
  NoHeapReserve& operator=(const NoHeapReserve&) = delete;

 private:
  int32_t saved_;
};

// Appends an entry through a block buffer that is reused for every entry.
bool AppendDirEntry(StringList* list, const DirEntry& entry, std::string& block) {
  // A block from the scan holds at most 1 + 40 + 1 + 255 + 254 = 551 bytes, so its size fits the
  // 16-bit length.
  PackDirEntry(entry, block);
  return ListAppend(list, block.data(), static_cast<uint16_t>(block.size()));
}

// The scan's stop test: a key pressed meanwhile ends it and is taken.
bool KeyStopsScan() {
  if (!KeyPressed()) return false;
  // The key is removed here so that the picker opened after the scan does not act on it.
  ReadKeyCode();
  return true;
}

DirEntry CurrentDirEntry(const StringList* list) {
  return UnpackDirEntry(static_cast<const uint8_t*>(list->currentData), list->currentSize);
}

FileEntry CurrentFileEntry(const StringList* list) {
  FileEntry entry;
  ListCopyCurrent(list, entry);
  return entry;
}

}  // namespace

void ResetDialogs() {
  PathTreeRoot.clear();
}

void MessageBox(std::string_view text, uint8_t attr) {
  // The 4 extra columns are the two frame sides and a blank on each side: a text of 5 gives a box
  // 9 wide. The width is a byte, so the text may have at most 251 characters.
  WindowHandle w = OpenWindow(0, 0, static_cast<uint8_t>(text.size() + 4), 3, attr, kBlankTitle);
  ClrScr();
  CrtWrite(" ");
  CrtWrite(text);
  WaitKey();
}

bool WarningQuestion(std::string_view question, uint8_t attr) {
  WindowHandle w =
      OpenWindow(0, 0, static_cast<uint8_t>(question.size() + 4), 3, attr, " Warnung ");
  ClrScr();
  GotoXY(2, 1);
  CrtWrite(question);
  const KeyCode key = ReadKeyCode();
  CloseWindow(w);
  // Only the low byte is compared; a key with any other low byte counts as no.
  return (key & 0xFF) == 'J' || (key & 0xFF) == 'j';
}

void BuildDirectoryList(StringList* list, std::string_view root) {
  // Final slashes are dropped but a lone "/" is kept: "/data//" becomes "/data", "///" becomes
  // "/". An empty root also becomes "/".
  std::string rootPath(root);
  while (rootPath.size() > 1 && rootPath.back() == '/') rootPath.pop_back();
  if (rootPath.empty()) rootPath.assign(1, '/');
  std::string block;
  // ScanDirectoryTree does not report the root itself, so it is added by hand, ahead of its
  // sub-folders.
  if (!AppendDirEntry(list, DirEntry{"", DirDisplayName(rootPath), rootPath}, block)) return;
  // The result is ignored on purpose: whether a key, a full heap or the end of the tree stopped
  // the scan, the entries gathered so far are a usable list.
  ScanDirectoryTree(
      rootPath,
      [list, &block](const DirEntry& entry) { return AppendDirEntry(list, entry, block); },
      KeyStopsScan);
}

void PathTreeDialog(std::string& path, uint8_t attr, uint8_t selectedAttr) {
  NoHeapReserve lifted;
  path.clear();
  WindowHandle window = OpenWindow(0, 0, 47, 17, attr, " Pfad-Baum ");
  ClrScr();
  WindowHandle info = OpenWindow(0, 0, 23, 3, attr, " Info ");
  ClrScr();
  CrtWrite(" Laufwerksanalyse...");
  // Brings the notice to the screen before the scan begins, since the scan may take a while.
  PresentScreen();

  StringListHandle list = ListInit();
  if (list != nullptr) {
    BuildDirectoryList(list.get(), PathTreeRoot.empty() ? HomeFolder() : PathTreeRoot);
    ListSetArea(list.get(), 2, 1, 43, 15);
  }
  // The notice lies over the tree window and has to go before the picker draws there.
  CloseWindow(info);
  if (list != nullptr) {
    // Names are shown whole as far as the width allows; deeper lines are cut
    // at the width, the highlighted ones like the plain ones.
    auto drawNormal = [&](uint16_t width) {
      DirEntry entry = CurrentDirEntry(list.get());
      TextAttr = attr;
      CrtWrite(PadRight(entry.glyphs + entry.name, width));
    };
    auto drawSelected = [&](uint16_t width) {
      DirEntry entry = CurrentDirEntry(list.get());
      // The glyphs are cut first, so the width left for the name cannot drop below zero. With
      // width 43, 40 glyphs and a name of 9, the name is cut to 3 and no blanks follow; with 6
      // glyphs, 28 blanks fill the line.
      std::string glyphs = CutTo(entry.glyphs, width);
      std::string name = CutTo(entry.name, width - glyphs.size());
      TextAttr = attr;
      CrtWrite(glyphs);
      TextAttr = selectedAttr;
      CrtWrite(name);
      TextAttr = attr;
      CrtWrite(Blanks(width - glyphs.size() - name.size()));
    };
    KeyCode key = 0;
    if (RunListPicker(list.get(), drawNormal, drawSelected, key) && key == KeyEnter &&
        list->currentData != nullptr) {
      path = CurrentDirEntry(list.get()).path;
      // The root already ends in "/", so only other paths get one: "/data" becomes "/data/".
      if (path != "/") path += '/';
    }
  }
}

bool FitsFileNameField(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // The empty-base test comes first and also guards name.back() against an empty name. "README"
  // passes, ".profile" fails for its empty base, and "a.b.c" fails because its extension "b.c" is
  // short enough but holds a second dot.
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos && name.back() != ' ';
}

std::string FileListLine(const FileEntry& entry) {
  DosDateTime t = UnpackDosTime(entry.time);
  char numbers[40];
  // The remainders keep each part at two digits, so 1994 shows as 94. This text is 10 + 7 + 5 + 1
  // + 8 = 31 characters, which with the 12 of the name makes kFileLineWidth.
  std::snprintf(numbers, sizeof numbers, "%10u Bytes %02d.%02d %02d:%02d:%02d",
                static_cast<unsigned>(entry.size), t.hour % 100, t.minute % 100, t.day % 100,
                t.month % 100, t.year % 100);
  return PadRight(entry.name.View(), 12) + numbers;
}

void FileListDialog(std::string& name, std::string_view directory, std::string_view mask,
                    uint8_t attr, uint8_t selectedAttr) {
  NoHeapReserve lifted;
  name.clear();
  WindowHandle window = OpenWindow(0, 0, 47, 17, attr, " Datei-Liste ");
  ClrScr();

  StringListHandle list = ListInit();
  if (list != nullptr) {
    SearchRec rec;
    // The two parts are joined as they are, so directory must bring its own final "/", as the
    // paths from PathTreeDialog do.
    std::string pattern = std::string(directory) + std::string(mask);
    for (int status = FindFirst(pattern, 0, rec); status == kDosOk; status = FindNext(rec)) {
      if (!FitsFileNameField(rec.name)) continue;
      FileEntry entry;
      entry.attr = rec.attr;
      entry.time = rec.time;
      entry.size = rec.size;
      entry.name = rec.name;
      // When the list takes no more, the files read so far are still offered.
      if (!ListAppendValue(list.get(), entry)) break;
    }
    ListSetArea(list.get(), 2, 1, 38, 15);
    auto draw = [&](uint8_t colour) {
      TextAttr = colour;
      CrtWrite(FileListLine(CurrentFileEntry(list.get())));
    };
    KeyCode key = 0;
    if (RunListPicker(
            list.get(), [&](uint16_t) { draw(attr); }, [&](uint16_t) { draw(selectedAttr); },
            key) &&
        key == KeyEnter && list->currentData != nullptr) {
      name = CurrentFileEntry(list.get()).name.Str();
    }
  }
}
