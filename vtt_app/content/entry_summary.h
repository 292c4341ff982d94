#pragma once
// The one-line texts every list of content shows under an entry's name, so a spell, item, feat or monster
// reads alike in the library, the sidebar, the sheet, the builder's pickers, the chat and the editors.
//
//   entrySummary(entry)                 // "NPC · CR 1/4 · Medium humanoid", "General feat · level 4+"
//   itemSummary(item, true)             // "Martial weapon · 1d8 slashing · Versatile"
//   spellSummary(spell)                 // "Evocation cantrip", "Level 3 Evocation"
#include <QString>
#include <optional>
#include <string_view>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/spell_data.h"

namespace app {

// Content text (UTF-8) as a QString.
inline QString contentText(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString entrySummary(const rules::ContentEntry& entry);
// The item's type line; for armor " · AC " and its class, for a weapon (which wins) " · " its damage and
// damage type, and with `properties` its property labels joined by ", ".
QString itemSummary(const rules::ItemData& item, bool properties = false);
QString spellSummary(const rules::SpellData& spell);
// Where an entry comes from, as its source chip reads: "Homebrew · <owner>" for an owned entry (the given
// name, else the entry's own; "Homebrew" without either), "Campaign" for other custom content, else its
// publisher or "SRD".
QString sourceChipText(const rules::ContentSummary& entry, const std::optional<QString>& ownerName = std::nullopt);
// The text with its first character in lower case ("Up to 1 minute" → "up to 1 minute").
QString lowerFirst(const QString& text);

}  // namespace app
