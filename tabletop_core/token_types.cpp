#include "tabletop_core/token_types.h"

#include <array>
#include <ostream>

namespace tabletop {

namespace {

// Each enumeration's texts, indexed by value.
constexpr std::array<const char*, 2> tokenVisibilityNames{"visible", "gmOnly"};
constexpr std::array<const char*, 3> hpVisibilityNames{"exact", "descriptive", "hidden"};
constexpr std::array<const char*, 3> hpVisibilityWireNames{"EXACT", "DESCRIPTIVE", "HIDDEN"};
constexpr std::array<const char*, 3> hpVisibilityLabels{"Exact", "Described", "Hidden"};
constexpr std::array<const char*, 4> hpStatusNames{"unhurt", "wounded", "bloodied", "down"};
constexpr std::array<const char*, 4> hpStatusWireNames{"UNHURT", "WOUNDED", "BLOODIED", "DOWN"};
constexpr std::array<const char*, 4> hpMarkNames{"nicked", "bloodied", "down", "dead"};
constexpr std::array<const char*, 4> hpMarkLabels{"Nicked", "Bloodied", "Down", "Dead"};

template <class Enum, std::size_t n>
std::string textOf(const std::array<const char*, n>& texts, Enum value) {
  return texts[static_cast<std::size_t>(value)];
}

}  // namespace

std::string name(TokenVisibility value) { return textOf(tokenVisibilityNames, value); }
std::string name(HpVisibility value) { return textOf(hpVisibilityNames, value); }
std::string name(HpStatus value) { return textOf(hpStatusNames, value); }
std::string name(HpMark value) { return textOf(hpMarkNames, value); }

std::string toString(TokenVisibility value) { return "TokenVisibility." + name(value); }
std::string toString(HpVisibility value) { return "HpVisibility." + name(value); }
std::string toString(HpStatus value) { return "HpStatus." + name(value); }
std::string toString(HpMark value) { return "HpMark." + name(value); }

std::string wireName(HpVisibility value) { return textOf(hpVisibilityWireNames, value); }
std::string wireName(HpStatus value) { return textOf(hpStatusWireNames, value); }
std::string label(HpVisibility value) { return textOf(hpVisibilityLabels, value); }
std::string label(HpMark value) { return textOf(hpMarkLabels, value); }

HpVisibility hpVisibilityFromJson(const base::Json& value) {
  return value.is_string() ? hpVisibilityFromWire(value.get_ref<const std::string&>()) : HpVisibility::descriptive;
}

// Every token record read names these: the texts are compared where they are, not copied first.
HpVisibility hpVisibilityFromWire(std::string_view text) {
  for (HpVisibility v : {HpVisibility::exact, HpVisibility::descriptive, HpVisibility::hidden}) {
    if (text == hpVisibilityWireNames[static_cast<std::size_t>(v)]) return v;
  }
  return HpVisibility::descriptive;
}

std::optional<HpStatus> tryParseHpStatus(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  for (HpStatus s : {HpStatus::unhurt, HpStatus::wounded, HpStatus::bloodied, HpStatus::down}) {
    if (*text == hpStatusWireNames[static_cast<std::size_t>(s)]) return s;
  }
  return std::nullopt;
}

std::optional<HpMark> hpMarkOf(std::optional<HpStatus> status, bool dead) {
  if (dead) return HpMark::dead;
  if (!status) return std::nullopt;
  switch (*status) {
    case HpStatus::unhurt:
      return std::nullopt;
    case HpStatus::wounded:
      return HpMark::nicked;
    case HpStatus::bloodied:
      return HpMark::bloodied;
    case HpStatus::down:
      return HpMark::down;
  }
  return std::nullopt;
}

std::string TokenCondition::toString() const {
  std::string text = "TokenCondition(" + _key;
  if (_level) text += " " + std::to_string(*_level);
  if (_note) text += ", \"" + *_note + "\"";
  return text + ")";
}

std::string TokenCompanion::toString() const { return "TokenCompanion(" + _characterId + ", " + _companionId + ")"; }

std::ostream& operator<<(std::ostream& out, TokenVisibility value) { return out << toString(value); }
std::ostream& operator<<(std::ostream& out, HpVisibility value) { return out << toString(value); }
std::ostream& operator<<(std::ostream& out, HpStatus value) { return out << toString(value); }
std::ostream& operator<<(std::ostream& out, HpMark value) { return out << toString(value); }
std::ostream& operator<<(std::ostream& out, const TokenCondition& condition) { return out << condition.toString(); }
std::ostream& operator<<(std::ostream& out, const TokenCompanion& companion) { return out << companion.toString(); }

}  // namespace tabletop
