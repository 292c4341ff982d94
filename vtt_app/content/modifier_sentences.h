#pragma once
// A modifier (an effect as the editors hold it, a JSON map that may be half filled) as one sentence for its
// author: the character is "it" ("its level"), class table columns are counters, keys read as names ("Channel
// Divinity comes back on a short rest"). A map the rules cannot read yet reads "Not finished yet"; nothing
// here fails. The reader's sentences (effect_sentences.h) share the builders but keep their own texts.
#include <QString>
#include <map>
#include <string>

#include "base/json.h"
#include "vtt_rules/amount.h"

namespace app {

// Spell key → display name, for the spells the editor's library knows.
using SpellNames = std::map<std::string, std::string>;

QString describeModifier(const base::Json& modifier, const SpellNames& spellNames = {});

// "its level", "2 × its level", "its Wisdom modifier (at least 1)", "2 → 6 by level", "the Rages counter".
QString describeAmount(const rules::Amount& amount);

// The author's list wording: "a, b or c" ("and" with `word` "and"); one item alone; none an empty text.
QString joinWords(const QStringList& items, const QString& word);

}  // namespace app
