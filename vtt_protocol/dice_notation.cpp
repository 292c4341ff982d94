/*
 * Reads a dice expression into a list of terms and writes such a list back as normalised text.
 * parse() trims the input, checks its length and hands it to a Parser, which walks the bytes from
 * left to right and throws at the first problem; write() does the reverse. The critical-hit
 * functions change terms or counts in between and then parse their own output, so the limits apply
 * to the result as well. A Parser serves one expression, because expression() moves its term list
 * out.
 */
#include "vtt_protocol/dice_notation.h"

#include <cstdint>
#include <cstdlib>

#include "base/number_text.h"
#include "base/utf8.h"

namespace protocol {

namespace {

constexpr std::size_t maxLength = 200;  // UTF-16 code units
constexpr std::size_t maxTerms = 20;
// Applies to each digit run, so a count, side number or keep number above it fails with the number
// message before its own range is looked at.
constexpr int maxNumber = 1'000'000;
constexpr int maxCount = 100;
constexpr int maxSides = 1000;

struct Term {
  bool negative = false;
  bool isDice = false;
  int count = 0;  // dice terms
  int sides = 0;
  char keep = 0;  // 'h' or 'l' when the term keeps some of its dice
  int kept = 0;
  int value = 0;  // constants

  bool isPlainDice() const { return isDice && keep == 0; }
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

std::string_view trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Reads one trimmed expression. It works on the UTF-8 bytes: every character the notation knows is ASCII,
// so a byte position is converted to UTF-16 code units only when an error is reported.
class Parser {
 public:
  // Lowercases a private copy, one byte for one byte, so positions still match the trimmed text.
  // Messages quote this copy: "1d20 X" reports 'x'.
  explicit Parser(std::string_view trimmed) : _text(trimmed) {
    for (char& c : _text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
  }

  std::vector<Term> expression() {
    bool negative = false;
    if (at() == '+' || at() == '-') negative = _text[_pos++] == '-';
    term(negative);
    while (true) {
      skipBlanks();
      if (atEnd()) return std::move(_terms);
      const char c = at();
      if (c == '+' || c == '-') {
        ++_pos;
        if (_terms.size() == maxTerms) fail("A roll can have at most 20 terms", _pos);
        term(c == '-');
      } else if (isLetter(c)) {
        // diceTerm() takes a word that follows dice, so a letter gets here after a constant, or
        // after dice that already had their word, as in "1d20 adv adv".
        const std::size_t wordStart = _pos;
        const std::string word = advantageWord();
        applyTrailingWord(word, wordStart);
        skipBlanks();
        if (!atEnd()) fail("Nothing can follow " + word, _pos);
        return std::move(_terms);
      } else {
        fail("Unexpected '" + base::encodeUtf8(base::decodeUtf8(_text, _pos).codePoint) + "'", _pos);
      }
    }
  }

 private:
  bool atEnd() const { return _pos >= _text.size(); }
  char at() const { return atEnd() ? '\0' : _text[_pos]; }
  void skipBlanks() {
    while (!atEnd() && isBlank(_text[_pos])) ++_pos;
  }

  [[noreturn]] void fail(std::string message, std::size_t bytePos) const {
    const auto offset = base::utf16Length(std::string_view(_text).substr(0, bytePos));
    throw DiceNotationException(std::move(message), static_cast<int>(offset));
  }

  // A number touching 'd' is a count, a bare 'd' means a count of 1, and a number alone is a
  // constant. "1 d20" therefore reads as the constant 1, and the loop in expression() then rejects
  // the word "d".
  void term(bool negative) {
    skipBlanks();
    if (atEnd()) fail("Expected a number or dice at the end", _pos);
    const std::size_t start = _pos;
    if (isDigit(at())) {
      const int value = number();
      if (at() == 'd') {
        ++_pos;
        diceTerm(negative, value, start);
      } else {
        _terms.push_back(Term{.negative = negative, .value = value});
      }
    } else if (at() == 'd') {
      ++_pos;
      diceTerm(negative, 1, start);
    } else {
      fail("Expected a number or dice", _pos);
    }
  }

  // Stops as soon as the value passes the limit, so no digit run can overflow.
  int number() {
    const std::size_t start = _pos;
    int value = 0;
    while (isDigit(at())) {
      // value is at most 1000000 before this step, so it reaches at most 10000009 and fits an int.
      // Leading zeros add nothing: "007" gives 7.
      value = value * 10 + (_text[_pos++] - '0');
      if (value > maxNumber) fail("Numbers can be at most 1000000", start);
    }
    return value;
  }

  void diceTerm(bool negative, int count, std::size_t start) {
    if (!isDigit(at())) fail("Expected the number of sides after 'd'", _pos);
    const int sides = number();
    if (count < 1 || count > maxCount) fail("Roll 1 to 100 dice at a time", start);
    if (sides < 1 || sides > maxSides) fail("Dice can have 1 to 1000 sides", start);
    Term term{.negative = negative, .isDice = true, .count = count, .sides = sides};
    // The suffix must touch the sides and have its 'h' or 'l'. Otherwise the 'k' stays unread and
    // advantageWord() rejects it, so "4d6k" reports "Unknown 'k'".
    if (at() == 'k' && _pos + 1 < _text.size() && (_text[_pos + 1] == 'h' || _text[_pos + 1] == 'l')) {
      const std::size_t keepPos = _pos;
      term.keep = _text[_pos + 1];
      _pos += 2;
      term.kept = isDigit(at()) ? number() : 1;
      if (term.kept < 1 || term.kept > count) {
        fail("Keep 1 to " + base::formatInt(count) + " of " + base::formatInt(count) + "d" + base::formatInt(sides),
             keepPos);
      }
    }
    const std::size_t afterTerm = _pos;
    skipBlanks();
    if (isLetter(at())) {
      const std::size_t wordStart = _pos;
      const std::string word = advantageWord();
      applyWord(term, word, wordStart);
    } else {
      _pos = afterTerm;  // the blanks belong to the expression loop
    }
    _terms.push_back(term);
  }

  // Reads a maximal run of letters; only "adv" and "dis" are words of the notation.
  std::string advantageWord() {
    const std::size_t start = _pos;
    while (isLetter(at())) ++_pos;
    std::string run = _text.substr(start, _pos - start);
    if (run != "adv" && run != "dis") fail("Unknown '" + run + "'", start);
    return run;
  }

  // Rewrites the term in place: 1d20 with "adv" becomes count 2, keep 'h', kept 1. It is then no
  // longer plain, so a second word on it fails.
  void applyWord(Term& term, const std::string& word, std::size_t wordStart) const {
    if (!term.isPlainDice() || term.count != 1) fail(word + " is for a single die, like 1d20", wordStart);
    term.count = 2;
    term.keep = word == "adv" ? 'h' : 'l';
    term.kept = 1;
  }

  // A word after a constant: it belongs to the one single die of the expression.
  void applyTrailingWord(const std::string& word, std::size_t wordStart) {
    Term* single = nullptr;
    for (Term& term : _terms) {
      // The same test as in applyWord(), so that call cannot fail for the term found here. In
      // "1d20+5 adv" the 1d20 is the one match and the result is 2d20kh1+5; with two matches the
      // word would be ambiguous.
      if (!term.isPlainDice() || term.count != 1) continue;
      if (single) fail("Put " + word + " right after the die it's for, like 1d20 " + word, wordStart);
      single = &term;
    }
    if (!single) fail(word + " is for a single die, like 1d20", wordStart);
    applyWord(*single, word, wordStart);
  }

  std::string _text;
  std::size_t _pos = 0;
  std::vector<Term> _terms;
};

std::vector<Term> parse(std::string_view expression) {
  const std::string_view trimmed = trimBlanks(expression);
  if (trimmed.empty()) throw DiceNotationException("Enter a roll, like 1d20+5", 0);
  // Measured after trimming and before parsing, so an overlong text gets this error even when its
  // syntax is wrong too. The offset is the limit itself.
  if (base::utf16Length(trimmed) > maxLength) {
    throw DiceNotationException("A roll can be at most 200 characters", static_cast<int>(maxLength));
  }
  return Parser(trimmed).expression();
}

// The multiplier reaches plain dice only. A negative term brings its own '-', and '+' is written
// only between terms, so a leading positive term has no sign.
std::string write(const std::vector<Term>& terms, int multiplier) {
  std::string out;
  for (const Term& term : terms) {
    if (term.negative) {
      out += '-';
    } else if (!out.empty()) {
      out += '+';
    }
    if (!term.isDice) {
      out += base::formatInt(term.value);
    } else if (term.keep == 0) {
      out += base::formatInt(term.count * multiplier) + "d" + base::formatInt(term.sides);
    } else {
      out += base::formatInt(term.count) + "d" + base::formatInt(term.sides) + "k" + term.keep +
             base::formatInt(term.kept);
    }
  }
  return out;
}

}  // namespace

// The base class is initialised before the members, so its text is built from message before
// message is moved from.
DiceNotationException::DiceNotationException(std::string message, int offset)
    : std::runtime_error("DiceNotationException: " + message + " at " + base::formatInt(offset)),
      _message(std::move(message)),
      _offset(offset) {}

std::string DiceNotation::canonical(std::string_view expression) { return write(parse(expression), 1); }

std::optional<DiceNotationException> DiceNotation::check(std::string_view expression) {
  try {
    parse(expression);
    return std::nullopt;
  } catch (const DiceNotationException& e) {
    return e;
  }
}

// Errors of the first parse count offsets in the input, those of the second in the doubled text:
// "5+60d6" becomes "5+120d6" and fails at offset 2.
std::string DiceNotation::critical(std::string_view expression) {
  std::string doubled = write(parse(expression), 2);
  parse(doubled);  // a doubled count or length may break a limit
  return doubled;
}

std::string DiceNotation::criticalMaxed(std::string_view expression) {
  const std::vector<Term> terms = parse(expression);
  std::vector<Term> withMaxima;
  std::int64_t sum = 0;
  for (const Term& term : terms) {
    withMaxima.push_back(term);
    if (!term.isPlainDice()) continue;
    // At most 100 × 1000 = 100000, so a single maximum stays within the number limit; only the
    // added terms or length can make the first form fail.
    const int maximum = term.count * term.sides;
    withMaxima.push_back(Term{.negative = term.negative, .value = maximum});
    sum += term.negative ? -maximum : maximum;
  }
  std::string text = write(withMaxima, 1);
  if (!check(text)) return text;

  // Too many terms or too long: add all the maxima as one constant instead.
  std::vector<Term> summed = terms;
  if (sum != 0) {
    // |sum| is at most 20 × 100 × 1000, so it fits; a sum past the number limit fails below.
    summed.push_back(Term{.negative = sum < 0, .value = static_cast<int>(std::llabs(sum))});
  }
  // Parsing again enforces the limits here too: an input of 20 terms with a nonzero sum gets a
  // 21st term and throws.
  return canonical(write(summed, 1));
}

std::string DiceNotation::join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty() && !part.starts_with('-')) out += '+';
    out += part;
  }
  return out;
}

int DiceNotation::termCount(std::string_view expression) { return static_cast<int>(parse(expression).size()); }

}  // namespace protocol
