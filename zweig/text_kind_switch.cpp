/*
 * Switches the project between plain text and Markdown: the kind is read once, named in the
 * question and, after a yes, replaced by its opposite in the project's file.
 */
#include "zweig/text_kind_switch.h"

#include "common/ui/dialogs.h"
#include "zweig/config/options.h"

namespace {

constexpr char kUnreadable[] = "Die Textart des Projektes l\x84\xE1t sich nicht lesen";
constexpr char kNotSaved[] = "Textart konnte nicht gespeichert werden";

}  // namespace

std::string TextKindQuestion(TextKind current) {
  return current == TextKind::Markdown
             ? "Die Texte sind Markdown. Als reinen Text behandeln (J/N)?"
             : "Die Texte sind reiner Text. Als Markdown behandeln (J/N)?";
}

void SwitchTextKind() {
  const std::string project = Options.globalPath + Options.projectName;
  const TextKindFile file = ReadTextKindFile(project);
  // Without a known present kind there is no opposite to offer, so nothing is asked or written.
  if (!file.readable) {
    MessageBox(kUnreadable, Colors.message);
    return;
  }
  if (!WarningQuestion(TextKindQuestion(file.kind), Colors.message)) return;
  const TextKind next = file.kind == TextKind::Markdown ? TextKind::Plain : TextKind::Markdown;
  if (!WriteTextKind(project, next)) MessageBox(kNotSaved, Colors.message);
}
