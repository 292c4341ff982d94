/*
 * Checks and tidies dice texts by scanning a copy stripped of spaces, with one position that only
 * moves forward. isDice loops over terms joined by "+", while singleDie accepts exactly one die;
 * both take runs of digits through digitsAt, which advances the caller's position.
 */
#include "vtt_rules/dice_text.h"

#include <array>

#include "base/ascii_space.h"

namespace rules {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of digits at `pos` and moves past it.
std::string_view digitsAt(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

bool isDieCount(std::string_view digits) { return !digits.empty() && digits.size() <= 2 && digits[0] != '0'; }

bool isDieSize(std::string_view digits) {
  constexpr std::array<std::string_view, 7> sizes{"4", "6", "8", "10", "12", "20", "100"};
  for (const auto size : sizes) {
    if (digits == size) return true;
  }
  return false;
}

}  // namespace

bool isDice(std::string_view text) {
  std::string compact;
  for (const char c : text) {
    if (c != ' ') compact += c;
  }
  const std::string_view dice = compact;
  std::size_t pos = 0;
  for (bool first = true;; first = false) {
    const auto count = digitsAt(dice, pos);
    if (pos < dice.size() && dice[pos] == 'd') {
      ++pos;
      if (!isDieCount(count) || !isDieSize(digitsAt(dice, pos))) return false;
    } else if (first || count.empty() || count.size() > 2) {
      return false;  // the first term is a die; a flat term has one or two digits
    }
    if (pos == dice.size()) return true;
    if (dice[pos] != '+') return false;
    // Another term must follow the "+", so "1d6+" fails on its empty count.
    ++pos;
  }
}

std::optional<std::string> singleDie(std::string_view text) {
  std::string die;
  for (const char c : text) {
    if (!base::isAsciiSpace(c)) die += c;
  }
  // Only one "+" is dropped; in "++1d6" the second remains where digits or "d" must stand.
  if (!die.empty() && die[0] == '+') die.erase(0, 1);
  std::size_t pos = 0;
  digitsAt(die, pos);
  if (pos == die.size() || (die[pos] != 'd' && die[pos] != 'D')) return std::nullopt;
  die[pos] = 'd';
  ++pos;
  // digitsAt moves pos before the right side is evaluated, so "1d6+1" stops short of the end and
  // gives none.
  if (digitsAt(die, pos).empty() || pos != die.size()) return std::nullopt;
  return die;
}

}  // namespace rules
