#include "vtt_app/tabletop/lights/light_tool.h"

#include <algorithm>
#include <cctype>

#include "base/number_text.h"
#include "tabletop_core/vision/token_light.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/lights/light_layer.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

std::string placedWhat(bool darkness, tabletop::LightPreset preset) {
  using tabletop::LightPreset;
  if (darkness) return "magical darkness";
  switch (preset) {
    case LightPreset::off:
      return "an unlit light";
    case LightPreset::lightCantrip:
      return "a Light cantrip";
    case LightPreset::daylight:
      return "daylight";
    case LightPreset::candle:
    case LightPreset::torch:
    case LightPreset::lamp:
    case LightPreset::lantern:
      break;
  }
  std::string label = tabletop::label(preset);
  std::ranges::transform(label, label.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "a " + label;
}

}  // namespace

LightTool::LightTool(ToolContext& context, std::function<void(const tabletop::LightEdit&)> commitLight)
    : TabletopTool(context), _commitLight(std::move(commitLight)) {
  if (const std::optional<tabletop::SceneModel>& scene = context.scene().value()) _sceneId = scene->id();
  _sceneListening = context.scene().listen([this](const std::optional<tabletop::SceneModel>&) { sceneChanged(); });
  _selectionHint = selected.listen([this](const std::set<std::string>&) { hintChanged(); });
  _presetHint = preset.listen([this](tabletop::LightPreset) { hintChanged(); });
  _darknessHint = darkness.listen([this](bool) { hintChanged(); });
}

LightTool::~LightTool() = default;

char32_t LightTool::icon() const { return icons::lightsTool; }

std::vector<tabletop::PlacedLight> LightTool::selectedLights() const {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!scene || selected.value().empty()) return {};
  std::vector<tabletop::PlacedLight> lights;
  for (const tabletop::PlacedLight& light : *scene->lights()) {
    if (selected.value().contains(light.id())) lights.push_back(light);
  }
  return lights;
}

std::vector<tabletop::PlacedLight> LightTool::dragging() const {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!scene || !_gesture || !_gesture->dragging) return {};
  const tabletop::WorldOffset by = _gesture->current - _gesture->pressWorld;
  std::vector<tabletop::PlacedLight> moved;
  for (const tabletop::PlacedLight& light : *scene->lights()) {
    if (_gesture->dragIds.contains(light.id())) moved.push_back(light.copyWith({.position = light.position() + by}));
  }
  return moved;
}

std::optional<tabletop::WorldRect> LightTool::selectionBox() const {
  if (!_gesture || !_gesture->boxing) return std::nullopt;
  return tabletop::WorldRect::fromPoints(_gesture->pressWorld, _gesture->current);
}

void LightTool::remove(const std::vector<tabletop::PlacedLight>& lights) {
  if (lights.empty()) return;
  std::vector<std::string> ids;
  std::set<std::string> kept = selected.value();
  for (const tabletop::PlacedLight& light : lights) {
    ids.push_back(light.id());
    kept.erase(light.id());
  }
  selected.set(std::move(kept));
  _commitLight(tabletop::LightRemove(ids));
}

void LightTool::deactivate() {
  onPointerCancel();
  selected.set({});
}

void LightTool::onPointerDown(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  _sceneId = scene->id();
  const std::optional<tabletop::PlacedLight> hit =
      LightLayer::lightAt(*scene->lights(), event.worldPoint, context().camera().state().zoom());
  if (hit && event.shift) {
    std::set<std::string> next = selected.value();
    if (!next.erase(hit->id())) next.insert(hit->id());
    selected.set(std::move(next));
    return;
  }
  Gesture gesture{.pressWorld = event.worldPoint,
                  .pressScreen = event.screenPoint,
                  .current = event.worldPoint,
                  .pressedId = std::nullopt,
                  .dragIds = {},
                  .sceneId = scene->id()};
  if (!hit) {
    gesture.onEmpty = true;
    gesture.shift = event.shift;
    _gesture = std::move(gesture);
    return;
  }
  if (!selected.value().contains(hit->id())) selected.set({hit->id()});
  gesture.pressedId = hit->id();
  for (const tabletop::PlacedLight& light : selectedLights()) gesture.dragIds.insert(light.id());
  _gesture = std::move(gesture);
}

void LightTool::onPointerMove(const ToolPointerEvent& event) {
  if (!_gesture) return;
  _gesture->current = event.worldPoint;
  if (_gesture->boxing || _gesture->dragging) return;
  if (event.screenPoint.distanceTo(_gesture->pressScreen) < dragThreshold) return;
  if (_gesture->onEmpty) {
    _gesture->boxing = true;
    hintChanged();
  } else {
    _gesture->dragging = true;
  }
}

void LightTool::onPointerUp(const ToolPointerEvent& event) {
  const std::vector<tabletop::PlacedLight> dragged = dragging();
  const std::optional<tabletop::WorldRect> box = selectionBox();
  const std::optional<Gesture> gesture = _gesture;
  onPointerCancel();
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!gesture || !scene || scene->id() != gesture->sceneId) return;
  if (box) {
    std::set<std::string> next = gesture->shift ? selected.value() : std::set<std::string>();
    for (const tabletop::PlacedLight& light : *scene->lights()) {
      if (box->contains(light.position())) next.insert(light.id());
    }
    selected.set(std::move(next));
  } else if (gesture->pressedId) {
    if (!dragged.empty()) {
      _commitLight(tabletop::LightUpdate(dragged));
    } else if (selected.value().size() > 1) {
      selected.set({*gesture->pressedId});
    }
  } else if (gesture->onEmpty && !gesture->shift) {
    if (!selected.value().empty()) {
      selected.set({});
    } else {
      place(event.worldPoint, event.alt);
    }
  }
}

void LightTool::onPointerCancel() {
  const bool boxing = _gesture && _gesture->boxing;
  _gesture.reset();
  if (boxing) hintChanged();
}

KeyResult LightTool::onKeyEvent(const platform::KeyEvent& event) {
  if (!event.down) return KeyResult::ignored;
  if (event.key == Qt::Key_Escape) {
    if (_gesture) {
      onPointerCancel();
      return KeyResult::handled;
    }
    if (!selected.value().empty()) {
      selected.set({});
      return KeyResult::handled;
    }
    return KeyResult::ignored;
  }
  if (event.key == Qt::Key_Delete || event.key == Qt::Key_Backspace) {
    const std::vector<tabletop::PlacedLight> lights = selectedLights();
    if (lights.empty()) return KeyResult::ignored;
    remove(lights);
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void LightTool::place(tabletop::WorldPoint point, bool alt) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!scene) return;
  if (context().snapsNow(alt)) {
    const tabletop::GridGeometry& grid = scene->grid().geometry();
    point = grid.cellToWorld(grid.worldToCell(point));
  }
  std::string id;
  if (newId) {
    id = newId();
  } else {
    id = "light-" + std::to_string(_placements++) + "-" + base::formatNumber(point.x()) + "-" +
         base::formatNumber(point.y());
  }
  if (darkness.value()) {
    _commitLight(tabletop::LightAdd({tabletop::PlacedLight(id, point, darknessFeet, 0, {.darkness = true})}));
    return;
  }
  const tabletop::TokenLight look = tabletop::asTokenLight(preset.value());
  _commitLight(tabletop::LightAdd({tabletop::PlacedLight(id, point, look.bright(), look.dim(),
                                                         {.color = look.color(), .animation = look.animation()})}));
}

void LightTool::sceneChanged() {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  std::optional<std::string> id = scene ? std::optional<std::string>(scene->id()) : std::nullopt;
  if (id != _sceneId) {
    _sceneId = std::move(id);
    onPointerCancel();
    selected.set({});
    return;
  }
  if (!scene || selected.value().empty()) return;
  std::set<std::string> kept;
  for (const tabletop::PlacedLight& light : *scene->lights()) {
    if (selected.value().contains(light.id())) kept.insert(light.id());
  }
  if (kept.size() != selected.value().size()) selected.set(std::move(kept));
}

StatusHint LightTool::statusHint() const {
  if (selectionBox()) return {"Release to select the lights inside", {{"Shift", "add"}}};
  if (hasSelection()) {
    return {"Drag to move · the drawer edits them · Delete removes", {{"Shift", "add"}, {"Esc", "deselect"}}};
  }
  return {QStringLiteral("Click to place ") + QString::fromStdString(placedWhat(darkness.value(), preset.value())) +
              QStringLiteral(" · click a light to edit it · drag to box-select"),
          {{"Alt", "exact"}, {"Shift", "add"}}};
}

platform::Subscription LightTool::selectionChanges(std::function<void()> onChange) const {
  return selected.listen([onChange = std::move(onChange)](const std::set<std::string>&) { onChange(); });
}

std::string LightTool::selectionLabel() const {
  const std::size_t n = selectedLights().size();
  return n == 1 ? "light" : countOf(static_cast<long long>(n), "light");
}

void LightTool::dispose() {
  _sceneListening.cancel();
  _selectionHint.cancel();
  _presetHint.cancel();
  _darknessHint.cancel();
}

}  // namespace app
