#pragma once
// Dice expressions as the app sends them to the service, which does the rolling: "1d20+5", "2d20kh1",
// "4d6kl2-1". DiceNotation reads, checks and rewrites them; it keeps no state.
//
// A text is trimmed of spaces and tabs (the only blanks of the notation) and read case-insensitively. Error
// offsets and the 200-character limit count UTF-16 code units of the trimmed text, as the text fields that
// hold these expressions do; the texts themselves are UTF-8.
//
//   DiceNotation::canonical(" 1D20 + 5 ") == "1d20+5"
//   DiceNotation::canonical("1d20+1d4 adv") == "1d20+2d4kh1"
//   DiceNotation::check("4d6kh5")->message() == "Keep 1 to 4 of 4d6"   (offset 3)
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// A syntax or limit problem in a dice expression: `message` is shown to the user as it is, `offset` is the
// code-unit position in the trimmed text where the problem was found.
class DiceNotationException : public std::runtime_error {
 public:
  DiceNotationException(std::string message, int offset);

  const std::string& message() const { return _message; }
  int offset() const { return _offset; }
  // "DiceNotationException: <message> at <offset>", which is also what().
  std::string toString() const { return what(); }

 private:
  std::string _message;
  int _offset;
};

class DiceNotation final {
 public:
  DiceNotation() = delete;

  // The expression in canonical form: no blanks, no leading "+", every count written, keep suffixes with
  // their number, "adv"/"dis" turned into "2d20kh1"/"2d20kl1". Terms keep their order. Throws a
  // DiceNotationException.
  static std::string canonical(std::string_view expression);
  // None when `canonical` would succeed, else the exception it would throw. Never throws one.
  static std::optional<DiceNotationException> check(std::string_view expression);
  // A critical hit: every plain dice term's count doubled (2d6+1d8+3 gives 4d6+2d8+3); terms with a keep
  // suffix and constants stay. The doubled text must be valid too, else its error is thrown.
  static std::string critical(std::string_view expression);
  // A critical hit under the "maximum first" rule: each plain dice term followed by its maximum
  // (2d6+3 gives 2d6+12+3); when that breaks a limit, the expression followed by one constant of the
  // summed maxima.
  static std::string criticalMaxed(std::string_view expression);
  // Canonical parts joined with "+" unless a part begins with "-". Parts are not checked.
  static std::string join(const std::vector<std::string>& parts);
  // The number of terms; an advantage word adds none.
  static int termCount(std::string_view expression);
};

}  // namespace protocol
