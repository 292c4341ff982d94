#pragma once
// The enumerations of lights. Their order is fixed; `name` gives the value name ("torch") and `toString`
// the text form ("LightAnimation.torch").
#include <optional>
#include <string>
#include <string_view>

namespace tabletop {

// How the lighting layer animates a light's glow; `none` is steady.
enum class LightAnimation { none, torch, pulse };

// Where a token's light comes from, when it was lit from the character's sheet.
enum class LightSourceKind { item, spell };

std::string name(LightAnimation value);
std::string name(LightSourceKind value);
std::string toString(LightAnimation value);
std::string toString(LightSourceKind value);

// "ITEM", "SPELL"
std::string wireText(LightSourceKind kind);
// The kind whose wire text is exactly `text`, else none.
std::optional<LightSourceKind> tryParseLightSourceKind(std::string_view text);

}  // namespace tabletop
