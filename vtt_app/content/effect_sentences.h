#pragma once
// An effect of a finished entry as one plain sentence for its reader ("+1 Armor Class", "Resistance to
// Fire (while raging)"). For now it words the Armor Class bonus, resistances and effects of a type the
// app does not know; other effects give an empty text, which readers leave out.
#include <QString>

#include "vtt_rules/effect.h"

namespace app {

QString describeEffect(const rules::Effect& effect);

}  // namespace app
