/*
 * Walks the buffer's line list to total its words and characters, and shows the result as a table
 * in an info box.
 */
#include "zweig/editor/editor_counts.h"

#include <string>
#include <vector>

#include "common/ui/info_box.h"
#include "common/ui/strings.h"
#include "zweig/config/options.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_view.h"

TextCount EditorTextCount(Editor& ed) {
  TextCount count;
  if (ed.view.buffer == nullptr) return count;
  for (const EditorLine* line = ed.view.buffer->first; line != nullptr; line = line->next) {
    if (line == ed.view.current) {
      // Edits not yet written back exist only in the line buffer, so the stored text may be out of
      // date.
      CountLine(TrimRight(ed.view.lineBuffer), count);
    } else {
      CountLine(LineString(line->text), count);
    }
  }
  return count;
}

void ShowEditorCounts(Editor& ed) {
  InfoBox(" Umfang ", CountTableLines({{"Text", EditorTextCount(ed)}}), Colors.form);
}
