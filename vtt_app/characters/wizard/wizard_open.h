#pragma once
// Opening the character builder on a listed character by its id: a draft is continued in the builder, a
// finished character opens on its sheet (from where "Edit character" leads to the builder).
//
//   platform::detach(openListedCharacter(this, container, home, id, describeError), "Opening a character", sink);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"

namespace app::characters {

QCoro::Task<> openListedCharacter(QWidget* context, platform::ProviderContainer& container, CharacterHome home, QString id,
                                  SheetErrorWording describeError);

}  // namespace app::characters
