#pragma once
// The fog of a scene and its explored areas, in the fog layer below the felt marks. Everything starts
// hidden; the GM's regions reveal or hide in list order; then, in dynamic vision, every eye cuts out what
// its token sees, after the regions, so a hand-drawn hide never covers a token's sight. Explored ground keeps
// 62 % of the fog. With animated fog and the smoke program the fog carries smoke, slower over remembered
// ground. The scene bridge gives it the fog model, the explored map and whether the scene explores (dynamic
// vision with exploration on); everything else it asks through its inputs as it draws.
#include <QPainterPath>
#include <QRectF>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/game/component.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/vision/explored_map.h"
#include "vtt_app/tabletop/fog/explored_textures.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"
#include "vtt_app/tabletop/fog/soft_mask.h"
#include "vtt_app/tabletop/fog/stepped_smoke.h"
#include "vtt_app/tabletop/fog/view_pass.h"
#include "vtt_app/tabletop/vision/table_vision.h"
#include "vtt_protocol/fog_view.h"

namespace app {

class TabletopCamera;

struct FogLayerInputs {
  // The grid's cell size when it is square, else none.
  std::function<std::optional<double>()> cellSize = [] { return std::optional<double>(); };
  std::function<bool()> animatedFog = [] { return true; };
  std::function<std::optional<std::vector<VisionEye>>()> visionEyes = [] {
    return std::optional<std::vector<VisionEye>>();
  };
  std::function<std::optional<SceneLighting>()> visionLighting = [] { return std::optional<SceneLighting>(); };
  std::function<bool()> reducedMotion = [] { return false; };
  std::function<protocol::FogView()> fogView = [] { return protocol::FogView::player; };
};

class FogLayer final : public platform::Component {
 public:
  static constexpr std::uint32_t fogColor = 0xFF0E1116;
  // Explored ground loses this share of the fog.
  static constexpr double exploredCut = 0.38;
  static constexpr double gmOpacity = 0.55;
  // The still frame of the smoke under reduced motion.
  static constexpr double stillTime = 41.7;

  FogLayer(const TabletopCamera& camera, FogLayerInputs inputs, tabletop::ExploredMap explored, tabletop::FogModel fog,
           bool explores);

  const tabletop::FogModel& fog() const { return _fog; }
  void setFog(tabletop::FogModel fog);
  const tabletop::ExploredMap& explored() const { return _explored; }
  bool explores() const { return _explores; }
  void setExplored(tabletop::ExploredMap explored, bool explores);
  std::optional<double> cellSize() const { return _inputs.cellSize(); }
  double time() const { return _time; }
  ExploredTextures& exploredTextures() { return _textures; }
  // How many times the regions' and the eyes' coverage was drawn whole so far.
  std::size_t coverMade() const { return _regionMask.made() + _eyeMask.made(); }

  // The stroke's centre line: a zero-length line when it has one point.
  static QPainterPath strokePath(const tabletop::FogStroke& stroke);

  // Where the fog about to be drawn hides the view wholly: its coverage for a painter of this transform and
  // size (255 is fully hidden), when it lays at full opacity straight onto what lies below; else null.
  // What is drawn before it may leave those pixels alone.
  const SoftMask* hidingCover(const QTransform& toDevice, QSize pixels);
  // Where the fog, drawn straight onto a frame of `pixels` through `toDevice`, leaves anything of what lies
  // below showing (device pixels); none when it hides nothing wholly. Outside it the fog replaces every pixel.
  std::optional<QRect> shownBelow(const QTransform& toDevice, QSize pixels);

  // Starts this frame's smoke on a pool thread, for `render` to take: what is drawn before the fog then
  // runs alongside it. Nothing when the fog draws no smoke or no pool thread is free.
  void startSmoke();

  ~FogLayer() override;
  void onLoad() override;
  void update(double dt) override;
  void render(QPainter& painter) override;
  void onRemove() override;

 private:
  using ExploredInView = std::vector<std::pair<QRectF, const QImage*>>;
  // The fog's coverage of the view, brought up to date.
  const SoftMask* coverOf(const QTransform& toDevice, QSize pixels, const std::optional<std::vector<VisionEye>>& eyes,
                          const std::optional<SceneLighting>& lighting, const ExploredInView& chunks);
  // The explored chunks shown in view: none unless the scene explores and the view has eyes.
  ExploredInView exploredShown(const std::optional<std::vector<VisionEye>>& eyes);
  void cutRegions(QPainter& painter, const tabletop::WorldRect& view);
  static void cutEyes(QPainter& painter, const std::vector<const VisionEye*>& eyes,
                      const std::optional<SceneLighting>& lighting);
  // The explored chunks in view that have an image, with their world rectangles.
  ExploredInView exploredIn(const tabletop::WorldRect& view);
  static void drawExplored(QPainter& painter, const ExploredInView& chunks);
  static SoftMaskKey eyesKey(const std::vector<VisionEye>& eyes, const std::optional<SceneLighting>& lighting);
  // The world rectangles where the eyes' cuts differ from those drawn last: every eye's reach when the
  // darkness or the lights changed, else where each eye that changed, came or went was and is.
  struct DrawnEye;
  std::vector<QRectF> changedReach(const std::vector<DrawnEye>& now, const SoftMaskKey& lights) const;
  // What a frame's smoke is made from; none when the fog draws none.
  struct SmokeInputs {
    SmokeProgramPtr program;
    tabletop::WorldRect rect;
    std::optional<double> cellSize;
    QSizeF viewport;
    double time = 0;
    friend bool operator==(const SmokeInputs&, const SmokeInputs&) = default;
  };
  std::optional<SmokeInputs> smokeInputs() const;
  // The smoke for `inputs`: the one started ahead when it was for these, else made now.
  QImage smokeFor(const SmokeInputs& inputs);
  // Waits for the smoke started ahead, if any, and hands it over.
  struct SmokeAhead;
  std::unique_ptr<SmokeAhead> finishSmoke();
  // The stroke's path swept by a round brush of twice its radius.
  const QPainterPath& cachedStroke(const tabletop::FogStroke& stroke);

  const TabletopCamera& _camera;
  FogLayerInputs _inputs;
  tabletop::ExploredMap _explored;
  tabletop::FogModel _fog;
  bool _explores;
  double _time = 0;
  bool _drewSmoke = false;  // the last frame's smoke moves with the time
  // The fog's coverage, kept while what it shows stands still: the explored cut and the regions at full
  // resolution, the eyes' cuts and the explored ground at half, and the fog left by both.
  SoftMask _regionMask{1};
  SoftMask _eyeMask;
  // What each eye in `_eyeMask` was drawn from, so a frame in which one token moves draws that one again
  // (and those that cross where it was and is), not every eye.
  struct DrawnEye {
    std::string tokenId;
    QPainterPath path;
    std::array<double, 5> numbers{};
    QRectF reach;
    friend bool operator==(const DrawnEye&, const DrawnEye&) = default;
  };
  std::vector<DrawnEye> _drawnEyes;
  SoftMaskKey _drawnLights;  // the darkness and lights they were drawn in
  SoftMask _mask;
  SoftMask _exploredMask;
  std::uint64_t _fogRevision = 0;  // counts changes of the fog and the explored map
  ViewPass _pass;                  // only when the fog cannot be laid onto the frame's pixels
  std::optional<SteppedSmoke> _smoke;
  std::unique_ptr<SmokeAhead> _smokeAhead;  // at work on a pool thread with `_smoke` until finished
  std::optional<SteppedSmoke> _rememberedSmoke;
  ExploredTextures _textures;
  // Each stroke's swept area, built once while the stroke is in the fog; the copy keeps its points alive,
  // so the address stays its own.
  struct CachedStroke {
    tabletop::FogStroke stroke;
    QPainterPath path;
  };
  std::unordered_map<const void*, CachedStroke> _strokes;
};

}  // namespace app
