#include "vtt_protocol/adapters/vision_wire.h"

#include <cctype>

#include "base/errors.h"
#include "base/json_read.h"

namespace protocol {

tabletop::SceneVision VisionWire::toModel(const SceneVisionDto& record) {
  std::string light = record.light();
  for (char& c : light) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::optional<tabletop::SceneLight> sceneLight;
  for (const auto value : {tabletop::SceneLight::bright, tabletop::SceneLight::dim, tabletop::SceneLight::dark}) {
    if (tabletop::name(value) == light) sceneLight = value;
  }
  if (!sceneLight) throw base::FormatError("Not scene vision: light " + record.light());
  return tabletop::SceneVision(
      {.mode = record.mode() == "DYNAMIC" ? tabletop::VisionMode::dynamic : tabletop::VisionMode::manual,
       .partyVision = record.partyVision(),
       .light = *sceneLight,
       .exploration = record.exploration()});
}

SceneVisionDto VisionWire::toDto(const tabletop::SceneVision& vision) {
  return SceneVisionDto(std::string(wireText(visionModeNames, vision.mode())), vision.partyVision(),
                        std::string(wireText(sceneLightNames, vision.light())), vision.exploration());
}

std::optional<tabletop::SceneVision> VisionWire::changed(const Envelope& envelope) {
  if (envelope.type() != "SCENE_VISION_CHANGED" || !envelope.payload()) return std::nullopt;
  return toModel(SceneVisionDto::fromJson(*envelope.payload()));
}

std::map<std::string, tabletop::SceneVision> VisionWire::fromSnapshot(const base::Json* entry) {
  std::map<std::string, tabletop::SceneVision> visions;
  if (!entry || entry->is_null()) return visions;
  for (const auto& [sceneId, value] : base::requireObject(*entry, "\"sceneVision\"").items()) {
    const base::Json& record = base::requireObject(value, "\"sceneVision\"[\"" + sceneId + "\"]");
    visions.insert_or_assign(sceneId, toModel(SceneVisionDto::fromJson(record)));
  }
  return visions;
}

}  // namespace protocol
