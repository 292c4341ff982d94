/*
 * Reads and rewrites dice texts and works out averages and proficiency bonuses for stat blocks.
 * HitDice::tryParse walks its text with a position shared by the small readers, while averageOf
 * and splitFlat first bring the text to a plain form without spaces and with "-" for every minus.
 * Sums are done in 64 bits and held to a range at the end, so huge input gives a limit or no
 * result instead of wrapping. The functions keep no state between calls.
 */
#include "vtt_rules/monster_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/ascii_space.h"
#include "base/saturated_int.h"
#include "vtt_rules/monster_data.h"

namespace rules {

namespace {

// Several bytes long in UTF-8, so it is compared and skipped as a string, not as one char.
constexpr std::string_view kMinusSign = "\u2212";
// Two capped factors multiply to about 10^18, which still fits in 64 bits.
constexpr std::int64_t kAverageNumberCap = 1'000'000'000;

bool isNumbersDigit(char c) { return c >= '0' && c <= '9'; }

void skipNumbersBlanks(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && base::isAsciiSpace(text[pos])) ++pos;
}

// A run of digits at `pos` as an int, moving past it; none when there is no digit or the number does not fit.
std::optional<int> readNumbersInt(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  std::int64_t value = 0;
  bool overflow = false;
  while (pos < text.size() && isNumbersDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    if (value > std::numeric_limits<int>::max()) {
      // The flag remembers the failure. Starting again from 0 keeps a very long run from
      // overflowing 64 bits, and the loop goes on so that `pos` ends after the whole run.
      overflow = true;
      value = 0;
    }
    ++pos;
  }
  if (pos == start || overflow) return std::nullopt;
  return static_cast<int>(value);
}

// A run of digits as a number held at the cap.
std::int64_t cappedNumber(std::string_view digits) {
  std::int64_t value = 0;
  // Capping at every digit keeps the product small however long the run is; once at the cap,
  // further digits leave it there.
  for (const char c : digits) value = std::min(value * 10 + (c - '0'), kAverageNumberCap);
  return value;
}

bool allNumbersDigits(std::string_view text) {
  // all_of is true for an empty range, so without the first test "2d" would pass as having sides.
  return !text.empty() && std::all_of(text.begin(), text.end(), isNumbersDigit);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // An addition overflows only when both numbers have the same sign, so the sign of `b` tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// Spaces removed and every "−" turned into "-".
std::string plainExpression(std::string_view expression) {
  std::string text;
  text.reserve(expression.size());
  for (std::size_t i = 0; i < expression.size(); ++i) {
    // Only the space character goes; a tab or line break stays in the text.
    if (expression[i] == ' ') continue;
    if (expression.substr(i, kMinusSign.size()) == kMinusSign) {
      text += '-';
      // The loop's own ++i covers the last byte of the sign.
      i += kMinusSign.size() - 1;
      continue;
    }
    text += expression[i];
  }
  return text;
}

bool isSign(char c) { return c == '+' || c == '-'; }

// An optional sign and one or more digits, to the end of the text.
bool isSignedNumber(std::string_view text) {
  if (!text.empty() && isSign(text.front())) text.remove_prefix(1);
  return allNumbersDigits(text);
}

}  // namespace

std::optional<HitDice> HitDice::tryParse(std::string_view text) {
  std::size_t pos = 0;
  skipNumbersBlanks(text, pos);
  const auto count = readNumbersInt(text, pos);
  // The count is required here, so "d8" is turned away, although averageOf reads it as one die.
  if (!count) return std::nullopt;
  skipNumbersBlanks(text, pos);
  if (pos >= text.size() || text[pos] != 'd') return std::nullopt;
  ++pos;
  skipNumbersBlanks(text, pos);
  const auto sides = readNumbersInt(text, pos);
  if (!sides) return std::nullopt;
  skipNumbersBlanks(text, pos);
  int flat = 0;
  if (pos < text.size()) {
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
      negative = text[pos] == '-';
      ++pos;
    } else if (text.substr(pos, kMinusSign.size()) == kMinusSign) {
      negative = true;
      pos += kMinusSign.size();
    } else {
      return std::nullopt;
    }
    skipNumbersBlanks(text, pos);
    const auto number = readNumbersInt(text, pos);
    if (!number) return std::nullopt;
    // The number read is between 0 and the largest int, so negating it cannot overflow.
    flat = negative ? -*number : *number;
    skipNumbersBlanks(text, pos);
    // Anything after the flat number fails the whole text: "2d6+1d4" stops at the second "d".
    if (pos != text.size()) return std::nullopt;
  }
  return HitDice(*count, *sides, flat);
}

int HitDice::average() const { return averageHitPoints(_count, _sides, _flat); }

std::string HitDice::toString() const {
  std::string text = std::to_string(_count) + "d" + std::to_string(_sides);
  if (_flat > 0) text += "+" + std::to_string(_flat);
  // to_string writes the "-" itself, and a flat 0 writes nothing, so "4d8+0" comes back as "4d8".
  if (_flat < 0) text += std::to_string(_flat);
  return text;
}

int averageHitPoints(int count, int sides, int flat) {
  // In 64 bits: count × (sides + 1) of two ints cannot overflow there.
  const std::int64_t average =
      static_cast<std::int64_t>(flat) + static_cast<std::int64_t>(count) * (static_cast<std::int64_t>(sides) + 1) / 2;
  // The lower limit also covers dice whose modifier outweighs them: 1d4-3 is 2 - 3 = -1 and gives
  // 1.
  return static_cast<int>(std::clamp<std::int64_t>(average, 1, std::int64_t{1} << 30));
}

std::optional<int> averageOf(std::string_view expression) {
  const std::string text = plainExpression(expression);
  if (text.empty()) return std::nullopt;
  // Twice the average, so that halves add up exactly and rounding happens once: 1d4+1d4 is 5 + 5 =
  // 10 half points and gives 5, not 2 + 2.
  std::int64_t halfPoints = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A term is an optional sign and a run without signs; signs that start no such run are skipped.
    bool negative = false;
    if (isSign(text[pos])) {
      // A sign at the end or before another sign is dropped, so "2d6++3" reads as "2d6+3" and a
      // lone "+" gives 0.
      if (pos + 1 >= text.size() || isSign(text[pos + 1])) {
        ++pos;
        continue;
      }
      negative = text[pos] == '-';
      ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !isSign(text[pos])) ++pos;
    const std::string_view term = std::string_view(text).substr(start, pos - start);

    std::int64_t termHalfPoints = 0;
    if (const auto d = term.find('d'); d != std::string_view::npos) {
      const std::string_view count = term.substr(0, d);
      const std::string_view sides = term.substr(d + 1);
      if (!(count.empty() || allNumbersDigits(count)) || !allNumbersDigits(sides)) return std::nullopt;
      // The average of a die is (sides + 1) / 2, so a term is worth count × (sides + 1) half
      // points: 2d6 is 2 × 7 = 14.
      termHalfPoints = (count.empty() ? 1 : cappedNumber(count)) * (cappedNumber(sides) + 1);
    } else {
      if (!allNumbersDigits(term)) return std::nullopt;
      termHalfPoints = 2 * cappedNumber(term);
    }
    halfPoints = saturatingAdd(halfPoints, negative ? -termHalfPoints : termHalfPoints);
  }
  // Rounded down, toward negative infinity.
  const std::int64_t average = halfPoints >= 0 ? halfPoints / 2 : -((-(halfPoints + 1)) / 2) - 1;
  return base::saturatedInt(average);
}

std::string diceText(std::string_view expression) {
  std::string text;
  text.reserve(expression.size() * 2);
  bool first = true;
  for (const char c : expression) {
    if (c == ' ') continue;
    // The first character written keeps its sign unspaced. Spaces do not count as that character,
    // since `first` is cleared only after something is written.
    if (!first && c == '+') {
      text += " + ";
    } else if (!first && c == '-') {
      text += " ";
      text += kMinusSign;
      text += " ";
    } else {
      text += c;
    }
    first = false;
  }
  return text;
}

SplitDice splitFlat(std::string_view expression) {
  const std::string text = plainExpression(expression);
  const std::string_view view = text;
  // Gives 0 for no number at all, but none for one too large, so the caller can tell the two
  // apart.
  const auto flatOf = [](std::string_view number) -> std::optional<int> {
    if (number.empty()) return 0;
    const bool negative = number.front() == '-';
    if (isSign(number.front())) number.remove_prefix(1);
    std::size_t pos = 0;
    const auto value = readNumbersInt(number, pos);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
  };
  // The shortest prefix ending in "d" and digits after which only one signed number, or nothing, is left.
  // "." stops at a line break, as a pattern's does.
  for (std::size_t d = 0; d < view.size(); ++d) {
    if (view[d] == '\n' || view[d] == '\r') break;
    if (view[d] != 'd') continue;
    std::size_t end = d + 1;
    while (end < view.size() && isNumbersDigit(view[end])) ++end;
    if (end == d + 1) continue;
    const std::string_view rest = view.substr(end);
    // More dice follow, so a later "d" is tried: in "2d6+1d4-1" the first leaves "+1d4-1", the
    // second leaves "-1".
    if (!rest.empty() && !isSignedNumber(rest)) continue;
    const auto flat = flatOf(rest);
    // A number too large for int stays in the text instead of being lost.
    if (!flat) return {text, 0};
    return {std::string(view.substr(0, end)), *flat};
  }
  if (text.empty() || !isSignedNumber(view)) return {text, 0};
  const auto flat = flatOf(view);
  if (!flat) return {text, 0};
  return {"", *flat};
}

int proficiencyBonusFor(std::string_view challengeRating) {
  const double value = MonsterData::challengeValue(challengeRating);
  if (value < 5) return 2;
  const double bonus = std::trunc((value - 1) / 4) + 2;
  // Compared as a double before the cast, because converting a double outside the range of int is
  // undefined.
  return bonus >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                       : static_cast<int>(bonus);
}

}  // namespace rules
