#pragma once
// A character's whole sheet: its build with the active states and the wild-shape form of its uses, against
// the library as its owner sees it. The sheet, the chat's spell rolls and the table's quick bar derive alike.
//
//   const rules::CharacterSheet sheet = deriveCharacterSheet(hero.build(), hero.uses(), library.forOwner(owner));
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

namespace app::characters {

rules::CharacterSheet deriveCharacterSheet(const rules::CharacterBuild& build, const rules::CharacterUses& uses,
                                           const rules::ContentLibrary& library);

}  // namespace app::characters
