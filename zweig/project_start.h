// A project's opening, seen from the next start after a hang-up: zweig.opt
// names the project as soon as it is loaded or created (not only at the
// orderly end), so that zweig without arguments opens it again; and a start
// offers the recovery copies of the project's texts at once, each named,
// instead of waiting until the text is opened.
#pragma once

// The project just loaded or created (Options.projectName) is written into
// zweig.opt now, with the other settings as they are. A failed write is not
// shown (the orderly end tries again).
void RememberOpenedProject();

// The tree view of a start: every text of the open project that has a
// recovery copy to take (not held by another program, no link) and that the
// built-in editor opens (no user.eds program for its extension) is offered
// in tree order, its topic's line selected where it is shown: J opens the
// text in the editor with the copy, as unsaved work; N deletes the copy.
void OfferTextCopiesAtStart();
