// Global formatting ("AF"): the file of every topic whose format flag is set
// is formatted with the global width, indent and alignment.
#pragma once

inline constexpr char kGlobalFormatStoppedMessage[] =
    "Globales Formatieren konnte nicht beendet werden";

// Walks the topics of ProjectTree (which must exist) in pre-order with the
// progress window. Each topic with a linked file and the format flag 1
// whose file can be opened gets the global width, indent and alignment in
// its record (the project's saved state is not touched), and its file is
// formatted with them. False when the walk ended early: a key was pressed
// or a file could not be formatted.
[[nodiscard]] bool GlobalFormat();
