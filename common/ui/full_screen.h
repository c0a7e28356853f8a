// Command-line programs that show a progress window: they start on the
// plain console and take the terminal over only for the window.
#pragma once

// With fullScreen, hands the plain console back and takes the terminal over
// as a full screen (staying plain when it cannot be taken over); windows are
// reset. Without, nothing changes and windows write plain lines.
void EnterFullScreen(bool fullScreen);
// With fullScreen, hands the terminal back and returns to the plain console.
void LeaveFullScreen(bool fullScreen);
