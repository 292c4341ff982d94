#pragma once
// The builder's summary of the character so far ("builder-summary"): the typed name (a muted "Unnamed"
// while blank), species · classes · background, and, once it has a class, hit points, armor class, speed
// and the six ability modifiers.
//
//   frameOptions.summary = builderSummary(build.name(), sheet);
#include <QString>
#include <QWidget>

#include "vtt_rules/sheet/character_sheet.h"

namespace app::characters {

// "STR +2  DEX −1 ..." as the summary writes them: a missing score counts as 10, the minus sign is U+2212.
QString summaryModifiers(const rules::CharacterSheet& sheet);

QWidget* builderSummary(const QString& name, const rules::CharacterSheet& sheet, QWidget* parent = nullptr);

}  // namespace app::characters
