#pragma once
// The two snap-to-grid controls the tools' drawers and strips share; both show and switch the context's snap
// flag. A locked reason says that snapping does not apply to what the tool does now: the control is then
// disabled and names it. Without a grid they still switch, and snapping starts once the scene has one.
//
//   auto* toggle = new StripSnapToggle(context, QStringLiteral("the brush never snaps"), strip);
//   auto* row = new SnapToGridRow(context, std::nullopt, panel);
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/listener_list.h"

namespace app {

class BrindleIconButton;
class BrindleToggleRow;
class ToolContext;

// The strip's icon button, keyed "build-snap".
class StripSnapToggle final : public QWidget {
  Q_OBJECT

 public:
  StripSnapToggle(ToolContext& context, std::optional<QString> lockedReason, QWidget* parent = nullptr);

  BrindleIconButton& button() const { return *_button; }

 private:
  void follow();

  ToolContext& _context;
  std::optional<QString> _lockedReason;
  BrindleIconButton* _button = nullptr;
  platform::Subscription _snapListening;
  platform::Subscription _sceneListening;
};

// The drawer's switch row "Snap to grid", keyed "build-snap".
class SnapToGridRow final : public QWidget {
  Q_OBJECT

 public:
  SnapToGridRow(ToolContext& context, std::optional<QString> lockedReason, QWidget* parent = nullptr);

  BrindleToggleRow& row() const { return *_row; }

 private:
  void follow();

  ToolContext& _context;
  std::optional<QString> _lockedReason;
  BrindleToggleRow* _row = nullptr;
  platform::Subscription _snapListening;
  platform::Subscription _sceneListening;
};

}  // namespace app
