// The dialogs that edit Options: " Pfad auswählen ", " Globale Parameter ",
// " System-Einstellungen " and " Such-Optionen ". Each writes its values
// straight into Options as every field is left.
#pragma once

#include "common/ui/keyboard.h"

// Edits the global path (F1 opens the directory tree). A path typed with "\"
// is taken with "/", and a non-empty path gets a final "/".
void ChoosePath();
// Print and format settings.
void EditGlobalParameters();
// Depth, command interpreter and its parameters, separator.
void EditSystemSettings();
// Search term and its two flags; key is the key that ended the form (the
// global search does not start on KeyEsc).
void EditSearchOptions(KeyCode& key);
