#pragma once
// Rules of the sheet assembly that are worth testing on their own.
#include <optional>
#include <string_view>

#include "vtt_rules/item_armor.h"

namespace rules::detail {

enum class ArmorTruth { holds, fails, undecided };

// Whether an armor condition in words ("While you aren't wearing armor", "while wearing medium or heavy
// armor") holds for the worn armor's category (none without armor) and a shield; a condition about anything
// but armor ("while raging") is undecided.
ArmorTruth armorCondition(std::string_view condition, std::optional<ArmorCategory> worn, bool shield);

}  // namespace rules::detail
