#pragma once
// The GM's spawn tool: a drag on empty ground draws a spawn area (whole cells while snapping; a click gives
// one cell), a drag on an area moves it (kept inside the scene, its corner on the grid), a drag on a corner
// of the selected area resizes it (Shift keeps the shape), a press selects, Esc deselects and Delete or
// Backspace removes the selected area. Areas change only through `TableSpawns::commit`; a move or resize
// shows live through `editing`, which the spawn layer draws in place of the stored area.
//
//   SpawnTool spawn(context, game.spawns());
//   spawn.idSource = newUuid;   // else "spawn-1", "spawn-2", … skipping ids the scene's areas use
#include <functional>
#include <optional>
#include <string>

#include "tabletop_core/rect_edit.h"
#include "tabletop_core/spawn_area.h"
#include "vtt_app/tabletop/tools/selection_owner.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"

namespace app {

class TableSpawns;

class SpawnTool final : public TabletopTool, public SelectionOwner {
 public:
  // Screen pixels of travel that make a press a drag, and the widest and tallest box that is a click.
  static constexpr double dragThreshold = 4;
  // The largest catch radius of a corner handle, in screen pixels.
  static constexpr double cornerRadius = 8;

  SpawnTool(ToolContext& context, TableSpawns& spawns);
  ~SpawnTool() override;

  std::string id() const override { return "spawn"; }
  std::string label() const override { return "Spawn areas"; }
  int shortcut() const override { return Qt::Key_S; }
  char32_t icon() const override;
  bool gmTool() const override { return true; }
  std::optional<Qt::CursorShape> cursor() const override { return Qt::CrossCursor; }
  StatusHint statusHint() const override;

  // Makes the ids of new areas; none: "spawn-" and a counter of the tool's own.
  std::function<std::string()> idSource;

  TableSpawns& spawns() const { return _spawns; }
  // The pressed area with the rectangle the running move or resize gives it, once the pointer has been
  // dragged; none otherwise.
  std::optional<tabletop::SpawnArea> editing() const;
  // The corner being dragged (only while resizing) and the one under the pointer.
  std::optional<tabletop::RectCorner> draggedCorner() const;
  std::optional<tabletop::RectCorner> hoveredCorner() const { return _hoverCorner; }
  // The box a release would draw, while a box is being drawn.
  std::optional<tabletop::WorldRect> drawnBox() const;

  // The spawn layer shows the areas while the tool is active: both ends of that ask for a frame.
  void activate() override;
  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  void onHover(const ToolPointerEvent& event) override;
  void onExit() override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void onModifiersChanged() override;
  void dispose() override;

  // SelectionOwner.
  bool hasSelection() const override;
  [[nodiscard]] platform::Subscription selectionChanges(std::function<void()> onChange) const override;
  std::string selectionLabel() const override { return "spawn area"; }
  void deleteSelection() override;
  void clearSelection() override;

 private:
  enum class Gesture { none, drawing, moving, resizing };
  class Preview;

  double px() const;
  // The selected area when it holds the point, else the last area that does.
  std::optional<tabletop::SpawnArea> areaAt(tabletop::WorldPoint point) const;
  // Only the selected area's corners are handles.
  std::optional<tabletop::RectCorner> cornerAt(tabletop::WorldPoint point) const;
  tabletop::WorldRect edited(const tabletop::SpawnArea& area) const;
  void snapPreview(bool alt);
  void finishDrawing(const ToolPointerEvent& event);
  std::string nextId();
  void showCursor();
  void takeModifiers(const ToolPointerEvent& event);

  TableSpawns& _spawns;
  Gesture _gesture = Gesture::none;
  std::optional<std::string> _pressSceneId;
  std::optional<tabletop::SpawnArea> _pressed;
  std::optional<tabletop::RectCorner> _corner;
  std::optional<tabletop::WorldPoint> _pressWorld;
  std::optional<tabletop::ScreenPoint> _pressScreen;
  std::optional<tabletop::WorldPoint> _current;
  bool _dragged = false;
  bool _hadSelection = false;
  Preview* _preview = nullptr;
  bool _alt = false;
  bool _shift = false;
  std::optional<std::string> _hoverId;
  std::optional<tabletop::RectCorner> _hoverCorner;
  int _counter = 0;
  platform::Subscription _selectionListening;
};

}  // namespace app
