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

// How new notes look: the draw tool's colour, pen width in cells and visibility, and where new ids come
// from (none: the scene's next local drawing id).
struct NoteStyle {
  std::uint32_t color = 0xFFE6DCC8;
  double penCells = 0.1;
  tabletop::DrawingVisibility visibility = tabletop::DrawingVisibility::gms;
  std::function<std::string()> nextId = nullptr;
};

}  // namespace app
