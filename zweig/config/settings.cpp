/*
 * Runs the dialogs that change Options. Three of them describe a form as data, with labels and
 * fields at fixed columns and rows, and hand it to RunForm; the path dialog draws its window
 * itself. The fields are bound to the members of Options, so there is no separate copy to discard
 * when a form is left. Values out of range are put right by a field's afterEdit function, which
 * uses the same ranges as the check of zweig.opt.
 */
#include "zweig/config/settings.h"

#include <string>
#include <utility>

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/ui/forms.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/options.h"

namespace {

constexpr char kLegend[] = "<Return> <Down> <Up> <ESC>";

// Field help goes to the status line; output then continues in the form.
void ShowFieldHelp(Window* formWindow, const std::string& help) {
  ShowStatus(formWindow, help);
}

// Completes a field made by one of the field builders and returns it, so it can stand inside the
// list of fields. Leaving out afterEdit stores an empty function: such a field has no correction
// of its own.
FormField WithHelp(FormField field, std::string help, std::function<void()> afterEdit = {}) {
  field.help = std::move(help);
  field.afterEdit = std::move(afterEdit);
  return field;
}

}  // namespace

void ChoosePath() {
  // The handle is not used again by name; it is held so that the window lasts as long as the
  // dialog.
  WindowHandle w = OpenWindow(0, 0, 69, 5, Colors.dialog, " Pfad ausw\x84hlen ");
  ClrScr();
  GotoXY(2, 2);
  CrtWrite("Globaler Pfad:");
  GotoXY(17, 3);
  CrtWrite("F1 f\x81r Baum");
  // EditPath reports the ending key here, but nothing depends on it: the path is normalized
  // whichever key was pressed.
  KeyCode key = 0;
  EditPath(Options.globalPath, 17, 2, 50, 255, Colors.inputField, Colors.dialog,
           Colors.dialogSelected, key);
  // File names are appended to the path directly, so it must end in "/".
  std::string& path = Options.globalPath;
  path = NormalizePath(path);
  // "/home/x" becomes "/home/x/". An empty path stays empty, because a lone "/" would mean the
  // root directory. A path already 255 characters long gets no slash, as the record holds no more
  // than 255.
  if (!path.empty() && path.back() != '/' && path.size() < 255) path += '/';
}

void EditGlobalParameters() {
  // The functions below capture this reference to the global Options, so they do not depend on a
  // local value.
  OptionsRecord& o = Options;
  Form form;
  form.width = 59;
  form.height = 15;
  form.attr = Colors.form;
  form.title = " Globale Parameter ";
  form.fieldAttr = Colors.inputField;
  form.labels = {
      {2, 2, "Zeilen pro Seite"},
      {2, 4, "Linker Rand"},
      {2, 6, "Oberer Rand"},
      {2, 8,
       "\x9A"
       "berschriften unterstr."},
      {31, 2, "Breite"},
      {31, 4, "Absatz"},
      {31, 6, "Aussehen"},
      {2, 10, "Initialisierung-Sequenz"},
      {31, 10, "Abschlu\xE1-Sequenz"},
      {17, 13, kLegend},
  };
  form.fields = {
      WithHelp(NumberField(26, 2, 2, o.linesPerPage), "Maximale Anzahl von Zeilen pro Seite",
               [&o] {
                 // An entry of 5 lies below the minimum of 20 and becomes 55.
                 if (!kLinesPerPageRange.Holds(o.linesPerPage)) o.linesPerPage = 55;
               }),
      WithHelp(NumberField(26, 4, 2, o.leftMargin), "Anzahl Zeichen f\x81r einen linken Rand",
               [&o] {
                 // The replacement for a rejected entry is 14 here, whereas CheckOptions puts 12
                 // for a bad value from the file.
                 if (!kLeftMarginRange.Holds(o.leftMargin)) o.leftMargin = 14;
               }),
      WithHelp(NumberField(26, 6, 2, o.topMargin), "Anzahl Zeilen f\x81r einen oberen Rand",
               [&o] {
                 if (!kTopMarginRange.Holds(o.topMargin)) o.topMargin = 0;
               }),
      WithHelp(FlagField(26, 8, o.underlineHeadings),
               "Sollen alle \x9A"
               "berschr. unterstrichen werden?"),
      WithHelp(NumberField(54, 2, 3, o.textWidth), "Textbreite f\x81r das Formatieren",
               [&o] {
                 if (!kTextWidthRange.Holds(o.textWidth)) o.textWidth = 63;
               }),
      WithHelp(NumberField(54, 4, 2, o.paragraphIndent),
               "Bei jedem Absatzanfang einzuf\x81gende Leerz.",
               [&o] {
                 // Measured against the width held at this moment. Half is rounded down: with a
                 // width of 63 an indent of 31 stays and 32 becomes 0.
                 if (!IndentFits(o.paragraphIndent, o.textWidth)) o.paragraphIndent = 0;
               }),
      WithHelp(TextField(54, 6, 1, 1, o.alignment), "L=Linksb. R=Rechtsb. C=Zentriert B=Blocksatz",
               [&o] {
                 // Comes before the check, which knows capitals only; a typed "b" would otherwise
                 // turn into "L" instead of "B".
                 UpperCase(o.alignment);
                 // assign(1, ...) rather than = "L": GCC 12 warns of an
                 // overlap (-Wrestrict) that a one-character literal cannot have.
                 if (!IsAlignment(o.alignment)) o.alignment.assign(1, 'L');
               }),
      WithHelp(LineField(2, 11, 26, 255, PrinterCodeChars(), o.printerInit),
               "Codes, um Drucker vorzubereiten"),
      WithHelp(LineField(31, 11, 26, 255, PrinterCodeChars(), o.printerReset),
               "Codes, um Drucker zur\x81"
               "ckzustellen"),
  };
  form.showHelp = ShowFieldHelp;
  RunForm(form);
}

void EditSystemSettings() {
  OptionsRecord& o = Options;
  Form form;
  form.width = 51;
  form.height = 12;
  form.attr = Colors.form;
  form.title = " System-Einstellungen ";
  form.fieldAttr = Colors.inputField;
  form.labels = {
      {2, 2, "Tiefe"},
      {2, 4, "Kommandozeilen-Interpreter"},
      {2, 6, "Interpreter-Parameter"},
      {2, 8, "Trenn-Zeichen"},
      {13, 10, kLegend},
  };
  form.fields = {
      WithHelp(NumberField(29, 2, 2, o.depth), "Momentane Anzahl der dargest. Hierarchieeb.",
               [&o] {
                 // Zero and anything above 20 become 20, the full depth.
                 if (!kDepthRange.Holds(o.depth)) o.depth = 20;
               }),
      // Host paths and parameters keep the case as typed.
      WithHelp(TextField(29, 4, 20, 255, o.commandInterpreter), "Kompletter Pfad, incl. Dateiname"),
      WithHelp(TextField(29, 6, 5, 255, o.interpreterParams), "Parameter fuer Batch-Aufruf"),
      WithHelp(LineField(29, 8, 1, 1, SeparatorChars(), o.separator),
               "Wird zur Darst. zwsch. Seitenz. und Text ben.",
               [&o] {
                 // The field holds one character; the editor trims a typed
                 // blank away, but a blank is a separator like any other.
                 // assign(1, ...) for the reason given above.
                 if (o.separator.empty()) o.separator.assign(1, ' ');
                 // SeparatorFill is derived from the separator and would keep the old character
                 // until the next load or reset.
                 BuildFillStrings();
               }),
  };
  form.showHelp = ShowFieldHelp;
  RunForm(form);
}

// Has no status line help and no corrections. The caller must look at key, since the values in
// Options may have changed even when the form ended with KeyEsc.
void EditSearchOptions(KeyCode& key) {
  OptionsRecord& o = Options;
  Form form;
  form.width = 40;
  form.height = 9;
  form.attr = Colors.form;
  form.title = " Such-Optionen ";
  form.fieldAttr = Colors.inputField;
  form.labels = {
      {2, 2, "Such-Begriff"},
      {2, 5, "Gro\xE1/Klein egal"},
      {20, 5, "Nur ganze W\x94rter"},
      {7, 7, kLegend},
  };
  FormField term = TextField(2, 3, 20, 20, o.searchTerm);
  // zweig.opt can hold a term of up to 255 characters, so it is cut to the 20 columns of the
  // field; padding a shorter one overwrites what stood there before.
  term.show = [&o] { CrtWrite(PadRight(CutTo(o.searchTerm, 20), 20)); };
  // The list copies term, so its show function has to be set before this line.
  form.fields = {term, FlagField(18, 5, o.ignoreCase), FlagField(37, 5, o.wholeWords)};
  key = RunForm(form);
}
