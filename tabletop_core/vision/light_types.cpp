/*
 * Converts the light enumerations to their text forms and parses a source kind back from its wire
 * text. The wire text is upper case and separate from `name`, so the two can't be interchanged.
 */
#include "tabletop_core/vision/light_types.h"

namespace tabletop {

std::string name(LightAnimation value) {
  switch (value) {
    case LightAnimation::none:
      return "none";
    case LightAnimation::torch:
      return "torch";
    case LightAnimation::pulse:
      return "pulse";
  }
  // Reached only by a value outside the enumerators, which then reads as steady.
  return "none";
}

std::string name(LightSourceKind value) { return value == LightSourceKind::item ? "item" : "spell"; }
std::string toString(LightAnimation value) { return "LightAnimation." + name(value); }
std::string toString(LightSourceKind value) { return "LightSourceKind." + name(value); }

std::string wireText(LightSourceKind kind) { return kind == LightSourceKind::item ? "ITEM" : "SPELL"; }

// The match is case-sensitive: "item", which `name` gives, yields none.
std::optional<LightSourceKind> tryParseLightSourceKind(std::string_view text) {
  if (text == "ITEM") return LightSourceKind::item;
  if (text == "SPELL") return LightSourceKind::spell;
  return std::nullopt;
}

}  // namespace tabletop
