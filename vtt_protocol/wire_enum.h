#pragma once
// The wire texts and log names of an enumeration, kept in one constant table per enumeration so that
// reading, writing and logging can never disagree. Reading compares exactly and takes the first match in
// table order.
//
//   inline constexpr std::array<WireName<RollKind>, 8> rollKindNames{{{RollKind::check, "CHECK", "check"}, ...}};
//   wireText(rollKindNames, RollKind::check) == "CHECK"; fromWire(rollKindNames, "CHECK") == RollKind::check
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

template <class E>
struct WireName {
  E value;
  std::string_view wire;  // the text on the wire
  std::string_view name;  // the value's own name, for logs
};

template <class E, std::size_t N>
constexpr std::string_view wireText(const std::array<WireName<E>, N>& names, E value) {
  for (const auto& entry : names) {
    if (entry.value == value) return entry.wire;
  }
  return {};
}

template <class E, std::size_t N>
constexpr std::optional<E> fromWire(const std::array<WireName<E>, N>& names, std::string_view text) {
  for (const auto& entry : names) {
    if (entry.wire == text) return entry.value;
  }
  return std::nullopt;
}

// "TypeName.valueName", the text form for logs.
template <class E, std::size_t N>
std::string logName(std::string_view typeName, const std::array<WireName<E>, N>& names, E value) {
  for (const auto& entry : names) {
    if (entry.value == value) return std::string(typeName) + "." + std::string(entry.name);
  }
  return std::string(typeName) + ".?";
}

}  // namespace protocol
