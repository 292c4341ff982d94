/*
 * Turns a scene's vision settings from JSON into a checked record and back, so a record read here
 * holds known wire texts for mode and light.
 */
#include "vtt_protocol/scene_vision_dto.h"

#include "base/errors.h"
#include "base/json_read.h"

namespace protocol {

SceneVisionDto SceneVisionDto::fromJson(const base::Json& json) {
  auto mode = base::readString(json, "mode");
  auto light = base::readOptionalString(json, "light").value_or("BRIGHT");
  // Both texts are read before either is checked, so {"mode":"X","light":5} fails on the type of
  // light, not on the mode.
  if (!fromWire(visionModeNames, mode) || !fromWire(sceneLightNames, light)) {
    throw base::FormatError("Not scene vision: " + base::jsonPreview(json));
  }
  const bool partyVision = base::readOptionalBool(json, "partyVision").value_or(false);
  const bool exploration = base::readOptionalBool(json, "exploration").value_or(false);
  return SceneVisionDto(std::move(mode), partyVision, std::move(light), exploration);
}

base::Json SceneVisionDto::toJson() const {
  return base::Json{{"mode", _mode}, {"partyVision", _partyVision}, {"light", _light}, {"exploration", _exploration}};
}

}  // namespace protocol
