// The table game's view rules: what the GM, a player and the GM seeing as a player are shown and may pick
// (declared in tabletop_game.h).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "vtt_app/tabletop/tokens/token_component.h"

namespace app {

namespace {

// Overhead props and the placed things dimmed by the layer view.
constexpr double dimmedLayerOpacity = 0.55;
// Opacity of a roof on a player's table while a token the player can move is under it; the GM's
// roofs follow the overhead setting instead.
constexpr double roofOverPlayer = 0.2;
// A token exactly on the roof's edge stands under it.
constexpr double roofEdgeSlack = 1e-9;

// Tokens on these two layers count as props: the props row hides them for the GM, they do not make
// a roof fade, and they are left out of the tokens drawn above the fog.
bool isPropLayer(tabletop::SceneLayer layer) {
  return layer == tabletop::SceneLayer::map || layer == tabletop::SceneLayer::overhead;
}

}  // namespace

// The GM test has to come first: a player's game has no layer view, and the short circuit keeps
// _layers from being dereferenced. The active tool shows the lights even while their row is off.
bool TabletopGame::lightsShown() const { return _gm && (_layers->shows(LayerRow::lights) || toolIsActive("light")); }

bool TabletopGame::wallsShown() const { return _gm && (_layers->shows(LayerRow::walls) || toolIsActive("wall")); }

// The one guide a player can get, and only while placing; the early return for players also keeps
// _layers from being touched.
bool TabletopGame::spawnAreasShown() const {
  const bool placing = _spawns && _spawns->placing().value();
  if (!_gm) return placing;
  return placing || _layers->shows(LayerRow::spawns) || toolIsActive("spawn");
}

// Seeing as a player overrides the GM's own fog setting, so with fog off the darkness still comes
// back as soon as the GM looks through a player's eyes.
bool TabletopGame::darknessShown() const { return !_gm || _vision->asPlayer() || _layers->fog() != FogShow::off; }

// The GM's fog view needs all three conditions. With fog off it is still the GM's view, although
// darknessShown() is then false.
protocol::FogView TabletopGame::shownFogView() const {
  if (_gm && !_vision->asPlayer() && _layers->fog() != FogShow::players) return protocol::FogView::gm;
  return protocol::FogView::player;
}

std::vector<tabletop::Wall> TabletopGame::shownDoors() {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return {};
  return vision().doors(*scene);
}

// Remembers answers for one scene model and throws them all away when asked about another. Each
// answer is filled on first use under its own flag. Answers also depend on things outside the
// scene, such as closed eyes, and a change there has to call dropViewAnswers().
TabletopGame::ViewAnswers& TabletopGame::viewAnswers(const tabletop::SceneModel& scene) {
  if (!_viewAnswers.scene || !_viewAnswers.scene->isSameAs(scene)) {
    _viewAnswers = ViewAnswers{};
    _viewAnswers.scene = scene;
  }
  return _viewAnswers;
}

TabletopGame::ViewAnswers& TabletopGame::feltAnswers(const tabletop::SceneModel& scene) {
  ViewAnswers& answers = viewAnswers(scene);
  if (!answers.feltKnown) {
    // Marked before the eyes are asked for, so a scene that yields no eyes is remembered as
    // feeling nothing and is not worked out again.
    answers.feltKnown = true;
    if (const std::optional<std::vector<VisionEye>>& eyes = eyesOf(scene)) {
      answers.felt = vision().felt(scene, *eyes);
      // The ids are kept beside the tokens so that tokenHidden() can look one up without searching
      // the list.
      for (const tabletop::TokenModel& token : answers.felt) answers.feltIds.insert(token.id());
    }
  }
  return answers;
}

std::vector<tabletop::TokenModel> TabletopGame::feltTokens() {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene || !vision().asPlayer()) return {};
  return feltAnswers(*scene).felt;
}

// Decides in stages. For the GM, a switched-off props row hides props first, and the GM's own view
// hides nothing more; seeing as a player adds the tokens that player cannot see. On a player's
// table only felt tokens are hidden here. Unknown ids and an unloaded scene give false.
bool TabletopGame::tokenHidden(const std::string& id) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return false;
  if (_gm) {
    if (!_layers->shows(LayerRow::props)) {
      const tabletop::TokenModel* token = scene->tokens().find(id);
      if (token != nullptr && isPropLayer(token->layer())) return true;
    }
    if (!vision().asPlayer()) return false;
    ViewAnswers& answers = viewAnswers(*scene);
    if (!answers.hiddenKnown) {
      answers.hiddenKnown = true;
      answers.hidden = vision().hiddenTokens(*scene);
    }
    if (answers.hidden.contains(id)) return true;
  }
  return feltAnswers(*scene).feltIds.contains(id);
}

// Collects the viewer's own visible tokens in drawing order, lowest z first. The pointers are the
// bridge's components, so the caller must not delete them.
std::vector<TokenComponent*> TabletopGame::ownTokensAboveFog() {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  const SceneBridge* bridge = _tabletopWorld != nullptr ? _tabletopWorld->bridge() : nullptr;
  if (!scene || bridge == nullptr || !vision().asPlayer()) return {};
  std::vector<std::pair<std::int64_t, TokenComponent*>> own;
  for (const tabletop::TokenModel& token : scene->tokens()) {
    if (isPropLayer(token.layer()) || token.visibility() == tabletop::TokenVisibility::gmOnly) continue;
    if (!vision().viewerOwns(token) || tokenHidden(token.id())) continue;
    const auto at = bridge->tokenComponents().find(token.id());
    // A token the bridge has no component for is skipped, as there is nothing to draw.
    if (at != bridge->tokenComponents().end()) own.emplace_back(token.z(), at->second);
  }
  // Stable, so tokens of equal z keep the scene's order: z values 2, 0, 2 for a, b, c give b, a,
  // c.
  std::ranges::stable_sort(own, {}, &std::pair<std::int64_t, TokenComponent*>::first);
  std::vector<TokenComponent*> components;
  components.reserve(own.size());
  for (const auto& [z, component] : own) components.push_back(component);
  return components;
}

// Overhead props are dimmed through their layer's opacity in applyLayers(). The map layer gets no
// opacity there, so its props are dimmed one by one through this answer.
bool TabletopGame::tokenDimmed(const tabletop::TokenModel& token) const {
  return _gm && token.layer() == tabletop::SceneLayer::map && _layers->dimmed(LayerRow::props);
}

// The GM's answer depends on the overhead setting alone. For a player, the roof fades if the
// centre of any movable token that is not a prop lies inside the roof's turned rectangle. Without
// a scene it is fully opaque.
double TabletopGame::roofOpacity(const tabletop::TokenModel& token) {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return 1.0;
  if (_gm) return _layers->overhead() == OverheadView::dimmed ? dimmedLayerOpacity : 1.0;
  ViewAnswers& answers = viewAnswers(*scene);
  if (!answers.moversKnown) {
    // Gathered for the first roof asked about and reused for the others. The positions are the
    // poses shown on the table, which may differ from the scene's.
    answers.moversKnown = true;
    for (const tabletop::TokenModel& other : scene->tokens()) {
      if (isPropLayer(other.layer()) || !canMove(other)) continue;
      answers.movers.push_back(shownPose(other).position());
    }
  }
  const double cell = scene->grid().cellSize();
  // Token sizes are in cells: 3 cells of 70 units reach 105 units to each side of the centre.
  const double halfWidth = token.width() * cell / 2 + roofEdgeSlack;
  const double halfHeight = token.height() * cell / 2 + roofEdgeSlack;
  const double turn = token.rotation() * std::numbers::pi / 180;
  const double cosine = std::cos(turn);
  const double sine = std::sin(turn);
  for (const tabletop::WorldPoint& at : answers.movers) {
    // Into the roof's own frame, its turn undone.
    const double dx = at.x() - token.position().x();
    const double dy = at.y() - token.position().y();
    // With the token 145 units straight below the centre and the roof turned by 45 degrees, both x
    // and y become about 102.5, inside a half size of 105; unturned, y stays 145 and the token is
    // outside.
    const double x = dx * cosine + dy * sine;
    const double y = -dx * sine + dy * cosine;
    if (std::abs(x) <= halfWidth && std::abs(y) <= halfHeight) return roofOverPlayer;
  }
  return 1.0;
}

std::optional<std::vector<VisionEye>> TabletopGame::visionEyes() {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return std::nullopt;
  return eyesOf(*scene);
}

// Between beginDrawing() and endDrawing() the eyes are worked out once for each scene model and
// reused. Outside a drawing they are worked out on every call, because what they depend on may
// have changed while the scene did not. The reference points at a member that a later call may
// overwrite.
const std::optional<std::vector<VisionEye>>& TabletopGame::eyesOf(const tabletop::SceneModel& scene) {
  if (!_drawnEyes.drawing) {
    _drawnEyes.scene.reset();
    _drawnEyes.eyes = vision().eyes(scene);
    return _drawnEyes.eyes;
  }
  if (!_drawnEyes.scene || !_drawnEyes.scene->isSameAs(scene)) {
    _drawnEyes.eyes = vision().eyes(scene);
    _drawnEyes.scene = scene;
  }
  return _drawnEyes.eyes;
}

// Starts from an empty store, so nothing from an earlier frame is reused. Each call needs its
// endDrawing(), or later questions about the same scene would keep getting this frame's eyes.
void TabletopGame::beginDrawing() {
  _drawnEyes = DrawnEyes{};
  _drawnEyes.drawing = true;
}

void TabletopGame::endDrawing() { _drawnEyes = DrawnEyes{}; }

bool TabletopGame::rendersWholeFrame() const {
  return isAttached() && !isDisposed() && _tabletopWorld != nullptr && _tabletopWorld->isVisible() &&
         _tabletopWorld->game() != nullptr;
}

std::optional<SceneLighting> TabletopGame::visionLighting() {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return std::nullopt;
  const tabletop::LightList lights = shownLights();
  // With nothing dragged, shownLights() returns the scene's own list, so the scene is passed on as
  // it is and no copy is built.
  if (lights.isSameAs(scene->lights())) return vision().lighting(*scene);
  return vision().lighting(scene->copyWith({.lights = lights}));
}

// Swaps in the dragged copy of each light by id, keeping the list's order and length. A dragged
// light whose id is not in the scene is ignored.
tabletop::LightList TabletopGame::shownLights() const {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return tabletop::LightList();
  // The callback is optional; unset, it counts as nothing being dragged.
  const std::vector<tabletop::PlacedLight> dragged =
      draggedLights ? draggedLights() : std::vector<tabletop::PlacedLight>();
  if (dragged.empty()) return scene->lights();
  std::vector<tabletop::PlacedLight> shown = *scene->lights();
  for (tabletop::PlacedLight& light : shown) {
    const auto copy =
        std::ranges::find_if(dragged, [&light](const tabletop::PlacedLight& d) { return d.id() == light.id(); });
    if (copy != dragged.end()) light = *copy;
  }
  return tabletop::LightList(std::move(shown));
}

// With 70-unit cells of 5 feet, 30 feet become 30 * 70 / 5 = 420 units. Without a scene there is
// no scale and the answer is 0.
double TabletopGame::feetToWorld(double feet) const {
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return 0;
  return feet * scene->grid().cellSize() / scene->grid().distancePerCell();
}

// The token as its component shows it at this moment; the given token comes back when there is no
// bridge or no component for it.
tabletop::TokenModel TabletopGame::shownPose(const tabletop::TokenModel& token) const {
  const SceneBridge* bridge = _tabletopWorld != nullptr ? _tabletopWorld->bridge() : nullptr;
  if (bridge == nullptr) return token;
  const auto at = bridge->tokenComponents().find(token.id());
  if (at == bridge->tokenComponents().end()) return token;
  return at->second->shown();
}

bool TabletopGame::canMove(const tabletop::TokenModel& token) const { return _tokenInteraction->canMove(token); }

// Keeps only the pointer, so the value has to live until another one or null is set. Answers are
// dropped here as well as on each later change, since swapping the source may change the eyes at
// once.
void TabletopGame::setClosedEyes(const platform::ObservableValue<std::set<std::string>>* closedEyes) {
  _closedEyes = closedEyes;
  _closedEyesListening = closedEyes != nullptr
                             ? closedEyes->listen([this](const std::set<std::string>&) { dropViewAnswers(); })
                             : platform::Subscription();
  dropViewAnswers();
}

// Carries the GM's layer view over to the world, then to what can be picked, and last to the
// selection and hover. A player's game has no layer view, so the return must precede the
// dereference.
void TabletopGame::applyLayers() {
  if (!_gm) return;
  const TableLayers& view = *_layers;
  TabletopWorld& world = *_tabletopWorld;
  using tabletop::SceneLayer;
  world.setLayerVisible(SceneLayer::token, view.shows(LayerRow::tokens));
  world.setLayerVisible(SceneLayer::overhead, view.shows(LayerRow::props) && view.overhead() != OverheadView::hidden);
  world.setLayerVisible(SceneLayer::drawing, view.shows(LayerRow::drawings));
  world.setLayerVisible(SceneLayer::grid, view.shows(LayerRow::grid));
  // Seeing as a player needs the fog even when its row is off.
  world.setLayerVisible(SceneLayer::fog, view.shows(LayerRow::fog) || vision().asPlayer());
  const auto opacity = [&view](LayerRow row) { return view.dimmed(row) ? dimmedLayerOpacity : 1.0; };
  world.layer(SceneLayer::token).setOpacity(opacity(LayerRow::tokens));
  world.layer(SceneLayer::overhead).setOpacity(opacity(LayerRow::props));
  world.layer(SceneLayer::drawing).setOpacity(opacity(LayerRow::drawings));
  if (SceneBridge* bridge = world.bridge()) bridge->setMapShown(view.shows(LayerRow::map));

  const std::set<tabletop::PickKind> picks = view.picks();
  ToolContext& tools = toolContext();
  // The selection and hover are filtered only when the picks change, so a mere change of opacity
  // leaves them alone.
  if (picks == tools.picks.value()) return;
  tools.picks.set(picks);
  const std::optional<tabletop::SceneModel>& scene = _scene->value();
  if (!scene) return;
  const auto pickable = [&picks, &scene](const std::string& id) {
    const tabletop::TokenModel* token = scene->tokens().find(id);
    // Ids that belong to no token are treated as drawings.
    if (token == nullptr) return picks.contains(tabletop::PickKind::drawings);
    return picks.contains(token->layer() == SceneLayer::token ? tabletop::PickKind::tokens : tabletop::PickKind::props);
  };
  tools.selection.set(tools.selection.value().where(pickable));
  if (tools.hovered.value() && !pickable(*tools.hovered.value())) tools.hovered.set(std::nullopt);
}

// Only "false" turns snapping off: a missing or unreadable value means on.
void TabletopGame::recallSnap() {
  toolContext().snap.set((*_settings)[table_keys::buildSnap].value_or(QString()) != QLatin1StringView("false"));
}

void TabletopGame::rememberSnap() {
  const QString text = toolContext().snap.value() ? QStringLiteral("true") : QStringLiteral("false");
  // A value just recalled from the settings already matches and is not written back. An absent key
  // counts as different.
  if ((*_settings)[table_keys::buildSnap] != text) _settings->set(table_keys::buildSnap, text);
}

// Selecting a light unfolds the light drawer; an empty selection leaves the drawer as it is.
void TabletopGame::lightSelected(const std::set<std::string>& selectedIds) {
  if (!selectedIds.empty() && drawerFolded(QStringLiteral("light"))) setDrawerFolded(QStringLiteral("light"), false);
}

bool TabletopGame::drawerFolded(const QString& toolId) const {
  return (*_settings)[table_keys::drawerFolded(toolId)].value_or(QString()) == QLatin1StringView("true");
}

void TabletopGame::setDrawerFolded(const QString& toolId, bool folded) {
  // Unfolded is the default, so it is stored by removing the key rather than by writing "false".
  _settings->set(table_keys::drawerFolded(toolId),
                 folded ? std::optional<QString>(QStringLiteral("true")) : std::nullopt);
}

}  // namespace app
