#pragma once
// A scene's vision settings as the realtime session carries them: the snapshot's "sceneVision" entries, the
// SCENE_VISION_SET command and the SCENE_VISION_CHANGED event. Mode and light stay wire texts, which the
// reader checks.
#include <array>
#include <string>

#include "base/json.h"
#include "tabletop_core/vision/scene_vision.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

// The wire texts of the vision enumerations, which the reader accepts and VisionWire converts.
inline constexpr std::array<WireName<tabletop::VisionMode>, 2> visionModeNames{{
    {tabletop::VisionMode::manual, "MANUAL", "manual"},
    {tabletop::VisionMode::dynamic, "DYNAMIC", "dynamic"},
}};
inline constexpr std::array<WireName<tabletop::SceneLight>, 3> sceneLightNames{{
    {tabletop::SceneLight::bright, "BRIGHT", "bright"},
    {tabletop::SceneLight::dim, "DIM", "dim"},
    {tabletop::SceneLight::dark, "DARK", "dark"},
}};

class SceneVisionDto {
 public:
  SceneVisionDto(std::string mode, bool partyVision, std::string light, bool exploration)
      : _mode(std::move(mode)), _partyVision(partyVision), _light(std::move(light)), _exploration(exploration) {}

  // "mode" (required text) and "light" (absent or null: "BRIGHT") must be among their wire texts (exact
  // case), else a FormatError "Not scene vision: " with the record; then "partyVision" and "exploration",
  // absent or null reading false.
  static SceneVisionDto fromJson(const base::Json& json);
  // {"mode", "partyVision", "light", "exploration"}
  base::Json toJson() const;

  // "MANUAL" or "DYNAMIC".
  const std::string& mode() const { return _mode; }
  bool partyVision() const { return _partyVision; }
  // "BRIGHT", "DIM" or "DARK".
  const std::string& light() const { return _light; }
  bool exploration() const { return _exploration; }

 private:
  std::string _mode;
  bool _partyVision;
  std::string _light;
  bool _exploration;
};

}  // namespace protocol
