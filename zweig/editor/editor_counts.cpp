/*
 * Counts the open text by walking its linked list of lines and shows the result in a one-row
 * table.
 */
#include "zweig/editor/editor_counts.h"

#include <string>
#include <vector>

#include "common/ui/info_box.h"
#include "common/ui/strings.h"
#include "zweig/config/options.h"
#include "zweig/editor/editor_view.h"

TextCount EditorTextCount() {
  TextCount count;
  if (Editor.buffer == nullptr) return count;
  for (const EditorLine* line = Editor.buffer->first; line != nullptr; line = line->next) {
    // The stored text of the current line can be out of date while it is edited.
    if (line == Editor.current) {
      CountLine(TrimRight(Editor.lineBuffer), count);
    } else {
      CountLine(LineString(line->text), count);
    }
  }
  return count;
}

void ShowEditorCounts() {
  InfoBox(" Umfang ", CountTableLines({{"Text", EditorTextCount()}}), Colors.form);
}
