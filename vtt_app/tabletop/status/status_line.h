#pragma once
// The 28-pixel bar along the bottom of the table: the active tool's icon and label, its hint (or, for two
// seconds, the latest refusal) and the key hints that fit, and a button that hides the bar. It re-reads the
// tool's hint when the tool says it changed and rebuilds only when the hint differs. Also `DockSlideIn`,
// the eased slide-in of the docked side panels.
//
//   auto* line = new StatusLine(game.tools(), game.toolContext().refusal, [&] { game.statusLine.set(false); });
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/listener_list.h"
#include "platform/state/observable_value.h"
#include "vtt_app/tabletop/status/status_hint.h"

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;
class QVariantAnimation;
class QHBoxLayout;

namespace app {

class BrindleIconButton;
class TabletopTool;
class ToolController;

class StatusLine final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 28;
  static constexpr int refusalMs = 2000;
  static constexpr int fadeMs = 100;

  using Refusal = platform::ObservableValue<std::optional<std::string>>;
  StatusLine(ToolController& tools, const Refusal& refusal, std::function<void()> onHide, QWidget* parent = nullptr);
  ~StatusLine() override;

  // What a tool wants shown; without it, the tool's own `statusHint`.
  void setHintOf(std::function<StatusHint(const TabletopTool&)> hintOf);

  // How many of the keys fit: each needs 12 + max(cap + 8, 18) + 4 + action; the last go first, all may go.
  static int keysThatFit(double available, double labelWidth, double messageWidth,
                         const std::vector<std::pair<double, double>>& keyWidths);

  QString message() const;
  bool refusing() const { return _refusal.has_value(); }
  int changeCount() const { return _changes; }
  int buildCount() const { return _builds; }
  int shownKeys() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void adopt();
  void reread();
  void refused(const std::optional<std::string>& refusal);
  void build();
  void fitKeys();

  ToolController& _tools;
  const Refusal& _refusalSource;
  std::function<void()> _onHide;
  std::function<StatusHint(const TabletopTool&)> _hintOf;
  const TabletopTool* _tool = nullptr;
  std::optional<StatusHint> _hint;
  std::optional<QString> _refusal;
  QString _lastMessage;
  int _changes = 0;
  int _builds = 0;
  QTimer* _refusalTimer = nullptr;
  QLabel* _icon = nullptr;
  QLabel* _label = nullptr;
  QLabel* _message = nullptr;
  QGraphicsOpacityEffect* _fade = nullptr;
  QVariantAnimation* _fadeIn = nullptr;
  QWidget* _keys = nullptr;
  QHBoxLayout* _keysLayout = nullptr;
  std::vector<QWidget*> _keyWidgets;
  BrindleIconButton* _hide = nullptr;
  platform::Subscription _toolsListening;
  platform::Subscription _hintListening;
  platform::Subscription _refusalListening;
};

// Slides a docked panel in from the dock's left side over 200 ms, once, when first shown, casting its
// shadow while it moves.
class DockSlideIn final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int slideMs = 200;

  DockSlideIn(int width, QWidget* panel, QWidget* parent = nullptr);

  double progress() const { return _progress; }
  bool hasRun() const { return _ran; }
  bool shadowed() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();

  int _width;
  QWidget* _clip;
  QWidget* _panel;
  QVariantAnimation* _slide;
  double _progress = 0;
  bool _ran = false;
};

}  // namespace app
