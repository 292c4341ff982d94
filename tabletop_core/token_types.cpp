#include "tabletop_core/token_types.h"

#include <ostream>

namespace tabletop {

std::string name(TokenVisibility value) { return value == TokenVisibility::visible ? "visible" : "gmOnly"; }

std::string name(HpVisibility value) {
  switch (value) {
    case HpVisibility::exact: return "exact";
    case HpVisibility::descriptive: return "descriptive";
    case HpVisibility::hidden: return "hidden";
  }
  return "";
}

std::string name(HpStatus value) {
  switch (value) {
    case HpStatus::unhurt: return "unhurt";
    case HpStatus::wounded: return "wounded";
    case HpStatus::bloodied: return "bloodied";
    case HpStatus::down: return "down";
  }
  return "";
}

std::string name(HpMark value) {
  switch (value) {
    case HpMark::nicked: return "nicked";
    case HpMark::bloodied: return "bloodied";
    case HpMark::down: return "down";
    case HpMark::dead: return "dead";
  }
  return "";
}

std::string toString(TokenVisibility value) { return "TokenVisibility." + name(value); }
std::string toString(HpVisibility value) { return "HpVisibility." + name(value); }
std::string toString(HpStatus value) { return "HpStatus." + name(value); }
std::string toString(HpMark value) { return "HpMark." + name(value); }

std::string wireName(HpVisibility value) {
  switch (value) {
    case HpVisibility::exact: return "EXACT";
    case HpVisibility::descriptive: return "DESCRIPTIVE";
    case HpVisibility::hidden: return "HIDDEN";
  }
  return "";
}

std::string wireName(HpStatus value) {
  switch (value) {
    case HpStatus::unhurt: return "UNHURT";
    case HpStatus::wounded: return "WOUNDED";
    case HpStatus::bloodied: return "BLOODIED";
    case HpStatus::down: return "DOWN";
  }
  return "";
}

std::string label(HpVisibility value) {
  switch (value) {
    case HpVisibility::exact: return "Exact";
    case HpVisibility::descriptive: return "Described";
    case HpVisibility::hidden: return "Hidden";
  }
  return "";
}

std::string label(HpMark value) {
  switch (value) {
    case HpMark::nicked: return "Nicked";
    case HpMark::bloodied: return "Bloodied";
    case HpMark::down: return "Down";
    case HpMark::dead: return "Dead";
  }
  return "";
}

HpVisibility hpVisibilityFromJson(const base::Json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    for (HpVisibility v : {HpVisibility::exact, HpVisibility::descriptive, HpVisibility::hidden}) {
      if (wireName(v) == text) return v;
    }
  }
  return HpVisibility::descriptive;
}

std::optional<HpStatus> tryParseHpStatus(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  for (HpStatus s : {HpStatus::unhurt, HpStatus::wounded, HpStatus::bloodied, HpStatus::down}) {
    if (wireName(s) == *text) return s;
  }
  return std::nullopt;
}

std::optional<HpMark> hpMarkOf(std::optional<HpStatus> status, bool dead) {
  if (dead) return HpMark::dead;
  if (!status) return std::nullopt;
  switch (*status) {
    case HpStatus::unhurt: return std::nullopt;
    case HpStatus::wounded: return HpMark::nicked;
    case HpStatus::bloodied: return HpMark::bloodied;
    case HpStatus::down: return HpMark::down;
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
