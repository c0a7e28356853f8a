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

struct Editor;

// The recovery copy of an editor's text.
struct TextRecovery {
  std::string textPath;       // the open text; empty when none is open
  std::string takeUnasked;    // a text whose copy is taken when it is opened
  RecoveryCopy copy;          // its copy
  bool written = false;       // the copy there is ours
  uint64_t writtenState = 0;  // the text state it holds; 0 when that is not known
};

// The question before a recovery copy is taken (text or project), in the
// program's " Warnung " window: the finding, after the name of what the
// copy is of ("Text VORWORT.TXT: Sicherungskopie ..."), and below it the
// question.
inline constexpr char kRecoveryFinding[] =
    "Sicherungskopie mit ungespeicherten \x8E"
    "nderungen gefunden.";
inline constexpr char kRecoveryTake[] =
    "\x9A"
    "bernehmen (J/N)?";
// What a copy is of: "Text NAME" (the file's name without its folder) and
// "Projekt NAME".
std::string TextRecoverySubject(std::string_view path);
std::string ProjectRecoverySubject(std::string_view projectName);
// The question's first line for subject.
std::string RecoveryFindingLine(std::string_view subject);
// The second line instead of kRecoveryTake for a copy whose file changed
// since the copy's work started from it.
inline constexpr char kRecoveryTextChanged[] =
    "Die Datei wurde seitdem ge\x84ndert! \x9A"
    "bernehmen (J/N)?";
inline constexpr char kRecoveryProjectChanged[] =
    "Das Projekt wurde seitdem ge\x84ndert! \x9A"
    "bernehmen (J/N)?";
// Asks about the copy of subject (the finding, and below it kRecoveryTake,
// or changed when that is given) in a centred " Warnung " window in attr
// until J or N is pressed (any other key would either drop the user's work
// or leave it to be written over); true for J.
bool AskRecoveryQuestion(uint8_t attr, std::string_view subject, std::string_view changed = {});
// The report of a recovery copy that cannot be read: it stays where it is.
std::string RecoveryUnreadableMessage(std::string_view recoveryPath);
// The report of a copy's name that is kept (found kInUse, kForeign or
// kUnreadable): neither offered nor written over.
std::string RecoveryKeptMessage(RecoveryFound found, std::string_view recoveryPath);

// The text at path is open in the editor (its buffer loaded) / no longer.
void OpenTextRecovery(Editor& ed, std::string_view path);
void CloseTextRecovery(Editor& ed);
// Offers a recovery copy of the open text in a " Warnung " window in attr.
// J: the copy replaces the buffer as unsaved work, and a later save asks
// as for a file changed by another program when the file changed since the
// copy's base; N: the copy is deleted. A copy that cannot be read, one
// that another program holds and a name that holds no copy of ours are
// reported and kept, and not written over while the text is open.
void OfferTextRecovery(Editor& ed, uint8_t attr);
// The question about the copy of the text at path was answered with J
// before the text was opened (a start offers the copies of its project's
// texts): the next offer for that text takes the copy without asking.
void TakeTextRecoveryWhenOpened(Editor& ed, std::string_view path);
// The pause and signal work: writes the copy when the text has changed
// since it was last written; removes it when the text is back to its saved
// state.
void KeepTextRecovery(Editor& ed);
// The text was saved, or left without saving: its copy goes.
void RemoveTextRecovery(Editor& ed);
// The text's bytes as a save would write them, the line under the cursor as
// it is being edited.
std::string EditorTextBytes(Editor& ed);

// Start-up state. For tests.
void ResetTextRecovery(Editor& ed);
