// The settings record of zweig (persisted in zweig.opt), the fill strings of
// the print file and the colour slots with their four schemes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// zweig.opt: a file of 2073-byte records in the current directory; only
// record 0 is used. Numbers are little-endian; a string of capacity N takes
// N + 1 bytes (length byte, then the characters, zeros after them).
constexpr std::size_t kOptionsRecordSize = 2073;
inline constexpr char kOptionsFileName[] = "zweig.opt";
// A zweig.opt too short to hold one record is kept under this name when the
// options are written at the end (see SaveOptions).
inline constexpr char kOptionsBackupName[] = "zweig.bak";

// Byte offsets and string capacities of the record.
namespace optlayout {
constexpr std::size_t projectName = 0, projectNameCap = 8;
constexpr std::size_t separator = 9, separatorCap = 255;
constexpr std::size_t colorScheme = 265;
constexpr std::size_t globalPath = 266, globalPathCap = 255;
constexpr std::size_t depth = 522;
constexpr std::size_t linesPerPage = 524;
constexpr std::size_t leftMargin = 526;
constexpr std::size_t topMargin = 528;
constexpr std::size_t textWidth = 530;
constexpr std::size_t paragraphIndent = 532;
constexpr std::size_t alignment = 534, alignmentCap = 255;
constexpr std::size_t underlineHeadings = 790;
constexpr std::size_t searchTerm = 791, searchTermCap = 255;
constexpr std::size_t ignoreCase = 1047;
constexpr std::size_t wholeWords = 1048;
constexpr std::size_t printerInit = 1049, printerInitCap = 255;
constexpr std::size_t printerReset = 1305, printerResetCap = 255;
constexpr std::size_t commandInterpreter = 1561, commandInterpreterCap = 255;
constexpr std::size_t interpreterParams = 1817, interpreterParamsCap = 255;
static_assert(separator == projectName + projectNameCap + 1);
static_assert(colorScheme == separator + separatorCap + 1);
static_assert(globalPath == colorScheme + 1);
static_assert(depth == globalPath + globalPathCap + 1);
static_assert(alignment == paragraphIndent + 2);
static_assert(underlineHeadings == alignment + alignmentCap + 1);
static_assert(searchTerm == underlineHeadings + 1);
static_assert(ignoreCase == searchTerm + searchTermCap + 1);
static_assert(printerInit == wholeWords + 1);
static_assert(printerReset == printerInit + printerInitCap + 1);
static_assert(commandInterpreter == printerReset + printerResetCap + 1);
static_assert(interpreterParams == commandInterpreter + commandInterpreterCap + 1);
static_assert(interpreterParams + interpreterParamsCap + 1 == kOptionsRecordSize);
}  // namespace optlayout

// The settings. Strings hold CP437 bytes; booleans are 0 or 1 bytes as in
// the file. The forms keep the values in their ranges (below); values read
// from the file are checked against the same ranges.
struct OptionsRecord {
  std::string projectName;       // at most 8 characters, upper case; empty = none
  std::string separator;         // rule character of the print file
  uint8_t colorScheme = 0;       // 0 Schwarz/Weiss, 1 Normal, 2 Blue-Moon, 3 Desert
  std::string globalPath;        // project directory: empty or ending in "/"
  uint16_t depth = 20;           // tree levels shown and printed, 1-20
  uint16_t linesPerPage = 55;    // 20-99
  uint16_t leftMargin = 12;      // 0-99
  uint16_t topMargin = 0;        // 0-20
  uint16_t textWidth = 63;       // 20-255
  uint16_t paragraphIndent = 0;  // at most textWidth div 2
  std::string alignment;         // "L", "R", "C" or "B"
  uint8_t underlineHeadings = 0;
  std::string searchTerm;  // edited with at most 20 characters
  uint8_t ignoreCase = 1;
  uint8_t wholeWords = 1;
  std::string printerInit;  // decimal byte values separated by blanks
  std::string printerReset;
  std::string commandInterpreter;  // runs the external menu's programs
  std::string interpreterParams;   // placed before the command text
};

extern OptionsRecord Options;

// What the settings forms let a user enter. A value read from zweig.opt
// outside these is taken as its default (CheckOptions).
struct OptionRange {
  uint16_t min, max;
  constexpr bool Holds(uint16_t value) const { return value >= min && value <= max; }
};
inline constexpr OptionRange kDepthRange{1, 20};
inline constexpr OptionRange kLinesPerPageRange{20, 99};
inline constexpr OptionRange kLeftMarginRange{0, 99};
inline constexpr OptionRange kTopMarginRange{0, 20};
inline constexpr OptionRange kTextWidthRange{20, 255};
// The paragraph indent is at most half the text width.
constexpr bool IndentFits(uint16_t indent, uint16_t textWidth) {
  return indent <= textWidth / 2;
}
// "L", "R", "C" or "B".
bool IsAlignment(std::string_view alignment);
// The separator is one character from 20h to FEh.
bool IsSeparator(std::string_view separator);
// Printer codes are typed as digits and blanks only.
bool IsPrinterCodeText(std::string_view text);

// Replaces every value the forms would not let through by its default: the
// numbers, the alignment, the separator, the printer codes, the three
// flags, and a project name that is not a bare file name (no remembered
// project then). The colour scheme is kept as it is (only 0-3 are applied).
void CheckOptions(OptionsRecord& options);

// Host defaults of the two program fields.
inline constexpr char kDefaultCommandInterpreter[] = "/bin/sh";
inline constexpr char kDefaultInterpreterParams[] = "-c";

// Record <-> bytes. Encoding cuts every string to its capacity and writes
// zeros after it; decoding clamps a length byte larger than its capacity.
std::array<uint8_t, kOptionsRecordSize> EncodeOptions(const OptionsRecord& options);
OptionsRecord DecodeOptions(const uint8_t* record);

// Colour attributes by their use (low nibble foreground, high nibble
// background).
struct ColorScheme {
  uint8_t treeWindow;       // " Projekt-Baum " window; hit-list editing window frame
  uint8_t treeText;         // tree lines, progress windows, hit-list lines
  uint8_t treeSelected;     // highlighted tree / hit-list line
  uint8_t inputField;       // every input field
  uint8_t dialog;           // dialog windows, menu windows and item text
  uint8_t dialogSelected;   // highlighted menu item and dialog-list entry
  uint8_t menuHot;          // hot letter of a menu item
  uint8_t menuHotSelected;  // hot letter of the highlighted menu item
  uint8_t form;             // settings forms, topic parameters, about box
  uint8_t titleLine;        // row 1
  uint8_t desktop;          // rows 2-24
  uint8_t statusLine;       // row 25 and its labels
  uint8_t message;          // message boxes, warnings, editor messages
  uint8_t editorText;       // frame and title of the editing window; hit-list window
  uint8_t statusValue;      // values in the status line
};
static_assert(sizeof(ColorScheme) == 15);

// 0 Schwarz/Weiss, 1 Normal, 2 Blue-Moon, 3 Desert.
extern const std::array<ColorScheme, 4> ColorSchemes;
// The slots in use.
extern ColorScheme Colors;

// Fill strings of the print file, 255 characters each (SeparatorFill is
// empty when the separator is).
extern std::string BlankFill;
extern std::string SeparatorFill;
extern std::string DotFill;

// Defaults for every field, colour scheme 0, fill strings built. Also the
// reset for tests.
void SetDefaultOptions();
// Reads record 0 of zweig.opt; a missing file or one too short for a record
// leaves the defaults. The values are checked (CheckOptions). Applies the
// stored scheme when it is 0-3.
void LoadOptions();
// Writes Options as record 0 of zweig.opt. The old file is replaced only by
// a complete new one; false (and the old file whole) when it could not be
// written. A zweig.opt that LoadOptions found too short becomes zweig.bak
// (replacing an older one) so that it is not lost.
bool SaveOptions();
// Copies scheme n (0-3) into Colors; any other n changes nothing. Does not
// repaint and does not change Options.colorScheme.
void ApplyColorScheme(int n);
// Rebuilds BlankFill, SeparatorFill and DotFill from Options.separator.
void BuildFillStrings();
