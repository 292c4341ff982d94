#pragma once
// The smoke laid into a layer's pixels by hand. Drawing the half-size picture scaled into a full view in a
// blend mode takes the painter's slow path, several milliseconds a frame; these read the picture pixel under
// each view pixel through two index tables instead.
#include <QImage>
#include <QTransform>
#include <optional>
#include <vector>

#include "tabletop_core/world_rect.h"

namespace app {

// Which picture pixel lies under each column and row of the view: the picture covers `rect`, the view is
// drawn through `worldToDevice`. None when the transform turns or shears.
struct SmokeLookup {
  std::vector<int> columns;
  std::vector<int> rows;

  static std::optional<SmokeLookup> of(const QTransform& worldToDevice, const tabletop::WorldRect& rect,
                                       QSize picture, QSize view);
};

// Where the layer has alpha, its colour becomes the picture's at that alpha (the source-atop of an opaque
// picture).
void smokeAtop(QImage& layer, const QImage& picture, const SmokeLookup& lookup);
// Fills the layer with the picture at `alpha`.
void smokeFill(QImage& layer, const QImage& picture, const SmokeLookup& lookup, double alpha);
// Where `mask` has alpha m, the layer loses `share` × m of itself (a destination-out of the mask at that
// opacity).
void eraseUnder(QImage& layer, const QImage& mask, double share);
// Where `mask` has alpha m, the layer's colour moves by m toward the picture's at the layer's alpha (an
// opaque picture kept by the mask, laid source-atop).
void smokeAtopMasked(QImage& layer, const QImage& picture, const QImage& mask, const SmokeLookup& lookup);

}  // namespace app
