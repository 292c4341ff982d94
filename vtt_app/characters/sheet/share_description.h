#pragma once
// Sharing a sheet row's description in the campaign's chat: a spell or an item goes as its library
// entry's card, anything else as a text card of its plain text under "<character> · <source>". The outcome
// is toasted on `context` while it is still shown; nothing on the sheet changes.
//
//   platform::detach(shareDescription(this, container, campaignId, row, hero.name(), sheet), "Sharing", {});
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/ui/sheet/sheet_description.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

namespace app::characters {

// The longest plain text shared as a text card.
inline constexpr int sharedTextLimit = 8000;

// The text card's source label: the description's kind, with the class level when `sheet` has a class of
// that name ("Wizard 5").
QString sharedSourceLabel(const SheetDescription& description, const rules::CharacterSheet* sheet);

QCoro::Task<> shareDescription(QPointer<QWidget> context, platform::ProviderContainer& ref, QString campaignId,
                               SheetDescription description, QString characterName,
                               std::optional<rules::CharacterSheet> sheet);

}  // namespace app::characters
