/*
 * Keeps the settings in the global Options, converts them to and from one fixed-size record, and
 * derives Colors and the fill strings from them. LoadOptions returns early without touching
 * Options when there is no usable record, so SetDefaultOptions has to run before it. On a good
 * record it decodes, checks, and only then rebuilds what depends on the values. optionsFileShort
 * carries one fact from loading to saving: that the file found at the start still has to be put
 * aside.
 */
#include "zweig/config/options.h"

#include <algorithm>

#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/record_file.h"
#include "common/host/signals.h"
#include "common/project/project_files.h"

OptionsRecord Options;
ColorScheme Colors;
std::string BlankFill;
std::string SeparatorFill;
std::string DotFill;

// Slot order: treeWindow, treeText, treeSelected, inputField, dialog,
// dialogSelected, menuHot, menuHotSelected, form, titleLine, desktop,
// statusLine, message, editorText, statusValue.
const std::array<ColorScheme, 4> ColorSchemes = {{
    // Schwarz/Weiss
    {0x07, 0x07, 0x70, 0x70, 0x07, 0x70, 0x0F, 0x0F, 0x07, 0x70, 0x70, 0x70, 0x70, 0x07, 0x07},
    // Normal
    {0x70, 0x70, 0x4F, 0x0F, 0x30, 0x4F, 0x34, 0x4E, 0x30, 0x30, 0x3F, 0x30, 0x4F, 0x70, 0x4F},
    // Blue-Moon
    {0x03, 0x0E, 0x5F, 0x0F, 0x70, 0x5F, 0x71, 0x5E, 0x70, 0x70, 0x10, 0x70, 0x4F, 0x03, 0x0E},
    // Desert
    {0x70, 0x70, 0x4F, 0x0F, 0x60, 0x4F, 0x64, 0x4E, 0x60, 0x60, 0x6F, 0x60, 0x4F, 0x70, 0x4F},
}};

namespace {

// One character each, set with assign(1, c): GCC 12 takes the assignment of
// a one-character literal for an overlapping copy (-Wrestrict) in Release
// builds.
constexpr char kDefaultSeparator = '\xC4';
constexpr char kDefaultAlignment = 'B';

// Set by LoadOptions when zweig.opt opened but held less than one record.
bool optionsFileShort = false;

// Writes the length byte, then the characters: "AB" becomes 02 41 42. The cap must not exceed 255,
// or the length would not fit its byte. Bytes behind the text are left untouched, so the caller
// supplies a zeroed buffer.
void PutString(uint8_t* rec, std::size_t offset, std::size_t cap, const std::string& s) {
  const std::size_t n = std::min(s.size(), cap);
  rec[offset] = static_cast<uint8_t>(n);
  std::copy_n(s.begin(), n, rec + offset + 1);
}

std::string GetString(const uint8_t* rec, std::size_t offset, std::size_t cap) {
  // The clamp keeps the read inside the field: a length byte of 200 in a field of capacity 8 gives
  // 8 characters.
  const std::size_t n = std::min<std::size_t>(rec[offset], cap);
  return std::string(reinterpret_cast<const char*>(rec + offset + 1), n);
}

// Low byte first whatever the host's byte order: 300 (012Ch) is stored as 2C 01.
void PutWord(uint8_t* rec, std::size_t offset, uint16_t v) {
  rec[offset] = static_cast<uint8_t>(v & 0xFF);
  rec[offset + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetWord(const uint8_t* rec, std::size_t offset) {
  return static_cast<uint16_t>(rec[offset] | (rec[offset + 1] << 8));
}

}  // namespace

std::array<uint8_t, kOptionsRecordSize> EncodeOptions(const OptionsRecord& o) {
  namespace L = optlayout;
  // The braces zero the whole record. PutString relies on this for the rest of each string field,
  // so equal settings give equal bytes.
  std::array<uint8_t, kOptionsRecordSize> bytes{};
  uint8_t* r = bytes.data();
  PutString(r, L::projectName, L::projectNameCap, o.projectName);
  PutString(r, L::separator, L::separatorCap, o.separator);
  r[L::colorScheme] = o.colorScheme;
  PutString(r, L::globalPath, L::globalPathCap, o.globalPath);
  PutWord(r, L::depth, o.depth);
  PutWord(r, L::linesPerPage, o.linesPerPage);
  PutWord(r, L::leftMargin, o.leftMargin);
  PutWord(r, L::topMargin, o.topMargin);
  PutWord(r, L::textWidth, o.textWidth);
  PutWord(r, L::paragraphIndent, o.paragraphIndent);
  PutString(r, L::alignment, L::alignmentCap, o.alignment);
  r[L::underlineHeadings] = o.underlineHeadings;
  PutString(r, L::searchTerm, L::searchTermCap, o.searchTerm);
  r[L::ignoreCase] = o.ignoreCase;
  r[L::wholeWords] = o.wholeWords;
  PutString(r, L::printerInit, L::printerInitCap, o.printerInit);
  PutString(r, L::printerReset, L::printerResetCap, o.printerReset);
  PutString(r, L::commandInterpreter, L::commandInterpreterCap, o.commandInterpreter);
  PutString(r, L::interpreterParams, L::interpreterParamsCap, o.interpreterParams);
  return bytes;
}

// Takes the values as they stand, in range or not, and needs a full record behind r. CheckOptions
// has to follow before the result is used.
OptionsRecord DecodeOptions(const uint8_t* r) {
  namespace L = optlayout;
  OptionsRecord o;
  o.projectName = GetString(r, L::projectName, L::projectNameCap);
  o.separator = GetString(r, L::separator, L::separatorCap);
  o.colorScheme = r[L::colorScheme];
  o.globalPath = GetString(r, L::globalPath, L::globalPathCap);
  o.depth = GetWord(r, L::depth);
  o.linesPerPage = GetWord(r, L::linesPerPage);
  o.leftMargin = GetWord(r, L::leftMargin);
  o.topMargin = GetWord(r, L::topMargin);
  o.textWidth = GetWord(r, L::textWidth);
  o.paragraphIndent = GetWord(r, L::paragraphIndent);
  o.alignment = GetString(r, L::alignment, L::alignmentCap);
  o.underlineHeadings = r[L::underlineHeadings];
  o.searchTerm = GetString(r, L::searchTerm, L::searchTermCap);
  o.ignoreCase = r[L::ignoreCase];
  o.wholeWords = r[L::wholeWords];
  o.printerInit = GetString(r, L::printerInit, L::printerInitCap);
  o.printerReset = GetString(r, L::printerReset, L::printerResetCap);
  o.commandInterpreter = GetString(r, L::commandInterpreter, L::commandInterpreterCap);
  o.interpreterParams = GetString(r, L::interpreterParams, L::interpreterParamsCap);
  return o;
}

void BuildFillStrings() {
  BlankFill.assign(255, ' ');
  DotFill.assign(255, '.');
  SeparatorFill.clear();
  // An empty separator would never let the loop below reach 255 characters, so it leaves
  // SeparatorFill empty.
  if (!Options.separator.empty()) {
    while (SeparatorFill.size() < 255) SeparatorFill += Options.separator;
    // Whole copies of the separator can overshoot: two characters end at 256 and are cut to 255.
    SeparatorFill.resize(255);
  }
}

void ApplyColorScheme(int n) {
  if (n < 0 || n >= static_cast<int>(ColorSchemes.size())) return;
  // Colors is a copy, so a later change of Options.colorScheme shows no effect until this runs
  // again.
  Colors = ColorSchemes[static_cast<std::size_t>(n)];
}

void SetDefaultOptions() {
  optionsFileShort = false;
  ApplyColorScheme(0);
  Options = OptionsRecord{};
  // A fresh record has an empty separator; it must be set before BuildFillStrings, or
  // SeparatorFill would come out empty.
  Options.separator.assign(1, kDefaultSeparator);
  BuildFillStrings();
  Options.alignment.assign(1, kDefaultAlignment);
  Options.commandInterpreter = kDefaultCommandInterpreter;
  Options.interpreterParams = kDefaultInterpreterParams;
}

bool IsAlignment(std::string_view a) {
  return a == "L" || a == "R" || a == "C" || a == "B";
}

bool IsSeparator(std::string_view separator) {
  if (separator.size() != 1) return false;
  // Where char is signed, C4h would be negative and fail the lower bound; the cast lets the upper
  // half of CP437 through.
  const auto c = static_cast<uint8_t>(separator[0]);
  return c >= 0x20 && c <= 0xFE;
}

bool IsPrinterCodeText(std::string_view text) {
  // An empty text passes, which stands for no printer sequence.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}

void CheckOptions(OptionsRecord& o) {
  // Supplies the numbers and flags only. Its strings are empty, so separator and alignment take
  // their defaults from the constants above.
  const OptionsRecord defaults;
  if (!o.projectName.empty() && !IsProjectName(o.projectName)) o.projectName.clear();
  if (!IsSeparator(o.separator)) o.separator.assign(1, kDefaultSeparator);
  if (!kDepthRange.Holds(o.depth)) o.depth = defaults.depth;
  if (!kLinesPerPageRange.Holds(o.linesPerPage)) o.linesPerPage = defaults.linesPerPage;
  if (!kLeftMarginRange.Holds(o.leftMargin)) o.leftMargin = defaults.leftMargin;
  if (!kTopMarginRange.Holds(o.topMargin)) o.topMargin = defaults.topMargin;
  if (!kTextWidthRange.Holds(o.textWidth)) o.textWidth = defaults.textWidth;
  // Must follow the check of textWidth, since the limit depends on the corrected width: a stored
  // width of 500 becomes 63, and an indent of 40 is then above 31 and becomes 0.
  if (!IndentFits(o.paragraphIndent, o.textWidth)) o.paragraphIndent = defaults.paragraphIndent;
  if (!IsAlignment(o.alignment)) o.alignment.assign(1, kDefaultAlignment);
  if (o.underlineHeadings > 1) o.underlineHeadings = defaults.underlineHeadings;
  if (o.ignoreCase > 1) o.ignoreCase = defaults.ignoreCase;
  if (o.wholeWords > 1) o.wholeWords = defaults.wholeWords;
  if (!IsPrinterCodeText(o.printerInit)) o.printerInit.clear();
  if (!IsPrinterCodeText(o.printerReset)) o.printerReset.clear();
}

void LoadOptions() {
  RecordFile file;
  if (!file.OpenRead(kOptionsFileName, kOptionsRecordSize)) return;
  std::array<uint8_t, kOptionsRecordSize> record{};
  const bool complete = file.Read(record.data());
  file.Close();
  // The flag is set only for a file with some bytes in it; SaveOptions reads it to decide on the
  // backup.
  if (!complete) {
    // Nothing of a partial record is used; an empty file holds nothing to keep.
    optionsFileShort = FileSize(kOptionsFileName) > 0;
    return;
  }
  Options = DecodeOptions(record.data());
  CheckOptions(Options);
  BuildFillStrings();
  // A stored scheme above 3 is ignored here, so Colors keeps the scheme applied before, while
  // Options keeps the stored number.
  ApplyColorScheme(Options.colorScheme);
}

// The new zweig.opt replaces the old one only when it was written whole: a
// full disk leaves the settings of the last run. A short file found at the
// start is kept as zweig.bak once the new one is complete.
bool SaveOptions() {
  FileReplacement file;
  if (!file.Begin(kOptionsFileName)) return false;
  const auto record = EncodeOptions(Options);
  // Up to here the old zweig.opt has not been touched, so a failed write or Finish can simply
  // return.
  if (!file.Write(record.data(), record.size()) || !file.Finish()) return false;
  // Lives until the function returns and so spans both steps below: between putting the short file
  // aside and Commit there may be no zweig.opt under its name.
  EndingSignalsHeld held;
  if (optionsFileShort) {
    // Has to come before Commit; afterwards the name would belong to the new file, and that would
    // be moved to zweig.bak.
    ReplaceFile(kOptionsFileName, kOptionsBackupName);
    // Without this, a second save in the same run would put the good file over the backup.
    optionsFileShort = false;
  }
  return file.Commit();
}
