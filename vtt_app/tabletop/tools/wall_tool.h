#pragma once
// The GM's wall tool: a drag on empty ground draws one wall (or, in the room shape, four walls round the
// box), a click starts a chain that each further click extends by one wall; ends join other walls' ends
// within 12 px and otherwise snap to grid corners (Alt frees them), Shift keeps to 45° or to a square. It
// drags wall ends (the walls joined there move together), whole walls (joined walls stretch, Alt detaches
// them), splits a wall by its "+" mark or a double click, and selects walls by click, Shift-click and box.
// The arrow keys nudge the selection and commit it when let go; Backspace takes back a chain's last wall,
// Esc backs out, Enter ends a chain, Delete removes the selection.
//
// Every action leaves as one wall edit through the commit hook (a split as its two edits in one call of
// `onCommitSteps`); the tool reads the walls from the scene store whenever it needs them and keeps no copy.
//
//   WallTool walls(context, [&](const WallEdit& edit) { game.commitWall(edit); }, game.settings());
//   walls.shape.set(WallShape::room);      // kept under "walls.shape"
//   walls.setSelectedDoorState(DoorState::locked);
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/vision/wall_edit.h"
#include "tabletop_core/vision/wall_preset.h"
#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/tools/selection_owner.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"

namespace app {

class TableSettings;
class WallToolOverlay;

enum class WallShape { line, room };
// "line", "room"
std::string name(WallShape shape);

enum class WallTargetKind { ground, point, plus, wall };

// What lies under the pointer: a wall end, a wall's "+" mark, a wall's body or the ground.
struct WallTarget {
  WallTargetKind kind = WallTargetKind::ground;
  std::optional<tabletop::Wall> wall = std::nullopt;
  std::optional<tabletop::WorldPoint> point = std::nullopt;

  static const WallTarget ground;
  // Walls compare by id.
  friend bool operator==(const WallTarget& a, const WallTarget& b);
};

// A wall as the running gesture will leave it; stretched when it only follows the walls being moved.
struct PendingWall {
  bool stretched;
  tabletop::Wall wall;
  friend bool operator==(const PendingWall&, const PendingWall&) = default;
};

class WallTool final : public TabletopTool, public SelectionOwner {
 public:
  // Screen pixels: how near an end must lie to be picked or joined, how near a body or "+" mark, the
  // shortest wall that offers its "+", the travel that makes a press a drag.
  static constexpr double endRadius = 12;
  static constexpr double bodyRadius = 8;
  static constexpr double plusMinLength = 32;
  static constexpr double dragThreshold = 4;
  // The longest pause, in microseconds, between the two clicks of a double click.
  static constexpr std::int64_t doubleClickMicros = 300'000;

  WallTool(ToolContext& context, std::function<void(const tabletop::WallEdit&)> onCommit, TableSettings& settings);
  ~WallTool() override;

  std::string id() const override { return "wall"; }
  std::string label() const override { return "Walls"; }
  int shortcut() const override { return Qt::Key_W; }
  char32_t icon() const override;
  bool gmTool() const override { return true; }
  std::optional<Qt::CursorShape> cursor() const override { return Qt::CrossCursor; }
  StatusHint statusHint() const override;

  // Several edits of one action, handed over in one call so that they are one step; none: each through
  // the commit hook.
  std::function<void(const std::vector<std::shared_ptr<const tabletop::WallEdit>>&)> onCommitSteps;
  std::function<void(const tabletop::Wall&, tabletop::DoorState)> onSetDoor;
  // Makes the ids of new walls; none: `Wall::nextId` over the scene's walls.
  std::function<std::string()> idSource;
  // The wall-clock time in microseconds, which double clicks are timed by.
  std::function<std::int64_t()> clock;

  platform::ObservableValue<WallShape> shape{WallShape::line};
  platform::ObservableValue<tabletop::WallPreset> preset{tabletop::WallPreset::wall};
  // New walls are one-sided (direction left).
  platform::ObservableValue<bool> oneWay{false};
  platform::ObservableValue<std::set<std::string>> selected{{}};

  // What lies under the point.
  WallTarget targetAt(tabletop::WorldPoint point) const;
  // The wall is at least 32 screen px long at the current zoom.
  bool showsPlus(const tabletop::Wall& wall) const;

  // What the overlay and the wall layer read.
  const WallTarget& hover() const { return _hover; }
  const std::vector<PendingWall>& pending() const { return _pending; }
  // The pending walls' ids (without the split preview's), which the wall layer leaves out.
  const std::set<std::string>& pendingIds() const { return _pendingIds; }
  WallToolOverlay* overlay() const { return _overlay; }
  bool chainOpen() const { return !_chain.empty(); }
  std::optional<tabletop::WorldPoint> snapPoint() const;
  std::optional<tabletop::WorldPoint> joinRing() const;
  std::vector<tabletop::Wall> handleWalls() const;
  std::optional<tabletop::WorldPoint> grabbedPoint() const;
  std::optional<tabletop::WorldRect> selectionBox() const;
  std::optional<tabletop::WorldRect> roomBox() const;
  std::optional<std::pair<tabletop::WorldPoint, tabletop::WorldPoint>> drawingSegment() const;

  void activate() override;
  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  void onHover(const ToolPointerEvent& event) override;
  void onExit() override;
  void onModifiersChanged() override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void onFocusLost() override;
  void dispose() override;

  // SelectionOwner: "1 wall", "3 walls".
  bool hasSelection() const override { return !selected.value().empty(); }
  [[nodiscard]] platform::Subscription selectionChanges(std::function<void()> onChange) const override;
  std::string selectionLabel() const override;
  void deleteSelection() override;
  void clearSelection() override { selected.set({}); }

  // The wall panel's operations, each on the scene open now.
  void clearWalls();
  // Welds ends closer than 2 world units; the number of ends moved.
  int joinCloseEnds();
  void setSelectedDoorState(tabletop::DoorState state);
  void setSelectedDirection(tabletop::WallDirection direction);
  void setSelectedPreset(tabletop::WallPreset preset);

 private:
  enum class Press { none, chain, point, plus, wall, draw, room, box, deselect };
  struct LastClick {
    std::int64_t at;
    tabletop::ScreenPoint screen;
    std::string wallId;
  };

  const tabletop::WallList* walls() const;
  std::vector<tabletop::Wall> selectedWalls() const;
  double px() const;
  bool keyboardAlt() const;
  bool keyboardShift() const;
  bool snapping() const { return context().snapsNow(false); }
  bool hasEndAt(tabletop::WorldPoint point) const;

  tabletop::WorldPoint place(tabletop::WorldPoint point, bool alt) const;
  tabletop::WorldPoint placeDragged(tabletop::WorldPoint point, bool alt, const std::set<std::string>& ids);
  tabletop::WorldPoint constrained(tabletop::WorldPoint from, tabletop::WorldPoint to, bool shift) const;
  void setHover(WallTarget target);
  void hoverAt(tabletop::WorldPoint point, bool alt, bool shift);
  void update(tabletop::WorldPoint pointer, bool alt, bool shift);
  void clearPress();
  void refreshPending();
  std::vector<PendingWall> computePending() const;
  void applyCursor();
  void changed();

  void finishPoint();
  void clickEnd(const tabletop::Wall& wall, bool shift);
  void finishPlus(const tabletop::Wall& wall, tabletop::WorldPoint point);
  void finishWallDrag();
  void clickOnWall(const tabletop::Wall& wall, const ToolPointerEvent& event);
  void finishRoom(tabletop::WorldPoint a, tabletop::WorldPoint b);
  void startChain(tabletop::WorldPoint point);
  void chainClick(tabletop::WorldPoint point, tabletop::ScreenPoint release);
  void endChain();
  void takeBack();

  KeyResult nudgeKey(const platform::KeyEvent& event, tabletop::WorldOffset step);
  void commitNudge();
  void cancelNudge();

  tabletop::Wall newWall(tabletop::WorldPoint a, tabletop::WorldPoint b,
                         const std::vector<tabletop::Wall>& extra = {}) const;
  std::string nextId(const std::vector<tabletop::Wall>& extra = {}) const;
  void commit(const tabletop::WallEdit& edit);
  void commitNow(const tabletop::WallEdit& edit);
  void commitSteps(const std::vector<std::shared_ptr<const tabletop::WallEdit>>& edits);
  void updateSelection(const std::function<tabletop::Wall(const tabletop::Wall&)>& change);

  void sceneChanged();
  void selectionChanged();
  void shapeChanged();
  void recall();

  std::function<void(const tabletop::WallEdit&)> _onCommit;
  TableSettings& _settings;
  WallToolOverlay* _overlay = nullptr;
  std::optional<std::string> _sceneId;
  WallTarget _hover;
  std::optional<tabletop::WorldPoint> _hoverPoint;
  std::vector<tabletop::WorldPoint> _chain;
  std::vector<std::string> _chainIds;
  Press _press = Press::none;
  WallTarget _pressTarget;
  std::optional<tabletop::WorldPoint> _pressWorld;
  std::optional<tabletop::ScreenPoint> _pressScreen;
  bool _dragging = false;
  bool _wasSelected = false;
  std::optional<tabletop::WorldPoint> _lastPointer;
  tabletop::WorldOffset _grabOffset = tabletop::WorldOffset::zero;
  std::optional<tabletop::WorldPoint> _current;
  std::optional<tabletop::WorldPoint> _joinPoint;
  std::optional<std::vector<tabletop::Wall>> _moved;
  std::optional<tabletop::WorldPoint> _start;
  std::vector<PendingWall> _pending;
  std::set<std::string> _pendingIds;
  std::set<int> _heldArrows;
  std::optional<tabletop::WorldOffset> _nudge;
  std::optional<LastClick> _lastClick;

  platform::Subscription _sceneListening;
  platform::Subscription _selectionListening;
  platform::Subscription _shapeListening;
  platform::Subscription _settingsListening;
  platform::Subscription _snapListening;
};

}  // namespace app

template <>
struct std::hash<app::WallTarget> {
  std::size_t operator()(const app::WallTarget& t) const noexcept {
    return base::hashValues(static_cast<int>(t.kind), t.wall ? t.wall->id() : std::string(), t.point.has_value(),
                            t.point.value_or(tabletop::WorldPoint(0, 0)));
  }
};
