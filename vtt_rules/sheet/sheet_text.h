#pragma once
// Texts the sheet assembly and the operations around the sheet share.
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/effect_types.h"

namespace rules {

// The text with its first letter lower-cased, to go inside a sentence ("While you…" gives "while you…").
std::string sentence(std::string_view text);
// Every dice term ("<count>d<sides>", an empty count meaning 1, "d" or "D") with its count doubled:
// "1d6 + 2" gives "2d6 + 2", "d8" gives "2d8".
std::string doubledDice(std::string_view text);
// Every dice term replaced by its highest roll: "2d4+2" gives "8+2". A term too large to work out (a count or
// sides past a billion) is kept as written.
std::string maximumDice(std::string_view text);
// "+n" for n ≥ 0, "-n" otherwise (hyphen-minus: stored dice and bonuses use it).
std::string signedText(int n);
// The text with signedText(n) appended, or the text alone for 0 ("1d8+3", "1d8-1", "1d8").
std::string withModifier(std::string_view text, int n);
// "a", "a and b", "a, b and c".
std::string joinInWords(const std::vector<std::string>& items);
// What a roll-edge effect covers: "ability checks and saving throws", "Strength and Dexterity saving throws".
std::string rollEdgeRolls(const RollEdgeEffect& effect);

}  // namespace rules
