/*
 * Builds a character's sheet in one call from the build, the active states and the resolved
 * wild-shape form.
 */
#include "vtt_app/characters/sheet/sheet_derivation.h"

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/wild_shape.h"
#pragma pop_macro("slots")

namespace app::characters {

rules::CharacterSheet deriveCharacterSheet(const rules::CharacterBuild& build, const rules::CharacterUses& uses,
                                           const rules::ContentLibrary& library) {
  // The iterator pair comes from two calls of states(), so both must refer to one container.
  return rules::deriveSheet(build, library,
                            {.states = {uses.states().begin(), uses.states().end()},
                             .form = rules::wildShapeForm(uses.form(), library)});
}

}  // namespace app::characters
