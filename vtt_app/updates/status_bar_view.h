#pragma once
// The strip above every page that shows `statusBarProvider`'s message: 36 high while open, no height with
// nothing to say. It opens over 180 ms and closes over 120 ms with its last words on it; between two
// messages the row cross-fades over 120 ms only when the look's key or text changes, and otherwise updates
// in place. A 2-high edge shows progress. Under reduced motion every change jumps. `BrindleStatusBar` lays
// it above the page stack; its dialogs open on that stack.
//
//   auto* bar = new BrindleStatusBar(container, stack);   // takes the stack as its child
#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/updates/status_bar.h"

class QHBoxLayout;
class QVariantAnimation;

namespace app {

class PageStack;

// One message's row, keyed "status-bar-" + the look's key.
class StatusBarRow : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBarRow(QWidget* parent = nullptr);

  void show(const StatusLook& look);
  const StatusLook& look() const { return _look; }
  // What is shown after the text: the detail, only in a window at least 720 wide.
  QString shownDetail() const;
  double shownProgress() const { return _progressShown; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshDetail();

  StatusLook _look;
  QWidget* _iconView = nullptr;  // the icon at 18
  QWidget* _words = nullptr;     // the text and the detail on one line
  QWidget* _actions = nullptr;
  QHBoxLayout* _actionsRow = nullptr;
  QVariantAnimation* _progress = nullptr;     // glides to the fraction
  QVariantAnimation* _indeterminate = nullptr;  // runs while the amount is unknown
  double _progressShown = 0;
};

class StatusBarView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 36;
  static constexpr int openTime = 180;
  static constexpr int closeTime = 120;
  static constexpr int fadeTime = 120;
  static constexpr int wideWindow = 720;

  StatusBarView(platform::ProviderContainer& container, PageStack* stack, QWidget* parent = nullptr);
  ~StatusBarView() override;

  void setMessage(std::optional<StatusMessage> message);
  const std::optional<StatusMessage>& shownMessage() const { return _shown; }
  // The row on screen now (the incoming one during a cross-fade), or none.
  StatusBarRow* row() const { return _row; }
  bool isFading() const { return _outgoing != nullptr; }
  double openness() const { return _openness; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  StatusLook lookOf(const StatusMessage& message);
  void showLook(const StatusLook& look);
  void animateOpen(bool open);
  void placeRows();

  platform::ProviderContainer& _container;
  QPointer<PageStack> _stack;
  std::optional<StatusMessage> _shown;
  StatusBarRow* _row = nullptr;
  QPointer<StatusBarRow> _outgoing;
  QVariantAnimation* _openAnimation;
  QVariantAnimation* _fade = nullptr;
  double _openness = 0;
  bool _opening = false;
  platform::Subscription _watch;
};

// The status bar above the page stack, which takes the rest of the height.
class BrindleStatusBar : public QWidget {
  Q_OBJECT

 public:
  BrindleStatusBar(platform::ProviderContainer& container, PageStack* stack, QWidget* parent = nullptr);

  StatusBarView& bar() const { return *_bar; }

 private:
  StatusBarView* _bar;
};

}  // namespace app
