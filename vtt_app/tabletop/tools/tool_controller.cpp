/*
 * Routes pointer and key input to the tools and keeps the shared selection in step with the scene.
 * Pointer events are first converted to world coordinates; a press then captures its pointer for
 * the active tool until release, cancel, a tool switch or a change of scene ends the gesture. Keys
 * pass through a fixed chain that stops at the first taker. Scene notices arrive through a
 * subscription that lives from construction to disposal, and disposal also runs from the
 * destructor.
 */
#include "vtt_app/tabletop/tools/tool_controller.h"

#include <algorithm>
#include <unordered_set>

#include "base/errors.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/commands/tool_commands.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

namespace {

bool isModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Control || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

// No scene gives no id, so closing a scene or opening the first one counts as a change of scene
// just like swapping two.
std::optional<std::string> sceneIdOfStore(const SceneStore& store) {
  if (!store.value()) return std::nullopt;
  return store.value()->id();
}

}  // namespace

ToolController::ToolController(ToolContext& context, bool gm, std::vector<std::unique_ptr<TabletopTool>> tools)
    : _context(context), _gm(gm), _tools(std::move(tools)) {
  if (_tools.empty()) throw base::ArgumentError("tools", "must not be empty");
  // Set directly instead of through activate(), which would cancel, deactivate and notify, with no
  // previous tool to do it for.
  _active = _tools.front().get();
  _active->activate();
  // Remembered before listening starts, so that the first edit of the scene already open is not
  // taken for a change of scene.
  _sceneId = sceneIdOfStore(_context.scene());
  _sceneListening = _context.scene().listen([this](const auto&) { onSceneChanged(); });
}

ToolController::~ToolController() { dispose(); }

TabletopTool* ToolController::tool(const std::string& id) const {
  auto it = std::ranges::find_if(_tools, [&](const auto& t) { return t->id() == id; });
  return it == _tools.end() ? nullptr : it->get();
}

void ToolController::activate(const std::string& id) {
  TabletopTool* next = tool(id);
  if (next == nullptr) throw base::ArgumentError("id", "no such tool", id);
  if (next == _active) {
    if (onToolReactivated) onToolReactivated(id);
    return;
  }
  // The order matters: the old tool hears of the cancelled gesture while it is still active, then
  // shuts down, and only then does the next one start. `_active` moves after next->activate(), so
  // listeners find the new tool in place and already started.
  cancelGesture();
  _active->deactivate();
  _context.hovered.set(std::nullopt);
  next->activate();
  _active = next;
  _listeners.notify();
}

platform::Subscription ToolController::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

void ToolController::armPing(bool pull) {
  if (!onPing) return;
  // Tests whether a value is present, not what it is: an armed plain ping holds false and still
  // counts as armed.
  if (armedPing.value()) {
    armedPing.set(std::nullopt);
  } else {
    armedPing.set(pull && _gm);
  }
}

void ToolController::ping(bool pull) {
  const std::optional<tabletop::ScreenPoint>& at = pointerPosition.value();
  if (!at || !onPing) return;
  onPing(_context.camera().state().screenToWorld(*at), pull);
}

const std::vector<TableCommand>& ToolController::commands() {
  // Built once and kept, so the returned reference stays good for the controller's lifetime.
  if (!_commands) _commands = toolCommands(*this);
  return *_commands;
}

ToolPointerEvent ToolController::convert(const TablePointerEvent& event) {
  const tabletop::ScreenPoint screen(event.position.x(), event.position.y());
  // Recorded before any check of the capture, so even a pointer whose events reach no tool moves
  // the place where ping() lands.
  pointerPosition.set(screen);
  // The mask keeps Qt's left (1), right (2) and middle (4) bits and drops further mouse buttons;
  // left and right together arrive as 3.
  return ToolPointerEvent{.screenPoint = screen,
                          .worldPoint = _context.camera().state().screenToWorld(screen),
                          .screenDelta = tabletop::ScreenOffset(event.delta.x(), event.delta.y()),
                          .buttons = static_cast<int>(event.buttons.toInt()) & 7,
                          .shift = event.modifiers.testFlag(Qt::ShiftModifier),
                          .alt = event.modifiers.testFlag(Qt::AltModifier),
                          .ctrl = event.modifiers.testFlag(Qt::ControlModifier)};
}

void ToolController::pointerDown(const TablePointerEvent& event) {
  const ToolPointerEvent converted = convert(event);
  if (_capturedPointer) return;
  // Only the left button alone equals 1. The ping is disarmed before the hook runs, and returning
  // without a capture means the moves and the release of this click reach no tool either.
  if (const std::optional<bool> armed = armedPing.value(); armed && converted.buttons == 1) {
    armedPing.set(std::nullopt);
    if (onPing) onPing(converted.worldPoint, *armed);
    return;
  }
  _capturedPointer = event.pointer;
  _capturedTool = _active;
  _capturedTool->onPointerDown(converted);
}

void ToolController::pointerMove(const TablePointerEvent& event) {
  const ToolPointerEvent converted = convert(event);
  if (_capturedPointer == event.pointer && _capturedTool != nullptr) _capturedTool->onPointerMove(converted);
}

void ToolController::pointerUp(const TablePointerEvent& event) {
  const ToolPointerEvent converted = convert(event);
  if (_capturedPointer != event.pointer) return;
  // The capture is cleared before the tool is told, so a tool that switches tools from its release
  // handler does not get a cancel for a gesture that has just ended.
  TabletopTool* captured = _capturedTool;
  _capturedPointer.reset();
  _capturedTool = nullptr;
  if (captured != nullptr) captured->onPointerUp(converted);
}

void ToolController::pointerCancel(const TablePointerEvent& event) {
  if (_capturedPointer == event.pointer) cancelGesture();
}

void ToolController::pointerHover(const TablePointerEvent& event) {
  const ToolPointerEvent converted = convert(event);
  if (!_capturedPointer) _active->onHover(converted);
}

void ToolController::pointerExit() {
  // The position goes even during a drag, while the tool hears of the exit only when nothing is
  // captured.
  pointerPosition.set(std::nullopt);
  if (!_capturedPointer) _active->onExit();
}

void ToolController::focusLost() { _active->onFocusLost(); }

KeyResult ToolController::keyEvent(const platform::KeyEvent& event) {
  // Sent on press and on release, but not on auto-repeat. It does not use the key up: the same
  // event goes on down the chain.
  if (!event.autoRepeat && isModifierKey(event.key)) {
    (_capturedTool != nullptr ? _capturedTool : _active)->onModifiersChanged();
  }
  if (armedPing.value() && event.down && !event.autoRepeat && event.key == Qt::Key_Escape) {
    armedPing.set(std::nullopt);
    return KeyResult::handled;
  }
  if (_active->onKeyEvent(event) == KeyResult::handled) return KeyResult::handled;
  if (TableCommand::dispatch(commands(), event) == KeyResult::handled) return KeyResult::handled;
  return TableCommand::dispatch(extraCommands, event);
}

void ToolController::cancelGesture() {
  TabletopTool* captured = _capturedTool;
  _capturedPointer.reset();
  _capturedTool = nullptr;
  if (captured != nullptr) captured->onPointerCancel();
}

void ToolController::onSceneChanged() {
  std::optional<std::string> id = sceneIdOfStore(_context.scene());
  // An edit keeps the id and so leaves a running drag alone; only another scene, or none, cancels
  // it. Pruning follows in both cases, since an edit can also remove something selected.
  if (id != _sceneId) {
    _sceneId = std::move(id);
    cancelGesture();
  }
  pruneSelection();
}

void ToolController::pruneSelection() {
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  if (!scene) {
    _context.selection.set(tabletop::Selection::empty);
    _context.hovered.set(std::nullopt);
    return;
  }
  std::unordered_set<std::string> editable;
  for (const tabletop::Drawing& drawing : *scene->drawings()) {
    if (_context.canEditDrawing(drawing)) editable.insert(drawing.id());
  }
  // Tokens stay for as long as the scene has them, but a drawing must also pass the user's edit
  // test, so one that is no longer editable leaves the selection.
  const auto kept = [&](const std::string& id) { return scene->tokens().contains(id) || editable.contains(id); };
  const tabletop::Selection& selection = _context.selection.value();
  tabletop::Selection pruned = selection.where(kept);
  // Set only when something was dropped, so ordinary scene edits do not write the selection again.
  if (!pruned.isSameAs(selection)) _context.selection.set(std::move(pruned));
  if (const std::optional<std::string>& hovered = _context.hovered.value(); hovered && !kept(*hovered)) {
    _context.hovered.set(std::nullopt);
  }
}

void ToolController::dispose() {
  // An explicit dispose() is followed by the one from the destructor; the flag keeps the tools
  // from being deactivated and disposed twice.
  if (_disposed) return;
  _disposed = true;
  cancelGesture();
  _active->deactivate();
  for (const auto& t : _tools) t->dispose();
  _sceneListening.cancel();
}

}  // namespace app
