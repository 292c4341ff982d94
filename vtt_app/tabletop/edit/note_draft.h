#pragma once
// The GM note (a text drawing on the map) being edited: the scene it was opened on, whether note mode
// opened it, its anchor, and the note it changes (none for a new one).
#include <optional>
#include <string>

#include "tabletop_core/drawing.h"
#include "tabletop_core/world_point.h"

namespace app {

struct NoteDraft {
  std::string sceneId;
  bool fromCommand = false;
  tabletop::WorldPoint anchor;
  std::optional<tabletop::Drawing> existing;

  friend bool operator==(const NoteDraft&, const NoteDraft&) = default;
};

}  // namespace app
