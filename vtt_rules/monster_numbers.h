#pragma once
// The numbers the monster editor works out for a stat block and the dice texts it rewrites: hit dice and
// their average, the average of a damage expression, the spaced and split forms of an expression, and the
// proficiency bonus of a challenge rating. Stored expressions use the hyphen-minus; the texts shown use
// "−" (U+2212), which the readers here accept as a minus too.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rules {

class HitDice {
 public:
  HitDice(int count, int sides, int flat) : _count(count), _sides(sides), _flat(flat) {}

  // "8d10+16", " 8 d 10 − 2 ", "3d6" (white space around every part; the sign "+", "-" or "−"); none for
  // anything else ("d8", "2d6+1d4", "8d10+") and for numbers past the range of `int`.
  static std::optional<HitDice> tryParse(std::string_view text);

  int count() const { return _count; }
  int sides() const { return _sides; }
  // The added modifier, negative or 0 too.
  int flat() const { return _flat; }

  // averageHitPoints of these dice.
  int average() const;
  // "8d10+16", "2d6-2" (hyphen-minus), "4d8".
  std::string toString() const;

  friend bool operator==(const HitDice&, const HitDice&) = default;

 private:
  int _count;
  int _sides;
  int _flat;
};

// flat + count × (sides + 1) / 2 with the fraction dropped, held between 1 and 2^30: 2d8+2 gives 11.
int averageHitPoints(int count, int sides, int flat);

// The average of a damage expression, rounded down: terms of dice ("2d6", "d6") and whole numbers joined by
// signs, spaces ignored ("1d8 + 3" gives 7, "-1d4" gives -3); none for an empty text or a term that is
// neither. Numbers past a billion count as a billion, and the result is held within the range of `int`.
std::optional<int> averageOf(std::string_view expression);

// The form a stat block shows: spaces removed, then every sign after the first character spaced and
// written "+" or "−" ("2d6+1d4-1" gives "2d6 + 1d4 − 1"; "-2" stays as it is).
std::string diceText(std::string_view expression);

struct SplitDice {
  std::string dice;
  int flat = 0;
  friend bool operator==(const SplitDice&, const SplitDice&) = default;
};

// The dice and the flat modifier of an expression, spaces removed and "−" read as "-": "2d6 + 3" gives
// ("2d6", 3), "2d6+1d4-1" ("2d6+1d4", -1), "5" ("", 5). A text that does not end in one signed number after
// its dice, or whose number is past the range of `int`, stays whole with 0 ("2d6+x" gives ("2d6+x", 0)).
SplitDice splitFlat(std::string_view expression);

// 2 below challenge 5, then one more every four ratings (5 gives 3, 30 gives 9); an unreadable rating counts
// as 0.
int proficiencyBonusFor(std::string_view challengeRating);

}  // namespace rules
