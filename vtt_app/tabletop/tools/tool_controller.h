#pragma once
// Owns the table's tools, keeps exactly one of them active and routes the input the camera controls hand
// on: one captured pointer at a time to the tool that got its press, hovers to the active tool. A primary
// click while a ping is armed pings instead of reaching a tool. A key first tells the tool of a modifier
// change, then disarms an armed ping on Esc, then goes to the active tool and last to the tool commands
// followed by `extraCommands`. Changing the scene cancels the running gesture and drops selected ids the
// new scene lacks.
//
//   ToolController tools(context, gm, std::move(list));   // the first tool is active, nobody told
//   tools.onToolReactivated = [&](const std::string& id) { ... };
//   tools.extraCommands = screenCommands;                  // dispatched after the tool commands
//   tools.activate("draw");
//
// Everything runs on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/observable_value.h"
#include "vtt_app/tabletop/camera/table_input.h"
#include "vtt_app/tabletop/commands/table_command.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"

namespace app {

class ToolController final : public TableInput {
 public:
  // Throws base::ArgumentError for an empty list.
  ToolController(ToolContext& context, bool gm, std::vector<std::unique_ptr<TabletopTool>> tools);
  ToolController(const ToolController&) = delete;
  ToolController& operator=(const ToolController&) = delete;
  ~ToolController() override;

  ToolContext& context() const { return _context; }
  bool gm() const { return _gm; }
  // In registration order.
  const std::vector<std::unique_ptr<TabletopTool>>& tools() const { return _tools; }
  TabletopTool* tool(const std::string& id) const;
  TabletopTool& active() const { return *_active; }
  std::string activeId() const { return _active->id(); }

  // Throws base::ArgumentError ("no such tool") for an unknown id. Activating the active tool only calls
  // `onToolReactivated`.
  void activate(const std::string& id);
  // Told after every change of the active tool.
  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

  // A second press disarms; a player asking for a pulling ping gets a plain one. Nothing without `onPing`.
  void armPing(bool pull = false);
  // Pings at the last pointer position; nothing once the pointer left the table or without `onPing`.
  void ping(bool pull = false);
  // None: nothing armed; false: a plain ping; true: a pulling ping.
  platform::ObservableValue<std::optional<bool>> armedPing{std::nullopt};
  // The last pointer position over the table; none once it left.
  platform::ObservableValue<std::optional<tabletop::ScreenPoint>> pointerPosition{std::nullopt};

  std::function<void(tabletop::WorldPoint, bool pull)> onPing;
  std::function<void()> onStartNote;
  std::function<void(const std::string& toolId)> onToolReactivated;
  // Installed by the live table, which has an undo history; without them undo and redo cannot run.
  std::function<void()> onUndo;
  std::function<void()> onRedo;

  // The tool commands (one per tool key, note, ping, pulling ping, undo, redo), built on first use.
  const std::vector<TableCommand>& commands();
  // Dispatched after the tool commands; the table view installs its own.
  std::vector<TableCommand> extraCommands;

  // TableInput.
  void pointerDown(const TablePointerEvent& event) override;
  void pointerMove(const TablePointerEvent& event) override;
  void pointerUp(const TablePointerEvent& event) override;
  void pointerCancel(const TablePointerEvent& event) override;
  void pointerHover(const TablePointerEvent& event) override;
  void pointerExit() override;
  void focusLost() override;
  KeyResult keyEvent(const platform::KeyEvent& event) override;

  void dispose();

 private:
  ToolPointerEvent convert(const TablePointerEvent& event);
  void cancelGesture();
  void onSceneChanged();
  void pruneSelection();

  ToolContext& _context;
  bool _gm;
  std::vector<std::unique_ptr<TabletopTool>> _tools;
  TabletopTool* _active = nullptr;
  std::optional<std::int64_t> _capturedPointer;
  TabletopTool* _capturedTool = nullptr;
  std::optional<std::string> _sceneId;
  std::optional<std::vector<TableCommand>> _commands;
  mutable platform::ChangeNotice _listeners;
  platform::Subscription _sceneListening;
  bool _disposed = false;
};

}  // namespace app
