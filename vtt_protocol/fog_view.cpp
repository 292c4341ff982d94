/*
 * Gives a FogView its short and its qualified name; every value but gm reads as "player".
 */
#include "vtt_protocol/fog_view.h"

namespace protocol {

std::string name(FogView view) { return view == FogView::gm ? "gm" : "player"; }
std::string toString(FogView view) { return "FogView." + name(view); }

}  // namespace protocol
