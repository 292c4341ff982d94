#pragma once
// A short message at the bottom centre of the window for a few seconds, with at most one action button.
// One toast at a time per overlay: a new one replaces the one on screen at once (the two cross-fade).
//
//   BrindleToast::show(this, QStringLiteral("Wall removed"), BrindleToastAction{"Undo", [this] { undo(); }});
//
// The toast stays while the pointer is over it and goes the full time after the pointer leaves; pressing
// its action first hides it, then runs the action, once however often it is pressed.
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/ui/text_style.h"

class QLabel;
class QTimer;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace app {

class BrindleButton;

struct BrindleToastAction {
  QString label;
  std::function<void()> onPressed;
};

struct BrindleToastStyle {
  QColor box, border, shadow;
  double radius = 6;
  int maxWidth = 560;
  int shadowOffset = 4;  // down
  int shadowBlur = 12;
  TextStyle message;
  int actionGap = 12;
  QMargins plainInsets{16, 10, 16, 10};  // left, top, right, bottom
  QMargins actionInsets{16, 4, 6, 4};
  int bottomMargin = 24;  // the box's distance from the overlay's bottom edge
  int sideMargin = 16;    // at least, from its left and right edges
  int inDuration = 180;   // ms
  int reducedInDuration = 120;
  int outDuration = 120;
  double rise = 8;  // how far an entering toast rises, unless motion is reduced
  int defaultDuration = 4000;

  static const BrindleToastStyle& standard();
};

class BrindleToast : public QWidget {
  Q_OBJECT

 public:
  // Shows `message` in the overlay nearest to `context`, replacing the toast there; `durationMs` is the
  // time it stays (4 s when negative). `key` names the toast's widget. The toast shown, or none when
  // `context` has no overlay.
  static BrindleToast* show(QWidget* context, const QString& message,
                            std::optional<BrindleToastAction> action = std::nullopt, int durationMs = -1,
                            const QString& key = {});

  // The toast on screen in the overlay nearest to `context` (none while it is empty or leaving).
  static BrindleToast* current(const QWidget* context);

  const QString& message() const { return _message; }
  BrindleButton* actionButton() const { return _actionButton; }
  bool isTiming() const;
  // Asks the toast's overlay to hide this toast; nothing when a newer toast has replaced it.
  void dismiss();

  // The box's rectangle inside the widget (the rest is its shadow).
  QRect boxRect() const;
  // The widget's size for a box at most `maxBoxWidth` wide.
  QSize sizeFor(int maxBoxWidth) const;
  // How far the toast is drawn below its place now (the entrance and the exit).
  double dropNow() const { return _drop; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class BrindleToaster;

  BrindleToast(QString message, std::optional<BrindleToastAction> action, int durationMs,
               std::function<void(BrindleToast*)> done, const BrindleToastStyle& style);

  QMargins insets() const;
  QMargins shadowMargins() const;
  void startTimer();
  void animate(bool entering, bool reduced, std::function<void()> finished);
  void setProgress(double t, bool entering, bool reduced);

  BrindleToastStyle _style;
  QString _message;
  std::optional<BrindleToastAction> _action;
  int _duration;
  std::function<void(BrindleToast*)> _done;
  QLabel* _label = nullptr;
  BrindleButton* _actionButton = nullptr;
  QTimer* _timer = nullptr;
  QVariantAnimation* _animation = nullptr;
  QGraphicsOpacityEffect* _fade = nullptr;
  double _drop = 0;
  bool _leaving = false;
  bool _actionTaken = false;  // the action runs once per toast
};

}  // namespace app
