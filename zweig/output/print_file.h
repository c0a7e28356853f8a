// The print file: the whole project as one print-ready text file NAME.PRT in
// the project directory, with numbered headings, the linked texts, pages
// with header, page number and margins, the printer's set-up and reset codes
// and a table of contents. The contents are collected in NAME.CHP while the
// pages are written, appended at the end, and NAME.CHP stays on disk.
#pragma once

#include <string>
#include <string_view>

inline constexpr char kPrintFileFailedMessage[] = "Druck-Datei konnte nicht erzeugt werden";

// Printer codes: decimal numbers separated by single blanks. Every piece
// between blanks (an empty one too) is a number; a piece that is not a number
// counts as 0; values above 255 are dropped. An empty text gives no bytes.
std::string PrinterCodeBytes(std::string_view text);

// Writes Options.globalPath + NAME.PRT and NAME.CHP (NAME = Options.projectName,
// upper case) from the topics of ProjectTree, which must exist. A key pressed
// while linked texts are printed stops the walk; the contents collected so
// far and the reset codes are still written. False when a file could not be
// created, written or read, or the walk was stopped by a key; true when the
// print file was written completely. Shows the progress window
// " Aktuelle Datei " while it works; shows no message.
[[nodiscard]] bool CreatePrintFile();
