#pragma once
// The scene's light level over the map and tokens: the darkness of a dim or dark scene with holes where the
// lights in sight shine (a soft falloff that flickers or pulses), the grey of ground seen only by
// darkvision, the soft-light tints of coloured lights and magical darkness with holes where an eye pierces
// it. A player sees it through their tokens' eyes; the GM seeing all sees every light and the darkness at
// half strength. With animated fog and the smoke program, darkness carries a slow drifting smoke.
//
// The darkness and the grey are soft masks of the view at half resolution, kept while nothing they show
// changes, and laid onto the frame's pixels by hand; magical darkness is an off-screen image of the view
// composited after. The painter has no saturation blend mode: the grey pass takes the colour out of the
// frame's pixels under its mask by hand, so it needs the frame to be an image (elsewhere it is left out).
#include <QBrush>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>
#include <optional>
#include <vector>

#include "platform/game/component.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"
#include "vtt_app/tabletop/fog/soft_mask.h"
#include "vtt_app/tabletop/fog/stepped_smoke.h"
#include "vtt_app/tabletop/fog/view_pass.h"
#include "vtt_app/tabletop/layers/lower_layers_picture.h"
#include "vtt_app/tabletop/vision/table_vision.h"

namespace app {

class TabletopCamera;

struct LightingInputs {
  std::function<bool()> animatedFog = [] { return true; };
  // The grid's cell size when it is square, else none.
  std::function<std::optional<double>()> cellSize = [] { return std::optional<double>(); };
  std::function<bool()> darknessShown = [] { return true; };
  std::function<std::optional<SceneLighting>()> visionLighting = [] { return std::optional<SceneLighting>(); };
  std::function<std::optional<std::vector<VisionEye>>()> visionEyes = [] {
    return std::optional<std::vector<VisionEye>>();
  };
  // The GM not viewing as a player.
  std::function<bool()> gmSeesAll = [] { return false; };
  std::function<bool()> reducedMotion = [] { return false; };
  // Where the fog drawn over this layer will hide a view of this transform and size wholly (coverage 255),
  // or null: the darkness is not laid there.
  std::function<const SoftMask*(const QTransform&, QSize)> fogHides = [](const QTransform&, QSize) {
    return static_cast<const SoftMask*>(nullptr);
  };
};

class LightingLayer final : public platform::Component {
 public:
  static constexpr std::uint32_t darknessColor = 0xFF05070C;
  static constexpr double darkAlpha = 0.75;
  static constexpr double dimAlpha = 0.35;
  static constexpr double shroudAlpha = 0.94;
  static constexpr double tintAlpha = 0.55;
  // The GM seeing all: the darkness passes at half strength, tints at 0.6 of theirs.
  static constexpr double gmPassAlpha = 0.5;
  static constexpr double gmTintShare = 0.6;
  // Where the falloff begins to fade out, as a share of the outer radius.
  static constexpr double fadeStart = 0.82;
  static constexpr double stillTime = 41.7;

  LightingLayer(const TabletopCamera& camera, LightingInputs inputs);

  // The union of the viewer's ranged sight, recombined only when an eye's ranged path changes.
  QPainterPath sightOf(const std::vector<VisionEye>& eyes);
  // Darkness left where only dim light falls: 1 − 0.35 / darkness above dim darkness, else 0.
  static double dimCut(double darkness);
  // The stops of a light's falloff, with coinciding positions moved a hair apart (a gradient keeps one
  // stop per position, which would lose the bright hold).
  static QGradientStops falloffStops(double ratio, double dimCut);
  // The light's radius factor at time `t`: flicker for a torch, a 2.6 s sway for a pulse.
  static double sway(const tabletop::Glow& glow, double t);
  double time() const { return _time; }
  // How many times the still darkness (all but the swaying lights) was drawn so far.
  std::size_t stillDarknessMade() const { return _stillDarkness.made(); }

  // Whether this frame laid darkness over a view drawn through `toDevice` of `pixels` device pixels.
  bool shades(const QTransform& toDevice, QSize pixels) const;
  // Lays this frame's darkness and darkvision grey onto `piece`, drawn again above the fog, whose pixel (0, 0)
  // lies at device pixel `at` of that view: over the piece's own pixels only, so what is drawn there looks as
  // under the fog, where the same darkness lies over it.
  void shadeAbove(QImage& piece, QPoint at) const;

  // The picture of the layers below, for this frame: laid onto the frame with the darkness in one pass, or
  // copied onto it before anything else this layer draws. Set by the world before each frame it draws.
  LowerLayersPicture::HandOff* below = nullptr;

  void onLoad() override;
  void update(double dt) override;
  void render(QPainter& painter) override;
  void onRemove() override;

 private:
  // The frame's drift brush, made at most once per frame (the brush shares the picture's pixels, it copies
  // nothing); none without the smoke.
  const QBrush* drift(const tabletop::WorldRect& rect, QSizeF viewport);
  void darknessPass(QPainter& painter, const tabletop::WorldRect& rect, const SceneLighting& lighting,
                    const std::vector<const LightArea*>& inSight, const std::vector<VisionEye>& eyes,
                    const std::optional<QPainterPath>& sight, QSizeF viewport);
  void greyPass(QPainter& painter, const SceneLighting& lighting, const std::vector<VisionEye>& eyes);
  void tintPass(QPainter& painter, const std::vector<const LightArea*>& inSight,
                const std::optional<QPainterPath>& sight);
  void shroudPass(QPainter& painter, const tabletop::WorldRect& rect, const SceneLighting& lighting,
                  const std::vector<VisionEye>& eyes, QSizeF viewport);
  double swayOf(const tabletop::Glow& glow) const;
  // The picture below onto the frame, unless it is there already.
  void layBelow() const {
    if (below != nullptr) below->lay();
  }

  // What this frame laid over the view, for `shadeAbove`.
  struct Laid {
    const SoftMask* darkness = nullptr;
    double opacity = 0;
    const SoftMask* grey = nullptr;
    QTransform toDevice;
    QSize pixels;
  };

  const TabletopCamera& _camera;
  LightingInputs _inputs;
  Laid _laid;
  double _time = 0;
  bool _animates = false;  // what the last frame drew moves with the time
  // The darkness's coverage at half resolution: what stands still is kept while the sight, the lights and
  // the view stand still; swaying lights are cut from a copy each frame within the kept sight.
  SoftMask _stillDarkness;
  SoftMask _sightMask;
  SoftMask _swayingHoles;
  SoftMask _frameDarkness;
  SoftMask _grey;
  ViewPass _darkness;  // only when the darkness cannot be laid onto the frame's pixels
  ViewPass _shroud;
  std::optional<SteppedSmoke> _driftSmoke;
  bool _driftAsked = false;
  SmokeProgramPtr _frameProgram;
  std::optional<QBrush> _driftBrush;  // this frame's, over the drift picture
  // The sight cache: the ranged paths last combined and their union.
  std::vector<QPainterPath> _sightPaths;
  QPainterPath _sight;
};

// Two thin rings where the viewer feels a token by tremorsense without seeing it, at constant screen width.
class FeltLayer final : public platform::Component {
 public:
  static constexpr std::uint32_t ringColor = 0xFFB3A893;
  static constexpr int priorityInFog = 10;

  FeltLayer(const TabletopCamera& camera, std::function<std::vector<tabletop::TokenModel>()> feltTokens,
            std::function<double()> cellSize);
  void render(QPainter& painter) override;

 private:
  const TabletopCamera& _camera;
  std::function<std::vector<tabletop::TokenModel>()> _feltTokens;
  std::function<double()> _cellSize;
};

}  // namespace app
