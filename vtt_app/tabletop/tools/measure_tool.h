#pragma once
// The measure tool (M): a drag lays a ruler from the press point to the pointer, free or cell to cell
// while Ctrl is held, with a turn added by W or the right button and the last turn taken back by
// Backspace. Released without Shift the ruler goes; released with Shift it stays on the table, dashed,
// until Esc, a new press, another tool or another scene. While it exists it is reported through `onRuler`
// (none once it is gone), and a kept ruler is reported again every 4 s, so other tables keep it.
//
//   MeasureTool measure(context, clock);
//   measure.onRuler = [&](const std::string& scene, const std::optional<Ruler>& r) { sync.ruler(scene, r); };
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/state/clock.h"
#include "platform/state/subscription.h"
#include "tabletop_core/ruler.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"

namespace app {

class RulerOverlay;

class MeasureTool final : public TabletopTool {
 public:
  static constexpr std::chrono::milliseconds keptReport{4000};

  // `clock` runs the kept ruler's reports; null: the system's.
  explicit MeasureTool(ToolContext& context, std::shared_ptr<platform::Clock> clock = nullptr);
  ~MeasureTool() override;

  std::string id() const override { return "measure"; }
  std::string label() const override { return "Measure"; }
  int shortcut() const override { return Qt::Key_M; }
  char32_t icon() const override;
  StatusHint statusHint() const override;

  // Whether Ctrl (either one) is held now: the ruler then measures cell to cell.
  static bool cellToCell();
  // The key cap of that key.
  static QString cellKey() { return QStringLiteral("Ctrl"); }

  // The scene the ruler was started on and the ruler; none once it is gone.
  std::function<void(const std::string& sceneId, const std::optional<tabletop::Ruler>& ruler)> onRuler;

  // The ruler on the table, or null.
  const RulerOverlay* overlay() const { return _overlay; }
  bool measuring() const { return _measuring; }
  const std::optional<std::string>& rulerSceneId() const { return _rulerSceneId; }

  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void onModifiersChanged() override;
  void dispose() override;

 private:
  void drop();
  void changed(const std::optional<tabletop::Ruler>& ruler);
  // The overlay takes the ruler and it is reported.
  void show(tabletop::Ruler ruler);
  void sceneChanged();

  std::shared_ptr<platform::Clock> _clock;
  RulerOverlay* _overlay = nullptr;
  std::optional<std::string> _rulerSceneId;
  bool _measuring = false;
  int _buttons = 0;
  platform::Timer _keepTimer;
  platform::Subscription _sceneListening;
};

}  // namespace app
