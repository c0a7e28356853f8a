// The open project's history as the workshop keeps it: snapshots at every
// save, at the end and before commands that change many texts (when
// "Versionen=ein" in zweig.ini), named ones on a key; thinned and copied to
// a remote as zweig.ini says. A snapshot holds the tree as the workshop
// holds it and every linked text as it is on disk; it never changes a file
// of the project.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/versions/history.h"
#include "common/versions/restore.h"

// What a snapshot before a command is shown with in the list.
inline constexpr char kBeforeGlobalFormat[] = "vor Globales Formatieren";

// Said once when a snapshot fails, until one works again.
inline constexpr char kSnapshotFailedMessage[] = "Versionen: Stand konnte nicht gesichert werden";
inline constexpr char kHistoryDamagedMessage[] =
    "Versionen sind besch\x84"
    "digt und werden nicht benutzt";
// Followed by what blocks the history: "ein anderes Programm" or a lock
// file of git's that may be another program's.
inline constexpr char kHistoryLockedMessage[] = "Versionen gesperrt durch ";
// Asked when the snapshot before a command that changes many texts failed.
inline constexpr char kGoOnWithoutSnapshot[] =
    "Stand konnte nicht gesichert werden! Trotzdem weiter (J/N)?";

// The place of the open project (globalPath, projectName).
versions::ProjectPlace OpenProjectPlace();
// The present of the open project: its tree in memory and its linked texts.
versions::ProjectState OpenProjectState();

// A snapshot of the open project before a command that changes many texts
// (or only the texts named, CP437 as linked), taken whether or not the
// automatic snapshots are on, so that the command can be undone with
// RestoreTextsOf. The result tells whether it holds the present.
versions::SnapshotResult SnapshotBeforeCommand(std::string_view commandName,
                                               const std::vector<std::string>* texts = nullptr);
// Puts the texts (linked names, CP437) of snapshot id back, after a
// snapshot of the present.
versions::RestoreResult RestoreTextsOf(const std::string& id,
                                       const std::vector<std::string>& texts);

// Asks before a command goes on without its snapshot; true to go on. True
// at once when the snapshot holds the present.
bool MayGoOnAfter(const versions::SnapshotResult& snapshot);

// The automatic snapshots: after a save of the project, and when the
// program ends (only when something changed since the last snapshot: the
// tree on disk and the texts). Failures are said once.
void SnapshotAfterSave();
void SnapshotAtEnd();

// A snapshot of the present under a name the user typed (a tag). Says what
// went wrong itself; true when it was taken.
bool TakeNamedSnapshot(std::string_view name);
// What a failed snapshot is said with (CP437): damaged, locked by what, or
// not kept.
std::string SnapshotFailureText(const versions::SnapshotResult& r);
// kHistoryLockedMessage with what blocks (a Locked result's detail), cut to
// what a message box shows.
std::string HistoryLockedText(std::string_view detail);

// After a snapshot was taken: thinning and the copy, when zweig.ini asks
// for them; a copy that fails is a note on the status line.
void AfterSnapshot();
// The copy now (the key in the list); the outcome goes to the status line.
void CopyHistoryNow();

// Start-up state. For tests.
void ResetProjectHistory();
