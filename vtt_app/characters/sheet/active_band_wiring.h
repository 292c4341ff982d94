#pragma once
// The sheet's active band as the sheet builds it on every rebuild: the character's riders, form, states and
// the conditions of its token, and for an editor the actions that end and switch them (saved as its play
// state) and, at the table, the token's condition marks.
//
//   band->setSpec(sheetActiveBand(sheet));
#include <QPointer>

#include "vtt_app/characters/sheet/active_band.h"

namespace app::characters {

class CharacterSheetSpread;

// Needs a sheet that shows a character.
ActiveBandSpec sheetActiveBand(const QPointer<CharacterSheetSpread>& sheet);

}  // namespace app::characters
