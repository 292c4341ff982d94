#pragma once
// The words about one hand adjustment that the value editor, the changes list and the adjusted mark share:
// who changed it and when, what it changes, and whether its value is still on the sheet.
//
//   whoText(adjustment, me, true, now, LocalZone::system());   // "Set by you · yesterday"
//   changeText(sheet, "skill:stealth", adjustment);            // "+5 → +7 · Proficient"
#include <QString>
#include <optional>
#include <string>
#include <utility>

#include "base/timestamp.h"
#include "vtt_app/app/local_days.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

namespace app::characters {

// "you, today", "Mira, 3 days ago", "someone"; with `setBy` "Set by you · today". An adjustment carried over
// from before authors were kept reads "Set in Edit character".
QString whoText(const rules::Adjustment& adjustment, const std::optional<QString>& me, bool setBy, base::Timestamp now,
                const LocalZone& zone);
// "today", "yesterday", "<n> days ago", by local calendar days.
QString whenText(base::Timestamp time, base::Timestamp now, const LocalZone& zone);
// One line telling what the adjustment under `key` changes ("No longer on the sheet" for an orphan).
QString changeText(const rules::CharacterSheet& sheet, const std::string& key, const rules::Adjustment& adjustment);
// The key names no value of the sheet any more.
bool isOrphan(const rules::CharacterSheet& sheet, const std::string& key);
// The first damage part of the target's attack before and after the hand change ("1d8+3 slashing").
std::optional<std::pair<QString, QString>> damageChange(const rules::CharacterSheet& sheet,
                                                        const rules::AdjustmentTarget& target);
// The name of the value under `key`: its row on the sheet, its fallback name, or the key itself.
QString adjustmentName(const rules::CharacterSheet& sheet, const std::string& key);

}  // namespace app::characters
