#pragma once
// Layers laid onto the frame's pixels by hand, in one pass per layer: the coverage of a soft mask, smoothed
// up, times the layer's opacity, in a flat colour or the smoke. Drawing the half-size picture scaled into a
// full view in a blend mode takes the painter's slow path, several milliseconds a frame; these read the
// picture pixel under each view pixel through two index tables instead.
#include <QImage>
#include <QTransform>
#include <optional>
#include <vector>

#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/fog/soft_mask.h"

namespace app {

// Which picture pixel lies under each column and row of the view: the picture covers `rect`, the view is
// drawn through `worldToDevice`. None when the transform turns or shears.
struct SmokeLookup {
  std::vector<int> columns;
  std::vector<int> rows;

  static std::optional<SmokeLookup> of(const QTransform& worldToDevice, const tabletop::WorldRect& rect, QSize picture,
                                       QSize view);
};

// What a layer lays over the view: a flat colour, the smoke picture under each pixel, or that smoke moved
// toward a second, slower picture where `mix` covers. Pictures and colour are opaque.
struct LayerColour {
  QRgb flat = 0xFF000000;
  const QImage* smoke = nullptr;
  const SmokeLookup* lookup = nullptr;
  const QImage* slow = nullptr;
  const SoftMask* mix = nullptr;
};

// Source-over of the colour onto `target` (premultiplied ARGB, the mask's view) at the mask's coverage
// × `opacity`, only over the pixels the mask may cover; pixels where `hidden` (drawn for the same view)
// covers fully are left alone, as a layer drawn later replaces them. With `below` (of the target's size and
// format) the pixels laid over are read from it instead, and every pixel of the target but those left alone
// is written, `below`'s own where the layer lays nothing: a picture kept of what lies under the layer is laid
// with it in the same pass.
void layOver(QImage& target, const SoftMask& cover, double opacity, const LayerColour& colour,
             const SoftMask* hidden = nullptr, const QImage* below = nullptr);
// `out` = `from` moved toward `to` by `share` (0..1), in 256ths, over the pixels all three pictures share.
void blendPictures(const QImage& from, const QImage& to, double share, QImage& out);
// Takes the colour out of `target`'s pixels by the mask's coverage, keeping their luminosity (saturation 0
// blended in by the mask).
void desaturateUnder(QImage& target, const SoftMask& cover);
// As above, for a piece of the view whose pixel (0, 0) lies at the view's pixel `at`.
void desaturateUnder(QImage& target, const SoftMask& cover, QPoint at);
// Source-atop of the opaque `colour` onto a piece of the view (premultiplied ARGB) whose pixel (0, 0) lies at
// the view's pixel `at`, at the mask's coverage × `opacity`: each pixel moves toward the colour as a layer
// over the frame would move it, and keeps its own alpha, so what the piece leaves clear stays clear.
void shadeAtop(QImage& piece, QPoint at, const SoftMask& cover, double opacity, QRgb colour);

}  // namespace app
