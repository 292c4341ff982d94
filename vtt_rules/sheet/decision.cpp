#include "vtt_rules/sheet/decision.h"

#include <algorithm>

namespace rules {

bool Decision::isComplete() const {
  if (count <= 0 || picks.size() >= static_cast<std::size_t>(count)) return true;
  // A spell pick stays open while the character knows fewer fitting spells than it asks for.
  if (spellPick || kind != DecisionKind::options) return false;
  const bool anyRepeatable =
      std::any_of(options.begin(), options.end(), [](const DecisionOption& option) { return option.repeatable; });
  return !anyRepeatable && picks.size() >= options.size();
}

int Decision::takes(std::string_view option) const {
  return static_cast<int>(std::count(picks.begin(), picks.end(), option));
}

}  // namespace rules
