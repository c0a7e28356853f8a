#include "zweig/tree_status.h"

#include "zweig/config/extra_settings.h"
#include "zweig/tree_help.h"

StatusExtras TreeStatusExtras() {
  StatusExtras extras;
  if (Extras.keyHint) extras.hint = TreeKeyHintItems();
  return extras;
}
