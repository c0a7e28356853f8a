// The tree view's status line: after the designed fields, the additions of
// ours that zweig.ini switches on (status_extras.h).
#pragma once

#include "zweig/config/status_extras.h"

// The one function that composes the tree view's extras: the key hint
// (Tastenhinweis) and, from the writer's settings, the writing target.
StatusExtras TreeStatusExtras();
