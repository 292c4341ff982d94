/*
 * Turns pointer, hover and key input on the table into selection changes, drags, rubber bands and
 * status hints. A press is offered in a fixed order to an armed pin, the drawing handles, the
 * token handles, doors, lights and then the scene, and the first taker ends the search. What a
 * click selects on something already selected is parked at the press and settled at the release,
 * because the press may still become a drag. The selection, hovered id and cursor live in the
 * shared tool context.
 */
#include "vtt_app/tabletop/tools/select_tool.h"

#include <QGuiApplication>
#include <QPainter>
#include <cmath>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/drawing/drawing_resizer.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"

namespace app {

void SelectionBox::setEnd(tabletop::WorldPoint point) {
  // Moves that stay on the same world point ask for no repaint.
  if (point == end) return;
  end = point;
  requestRender();
}

void SelectionBox::render(QPainter& painter) {
  // The band can be dragged up or left, which gives a negative width or height; from (300, 160) to
  // (50, 50) normalizes to 50..300 by 50..160.
  const QRectF rect = QRectF(QPointF(start.x(), start.y()), QPointF(end.x(), end.y())).normalized();
  painter.save();
  painter.fillRect(rect, QColor::fromRgba(0x0FFFFFFF));
  QPen outline(QColor(255, 255, 255, 153));
  // The painter works in world units, so dividing by the zoom keeps the outline one screen pixel
  // wide: at zoom 2 it is 0.5 units.
  outline.setWidthF(1 / _camera.state().zoom());
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect);
  painter.restore();
}

SelectTool::SelectTool(ToolContext& context, TokenInteractionController* interaction, DrawingResizer* resizer)
    : TabletopTool(context), interaction(interaction), resizer(resizer) {
  // The hint text depends on whether anything is selected. The callback captures `this`, so
  // `dispose` cancels the subscription.
  _selectionHints = context.selection.listen([this](const tabletop::Selection&) { hintChanged(); });
}

QString SelectTool::tooltip() const {
  return TabletopTool::tooltip() + QStringLiteral("\nArrow keys move selected tokens");
}

StatusHint SelectTool::statusHint() const {
  // A running move wins over whatever lies under the pointer, since its keys (W, Backspace) work
  // just for that time.
  if (_moving) {
    return {QStringLiteral("Release to move \u00B7 W turn \u00B7 Backspace undo turn"),
            {{QStringLiteral("Ctrl"), QStringLiteral("count squares")},
             {QStringLiteral("Alt"), QStringLiteral("no snap")}}};
  }
  if (_over == Over::door) return {QStringLiteral("Click to open or close the door"), {}};
  if (_over == Over::light) return {QStringLiteral("Click to switch the light on or off"), {}};
  if (_over != Over::handle) {
    if (!context().selection.value().isEmpty()) {
      return {QStringLiteral("Drag to move \u00B7 arrow keys step a cell \u00B7 Delete removes"),
              {{QStringLiteral("Shift"), QStringLiteral("add")}, {QStringLiteral("Alt"), QStringLiteral("no snap")}}};
    }
    return {QStringLiteral("Click a token or drawing to select it \u00B7 drag on empty ground to box-select"),
            {{QStringLiteral("Shift"), QStringLiteral("add")}, {QStringLiteral("Alt"), QStringLiteral("next under")}}};
  }
  const bool resizing = resizer != nullptr && resizer->isResizing();
  // A resize with no corner aims a spell area.
  const bool aiming = resizer != nullptr && ((resizing && !resizer->box()) || (!resizing && resizer->overFarEnd()));
  if (aiming) {
    return {resizing ? QStringLiteral("Release to resize the spell area")
                     : QStringLiteral("Drag to aim and size the spell area"),
            {{QStringLiteral("Alt"), QStringLiteral("free size")}}};
  }
  StatusHint hint{
      resizing ? QStringLiteral("Release to resize the drawing") : QStringLiteral("Drag to resize the drawing"),
      {{QStringLiteral("Shift"), QStringLiteral("keep shape")}}};
  std::optional<tabletop::Drawing> drawing;
  // While resizing, the preview has the current shape; before the first preview, or when merely
  // hovering a handle, the target stands in.
  if (resizer != nullptr) drawing = resizing && resizer->preview() ? resizer->preview() : resizer->target();
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // Alt is offered just where there is snapping to switch off: a rectangle or ellipse, snapping
  // on, and a square grid.
  if (drawing &&
      (drawing->kind() == tabletop::DrawingKind::rect || drawing->kind() == tabletop::DrawingKind::ellipse) &&
      context().snap.value() && scene && scene->grid().type() == tabletop::GridType::square) {
    hint.keys.push_back({QStringLiteral("Alt"), QStringLiteral("no snap")});
  }
  return hint;
}

bool SelectTool::hasSelection() const { return !context().selection.value().isEmpty(); }

platform::Subscription SelectTool::selectionChanges(std::function<void()> onChange) const {
  return context().selection.listen([onChange = std::move(onChange)](const tabletop::Selection&) { onChange(); });
}

std::string SelectTool::selectionLabel() const {
  const std::vector<std::string>& ids = context().selection.value().ids();
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  long long tokens = 0;
  if (scene) {
    // An id that is not among the scene's tokens counts as a drawing below, so without a scene a
    // selection of two reads as two drawings.
    for (const std::string& id : ids) tokens += scene->tokens().contains(id) ? 1 : 0;
  }
  const auto all = static_cast<long long>(ids.size());
  // Tested before the drawings, so an empty selection (0 of 0) is labelled as tokens.
  if (tokens == all) return countOf(tokens, "token");
  if (tokens == 0) return countOf(all, "drawing");
  return std::to_string(all) + " selected";
}

void SelectTool::deleteSelection() {
  if (interaction != nullptr) interaction->deleteSelection();
}

void SelectTool::clearSelection() { context().selection.set(tabletop::Selection::empty); }

TokenStepKeys& SelectTool::steps() {
  if (!_steps) {
    // The callback looks up `stepSelection` at each step, so that handler may be installed or
    // replaced later. `stepClock` is handed over here once and has to be set before the first
    // call, which a key event, a focus loss or `deactivate` can make.
    _steps = std::make_unique<TokenStepKeys>(
        [this](int dx, int dy) { return stepSelection ? stepSelection(dx, dy) : StepOutcome::none; }, stepClock);
  }
  return *_steps;
}

std::int64_t SelectTool::nowMicros() const {
  if (clock) return clock();
  // The steady clock does not jump when the system time is changed, so the double-click interval
  // stays right.
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Ends whatever is in progress without committing it: pins, held arrow keys, the token gesture, a
// resize, the parked click and the rubber band.
void SelectTool::deactivate() {
  if (pins != nullptr) pins->stop();
  steps().release();
  if (interaction != nullptr) interaction->cancel();
  _buttons = 0;
  _moving = false;
  if (resizer != nullptr) resizer->cancel();
  endPress();
  endBox();
  context().hovered.set(std::nullopt);
  if (onHoverLight) onHoverLight(std::nullopt);
  setOver(Over::nothing);
}

void SelectTool::onPointerDown(const ToolPointerEvent& event) {
  // Remembered so that `onPointerMove` can tell a secondary button that has just gone down from
  // one that is still held.
  _buttons = event.buttons;
  if (!event.primary()) {
    // The GM's pin menu is the only thing a secondary press opens.
    if ((event.buttons & 2) != 0 && pins != nullptr) pins->secondary(event.worldPoint, event.screenPoint);
    return;
  }
  if (pins != nullptr && pins->drop(event.worldPoint)) return;
  if (resizer != nullptr && resizer->press(event)) {
    setOver(Over::handle);
    hintChanged();
    return;
  }
  // With Shift held the token handles are passed over, so the press can still toggle what lies
  // under them.
  if (!event.shift && interaction != nullptr && interaction->pressHandle(event)) return;
  if (onPressDoor && onPressDoor(event.worldPoint)) return;
  if (onPressLight && onPressLight(event.worldPoint)) return;
  const std::vector<tabletop::SceneHit> hits = context().thingsAt(event.worldPoint);
  platform::ObservableValue<tabletop::Selection>& selection = context().selection;
  // Pins get a primary press after the scene hits, so a token lying over a pin wins.
  if (hits.empty() && pins != nullptr && pins->press(event.worldPoint, event.screenPoint)) return;
  if (hits.empty()) {
    _lastClick.reset();
    endBox();
    // The base the band adds to, and what Escape restores: the present selection with Shift,
    // nothing without it.
    _beforeBox = event.shift ? selection.value() : tabletop::Selection::empty;
    if (!event.shift) selection.set(tabletop::Selection::empty);
    _pendingBox = std::make_unique<SelectionBox>(context().camera(), event.worldPoint, event.screenPoint);
    // `_box` stays valid when ownership later passes from `_pendingBox` to the overlay layer.
    _box = _pendingBox.get();
    return;
  }
  const std::string& id = tabletop::hitId(hits.front());
  const std::int64_t now = nowMicros();
  // Stores this click and takes out the one before it in a single step, so the comparison below
  // sees the former click.
  const std::optional<LastClick> previous = std::exchange(_lastClick, LastClick{now, id});
  const auto* drawingHit = std::get_if<tabletop::DrawingHit>(&hits.front());
  const auto window = std::chrono::duration_cast<std::chrono::microseconds>(doubleClickTime).count();
  // The limit is inclusive: a second click on the same note 400 ms (400,000 microseconds) after
  // the first still opens it.
  if (drawingHit != nullptr && drawingHit->drawing().kind() == tabletop::DrawingKind::text && !event.shift &&
      previous && previous->id == id && now - previous->atMicros <= window) {
    // Forgetting the click makes a third quick click start a new pair instead of opening the note
    // again.
    _lastClick.reset();
    selection.set(tabletop::Selection::only(id));
    if (onEditNote) onEditNote(drawingHit->drawing());
    return;
  }
  // Worked out at the press but applied at the release, because an Alt press may also be a drag
  // without snapping.
  if (event.alt && !event.shift && selection.value().contains(id)) _nextId = nextUnder(event.worldPoint);
  if (event.shift) {
    selection.set(selection.value().toggle(id));
  } else if (selection.value().contains(id)) {
    // Narrowing to this one id waits for the release; doing it now would drop the others before a
    // drag could move them all.
    _pendingOnly = id;
  } else {
    selection.set(tabletop::Selection::only(id));
  }
  // A Shift press that has just removed the id from the selection must not start a move, hence the
  // second check.
  if (interaction != nullptr && selection.value().contains(id)) {
    interaction->press(event, id);
    interaction->setCellToCell(event.ctrl);
  }
}

std::optional<std::string> SelectTool::nextUnder(tabletop::WorldPoint point) const {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!scene) return std::nullopt;
  // Without the selection, so that ties keep the scene's own order and the cycle is stable.
  const std::vector<tabletop::SceneHit> hits = tabletop::hitTestScene(
      *scene, point, context().canEditDrawing, context().picks.value(),
      ToolContext::pickTolerance / context().camera().state().zoom(), {.visibleLayers = context().visibleLayers()});
  // With fewer than two things stacked there is nothing to step to, and the release falls back to
  // `_pendingOnly`.
  if (hits.size() < 2) return std::nullopt;
  const tabletop::Selection& selection = context().selection.value();
  const std::optional<std::string> latest = selection.primary();
  std::ptrdiff_t at = -1;
  for (std::size_t i = 0; i < hits.size() && latest; ++i) {
    if (tabletop::hitId(hits[i]) == *latest) at = static_cast<std::ptrdiff_t>(i);
  }
  // The most recently selected id is not under the pointer, so the step starts from the first hit
  // that is selected.
  if (at < 0) {
    for (std::size_t i = 0; i < hits.size(); ++i) {
      if (selection.contains(tabletop::hitId(hits[i]))) {
        at = static_cast<std::ptrdiff_t>(i);
        break;
      }
    }
  }
  // Wraps around: with three hits, index 0 gives 1 and index 2 gives 3 % 3 = 0. If no hit is
  // selected, `at` is -1 and the first hit is taken.
  return tabletop::hitId(hits[static_cast<std::size_t>(at + 1) % hits.size()]);
}

void SelectTool::onPointerMove(const ToolPointerEvent& event) {
  if (resizer != nullptr && resizer->isResizing()) {
    resizer->update(event);
    return;
  }
  if (pins != nullptr && pins->move(event.worldPoint, event.screenPoint)) return;
  if (_box == nullptr) {
    const int before = std::exchange(_buttons, event.buttons);
    if (interaction == nullptr) return;
    interaction->setCellToCell(event.ctrl);
    interaction->update(event);
    // Acts on the button going down, not on its being held: buttons 1 then 3 adds a turn, and
    // further moves with 3 add none.
    if ((event.buttons & 2) != 0 && (before & 2) == 0) interaction->addTurn();
    refreshMoving();
    // A drag keeps the selection it moves.
    if (interaction->gesture() && interaction->gesture()->dragging) {
      _pendingOnly.reset();
      _nextId.reset();
    }
    return;
  }
  _box->setEnd(event.worldPoint);
  // Measured in screen pixels, so the zoom does not change what counts as a click. Once shown, the
  // band stays shown even if the pointer returns to its start.
  if (!_box->shown && std::hypot(event.screenPoint.x() - _box->startScreen.x(),
                                 event.screenPoint.y() - _box->startScreen.y()) > clickSlop) {
    _box->shown = true;
    context().overlay().add(std::move(_pendingBox));
  }
}

void SelectTool::onPointerUp(const ToolPointerEvent& event) {
  // A release goes to whoever took the press: the resizer, then the pins, then the token gesture
  // or the band.
  if (resizer != nullptr && resizer->end(event)) {
    hoverAt(event.worldPoint);
    hintChanged();
    return;
  }
  if (pins != nullptr && pins->release(event.worldPoint)) {
    hoverAt(event.worldPoint);
    return;
  }
  if (_box == nullptr) {
    const bool dragged = interaction != nullptr && interaction->end(event);
    _buttons = 0;
    refreshMoving();
    if (!dragged) {
      // An Alt-click sets both parked ids, so the next one under the pointer has to be tested
      // first. A drag has already cleared both.
      if (_nextId) {
        context().selection.set(tabletop::Selection::only(*_nextId));
      } else if (_pendingOnly) {
        context().selection.set(tabletop::Selection::only(*_pendingOnly));
      }
    }
    endPress();
  } else {
    _buttons = 0;
    if (_box->shown) {
      // Works on a copy of the selection from before the band, so the context is set once, with
      // the final result.
      tabletop::Selection selection = _beforeBox;
      for (const tabletop::SceneHit& hit : context().thingsIn(_box->start, event.worldPoint)) {
        // Each one found becomes the most recent.
        selection = selection.remove(tabletop::hitId(hit)).add(tabletop::hitId(hit));
      }
      context().selection.set(selection);
    } else if (onMissed) {
      // The band was never shown, so this was a click; the press has already cleared the selection
      // unless Shift was held.
      onMissed(event.worldPoint);
    }
    endBox();
  }
  // The release may have changed what lies under a resting pointer, so hover is worked out again
  // without waiting for a move.
  hoverAt(event.worldPoint);
}

void SelectTool::onPointerCancel() {
  if (pins != nullptr) pins->reset();
  if (interaction != nullptr) interaction->cancel();
  _buttons = 0;
  refreshMoving();
  if (resizer != nullptr) resizer->cancel();
  endPress();
  endBox();
  context().cursor.set(std::nullopt);
}

void SelectTool::onHover(const ToolPointerEvent& event) { hoverAt(event.worldPoint); }

void SelectTool::hoverAt(tabletop::WorldPoint point) {
  if (resizer != nullptr) {
    if (const std::optional<Qt::CursorShape> cursor = resizer->cursorAt(point)) {
      context().hovered.set(std::nullopt);
      context().cursor.set(cursor);
      setOver(Over::handle);
      return;
    }
  }
  if (onHoverLight && onHoverLight(point)) {
    context().hovered.set(std::nullopt);
    context().cursor.set(Qt::PointingHandCursor);
    setOver(Over::light);
    return;
  }
  // Unlike a handle or a light, a door does not end the search: tokens and pins are still asked
  // for the cursor.
  setOver(isDoorAt && isDoorAt(point) ? Over::door : Over::nothing);
  // The token controller publishes the hovered id; a token under the pointer claims it from the pins.
  const std::optional<Qt::CursorShape> tokenCursor = interaction != nullptr ? interaction->hover(point) : std::nullopt;
  const std::optional<Qt::CursorShape> pinCursor =
      pins != nullptr ? pins->hover(point, tokenCursor.has_value()) : std::nullopt;
  context().cursor.set(pinCursor ? pinCursor : tokenCursor);
}

void SelectTool::setOver(Over over) {
  if (over == _over) return;
  _over = over;
  hintChanged();
}

void SelectTool::refreshMoving() {
  // A press that has not moved far enough yet, or a gesture of another kind, does not count as
  // moving.
  const bool moving = interaction != nullptr && interaction->gesture() &&
                      interaction->gesture()->kind == TokenGestureKind::move && interaction->gesture()->dragging;
  if (moving == _moving) return;
  _moving = moving;
  hintChanged();
}

void SelectTool::onExit() {
  setOver(Over::nothing);
  if (onHoverLight) onHoverLight(std::nullopt);
  if (pins != nullptr) pins->exit();
  context().hovered.set(std::nullopt);
  context().cursor.set(std::nullopt);
}

KeyResult SelectTool::onKeyEvent(const platform::KeyEvent& event) {
  if (_moving && interaction != nullptr) {
    if (event.key == Qt::Key_W) {
      // Auto-repeat is ignored so that holding W adds one turn; Backspace below does repeat and
      // keeps taking turns back.
      if (event.down && !event.autoRepeat) interaction->addTurn();
      return KeyResult::handled;
    }
    if (event.key == Qt::Key_Backspace) {
      if (event.down) interaction->removeTurn();
      return KeyResult::handled;
    }
    // Swallowed, so the tokens being dragged cannot be deleted in mid-move.
    if (event.key == Qt::Key_Delete) return KeyResult::handled;
  }
  // Comes before the test for `down`, because the step keys have to see releases too.
  if (steps().keyEvent(event) == KeyResult::handled) return KeyResult::handled;
  if (!event.down) return KeyResult::ignored;
  const bool selected = !context().selection.value().isEmpty();
  if (event.key == Qt::Key_Escape) {
    // Each Escape undoes one thing, the most immediate first, and the key is passed on when
    // nothing is left to undo.
    if (pins != nullptr && pins->escape()) return KeyResult::handled;
    if (resizer != nullptr && resizer->isResizing()) {
      resizer->cancel();
      hintChanged();
      return KeyResult::handled;
    }
    if (_box != nullptr) {
      // Has to precede `endBox`, which empties `_beforeBox`.
      context().selection.set(_beforeBox);
      endBox();
      return KeyResult::handled;
    }
    if (interaction != nullptr && interaction->gesture()) {
      interaction->cancel();
      refreshMoving();
      _pendingOnly.reset();
      return KeyResult::handled;
    }
    if (selected) {
      clearSelection();
      return KeyResult::handled;
    }
    return KeyResult::ignored;
  }
  if (event.key == Qt::Key_D && (event.modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0 && selected) {
    if (interaction != nullptr) interaction->duplicateSelection();
    return KeyResult::handled;
  }
  if ((event.key == Qt::Key_Delete || event.key == Qt::Key_Backspace) && selected) {
    deleteSelection();
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void SelectTool::onModifiersChanged() {
  if (resizer != nullptr) resizer->modifiersChanged();
  // Lets Ctrl take effect during a drag even while the pointer rests.
  if (interaction != nullptr) interaction->setCellToCell(context().modifiers.testFlag(Qt::ControlModifier));
}

void SelectTool::onFocusLost() { steps().release(); }

void SelectTool::dispose() {
  _selectionHints.cancel();
  steps().release();
  endBox();
}

void SelectTool::endBox() {
  // A shown band belongs to the overlay layer and is taken out there; one not yet shown is freed
  // with `_pendingBox`. Calling this without a band is harmless.
  if (_box != nullptr && _box->shown) _box->removeFromParent();
  _box = nullptr;
  _pendingBox.reset();
  _beforeBox = tabletop::Selection::empty;
}

void SelectTool::endPress() {
  _pendingOnly.reset();
  _nextId.reset();
}

}  // namespace app
