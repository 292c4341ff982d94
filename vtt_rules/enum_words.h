#pragma once
// The words of the rules' closed enumerations. Each enumeration keeps one constant table of its values, in
// declaration order, with their names, stored words and labels, and makes it known through `wordsOf(E)`;
// the generic helpers below read and write every enumeration the same way (exact, case-sensitive matches).
//
//   enum class Size { tiny, ... };
//   inline constexpr EnumWords<Size, 6> kSizeWords{{{Size::tiny, "tiny", "TINY", "Tiny"}, ...}};
//   constexpr const auto& wordsOf(Size) { return kSizeWords; }
//   jsonText(Size::tiny) == "TINY";  findWord<Size>("TINY") == Size::tiny;
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace rules {

template <class E>
struct EnumWord {
  E value;
  std::string_view name;   // the value's name, as stored keys spell it ("sleightOfHand", "maxHp")
  std::string_view json;   // the stored word ("SLEIGHT_OF_HAND"); empty where the value is never stored
  std::string_view label;  // the display label; empty where the value has none
};

template <class E, std::size_t N>
using EnumWords = std::array<EnumWord<E>, N>;

template <class E>
concept WordEnum = std::is_enum_v<E> && requires(E value) {
  wordsOf(value);
};

// True when row i holds the value i: tables are indexed by value.
template <class E, std::size_t N>
constexpr bool inDeclarationOrder(const EnumWords<E, N>& table) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(table[i].value) != i) return false;
  }
  return true;
}

template <WordEnum E>
constexpr const EnumWord<E>& wordOf(E value) {
  return wordsOf(value)[static_cast<std::size_t>(value)];
}

template <WordEnum E>
constexpr std::string_view jsonText(E value) {
  return wordOf(value).json;
}

template <WordEnum E>
constexpr std::string_view label(E value) {
  return wordOf(value).label;
}

template <WordEnum E>
constexpr std::string_view valueName(E value) {
  return wordOf(value).name;
}

// The value whose stored word is `json`, or none.
template <WordEnum E>
constexpr std::optional<E> findWord(std::string_view json) {
  for (const auto& word : wordsOf(E{})) {
    if (!word.json.empty() && word.json == json) return word.value;
  }
  return std::nullopt;
}

// The value whose name is `name`, or none.
template <WordEnum E>
constexpr std::optional<E> findName(std::string_view name) {
  for (const auto& word : wordsOf(E{})) {
    if (word.name == name) return word.value;
  }
  return std::nullopt;
}

// A FormatError "Unknown <thing>: <text>".
[[noreturn]] void throwUnknown(std::string_view thing, std::string_view text);

// The value whose stored word is `json`; otherwise a FormatError "Unknown <thing>: <json>".
template <WordEnum E>
E requireWord(std::string_view json, std::string_view thing) {
  if (const auto value = findWord<E>(json)) return *value;
  throwUnknown(thing, json);
}

}  // namespace rules
