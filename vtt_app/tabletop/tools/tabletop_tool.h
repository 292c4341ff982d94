#pragma once
// The base of the table's tools and the pointer event they get. The tool controller routes one captured
// pointer and the keys to the active tool; a tool reaches the scene only through the shared context and
// sends its edits through the game's funnels.
#include <QString>
#include <Qt>
#include <optional>
#include <string>

#include "platform/game/game_events.h"
#include "platform/state/observable_value.h"
#include "tabletop_core/screen_point.h"
#include "tabletop_core/world_point.h"
#include "vtt_app/tabletop/camera/table_input.h"
#include "vtt_app/tabletop/status/status_hint.h"
#include "vtt_app/tabletop/tools/tool_context.h"

namespace app {

// One pointer event as a tool sees it.
struct ToolPointerEvent {
  tabletop::ScreenPoint screenPoint;
  tabletop::WorldPoint worldPoint;
  tabletop::ScreenOffset screenDelta = tabletop::ScreenOffset::zero;
  int buttons = 0;  // 1 primary, 2 secondary, 4 middle
  bool shift = false;
  bool alt = false;
  bool ctrl = false;

  bool primary() const { return (buttons & 1) != 0; }
};

class TabletopTool {
 public:
  explicit TabletopTool(ToolContext& context) : _context(context) {}
  TabletopTool(const TabletopTool&) = delete;
  TabletopTool& operator=(const TabletopTool&) = delete;
  virtual ~TabletopTool() = default;

  ToolContext& context() const { return _context; }

  virtual std::string id() const = 0;
  virtual std::string label() const = 0;
  // A glyph of the app's icon font.
  virtual char32_t icon() const = 0;
  // The Qt::Key that picks the tool, without modifiers.
  virtual int shortcut() const = 0;
  // None: no preference of its own.
  virtual std::optional<Qt::CursorShape> cursor() const { return std::nullopt; }
  // The label and the key: "Pan (H)".
  virtual QString tooltip() const;
  // What the status line shows for the tool's current situation.
  virtual StatusHint statusHint() const { return {}; }
  // The GM's tools, which the tool bar sets apart.
  virtual bool gmTool() const { return false; }
  // Whether the tool bar has a button for it.
  virtual bool onToolBar() const { return true; }

  // Publishes the tool's cursor.
  virtual void activate() { _context.cursor.set(cursor()); }
  virtual void deactivate() {}
  virtual void onPointerDown(const ToolPointerEvent&) {}
  virtual void onPointerMove(const ToolPointerEvent&) {}
  virtual void onPointerUp(const ToolPointerEvent&) {}
  virtual void onPointerCancel() {}
  virtual void onHover(const ToolPointerEvent&) {}
  virtual void onExit() {}
  virtual KeyResult onKeyEvent(const platform::KeyEvent&) { return KeyResult::ignored; }
  virtual void onModifiersChanged() {}
  virtual void onFocusLost() {}
  virtual void dispose() {}

  // The status line re-reads the tool's hint whenever this counts up.
  platform::ObservableValue<int> hintRevision{0};
  void hintChanged() { hintRevision.set(hintRevision.value() + 1); }

 private:
  ToolContext& _context;
};

}  // namespace app
