#pragma once
// The Companions tab as the sheet fills it on every rebuild: the character's companions and known forms
// against the sheet's library, and, for an editor, the actions of `SheetCompanionActions`.
//
//   updateSheetCompanions(*page, sheet);
#include <QPointer>

#include "vtt_app/characters/sheet/companions_tab.h"

namespace app::characters {

class CharacterSheetSpread;

// Needs a sheet that shows a character.
void updateSheetCompanions(SheetCompanionsPage& page, const QPointer<CharacterSheetSpread>& sheet);

}  // namespace app::characters
