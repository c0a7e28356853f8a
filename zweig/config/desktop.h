// The desktop of zweig and zwshow: the title line (row 1), the background
// (rows 2-24, filled with a light shade) and the status line (row 25).
#pragma once

#include <string>
#include <string_view>

#include "zweig/config/status_extras.h"

struct Window;

// Text at the left of the title line; " ZWEIGWERK" unless a program sets its
// own (zwshow: " ZWEIGWERK-SHOW").
inline constexpr char kMainDesktopTitle[] = " ZWEIGWERK";
void SetDesktopTitle(std::string_view title);
// Credit text at the right of the title line, ending in column 79.
inline constexpr char kDesktopCredit[] = "Gliederung & Dokument  V1.4";

// Opens the title, background and status windows in the current colours and
// leaves the status window active.
void DrawDesktop();
// Closes the status, background and title windows (restoring the screen as
// it was before DrawDesktop). Does nothing when the desktop is not open.
void CloseDesktop();
bool DesktopOpen();
// Rewrites the status line: free heap bytes, depth and, when not empty, the
// info text; then activates returnTo when it is given.
void ShowStatus(Window* returnTo, std::string_view info);
// The same, with additions of ours in the columns the designed fields leave
// free (status_extras.h).
void ShowStatus(Window* returnTo, std::string_view info, const StatusExtras& extras);
// A note for the user that must not stop the work (a copy that failed): the
// next ShowStatus without an info text shows it in the info's place, once.
void NoteOnStatusLine(std::string_view note);

// The three desktop windows (nullptr while closed).
Window* TitleWindow();
Window* BackgroundWindow();
Window* StatusWindow();

// Closes the desktop windows and restores the default title. For tests.
void ResetDesktopForTests();
