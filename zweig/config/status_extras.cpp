/*
 * Fits the target into the free columns first and gives the hint what remains, so the hint is the
 * one to shrink.
 */
#include "zweig/config/status_extras.h"

namespace {

constexpr char kItemGap[] = "  ";
constexpr std::size_t kTargetGap = 2;

}  // namespace

StatusExtrasLayout ComposeStatusExtras(std::size_t width, const StatusExtras& extras) {
  StatusExtrasLayout layout;
  std::string target = extras.target;
  for (const std::string& shorter : extras.shorterTargets) {
    if (target.size() <= width) break;
    target = shorter;
  }
  layout.target = target.substr(0, width);
  std::size_t room = width - layout.target.size();
  if (!layout.target.empty()) room = room >= kTargetGap ? room - kTargetGap : 0;
  // Whole items only: a cut word would hint at a key that is not there.
  std::string hint;
  for (const std::string& item : extras.hint) {
    const std::string next = hint.empty() ? " " + item : hint + kItemGap + item;
    if (next.size() > room) break;
    hint = next;
  }
  layout.hint = hint;
  // With width 20 and a target of 8, room is 10; " F1 Hilfe" takes 9, leaving a gap of 3.
  if (!layout.target.empty()) layout.gap = width - layout.target.size() - layout.hint.size();
  return layout;
}
