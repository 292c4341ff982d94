#pragma once
// What the local viewer of the table sees through: the viewer tokens' sight (`VisionEye`), the lit areas of
// the lights (`SceneLighting`), tokens felt by tremorsense but not seen, the doors the viewer may see and
// click, the tokens the GM viewing as a player would not see, and a player's own eye keys. The layers ask
// every frame, so each answer is cached and recomputed only when its inputs change: a sight polygon when its
// eye's position or range or the wall index changes (magical darkness or pierce alone reuse it), a light's
// area when its glow, the walls or the darkness change. Scenes and wall indexes are compared by identity.
//
//   TableVision vision(gm, userId);
//   vision.characterOwner = [&](const std::string& id) { return link.ownerOf(id); };
//   if (auto eyes = vision.eyes(scene)) for (const VisionEye& eye : *eyes) painter.drawPath(eye.rangedPath);
//
// The geometry is tabletop_core/vision's; paths are Qt's. Used on the UI thread only.
#include <QPainterPath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/state/observable_value.h"
#include "tabletop_core/scene_model.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/perception.h"
#include "tabletop_core/vision/visibility_polygon.h"
#include "tabletop_core/vision/vision_rules.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_index.h"
#include "tabletop_core/world_point.h"

namespace app {

// One viewer token's sight; distances in world units.
struct VisionEye {
  std::string tokenId;
  tabletop::WorldPoint position{0, 0};  // the token's centre as posed
  std::optional<double> range;          // none: unlimited
  // What the token sees through the walls; none when it sees nothing at all (a range of 0 or less, or a
  // view too dense to sweep).
  std::optional<tabletop::VisibilityPolygon> polygon;
  QPainterPath path;        // the polygon's outline less the shadows of magical darkness, not cut to the range
  QPainterPath rangedPath;  // `path` cut to the range
  bool plain = true;        // no magical darkness changed the outline
  double darkSight = 0;     // the largest of darkvision, devil's sight and truesight
  double pierce = 0;        // sees through magical darkness within this distance
  double tremorsense = 0;
  bool blinded = false;
  // Present in a dark scene, for a blinded token or with magical darkness: the perception's verdict.
  std::function<bool(tabletop::WorldPoint)> test;

  bool sees(tabletop::WorldPoint point) const;
};

struct LightArea {
  tabletop::Glow glow;
  QPainterPath path;  // the part of the light's circle or cone that walls and magical darkness leave lit
};

struct SceneLighting {
  tabletop::SceneLight light = tabletop::SceneLight::bright;
  std::vector<LightArea> areas;           // in glow order
  std::vector<tabletop::Shroud> shrouds;  // the scene's magical darkness, in placed-light order
};

class TableVision {
 public:
  TableVision(bool gm, std::optional<std::string> userId);
  TableVision(const TableVision&) = delete;
  TableVision& operator=(const TableVision&) = delete;

  bool gm() const { return _gm; }
  const std::optional<std::string>& userId() const { return _userId; }
  // For the GM only: a user id means the GM looks at the table as that player.
  platform::ObservableValue<std::optional<std::string>> viewingAs{std::nullopt};
  // `viewingAs` for the GM, the user for a player.
  std::optional<std::string> viewer() const;
  // False only for the GM viewing as nobody.
  bool asPlayer() const;
  // Whether the token stands for the viewer: the viewer owns it or plays its character. False with no viewer.
  bool viewerOwns(const tabletop::TokenModel& token) const;

  // The hooks. The pose shown on the table (a dragged token's preview); default the token itself.
  std::function<tabletop::TokenModel(const tabletop::TokenModel&)> poseOf;
  // The token's senses, asked for the tokens that see or shed light; default the ones it stores (the table
  // screen supplies a character's own). Whether a token sees at all stays the token's own.
  std::function<tabletop::TokenVision(const tabletop::TokenModel&)> sensesOf;
  // The selected token ids; default none.
  std::function<std::set<std::string>()> focusOf;
  // The eye keys the player closed; default none.
  std::function<std::set<std::string>()> closedEyesOf;
  // A character's owner; default no lookup.
  tabletop::CharacterOwner characterOwner;

  // None unless the scene's vision is dynamic.
  std::optional<std::vector<VisionEye>> eyes(const tabletop::SceneModel& scene);
  std::optional<SceneLighting> lighting(const tabletop::SceneModel& scene);
  // The tokens within some eye's tremorsense that no eye sees at any of their sample points.
  std::vector<tabletop::TokenModel> felt(const tabletop::SceneModel& scene, const std::vector<VisionEye>& eyes);
  // The doors drawn and clickable for the viewer.
  std::vector<tabletop::Wall> doors(const tabletop::SceneModel& scene);
  // For the GM viewing as a player in dynamic vision: the tokens that player would not see.
  std::set<std::string> hiddenTokens(const tabletop::SceneModel& scene);
  // For a player in dynamic vision: the eye keys of their conscious sources.
  std::set<std::string> eyeCharacters(const tabletop::SceneModel& scene);

  // `path` less the shadows the darkness casts from `eye`; within `pierce` of the eye the darkness is
  // seen through. With no shrouds, `path` itself.
  static QPainterPath unshrouded(const QPainterPath& path, tabletop::WorldPoint eye,
                                 const std::vector<tabletop::Shroud>& shrouds, double pierce = 0);
  // `path` within `radius` of `centre`.
  static QPainterPath inReach(const QPainterPath& path, tabletop::WorldPoint centre, double radius);

  // How many sight polygons and light polygons were swept since the object was made (for tests and the
  // benchmark: a frame where nothing changed sweeps none).
  int polygonsComputed() const { return _polygonsComputed; }
  int lightsComputed() const { return _lightsComputed; }

 private:
  struct CachedEye {
    tabletop::WorldPoint position{0, 0};
    std::optional<double> range;
    std::shared_ptr<tabletop::WallIndex> index;
    std::optional<tabletop::VisibilityPolygon> polygon;
    QPainterPath outline;  // the polygon's own outline, made once per polygon
    std::vector<tabletop::Shroud> shrouds;
    double pierce = 0;
    QPainterPath path;
    QPainterPath rangedPath;
    bool plain = true;
  };
  struct CachedLight {
    tabletop::Glow glow;
    std::shared_ptr<tabletop::WallIndex> index;
    std::vector<tabletop::Shroud> shrouds;
    LightArea area;
  };
  struct FeltKey {
    std::string tokenId;
    tabletop::WorldPoint position{0, 0};
    double tremorsense = 0;
    friend bool operator==(const FeltKey&, const FeltKey&) = default;
  };

  // The tokens as posed and sensed that may see or shed light.
  std::vector<tabletop::TokenModel> posedTokens(const tabletop::SceneModel& scene) const;
  std::vector<tabletop::TokenModel> openEyes(const std::vector<tabletop::TokenModel>& sources,
                                             const std::set<std::string>& closed) const;
  std::optional<std::string> mine(const tabletop::TokenModel& token) const;
  VisionEye eye(const tabletop::TokenModel& token, const tabletop::SceneModel& scene,
                const std::shared_ptr<tabletop::WallIndex>& index,
                const std::shared_ptr<const tabletop::Perception>& perception);
  // The sweep, or none when it cannot be done: a dense view is logged once per scene.
  std::optional<tabletop::VisibilityPolygon> sweep(tabletop::WorldPoint origin, tabletop::WallIndex& index,
                                                   double radius, const tabletop::SceneModel& scene);

  bool _gm;
  std::optional<std::string> _userId;
  std::unordered_map<std::string, CachedEye> _eyeCache;
  std::unordered_map<std::string, CachedLight> _lightCache;
  std::optional<tabletop::SceneModel> _hiddenScene;
  std::optional<std::string> _hiddenViewer;
  std::set<std::string> _hidden;
  std::optional<tabletop::SceneModel> _feltScene;
  std::vector<FeltKey> _feltKey;
  std::vector<tabletop::TokenModel> _felt;
  std::set<std::string> _denseScenesLogged;
  int _polygonsComputed = 0;
  int _lightsComputed = 0;
};

}  // namespace app
