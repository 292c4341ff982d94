/*
 * Lays a ruler that follows the drag and can stay on the table after release. `_overlay` and
 * `_measuring` together give the state: both set during a drag, only the overlay for a kept ruler,
 * and only `_measuring` after Esc in mid-drag until the button is released. Changes to a ruler
 * produce a new value that show() gives to the overlay and reports, while drop() removes the
 * overlay and reports none. The world's overlay layer owns the component, so the pointer here is
 * cleared whenever it is removed.
 */
#include "vtt_app/tabletop/tools/measure_tool.h"

#include <QGuiApplication>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/ruler_overlay.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

MeasureTool::MeasureTool(ToolContext& context, std::shared_ptr<platform::Clock> clock)
    : TabletopTool(context), _clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()) {
  _sceneListening = context.scene().listen([this](const auto&) { sceneChanged(); });
}

// Covers an owner that did not call dispose(). After one that did, it runs a second time, so its
// steps must bear repeating.
MeasureTool::~MeasureTool() { dispose(); }

char32_t MeasureTool::icon() const { return icons::measureTool; }

bool MeasureTool::cellToCell() { return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier); }

StatusHint MeasureTool::statusHint() const {
  if (_measuring) {
    return {"W or right-click adds a turn \u00b7 release to finish",
            {{"Shift", "keep"}, {cellKey(), "cell to cell"}, {QStringLiteral("\u232b"), "last turn"}}};
  }
  if (_overlay != nullptr) return {"Drag to measure again", {{"Esc", "put the ruler away"}}};
  return {"Drag to measure", {{cellKey(), "cell to cell"}}};
}

void MeasureTool::onPointerDown(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  // Must come before `_rulerSceneId` is replaced, so that the end of the old ruler is reported
  // under the scene it was drawn on.
  drop();
  _measuring = true;
  // The starting point for spotting right-button presses: a button already held now does not count
  // as a turn on the first move.
  _buttons = event.buttons;
  hintChanged();
  tabletop::Ruler ruler(event.worldPoint, cellToCell());
  _overlay = context().world().layer(tabletop::SceneLayer::overlay)
                 .insert(std::make_unique<RulerOverlay>(context().camera(), ruler, context().scene()));
  // Set before changed(), which reports nothing without a scene id and would otherwise name the
  // previous ruler's scene.
  _rulerSceneId = scene->id();
  changed(ruler);
}

void MeasureTool::onPointerMove(const ToolPointerEvent& event) {
  const int previous = _buttons;
  // Stored even when no ruler is running, so the next move compares against the true button state.
  _buttons = event.buttons;
  if (_overlay == nullptr || !_measuring) return;
  tabletop::Ruler ruler = _overlay->ruler().withSnapped(cellToCell()).moveTo(event.worldPoint);
  // Only the change from up to down counts. Buttons going from 1 to 3 add a turn, staying at 3
  // adds none, and the right button must be let go before it can add another.
  const bool secondaryPressed = (_buttons & 2) != 0 && (previous & 2) == 0;
  if (const std::optional<tabletop::SceneModel>& scene = context().scene().value(); secondaryPressed && scene) {
    ruler = ruler.addWaypoint(scene->grid());
  }
  show(std::move(ruler));
}

void MeasureTool::onPointerUp(const ToolPointerEvent& event) {
  if (!_measuring) return;
  // Without an overlay, Esc has already removed the ruler during this drag, so Shift has nothing
  // to keep.
  if (_overlay == nullptr || !event.shift) {
    onPointerCancel();
    return;
  }
  _measuring = false;
  _buttons = 0;
  _overlay->setKept(true);
  _keepTimer = _clock->periodic(keptReport, [this] {
    if (_overlay != nullptr) changed(_overlay->ruler());
  });
  hintChanged();
}

void MeasureTool::onPointerCancel() {
  _measuring = false;
  _buttons = 0;
  drop();
  hintChanged();
}

void MeasureTool::deactivate() { onPointerCancel(); }

KeyResult MeasureTool::onKeyEvent(const platform::KeyEvent& event) {
  if (event.modifiers & (Qt::ShiftModifier | Qt::AltModifier)) return KeyResult::ignored;
  // Leaves out key repeat, so holding W adds a single turn. Backspace tests `event.down` instead
  // and goes on removing turns while held.
  const bool press = event.down && !event.autoRepeat;
  if (_measuring) {
    const std::optional<tabletop::SceneModel>& scene = context().scene().value();
    // After Esc in mid-drag, W is still claimed until the release so that it does not trigger
    // something else.
    if (_overlay == nullptr || !scene) return event.key == Qt::Key_W && event.down ? KeyResult::handled : KeyResult::ignored;
    if (event.key == Qt::Key_W && press) {
      show(_overlay->ruler().addWaypoint(scene->grid()));
      return KeyResult::handled;
    }
    if (event.key == Qt::Key_Backspace && event.down) {
      show(_overlay->ruler().removeWaypoint());
      return KeyResult::handled;
    }
    if (event.key == Qt::Key_Escape && press) {
      // `_measuring` stays set because the button is still down. Moves then do nothing for want of
      // an overlay, and the release clears the flag.
      drop();
      return KeyResult::handled;
    }
    return KeyResult::ignored;
  }
  if (_overlay != nullptr && event.key == Qt::Key_Escape && press &&
      !(event.modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
    drop();
    hintChanged();
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void MeasureTool::onModifiersChanged() {
  if (_overlay == nullptr || !_measuring) return;
  tabletop::Ruler ruler = _overlay->ruler().withSnapped(cellToCell());
  // Modifier changes that leave the ruler as it was are not reported again.
  if (!ruler.isSameAs(_overlay->ruler())) show(std::move(ruler));
}

void MeasureTool::show(tabletop::Ruler ruler) {
  _overlay->setRuler(ruler);
  changed(ruler);
}

// The early return keeps a second call from reporting none twice. The pointer is cleared before
// the report, so a callback that asks for overlay() already gets null.
void MeasureTool::drop() {
  _keepTimer.cancel();
  if (_overlay == nullptr) return;
  _overlay->removeFromParent();
  _overlay = nullptr;
  changed(std::nullopt);
}

// The scene id outlives the overlay, which lets the final none still say where the ruler was.
void MeasureTool::changed(const std::optional<tabletop::Ruler>& ruler) {
  if (_rulerSceneId && onRuler) onRuler(*_rulerSceneId, ruler);
}

void MeasureTool::sceneChanged() {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // An edit to the same scene also arrives here and must leave the ruler alone; only another id or
  // no scene removes it.
  if (_overlay == nullptr || (scene && scene->id() == _rulerSceneId)) return;
  _measuring = false;
  _buttons = 0;
  drop();
  hintChanged();
}

void MeasureTool::dispose() {
  _sceneListening.cancel();
  _keepTimer.cancel();
  TabletopTool::dispose();
}

}  // namespace app
