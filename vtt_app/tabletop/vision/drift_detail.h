#pragma once
// How finely the smoke that drifts inside darkness is drawn. Its noise is smooth over several cells and it is
// laid faintly, at the darkness's opacity, so past a few picture pixels a cell a finer picture changes no frame
// pixel by more than rounding: the drift follows the map's cells rather than the screen's pixels, and a 4K
// view or a close zoom draws no more of it than a full-HD view of the whole map.
#include <QSizeF>
#include <algorithm>
#include <optional>

#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"

namespace app {

// The drift's colours and pace: between black and the fog's darkest, at half contrast and half speed.
inline constexpr SmokeLook driftLook{.contrast = 0.5, .high = 0xFF0E1116, .low = 0xFF000000, .speed = 0.5};

// Picture pixels a grid cell across, past which the drift shows nothing more.
inline constexpr double driftPixelsPerCell = 5;

// The viewport whose half-size picture the drift of `rect` is drawn at: the view's own, or smaller where that
// would hold more than `driftPixelsPerCell` pixels a cell (cells of 70 without a square grid, as the smoke's).
inline QSizeF driftViewport(QSizeF viewport, const tabletop::WorldRect& rect, std::optional<double> cellSize) {
  const double cell = cellSize && *cellSize > 0 ? *cellSize : 70;
  const double most = 2 * driftPixelsPerCell / cell;  // viewport pixels a world unit at the cap
  return {std::min(viewport.width(), rect.width() * most), std::min(viewport.height(), rect.height() * most)};
}

}  // namespace app
