// Recovery copies of the open project: while the tree differs from what was
// last loaded or saved, its two files are kept beside the project's own as
// NAME.TRE.~ZW and NAME.TIN.~ZW (written when the user pauses and before the
// program ends on a signal, never over NAME.TRE or NAME.TIN). A save
// removes them, and so does dropping the project after the user agreed to
// lose its changes. When a project is loaded and such copies are there, the
// user is asked whether to take them (told when the files changed since).
#pragma once

// The open project (globalPath + projectName) was saved: its files hold the
// tree, and its copies go.
void NoteProjectSaved();
// After loading the project (loaded tells whether that worked): notes it as
// saved and offers its copies. J: the tree is built from the copies as
// unsaved work (loaded becomes true), and a later save asks as for files
// changed by another program when they changed since the copies' base; N:
// the copies are deleted. Copies that cannot be read (or do not hold a tree
// as written), copies another program holds and names that hold no copy of
// ours are kept and reported, and the tree is what the files held. True
// when the copies were taken.
bool OfferProjectRecovery(bool& loaded);
// The project goes (the user agreed to lose its changes): so do its copies.
void DiscardProjectRecovery();
// The pause and signal work: writes the copies when the tree has changed
// since they were last written; removes them when it is back to its saved
// state.
void KeepProjectRecovery();

// The recovery hook of zweig: the text in the editor and the project.
void KeepRecoveryFiles();

// Start-up state (no project). For tests.
void ResetProjectRecovery();
