#pragma once
// The GM note (a text drawing on the map) being edited: the scene it was opened on, whether note mode
// opened it, its anchor, and the note it changes (none for a new one).
#include <QString>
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

// The first `limit` UTF-16 code units of `text`, never ending inside a surrogate pair (the editor counts
// code units, so a cut there would leave half a character).
inline QString cutToCodeUnits(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  int end = limit;
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

}  // namespace app
