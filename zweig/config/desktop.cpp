/*
 * Keeps three windows stacked on the text screen and the texts shown in them. The window handles,
 * title and pending note are shared state: setters only store text, which the next draw or status
 * call puts on screen. ExecCommand and ChangeColorScheme close the desktop before drawing it
 * again, so new windows pick up the current colours.
 */
#include "zweig/config/desktop.h"

#include <string>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/options.h"

namespace {

WindowHandle titleWindow;
WindowHandle backgroundWindow;
WindowHandle statusWindow;
std::string desktopTitle = kMainDesktopTitle;
std::string statusNote;  // shown once by the next ShowStatus without info

constexpr char kShade = '\xB0';
// The status line is a one-row window: a character in its last column would
// scroll the whole line away, so output stops one column before.
constexpr std::size_t kStatusColumns = 79;

}  // namespace

// An open title line keeps its old text until DrawDesktop runs again.
void SetDesktopTitle(std::string_view title) {
  desktopTitle = std::string(title);
}

Window* TitleWindow() {
  return titleWindow.get();
}
Window* BackgroundWindow() {
  return backgroundWindow.get();
}
Window* StatusWindow() {
  return statusWindow.get();
}
// The status window is opened last and closed first, so it stands for all three.
bool DesktopOpen() {
  return statusWindow != nullptr;
}

void DrawDesktop() {
  titleWindow = OpenWindow(1, 1, 80, 1, Colors.titleLine, "");
  ClrScr();
  CrtWrite(desktopTitle);
  const std::string credit = kDesktopCredit;
  // The 27 characters of the credit start at column 53 and end at 79; writing column 80 would
  // scroll this one-row window.
  GotoXY(80 - static_cast<int>(credit.size()), 1);
  CrtWrite(credit);

  backgroundWindow = OpenWindow(1, 2, 80, 23, Colors.desktop, "");
  const std::string shades(80, kShade);
  for (int row = 2; row <= 24; ++row) WriteAt(1, row, Colors.desktop, shades);

  statusWindow = OpenWindow(1, 25, 80, 1, Colors.statusLine, "");
  ClrScr();
}

// Closes in the reverse order of opening, so each window uncovers what lay beneath it.
void CloseDesktop() {
  CloseWindow(statusWindow);
  CloseWindow(backgroundWindow);
  CloseWindow(titleWindow);
}

// A second note replaces one not yet shown.
void NoteOnStatusLine(std::string_view note) {
  statusNote = std::string(note);
}

void ShowStatus(Window* returnTo, std::string_view info) {
  ShowStatus(returnTo, info, StatusExtras{});
}

void ShowStatus(Window* returnTo, std::string_view info, const StatusExtras& extras) {
  // Holds the note's text for the whole call, because info is only a view of it. The swap empties
  // statusNote, and a closed desktop leaves the note waiting.
  std::string noted;
  if (info.empty() && !statusNote.empty() && statusWindow != nullptr) {
    noted.swap(statusNote);
    info = noted;
  }
  if (statusWindow != nullptr) {
    ActivateWindow(statusWindow.get());
    ClrScr();
    std::size_t used = 0;
    // Cuts each field to the columns left. With fields of 6, 8, 7 and 3 characters, used is 24 and
    // 55 columns remain for the extras.
    auto put = [&used](uint8_t attr, std::string_view text) {
      if (used >= kStatusColumns) return;
      text = text.substr(0, kStatusColumns - used);
      TextAttr = attr;
      CrtWrite(text);
      used += text.size();
    };
    put(Colors.statusLine, " Frei ");
    put(Colors.statusValue, Joined({" ", std::to_string(FreeMemory()), " "}));
    put(Colors.statusLine, " Tiefe ");
    put(Colors.statusValue, Joined({" ", std::to_string(Options.depth), " "}));
    if (!info.empty()) {
      put(Colors.statusLine, " Info ");
      put(Colors.statusValue, Joined({" ", info, " "}));
    }
    if (used < kStatusColumns) {
      const StatusExtrasLayout layout = ComposeStatusExtras(kStatusColumns - used, extras);
      put(Colors.statusLine, layout.hint);
      put(Colors.statusLine, std::string(layout.gap, ' '));
      put(Colors.statusValue, layout.target);
    }
  }
  if (returnTo != nullptr) ActivateWindow(returnTo);
}

void ResetDesktopForTests() {
  CloseDesktop();
  desktopTitle = kMainDesktopTitle;
  statusNote.clear();
}
