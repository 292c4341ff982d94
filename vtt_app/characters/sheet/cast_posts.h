#pragma once
// The chat's line for a spell cast from the sheet or the table: "<name> cast <spell> at 3rd level", sent as
// the spell's library card to whom the roll settings' visibility names, or as a text card when the service
// refuses the card or the spell has no entry. Casts of roster characters, private casts and casts while the
// campaign is not live post nothing.
//
//   co_await rolls.postCast(spell, {.level = 3});
#include <QString>

#include "vtt_protocol/envelope.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/quick_actions.h"
#pragma pop_macro("slots")

namespace app::characters {

// "<name> cast <spell>", "… without a slot", "… with a 3rd-level pact slot" or "… at 3rd level".
QString castLine(const QString& name, const QString& spell, const rules::CastSlot& slot);
// "Cantrip", "Without a slot", "3rd-level pact slot" or "3rd-level slot".
QString castSource(const rules::CastSlot& slot);
// The service's refusal of a content card it does not show: "INVALID" about "spells or items".
bool isCardRefusal(const protocol::Problem& problem);

}  // namespace app::characters
