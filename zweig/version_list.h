// The tree view's windows of the project's history.
//
// F4, " Versionen ": the snapshots, newest first, each with its date and
// time, how many texts differ from now (and whether the tree does) and its
// name (what an automatic one was taken for in brackets). Enter shows the
// files that differ, P puts the whole project (tree and texts) back to the
// highlighted snapshot after a question, K sends the copy to the remote of
// zweig.ini now, Esc closes it.
//
// " Unterschiede ": the files in which the snapshot differs from now, the
// tree as one line. Enter shows the changes of the highlighted one (an
// 80x25 window, version_changes.h), T puts that text back after a
// question, Esc goes back to the list.
//
// F5 asks for a name and takes a named snapshot of the present.
//
// Every restore first takes a snapshot of the present, so it can be undone
// from the same list.
#pragma once

#include <string>

#include "common/ui/keyboard.h"
#include "common/versions/history.h"

constexpr KeyCode KeyVersionList = KeyF4;
constexpr KeyCode KeyNamedSnapshot = KeyF5;

inline constexpr char kVersionListTitle[] = " Versionen ";
inline constexpr char kNoHistoryMessage[] =
    "Von diesem Projekt gibt es noch keine Versionen (F5: Stand sichern)";
inline constexpr char kNamePrompt[] = "Name der Version";
inline constexpr char kRestoreProjectQuestion[] =
    "Ganzes Projekt auf diesen Stand zur\x81"
    "cksetzen (J/N)?";
inline constexpr char kRestoreFailedMessage[] = "Wiederherstellen hat nicht geklappt";
inline constexpr char kRestoreDamagedMessage[] =
    "Dieser Stand ist besch\x84"
    "digt; nichts wiederhergestellt";
inline constexpr char kTreeOnlyWithProject[] =
    "Der Baum kommt nur mit dem ganzen Projekt zur\x81"
    "ck (P in der Liste)";
inline constexpr char kTextNotInSnapshot[] = "Diesen Text gab es damals noch nicht";

// "04.01.2027 12:33  3 Texte + Baum   (gespeichert)": a line of the list,
// 76 characters.
std::string VersionLineText(const versions::SnapshotInfo& snapshot,
                            const versions::History::DifferenceCount& count);

// F4 and F5 in the tree view.
void ShowVersionList();
void AskNamedSnapshot();
