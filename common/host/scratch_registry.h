// The unfinished files of the program: scratch files of replacements (and
// scratch folders) registered while they exist, so that an ending signal or
// a fault removes them (signals.h) and no half-written file is left.
#pragma once

#include <cstddef>
#include <string>

// For writers that make a file (or a scratch folder) which is no use until
// it is complete: registers it so that a signal that ends the program
// removes it. Returns a handle, or -1 when no more can be held; hold the
// ending signals back (EndingSignalsHeld) from its creation until it is
// registered. Unregister once it is complete or removed.
int RegisterUnfinished(const std::string& path, bool folder = false);
void UnregisterUnfinished(int& handle);
// Removes every registered file (then every registered folder, if it is
// empty by then). Async-signal-safe.
void RemoveScratchFilesNow();
// Files registered now. For tests.
std::size_t RegisteredScratchFiles();
