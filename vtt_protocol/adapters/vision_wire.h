#pragma once
// A scene's vision settings between the table (`SceneVision`) and the realtime session: the record of the
// SCENE_VISION_SET command, the SCENE_VISION_CHANGED event and the snapshot's "sceneVision" entry. Stateless.
#include <map>
#include <optional>
#include <string>

#include "base/json.h"
#include "tabletop_core/vision/scene_vision.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/scene_vision_dto.h"

namespace protocol {

class VisionWire final {
 public:
  VisionWire() = delete;

  // "DYNAMIC" is dynamic, any other mode manual; the light is the value named by the lower-cased text, and
  // a text that names none is a base::FormatError "Not scene vision: " (the record reader refuses it first).
  static tabletop::SceneVision toModel(const SceneVisionDto& record);
  static SceneVisionDto toDto(const tabletop::SceneVision& vision);
  // The vision of a SCENE_VISION_CHANGED event with a payload; none for every other envelope.
  static std::optional<tabletop::SceneVision> changed(const Envelope& envelope);
  // Scene id to vision from the snapshot's "sceneVision" entry; empty for none. Throws a base::TypeError
  // for an entry or value that is not an object and the record reader's errors.
  static std::map<std::string, tabletop::SceneVision> fromSnapshot(const base::Json* entry);
};

}  // namespace protocol
