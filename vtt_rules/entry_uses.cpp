/*
 * Splits a trailing uses note off an entry's name and joins the two again. `parse` asks
 * `usesNoteLength` how long the note is and cuts there; a name that ends in no known note is kept
 * whole, so other parentheses stay part of it. `perDay` later reads the count out of the kept
 * note.
 */
#include "vtt_rules/entry_uses.h"

#include <array>
#include <charconv>

#include "base/ascii_space.h"

namespace rules {

namespace {

// The length of the note (without parentheses) that closes `inside`, the text before the final ")"; 0 when
// none does.
std::size_t usesNoteLength(std::string_view inside) {
  constexpr std::array<std::string_view, 3> fixed{"Recharge 5\u20136", "Recharge 6",
                                                  "Recharge after a Short or Long Rest"};
  for (const auto note : fixed) {
    // The size check keeps the index of the "(" from running below zero; sizes are in bytes, so
    // the en dash counts as three.
    if (inside.ends_with(note) && inside.size() > note.size() && inside[inside.size() - note.size() - 1] == '(') {
      return note.size();
    }
  }
  constexpr std::string_view perDay = "/Day";
  if (!inside.ends_with(perDay)) return 0;
  std::size_t start = inside.size() - perDay.size();
  while (start > 0 && inside[start - 1] >= '0' && inside[start - 1] <= '9') --start;
  // Refuses "(/Day)" without digits, digits that reach the start of the text, and notes such as
  // "(about 2/Day)".
  if (start == inside.size() - perDay.size() || start == 0 || inside[start - 1] != '(') return 0;
  return inside.size() - start;
}

}  // namespace

EntryUses EntryUses::parse(std::string_view name) {
  if (name.ends_with(')')) {
    const std::string_view inside = name.substr(0, name.size() - 1);
    if (const std::size_t length = usesNoteLength(inside)) {
      // For "Claw (2/Day)", `inside` has 11 bytes and the note 5, so the "(" is at 5 and the name
      // before it trims to "Claw".
      const std::size_t open = inside.size() - length - 1;
      return EntryUses(std::string(base::trimAsciiSpace(name.substr(0, open))), std::string(inside.substr(open + 1)));
    }
  }
  return EntryUses(std::string(base::trimAsciiSpace(name)), std::nullopt);
}

std::optional<int> EntryUses::perDay() const {
  if (!_uses || !_uses->ends_with("/Day")) return std::nullopt;
  const std::string_view count = std::string_view(*_uses).substr(0, _uses->find('/'));
  int value = 0;
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), value);
  // The constructor takes any note, so "x/Day" can get here; it gives none, as does a count too
  // large for int.
  if (count.empty() || error != std::errc() || end != count.data() + count.size()) return std::nullopt;
  return value;
}

std::string EntryUses::full() const { return _uses ? _name + " (" + *_uses + ")" : _name; }

}  // namespace rules
