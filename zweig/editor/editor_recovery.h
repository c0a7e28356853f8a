// The recovery file of the text in the editor: while the text has changes
// that are not saved, a copy of it (as a save would write it) is kept beside
// its file as NAME.EXT.~ZW. It is written when the user pauses and before
// the program ends on a signal, never over the text's own file; a save, or
// leaving without saving, removes it. When a text is opened and such a copy
// is there, the user is asked whether to take it (told when the file
// changed since); a copy another program holds, or a name that holds no
// copy of ours, is reported and left alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host/recovery_files.h"

// The question before a recovery copy is taken (text or project), in the
// program's " Warnung " window.
inline constexpr char kRecoveryQuestion[] =
    "Sicherungskopie mit ungespeicherten \x8E"
    "nderungen gefunden. \x9A"
    "bernehmen (J/N)?";
// Its second line, instead of the question's end, for a copy whose file
// changed since the copy's work started from it.
inline constexpr char kRecoveryTextChanged[] =
    "Die Datei wurde seitdem ge\x84ndert! \x9A"
    "bernehmen (J/N)?";
inline constexpr char kRecoveryProjectChanged[] =
    "Das Projekt wurde seitdem ge\x84ndert! \x9A"
    "bernehmen (J/N)?";
// Asks kRecoveryQuestion (or, with changed, the finding and changed below
// it) in a centred " Warnung " window in attr until J or N is pressed (any
// other key would either drop the user's work or leave it to be written
// over); true for J.
bool AskRecoveryQuestion(uint8_t attr, std::string_view changed = {});
// The report of a recovery copy that cannot be read: it stays where it is.
std::string RecoveryUnreadableMessage(std::string_view recoveryPath);
// The report of a copy's name that is kept (found kInUse, kForeign or
// kUnreadable): neither offered nor written over.
std::string RecoveryKeptMessage(RecoveryFound found, std::string_view recoveryPath);

// The text at path is open in the editor (its buffer loaded) / no longer.
void OpenTextRecovery(std::string_view path);
void CloseTextRecovery();
// Offers a recovery copy of the open text in a " Warnung " window in attr.
// J: the copy replaces the buffer as unsaved work, and a later save asks
// as for a file changed by another program when the file changed since the
// copy's base; N: the copy is deleted. A copy that cannot be read, one
// that another program holds and a name that holds no copy of ours are
// reported and kept, and not written over while the text is open.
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
