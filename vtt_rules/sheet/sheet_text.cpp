/*
 * Turns dice terms, rolls and bonuses into the short texts that the sheet shows. Both dice
 * functions share one scanner, which copies the text from left to right and hands the count and
 * sides of each term to a callback. The other functions build on joinInWords and signedText.
 * Everything works on its arguments alone and returns a new string, so there is no state and no
 * order of calls to keep.
 */
#include "vtt_rules/sheet/sheet_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace rules {

namespace {

bool isDiceDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits as a number, none past a billion (leading zeros aside).
std::optional<std::uint64_t> diceNumber(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  // Digits that are all zeros give 0. An empty text would too, which is why the scanner deals with
  // a missing count itself.
  if (first == std::string_view::npos) return 0;
  // Nine digits at most keep both numbers below a billion, so their product stays under 10^18 and
  // fits in 64 bits.
  if (digits.size() - first > 9) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits.substr(first)) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// Copies the text with each dice term replaced by `replace(count, sides)`, or kept when that gives none.
template <class Replace>
std::string replaceDiceTerms(std::string_view text, Replace replace) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t d = i;
    while (d < text.size() && isDiceDigit(text[d])) ++d;
    // A digit must follow the "d", so "1d" and "dice" are left as plain text.
    const bool isTerm = d + 1 < text.size() && (text[d] == 'd' || text[d] == 'D') && isDiceDigit(text[d + 1]);
    if (!isTerm) {
      // No term starts anywhere in this run of digits either: it ends where this one does.
      const std::size_t next = std::max(d, i + 1);
      out.append(text.substr(i, next - i));
      // Moves on by at least one character: where no digit stands at i, d equals i and the loop
      // would otherwise never end.
      i = next;
      continue;
    }
    // In "2d10+3", d is 1 and end stops at 4, giving the count "2" and the sides "10"; scanning
    // goes on at "+".
    std::size_t end = d + 1;
    while (end < text.size() && isDiceDigit(text[end])) ++end;
    const std::string_view countText = text.substr(i, d - i);
    const auto count = countText.empty() ? std::optional<std::uint64_t>(1) : diceNumber(countText);
    const auto sides = diceNumber(text.substr(d + 1, end - d - 1));
    std::optional<std::string> replaced;
    // A number that is too long leaves replaced empty, and the term is then copied unchanged.
    if (count && sides) replaced = replace(*count, *sides, text.substr(d + 1, end - d - 1));
    out += replaced ? *replaced : std::string(text.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

std::string sentence(std::string_view text) {
  std::string out(text);
  // Changes ASCII capitals alone and does not depend on the locale; other first characters stay as
  // they are.
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

std::string doubledDice(std::string_view text) {
  return replaceDiceTerms(text, [](std::uint64_t count, std::uint64_t sides, std::string_view) {
    // The sides are written back from the number, so leading zeros go: "1d06" gives "2d6".
    return std::optional<std::string>(std::to_string(count * 2) + "d" + std::to_string(sides));
  });
}

std::string maximumDice(std::string_view text) {
  return replaceDiceTerms(text, [](std::uint64_t count, std::uint64_t sides, std::string_view) {
    return std::optional<std::string>(std::to_string(count * sides));
  });
}

std::string joinInWords(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

std::string rollEdgeRolls(const RollEdgeEffect& effect) {
  std::vector<std::string> rolls;
  // Walking the word table instead of the effect's own list fixes the order of the words and names
  // a roll once even if it is listed twice.
  for (const auto& word : kConditionRollsWords) {
    const auto& listed = effect.rolls();
    if (std::find(listed.begin(), listed.end(), word.value) != listed.end()) rolls.emplace_back(word.label);
  }
  std::vector<std::string> abilities;
  for (const Ability ability : effect.abilities()) abilities.emplace_back(label(ability));
  const std::string abilityText = joinInWords(abilities);
  const std::string rollText = joinInWords(rolls);
  return abilityText.empty() ? rollText : abilityText + " " + rollText;
}

// std::to_string writes the minus itself, so a sign is added just for zero and above.
std::string signedText(int n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

std::string withModifier(std::string_view text, int n) {
  std::string out(text);
  if (n != 0) out += signedText(n);
  return out;
}

}  // namespace rules
