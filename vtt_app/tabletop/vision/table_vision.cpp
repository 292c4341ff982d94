/*
 * Works out what a viewer perceives in a scene with dynamic vision. Tokens are first posed and
 * filtered, those that may see for the viewer become eyes, and each eye's view is swept against
 * the walls, then cut by magical darkness and range. Lights go through the same sweep and cut to
 * give their lit areas. Both results are cached by id and compared with their inputs on each call,
 * so callers may ask every frame. Doors and tokens felt by tremorsense are then decided by asking
 * the eyes whether they see a point.
 */
#include "vtt_app/tabletop/vision/table_vision.h"

#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "base/errors.h"
#include "tabletop_core/vision/scene_walls.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/vision/light_outline.h"

namespace app {

namespace {

// The closed outline through the flat x, y list; empty for fewer than three points.
QPainterPath visionPathOfCoordinates(const std::vector<double>& xy) {
  QPainterPath path;
  // Six numbers are three points, the least that encloses an area.
  if (xy.size() < 6) return path;
  path.moveTo(xy[0], xy[1]);
  for (std::size_t i = 2; i + 1 < xy.size(); i += 2) path.lineTo(xy[i], xy[i + 1]);
  path.closeSubpath();
  return path;
}

QPainterPath visionDisc(tabletop::WorldPoint centre, double radius) {
  QPainterPath disc;
  disc.addEllipse(QPointF(centre.x(), centre.y()), radius, radius);
  return disc;
}

// Past the farthest scene corner and wall end, by one cell: a token without a range sees the whole scene.
double unlimitedVisionRadius(tabletop::WorldPoint eye, const tabletop::SceneModel& scene) {
  // The farthest point of a rectangle is one of its corners and that of a wall one of its ends, so
  // no other points need measuring. For an eye at one corner of a 1000 × 500 scene with cells of
  // 70 this gives about 1118 + 70 = 1188.
  const tabletop::WorldRect& bounds = scene.bounds();
  double farthest = 0;
  for (const tabletop::WorldPoint corner :
       {tabletop::WorldPoint(bounds.left(), bounds.top()), tabletop::WorldPoint(bounds.right(), bounds.top()),
        tabletop::WorldPoint(bounds.right(), bounds.bottom()), tabletop::WorldPoint(bounds.left(), bounds.bottom())}) {
    farthest = std::max(farthest, eye.distanceTo(corner));
  }
  // Walls may end outside the scene's bounds, so the corners alone are not enough.
  for (const tabletop::Wall& wall : *scene.walls()) {
    farthest = std::max({farthest, eye.distanceTo(wall.a()), eye.distanceTo(wall.b())});
  }
  return farthest + scene.grid().cellSize();
}

bool dynamicVision(const tabletop::SceneModel& scene) { return scene.vision().mode() == tabletop::VisionMode::dynamic; }

}  // namespace

bool VisionEye::sees(tabletop::WorldPoint point) const {
  // Without a polygon nothing is seen; without a test the polygon alone decides. The test comes
  // last, so it runs just for points the walls leave open.
  return polygon && polygon->contains(point) && (!test || test(point));
}

TableVision::TableVision(bool gm, std::optional<std::string> userId) : _gm(gm), _userId(std::move(userId)) {}

// None means nobody in particular: the GM seeing all, or a player without a user id.
std::optional<std::string> TableVision::viewer() const { return _gm ? viewingAs.value() : _userId; }

bool TableVision::asPlayer() const { return !_gm || viewingAs.value().has_value(); }

bool TableVision::viewerOwns(const tabletop::TokenModel& token) const {
  const std::optional<std::string> who = viewer();
  if (!who) return false;
  if (std::ranges::find(token.ownerIds(), *who) != token.ownerIds().end()) return true;
  // Ownership through the character counts beside the token's own list. Without a character or
  // without the hook this path says no.
  return token.characterId() && characterOwner && characterOwner(*token.characterId()) == *who;
}

std::vector<tabletop::TokenModel> TableVision::posedTokens(const tabletop::SceneModel& scene) const {
  std::vector<tabletop::TokenModel> posed;
  // Walked in place: the map's list of values would copy every token once more. Only a token that may see
  // or shed light counts here; a pose moves, turns or sizes a token and never changes its vision or light,
  // and the senses hook never turns a token's sight on or off, so the others are left out before they are
  // posed.
  posed.reserve(scene.tokens().size());
  for (const tabletop::TokenModel& token : scene.tokens()) {
    // A token with neither sight nor light is dropped before the costlier pose and senses hooks
    // run.
    if (!token.vision().enabled() && !(token.light().bright() + token.light().dim() > 0)) continue;
    tabletop::TokenModel shown = poseOf ? poseOf(token) : token;
    if (sensesOf) {
      // The senses are asked of the posed token, but whether it sees at all is put back from the
      // token itself, which keeps the filter above valid.
      tabletop::TokenVision senses = sensesOf(shown).copyWith({.enabled = shown.vision().enabled()});
      // The token is copied again just when its senses really differ.
      if (senses != shown.vision()) shown = shown.copyWith({.vision = std::move(senses)});
    }
    posed.push_back(std::move(shown));
  }
  return posed;
}

// The key under which the player can close this token's eye, or none when it is not theirs. It
// goes by the signed-in user, not by the player the GM views as.
std::optional<std::string> TableVision::mine(const tabletop::TokenModel& token) const {
  // A companion is settled here either way: one owned by somebody else does not fall through to
  // the character check below.
  if (token.companion()) {
    const std::vector<std::string>& owners = token.ownerIds();
    if (_userId && std::find(owners.begin(), owners.end(), *_userId) != owners.end()) {
      return token.companion()->companionId();
    }
    return std::nullopt;
  }
  // A token given to the player directly goes by its own id, even when it also has a character.
  if (token.isGivenTo(_userId)) return token.id();
  if (token.characterId() && characterOwner && _userId && characterOwner(*token.characterId()) == *_userId) {
    return token.characterId();
  }
  return std::nullopt;
}

// Closing every own eye closes none: the kept eyes are used only while one of them is keyed and conscious.
std::vector<tabletop::TokenModel> TableVision::openEyes(const std::vector<tabletop::TokenModel>& sources,
                                                        const std::set<std::string>& closed) const {
  // With own eyes A and B, closing A leaves B and whatever the party shares. Closing both leaves
  // no keyed eye, so all sources come back; the same happens when B is unconscious.
  if (closed.empty()) return sources;
  std::vector<tabletop::TokenModel> kept;
  bool keyedAndAwake = false;
  for (const tabletop::TokenModel& source : sources) {
    const std::optional<std::string> key = mine(source);
    // A source without a key belongs to someone else and cannot be closed.
    if (key && closed.contains(*key)) continue;
    keyedAndAwake = keyedAndAwake || (key && !source.has("unconscious"));
    kept.push_back(source);
  }
  return keyedAndAwake ? kept : sources;
}

std::optional<tabletop::VisibilityPolygon> TableVision::sweep(tabletop::WorldPoint origin, tabletop::WallIndex& index,
                                                              double radius, const tabletop::SceneModel& scene) {
  // A range of 0 or less (a stored value the controls never offer) sees nothing rather than failing.
  if (!(radius > 0) || !std::isfinite(radius)) return std::nullopt;
  try {
    return tabletop::VisibilityPolygon::compute(origin, index, radius);
  } catch (const base::StateError& e) {
    // Dense squares are walked; only a view the walls' triangulation does not hold (a square past its
    // frame, an eye it cannot start from) and too dense to sweep gets here. That eye or light shows
    // nothing, the table goes on.
    if (_denseScenesLogged.insert(scene.id()).second) {
      AppLog::warn("app", QString::fromStdString("Vision skipped in scene " + scene.id() +
                                                 ": the walls' triangulation does not hold this view, and " +
                                                 e.what()));
    }
    return std::nullopt;
  }
}

// No value means the scene has no dynamic vision, which differs from an empty list: vision
// applies, but nobody sees.
std::optional<std::vector<VisionEye>> TableVision::eyes(const tabletop::SceneModel& scene) {
  if (!dynamicVision(scene)) return std::nullopt;
  const std::vector<tabletop::TokenModel> posed = posedTokens(scene);
  const std::optional<std::string> who = viewer();
  // With a viewer the scene's own party vision setting holds; without one it is taken as on.
  std::vector<tabletop::TokenModel> sources =
      who ? tabletop::VisionRules::sources(posed, scene.vision().partyVision(), *who, characterOwner)
          : tabletop::VisionRules::sources(posed, true, "", characterOwner);
  // Focus and closed eyes are a player's own choices and do not apply to the GM, even while
  // viewing as a player.
  if (!_gm) {
    const std::set<std::string> focus = focusOf ? focusOf() : std::set<std::string>();
    std::vector<tabletop::TokenModel> focused;
    for (const tabletop::TokenModel& source : sources) {
      if (focus.contains(source.id())) focused.push_back(source);
    }
    // A focus on at least one source wins and closed eyes are ignored. If it matches none, the
    // closed eyes decide.
    sources = focused.empty() ? openEyes(sources, closedEyesOf ? closedEyesOf() : std::set<std::string>())
                              : std::move(focused);
  }
  // The caches compare this pointer and not the walls, so a new index makes every eye and light
  // sweep again.
  const std::shared_ptr<tabletop::WallIndex> index = tabletop::SceneWalls::indexFor(scene);
  const auto perception =
      std::make_shared<const tabletop::Perception>(scene.grid(), index, scene.vision().light(), *scene.lights(), posed);
  std::vector<VisionEye> result;
  std::unordered_set<std::string> kept;
  for (const tabletop::TokenModel& token : sources) {
    // Skipped before being marked as kept, so an unconscious token also loses its cache entry
    // below.
    if (token.has("unconscious")) continue;
    kept.insert(token.id());
    result.push_back(eye(token, scene, index, perception));
  }
  // Entries of tokens that are no eyes now are dropped, so the cache does not grow beyond the
  // current eyes.
  std::erase_if(_eyeCache, [&kept](const auto& entry) { return !kept.contains(entry.first); });
  return result;
}

VisionEye TableVision::eye(const tabletop::TokenModel& token, const tabletop::SceneModel& scene,
                           const std::shared_ptr<tabletop::WallIndex>& index,
                           const std::shared_ptr<const tabletop::Perception>& perception) {
  const tabletop::GridConfiguration& grid = scene.grid();
  const tabletop::TokenVision& senses = token.vision();
  const auto world = [&grid](double feet) { return tabletop::worldDistance(feet, grid); };
  const std::optional<double> range =
      senses.range() ? std::optional<double>(world(*senses.range())) : std::optional<double>();
  const bool blinded = token.has("blinded");
  // Blindsight needs no eyes and works while blinded; the other two do not. With blindsight 10 and
  // devil's sight 120 the pierce is worth 120 feet, and 10 once blinded.
  const double pierce = std::max(world(senses.blindsight()),
                                 blinded ? 0.0 : std::max(world(senses.truesight()), world(senses.devilsSight())));
  const std::vector<tabletop::Shroud>& shrouds = perception->shrouds();
  const tabletop::WorldPoint position = token.position();

  const auto found = _eyeCache.find(token.id());
  // The inputs of the sweep, the costly step. The magical darkness and the pierce are compared
  // apart below, as they alter only what is cut from its outline.
  const bool samePlace = found != _eyeCache.end() && found->second.position == position &&
                         found->second.range == range && found->second.index == index;
  // The order guards the lookup: when nothing was found samePlace is false, and the entry is not
  // read.
  if (!samePlace || found->second.pierce != pierce || found->second.shrouds != shrouds) {
    CachedEye entry;
    entry.position = position;
    entry.range = range;
    entry.index = index;
    if (samePlace) {
      // Only the darkness or the pierce changed: the sweep and its outline still hold.
      entry.polygon = found->second.polygon;
      entry.outline = found->second.outline;
    } else {
      // A failed sweep leaves the polygon empty and is cached like any other, so it is not tried
      // again until an input changes.
      entry.polygon = sweep(position, *index, range ? *range : unlimitedVisionRadius(position, scene), scene);
      if (entry.polygon) ++_polygonsComputed;
      entry.outline = entry.polygon ? visionPathOfCoordinates(entry.polygon->points()) : QPainterPath();
    }
    entry.shrouds = shrouds;
    entry.pierce = pierce;
    entry.path = unshrouded(entry.outline, position, shrouds, pierce);
    // Plain means that no magical darkness was cut out, so the outline comes straight from the
    // sweep.
    entry.plain = shrouds.empty();
    // Three ways to the ranged path: without a range it is the path itself, without darkness the
    // sweep gives it directly, and otherwise the cut path is intersected with the disc of the
    // range.
    if (!range) {
      entry.rangedPath = entry.path;
    } else if (entry.plain) {
      entry.rangedPath = entry.polygon ? visionPathOfCoordinates(entry.polygon->withinRadius()) : QPainterPath();
    } else {
      entry.rangedPath = inReach(entry.path, position, *range);
    }
    // This may overwrite the entry found above, so what was reused from it is copied into the new
    // one first.
    _eyeCache.insert_or_assign(token.id(), std::move(entry));
  }
  const CachedEye& cached = _eyeCache.at(token.id());

  VisionEye result;
  result.tokenId = token.id();
  result.position = position;
  result.range = range;
  result.polygon = cached.polygon;
  result.path = cached.path;
  result.rangedPath = cached.rangedPath;
  result.plain = cached.plain;
  // Blindness does not lower this value; it goes along as a flag of its own for the reader to
  // heed.
  result.darkSight = std::max({world(senses.darkvision()), world(senses.devilsSight()), world(senses.truesight())});
  result.pierce = pierce;
  result.tremorsense = world(senses.tremorsense());
  result.blinded = blinded;
  // In a lit or dim scene, with open eyes and no magical darkness, the polygon is the whole answer
  // and the test stays unset.
  if (perception->light() == tabletop::SceneLight::dark || blinded || !shrouds.empty()) {
    // The token is captured by copy and the perception by shared pointer, so the test still works
    // after this call has returned.
    result.test = [perception, token](tabletop::WorldPoint point) { return perception->sees(token, point); };
  }
  return result;
}

QPainterPath TableVision::unshrouded(const QPainterPath& path, tabletop::WorldPoint eye,
                                     const std::vector<tabletop::Shroud>& shrouds, double pierce) {
  if (shrouds.empty()) return path;
  const QRectF bounds = path.boundingRect();
  // The sum of the distances to two opposite corners is at least the distance to any corner, so a
  // shadow this long covers the whole path. For an eye amid a 600 × 800 box it is 500 + 500 + 1 =
  // 1001, where 500 would just do.
  const double reach =
      eye.distanceTo({bounds.left(), bounds.top()}) + eye.distanceTo({bounds.right(), bounds.bottom()}) + 1;
  QPainterPath shadows;
  for (const tabletop::Shroud& shroud : shrouds) {
    QPainterPath shadow;
    if (const auto cast = shroud.shadowFrom(eye, reach)) {
      QPolygonF polygon;
      for (const tabletop::WorldPoint& point : *cast) polygon << QPointF(point.x(), point.y());
      polygon << polygon.front();
      shadow.addPolygon(polygon);
      // The disc is joined to the shadow because the darkness itself is hidden too, not just what
      // lies behind it.
      shadow = shadow.united(visionDisc(shroud.centre(), shroud.radius()));
    } else {
      // The eye stands in the darkness: everything is dark.
      shadow.addRect(QRectF(eye.x() - reach, eye.y() - reach, 2 * reach, 2 * reach));
    }
    shadows = shadows.united(shadow);
  }
  QPainterPath result = path.subtracted(shadows);
  // What the eye pierces is taken from the uncut path, so it opens the darkness without reaching
  // through walls.
  if (pierce > 0) result = result.united(path.intersected(visionDisc(eye, pierce)));
  return result;
}

QPainterPath TableVision::inReach(const QPainterPath& path, tabletop::WorldPoint centre, double radius) {
  // A disc with a radius or centre that is not finite cannot be built, so the path is returned
  // uncut.
  if (!std::isfinite(radius) || !std::isfinite(centre.x()) || !std::isfinite(centre.y())) return path;
  // A negative radius counts as 0, and the empty disc leaves nothing of the path.
  return path.intersected(visionDisc(centre, std::max(radius, 0.0)));
}

std::optional<SceneLighting> TableVision::lighting(const tabletop::SceneModel& scene) {
  if (!dynamicVision(scene)) return std::nullopt;
  const tabletop::GridConfiguration& grid = scene.grid();
  SceneLighting result;
  result.light = scene.vision().light();
  // Taken before the check for a bright scene, since magical darkness shows there as well.
  result.shrouds = tabletop::Perception::shroudsOf(*scene.lights(), grid);
  if (result.light == tabletop::SceneLight::bright) {
    // A bright scene needs no lit areas, so the kept ones are let go and swept anew if it darkens.
    _lightCache.clear();
    return result;
  }
  const std::shared_ptr<tabletop::WallIndex> index = tabletop::SceneWalls::indexFor(scene);
  const std::vector<tabletop::TokenModel> posed = posedTokens(scene);
  const std::vector<tabletop::Glow> glows = tabletop::Perception::glowsOf(posed, *scene.lights(), grid);
  std::unordered_set<std::string> kept;
  for (const tabletop::Glow& glow : glows) {
    kept.insert(glow.id());
    const auto found = _lightCache.find(glow.id());
    // The whole glow is compared, so a changed colour misses the cache as much as a moved light
    // does.
    if (found != _lightCache.end() && found->second.glow == glow && found->second.index == index &&
        found->second.shrouds == result.shrouds) {
      result.areas.push_back(found->second.area);
      continue;
    }
    QPainterPath area;
    // A light without reach gets an empty area but still has its entry, so the areas match the
    // glows one to one.
    if (glow.outer() > 0) {
      const std::optional<tabletop::VisibilityPolygon> polygon = sweep(glow.centre(), *index, glow.outer(), scene);
      if (polygon) ++_lightsComputed;
      // The cut to the circle or cone comes first: the darkness's shadows are then taken from less. Light
      // never passes magical darkness, so no pierce.
      if (polygon) {
        // The outline starts half the angle before the direction of the light: a rotation of 90
        // with an angle of 60 starts at 60 and ends at 120.
        area = unshrouded(lightOutline(*polygon, glow.rotation() - glow.angle() / 2, glow.angle()), glow.centre(),
                          result.shrouds);
      }
    }
    CachedLight entry{glow, index, result.shrouds, LightArea{glow, area}};
    result.areas.push_back(entry.area);
    _lightCache.insert_or_assign(glow.id(), std::move(entry));
  }
  std::erase_if(_lightCache, [&kept](const auto& entry) { return !kept.contains(entry.first); });
  return result;
}

std::vector<tabletop::TokenModel> TableVision::felt(const tabletop::SceneModel& scene,
                                                    const std::vector<VisionEye>& eyes) {
  // Without a feeler the answer is empty, and the kept result stays as it was.
  const bool anyFeeler = std::any_of(eyes.begin(), eyes.end(), [](const VisionEye& e) { return e.tremorsense > 0; });
  if (!anyFeeler) return {};
  std::vector<FeltKey> key;
  key.reserve(eyes.size());
  for (const VisionEye& e : eyes) key.push_back({e.tokenId, e.position, e.tremorsense});
  // The kept list holds while the scene is the same and each eye has the same token, place and
  // tremorsense, in the same order.
  if (_feltScene && _feltScene->isSameAs(scene) && _feltKey == key) return _felt;

  std::unordered_set<std::string> eyeTokens;
  for (const VisionEye& e : eyes) eyeTokens.insert(e.tokenId);
  std::vector<tabletop::TokenModel> result;
  for (const tabletop::TokenModel& token : scene.tokens()) {
    // A token that serves as an eye is not felt by the others.
    if (eyeTokens.contains(token.id())) continue;
    const bool inReachOfAFeeler = std::any_of(eyes.begin(), eyes.end(), [&token](const VisionEye& e) {
      // Measured to the token's position and not its edge, the limit itself included.
      return e.tremorsense > 0 && e.position.distanceTo(token.position()) <= e.tremorsense;
    });
    if (!inReachOfAFeeler) continue;
    const auto samples = tabletop::VisionRules::samplePoints(token, scene.grid().cellSize());
    // One sample point seen by one eye is enough to count the token as seen, and then it is not
    // felt.
    const bool seen = std::any_of(eyes.begin(), eyes.end(), [&samples](const VisionEye& e) {
      return std::any_of(samples.begin(), samples.end(), [&e](tabletop::WorldPoint p) { return e.sees(p); });
    });
    if (!seen) result.push_back(token);
  }
  _feltScene = scene;
  _feltKey = std::move(key);
  _felt = result;
  return result;
}

std::vector<tabletop::Wall> TableVision::doors(const tabletop::SceneModel& scene) {
  std::vector<tabletop::Wall> kept;
  for (const tabletop::Wall& wall : *scene.walls()) {
    // A wall without a door has nothing to show here.
    if (wall.door() == tabletop::DoorType::none) continue;
    // A closed secret door is kept from players and from a GM viewing as one; once open it shows
    // like the others.
    if (wall.door() == tabletop::DoorType::secret && asPlayer() && !wall.isOpenDoor()) continue;
    kept.push_back(wall);
  }
  if (!asPlayer() || kept.empty()) return kept;
  std::vector<tabletop::Wall> shown;
  if (dynamicVision(scene)) {
    // This goes through the eye cache, so asking for the doors costs no new sweeps while nothing
    // has moved.
    const std::vector<VisionEye> seeing = eyes(scene).value_or(std::vector<VisionEye>());
    for (const tabletop::Wall& door : kept) {
      const bool seen = std::any_of(seeing.begin(), seeing.end(), [&door](const VisionEye& e) {
        // The point tested depends on where the eye stands, so it is chosen anew for each eye.
        return e.sees(tabletop::VisionRules::doorPoint(door, e.position));
      });
      if (seen) shown.push_back(door);
    }
    return shown;
  }
  // Without dynamic vision the fog decides by the door's midpoint, and without fog every kept door
  // shows.
  if (!scene.fog().enabled()) return kept;
  for (const tabletop::Wall& door : kept) {
    if (scene.fog().isRevealed(door.midpoint())) shown.push_back(door);
  }
  return shown;
}

std::set<std::string> TableVision::hiddenTokens(const tabletop::SceneModel& scene) {
  // Applies just while the GM views as a player; in all other cases nothing is reported as hidden.
  if (!_gm || !viewingAs.value() || !dynamicVision(scene)) return {};
  // The viewer is part of the key: switching to another player in an unchanged scene must work the
  // list out again.
  if (_hiddenScene && _hiddenScene->isSameAs(scene) && _hiddenViewer == viewingAs.value()) return _hidden;
  const std::set<std::string> visible = tabletop::VisionRules::visibleTokens(scene, *viewingAs.value(), characterOwner);
  std::set<std::string> hidden;
  for (const tabletop::TokenModel& token : scene.tokens().values()) {
    if (!visible.contains(token.id())) hidden.insert(token.id());
  }
  _hiddenScene = scene;
  _hiddenViewer = viewingAs.value();
  _hidden = hidden;
  return hidden;
}

std::set<std::string> TableVision::eyeCharacters(const tabletop::SceneModel& scene) {
  if (_gm || !_userId || !dynamicVision(scene)) return {};
  // A set, so two tokens of one character give a single key. These are the keys that openEyes
  // looks for among the closed ones.
  std::set<std::string> keys;
  for (const tabletop::TokenModel& source : scene.tokens()) {
    if (!tabletop::VisionRules::isSource(source, scene.vision().partyVision(), *_userId, characterOwner)) continue;
    // Left out as in eyes(): an unconscious token sees nothing, so there is no eye to close.
    if (source.has("unconscious")) continue;
    // Party members' tokens pass as sources but have no key for this user, so they are not listed.
    if (std::optional<std::string> key = mine(source)) keys.insert(std::move(*key));
  }
  return keys;
}

}  // namespace app
