// The recovery file of the text in the editor: while the text has changes
// that are not saved, a copy of it (as a save would write it) is kept beside
// its file as NAME.EXT.~ZW. It is written when the user pauses and before
// the program ends on a signal, never over the text's own file; a save, or
// leaving without saving, removes it. When a text is opened and such a copy
// not older than the file is there, the user is asked whether to take it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The question before a recovery copy is taken (text or project), in the
// program's " Warnung " window.
inline constexpr char kRecoveryQuestion[] =
    "Sicherungskopie mit ungespeicherten \x8E"
    "nderungen gefunden. \x9A"
    "bernehmen (J/N)?";
// Asks kRecoveryQuestion in a centred " Warnung " window in attr until J or
// N is pressed (any other key would either drop the user's work or leave it
// to be written over); true for J.
bool AskRecoveryQuestion(uint8_t attr);
// The report of a recovery copy that cannot be read: it stays where it is.
std::string RecoveryUnreadableMessage(std::string_view recoveryPath);

// The text at path is open in the editor (its buffer loaded) / no longer.
void OpenTextRecovery(std::string_view path);
void CloseTextRecovery();
// Offers a current recovery copy of the open text in a " Warnung " window
// in attr. J: the copy replaces the buffer as unsaved work; N: the copy is
// deleted. A copy that cannot be read is kept, reported and not written
// over while the text is open.
void OfferTextRecovery(uint8_t attr);
// The pause and signal work: writes the copy when the text has changed
// since it was last written; removes it when the text is back to its saved
// state.
void KeepTextRecovery();
// The text was saved, or left without saving: its copy goes.
void RemoveTextRecovery();
// The text's bytes as a save would write them, the line under the cursor as
// it is being edited.
std::string EditorTextBytes();

// Start-up state. For tests.
void ResetTextRecovery();
