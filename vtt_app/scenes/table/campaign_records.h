#pragma once
// The campaign's records as the table reads them: its members (the campaign area's record) and a
// character, in the shape the service's records give. Values; a character's build and uses are shared and
// replaced whole on every change, so caches may test them by identity.
#include <memory>
#include <optional>
#include <string>

#include "vtt_app/campaigns/membership.h"
#include "vtt_app/realtime/campaign_role.h"

// The rules name members `slots`, which Qt defines as a keyword macro; the link's rules headers are read here
// once, with the macro set aside.
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_data.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"
#include "vtt_rules/sheet/companion.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/hit_points.h"
#include "vtt_rules/sheet/light_sources.h"
#include "vtt_rules/sheet/quick_actions.h"
#include "vtt_rules/sheet/wild_shape.h"
#pragma pop_macro("slots")

namespace app {

struct Character {
  std::string id;
  std::string ownerId;
  std::string name;
  bool draft = false;
  std::shared_ptr<const rules::CharacterBuild> build = std::make_shared<const rules::CharacterBuild>();
  std::shared_ptr<const rules::CharacterUses> uses = std::make_shared<const rules::CharacterUses>();
  std::optional<int> currentHp = std::nullopt;
  int tempHp = 0;
  std::optional<std::string> tokenImageId = std::nullopt;
  // Present when this user may not see the exact hit points.
  std::optional<rules::HpWithheld> hpWithheld = std::nullopt;
};

// How a slot reads on the sheet: "Cantrip", "Without a slot", "3rd-level pact slot", "2nd-level slot".
std::string castSource(const rules::CastSlot& slot);

}  // namespace app
