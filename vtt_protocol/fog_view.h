#pragma once
#include <string>

namespace protocol {

// Whether a viewer gets the fog as the GM sees it (drawn see-through) or as a player sees it.
enum class FogView { gm, player };

// "gm", "FogView.gm"
std::string name(FogView view);
std::string toString(FogView view);

}  // namespace protocol
