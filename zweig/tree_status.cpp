/*
 * Composes the status line additions of the tree view; a setting that is off leaves its fields as
 * StatusExtras initialises them.
 */
#include "zweig/tree_status.h"

#include "zweig/config/extra_settings.h"
#include "zweig/tree_help.h"
#include "zweig/writing_targets.h"

StatusExtras TreeStatusExtras() {
  StatusExtras extras;
  if (Extras.keyHint) extras.hint = TreeKeyHintItems();
  if (Extras.targetInStatus) {
    std::vector<std::string> forms = TargetStatusForms(CurrentWritingProgress());
    // Both front() and begin() + 1 need at least one form.
    if (!forms.empty()) {
      extras.target = forms.front();
      extras.shorterTargets.assign(forms.begin() + 1, forms.end());
    }
  }
  return extras;
}
