/*
 * Turns a point on the map into a "TOKEN_PLACE" command, snapping it to the grid on the way.
 * Character placements pass through the hook when there is one, while companion placements go
 * straight to the session. The area and fog rules are applied by `allows`, which the drops consult
 * before placing; the direct place calls do not consult it. Without a scene a placement returns
 * nothing and sends nothing.
 */
#include "vtt_app/scenes/table/token_placement.h"

#include <algorithm>

namespace app {

namespace {

// An empty list gives false, which would read as "outside", so callers check for emptiness first.
bool placementInsideAny(const tabletop::SpawnAreaList& areas, tabletop::WorldPoint point) {
  return std::ranges::any_of(*areas, [&](const tabletop::SpawnArea& area) { return area.rect().contains(point); });
}

}  // namespace

TokenPlacement::TokenPlacement(TabletopGame& game, CampaignSession& session, CampaignTokenLink& link,
                               PlaceHook placeHook)
    : _game(game), _session(session), _link(link), _placeHook(std::move(placeHook)) {}

// The result is not snapped yet; the place calls do that. An area from (1000, 1200) to (1200,
// 1400) gives (1100, 1300), which a one-cell token on a 100-unit grid then snaps to (1150, 1350).
tabletop::WorldPoint TokenPlacement::viewPoint() {
  const tabletop::WorldPoint centre = _game.tabletopCamera().viewCentre();
  const tabletop::SpawnAreaList& areas = _game.spawns().areas().value();
  if (!areas->empty() && !placementInsideAny(areas, centre)) return areas->front().rect().center();
  return centre;
}

// The footprint is square, with `cells` as both width and height. On a 100-unit grid, (130, 170)
// becomes (150, 150) for one cell but (100, 200) for two, whose centre lies on grid lines.
std::optional<tabletop::WorldPoint> TokenPlacement::snappedFor(double cells, tabletop::WorldPoint point) const {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!scene) return std::nullopt;
  return scene->grid().placeCenter(point, cells, cells);
}

std::optional<tabletop::WorldPoint> TokenPlacement::snapped(const std::string& characterId,
                                                            tabletop::WorldPoint point) {
  return snappedFor(_link.tokenCells(characterId), point);
}

std::optional<tabletop::WorldPoint> TokenPlacement::snappedCompanion(const rules::Companion& companion,
                                                                     tabletop::WorldPoint point) {
  return snappedFor(_link.companionCells(companion), point);
}

PendingOutcome TokenPlacement::placeInView(const std::string& characterId) { return place(characterId, viewPoint()); }

PendingOutcome TokenPlacement::placeCompanionInView(const std::string& characterId, const rules::Companion& companion) {
  return placeCompanion(characterId, companion, viewPoint());
}

PendingOutcome TokenPlacement::place(const std::string& characterId, tabletop::WorldPoint point) {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!scene) return std::nullopt;
  // `snapped` is empty only without a scene, which the check above has ruled out. The point and
  // the scene id are fixed here, before the hook, so a recorded send repeats the same placement
  // even if another scene is on show by then.
  const tabletop::WorldPoint at = *snapped(characterId, point);
  const std::string sceneId = scene->id();
  if (_placeHook) {
    // A hook that calls the send must return its outcome, because an empty result leads to the
    // direct send below and would place the token twice. The send captures `this`, so it must not
    // be kept longer than this object.
    if (PendingOutcome recorded =
            _placeHook(characterId, [this, characterId, at, sceneId] { return sendAt(characterId, at, sceneId); })) {
      return recorded;
    }
  }
  return sendAt(characterId, at, sceneId);
}

PendingOutcome TokenPlacement::sendAt(const std::string& characterId, tabletop::WorldPoint point,
                                      const std::string& sceneId) {
  base::Json payload{{"characterId", characterId}, {"x", point.x()}, {"y", point.y()}};
  // The armour class is looked up at each send, not when the hook recorded it, and the field is
  // left out when the link has none.
  if (const std::optional<int> ac = _link.armorClass(characterId)) payload["ac"] = *ac;
  return _session.command(QStringLiteral("TOKEN_PLACE"), std::move(payload), {}, QString::fromStdString(sceneId));
}

PendingOutcome TokenPlacement::placeCompanion(const std::string& characterId, const rules::Companion& companion,
                                              tabletop::WorldPoint point) {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!scene) return std::nullopt;
  const tabletop::WorldPoint at = *snappedCompanion(companion, point);
  base::Json payload{{"characterId", characterId}, {"x", at.x()}, {"y", at.y()}, {"companionId", companion.id()}};
  return _session.command(QStringLiteral("TOKEN_PLACE"), std::move(payload), {}, QString::fromStdString(scene->id()));
}

// The order sets the precedence: the GM may place anywhere on a scene, then spawn areas decide
// alone if there are any, and only without them do dynamic vision and the fog count.
bool TokenPlacement::allows(tabletop::WorldPoint point) {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!scene) return false;
  if (_game.gm()) return true;
  const tabletop::SpawnAreaList& areas = _game.spawns().areas().value();
  if (!areas->empty()) return placementInsideAny(areas, point);
  if (scene->vision().mode() == tabletop::VisionMode::dynamic) return true;
  return scene->fog().isRevealed(point);
}

// The drop's own place sends nothing where its `allows` refuses, whoever calls it.
PlacementDrop TokenPlacement::drop(const std::string& characterId) {
  // The test is made on the snapped point, where the token would really stand. With a 100-unit
  // grid and an area ending at x = 530, a one-cell token dropped at x = 510 is refused because it
  // snaps to 550.
  std::function<bool(tabletop::WorldPoint)> allowed = [this, characterId](tabletop::WorldPoint at) {
    const std::optional<tabletop::WorldPoint> point = snapped(characterId, at);
    return point && allows(*point);
  };
  return {.place = [this, characterId, allowed](tabletop::WorldPoint at) -> PendingOutcome {
            // Areas, fog or the scene may have changed since the last hover test, so the drop
            // tests again.
            if (!allowed(at)) return std::nullopt;
            return place(characterId, at);
          },
          .allows = allowed};
}

PlacementDrop TokenPlacement::dropCompanion(const std::string& characterId, const rules::Companion& companion) {
  // The closures hold copies of the companion and the id, so they stay valid after the caller's
  // references are gone.
  std::function<bool(tabletop::WorldPoint)> allowed = [this, companion](tabletop::WorldPoint at) {
    const std::optional<tabletop::WorldPoint> point = snappedCompanion(companion, at);
    return point && allows(*point);
  };
  return {.place = [this, characterId, companion, allowed](tabletop::WorldPoint at) -> PendingOutcome {
            if (!allowed(at)) return std::nullopt;
            return placeCompanion(characterId, companion, at);
          },
          .allows = allowed};
}

}  // namespace app
