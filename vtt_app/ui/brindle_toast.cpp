#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/brindle_toast_clearance.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <vector>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/raised_shadow.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// The bars the toasts keep clear of, in every overlay.
std::vector<QPointer<QWidget>>& clearBars() {
  static std::vector<QPointer<QWidget>> bars;
  return bars;
}

constexpr int clearBarGap = 8;  // between a toast and a bar under it

}  // namespace

// One per overlay, a child of it, so it goes with its overlay: the entry that draws the toasts (the one on
// screen and those still leaving), placed at the overlay's bottom centre and sized to them.
class BrindleToaster : public QWidget {
 public:
  explicit BrindleToaster(Overlay* overlay) : _overlay(overlay) {
    setObjectName(QStringLiteral("toasts"));
    setAttribute(Qt::WA_NoSystemBackground);
    overlay->installEventFilter(this);
  }

  static BrindleToaster* of(Overlay* overlay, bool create) {
    if (!overlay) return nullptr;
    auto* toaster = overlay->findChild<BrindleToaster*>(QStringLiteral("toasts"), Qt::FindDirectChildrenOnly);
    if (!toaster && create) toaster = new BrindleToaster(overlay);
    return toaster;
  }

  BrindleToast* current() const { return _current; }

  void show(BrindleToast* toast) {
    // Inserted again, so the toasts lie above every entry, those added since included.
    _overlay->insert(this);
    toast->setParent(this);
    BrindleToast* previous = _current;
    _current = toast;
    const bool reduced = BrindleMotion::reduced(_overlay);
    if (previous) leave(previous, reduced);
    toast->QWidget::show();
    toast->animate(true, reduced, [this] { relayout(); });
    toast->startTimer();
    relayout();
    QWidget::show();
    QAccessibleEvent alert(toast, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }

  void hide(BrindleToast* toast) {
    if (toast != _current) return;  // a newer toast took its place
    _current = nullptr;
    leave(toast, BrindleMotion::reduced(_overlay));
  }

  void relayout() {
    const int overlayWidth = _overlay->width();
    const BrindleToastStyle& style = BrindleToastStyle::standard();
    const int maxBox = std::max(0, std::min(style.maxWidth, overlayWidth - 2 * style.sideMargin));
    QRect bounds;
    std::vector<std::pair<BrindleToast*, QRect>> placed;
    for (BrindleToast* toast : findChildren<BrindleToast*>(QString(), Qt::FindDirectChildrenOnly)) {
      const QSize size = toast->sizeFor(maxBox);
      const QRect box = QRect(QPoint(0, 0), size).marginsRemoved(toast->shadowMargins());
      const int x = (overlayWidth - box.width()) / 2 - box.left();
      const int y = bottomFor(QRect(x + box.left(), 0, box.width(), 1)) - box.bottom() - 1 +
                    static_cast<int>(std::lround(toast->dropNow()));
      const QRect at(QPoint(x, y), size);
      placed.emplace_back(toast, at);
      bounds = bounds.united(at);
    }
    if (placed.empty()) {
      setGeometry(QRect(0, 0, 0, 0));
      QWidget::hide();  // stays an entry, empty
      return;
    }
    setGeometry(bounds);
    for (auto& [toast, at] : placed) toast->setGeometry(at.translated(-bounds.topLeft()));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _overlay && event->type() == QEvent::Resize) relayout();
    return false;
  }

 private:
  // Where a box over the columns of `columns` ends at the most: above the shown bars there, if any.
  int bottomFor(const QRect& columns) const {
    int bottom = _overlay->height() - BrindleToastStyle::standard().bottomMargin;
    std::erase_if(clearBars(), [](const QPointer<QWidget>& bar) { return bar.isNull(); });
    for (const QPointer<QWidget>& bar : clearBars()) {
      if (!bar->isVisible() || bar->size().isEmpty() || Overlay::of(bar) != _overlay) continue;
      const QRect at = _overlay->rectOf(bar);
      if (at.left() <= columns.right() && columns.left() <= at.right() && at.top() - clearBarGap < bottom)
        bottom = std::min(bottom, at.top() - clearBarGap);
    }
    return bottom;
  }

  void leave(BrindleToast* toast, bool reduced) {
    if (toast->_leaving) return;
    toast->_leaving = true;
    if (toast->_timer) toast->_timer->stop();
    QPointer<BrindleToast> leaving = toast;
    toast->animate(false, reduced, [this, leaving] {
      // Called from the toast's own animation: it goes once that has returned.
      if (leaving) {
        leaving->QWidget::hide();
        leaving->setParent(nullptr);
        leaving->deleteLater();
      }
      relayout();
    });
  }

  Overlay* _overlay;
  QPointer<BrindleToast> _current;
};

namespace {

// Places the toasts of its bar's overlay again whenever the bar shows, hides, moves or changes size.
class BrindleToastBarWatch final : public QObject {
 public:
  explicit BrindleToastBarWatch(QWidget* bar) : QObject(bar), _bar(bar) { bar->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _bar) {
      switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
          if (BrindleToaster* toaster = BrindleToaster::of(Overlay::of(_bar), false)) toaster->relayout();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  QWidget* _bar;
};

}  // namespace

void keepToastsClearOf(QWidget* bar) {
  if (!bar || std::ranges::any_of(clearBars(), [bar](const QPointer<QWidget>& kept) { return kept == bar; })) return;
  clearBars().emplace_back(bar);
  new BrindleToastBarWatch(bar);
}

const BrindleToastStyle& BrindleToastStyle::standard() {
  static const BrindleToastStyle style{.box = palette::canvas,
                                       .border = palette::outlineVariant,
                                       .shadow = palette::raisedShadow,
                                       .message = appTheme().text.bodyMedium.withColor(palette::onSurface)};
  return style;
}

BrindleToast* BrindleToast::show(QWidget* context, const QString& message, std::optional<BrindleToastAction> action,
                                 int durationMs, const QString& key) {
  BrindleToaster* toaster = BrindleToaster::of(Overlay::of(context), true);
  if (!toaster) return nullptr;
  const BrindleToastStyle& style = BrindleToastStyle::standard();
  auto* toast = new BrindleToast(
      message, std::move(action), durationMs < 0 ? style.defaultDuration : durationMs,
      [toaster = QPointer<BrindleToaster>(toaster)](BrindleToast* done) {
        if (toaster) toaster->hide(done);
      },
      style);
  if (!key.isEmpty()) toast->setObjectName(key);
  toaster->show(toast);
  return toast;
}

BrindleToast* BrindleToast::current(const QWidget* context) {
  BrindleToaster* toaster = BrindleToaster::of(Overlay::of(context), false);
  return toaster ? toaster->current() : nullptr;
}

BrindleToast::BrindleToast(QString message, std::optional<BrindleToastAction> action, int durationMs,
                           std::function<void(BrindleToast*)> done, const BrindleToastStyle& style)
    : _style(style),
      _message(std::move(message)),
      _action(std::move(action)),
      _duration(durationMs),
      _done(std::move(done)) {
  setAttribute(Qt::WA_Hover);
  setAccessibleName(_message);
  _label = new QLabel(_message, this);
  _label->setTextFormat(Qt::PlainText);  // errors and names come from the service and from people
  _label->setWordWrap(true);
  _label->setFont(_style.message.font());
  QPalette colours = _label->palette();
  colours.setColor(QPalette::WindowText, _style.message.color);
  _label->setPalette(colours);
  if (_action) {
    _actionButton = new BrindleButton(_action->label, BrindleButtonKind::text, this);
    _actionButton->setOnPressed([this] {
      // The button stays pressable while the toast leaves; a second press must not undo twice.
      if (_actionTaken) return;
      _actionTaken = true;
      // Hidden first, then the action, which may open something over the place the toast was.
      const std::function<void()> onPressed = _action->onPressed;
      dismiss();
      if (onPressed) onPressed();
    });
  }
  _timer = new QTimer(this);
  _timer->setSingleShot(true);
  connect(_timer, &QTimer::timeout, this, [this] { dismiss(); });
  _fade = new QGraphicsOpacityEffect(this);
  _fade->setOpacity(0);
  setGraphicsEffect(_fade);
}

bool BrindleToast::isTiming() const { return _timer && _timer->isActive(); }

void BrindleToast::dismiss() {
  if (_done) _done(this);
}

QMargins BrindleToast::insets() const { return _action ? _style.actionInsets : _style.plainInsets; }

QMargins BrindleToast::shadowMargins() const {
  return RaisedShadow{.color = _style.shadow, .offset = _style.shadowOffset, .blur = _style.shadowBlur}.margins();
}

QRect BrindleToast::boxRect() const { return rect().marginsRemoved(shadowMargins()); }

QSize BrindleToast::sizeFor(int maxBoxWidth) const {
  const QMargins in = insets();
  const int actionWidth = _actionButton ? _style.actionGap + _actionButton->sizeHint().width() : 0;
  const QFontMetrics metrics(_style.message.font());
  const int textRoom = std::max(1, maxBoxWidth - in.left() - in.right() - actionWidth);
  const int textWidth = std::min(textRoom, metrics.horizontalAdvance(_message) + 1);
  const int textHeight = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, _message).height();
  const int contentHeight = std::max(textHeight, _actionButton ? _actionButton->sizeHint().height() : 0);
  const QSize box(in.left() + textWidth + actionWidth + in.right(), in.top() + contentHeight + in.bottom());
  return box.grownBy(shadowMargins());
}

void BrindleToast::resizeEvent(QResizeEvent*) {
  const QRect content = boxRect().marginsRemoved(insets());
  const int actionWidth = _actionButton ? _actionButton->sizeHint().width() : 0;
  const int textWidth = std::max(0, content.width() - (_actionButton ? _style.actionGap + actionWidth : 0));
  _label->setGeometry(content.left(), content.top(), textWidth, content.height());
  if (_actionButton) {
    const int h = _actionButton->sizeHint().height();
    _actionButton->setGeometry(content.right() + 1 - actionWidth, content.top() + (content.height() - h) / 2,
                               actionWidth, h);
  }
}

void BrindleToast::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(boxRect());
  RaisedShadow{.color = _style.shadow, .offset = _style.shadowOffset, .blur = _style.shadowBlur}.paint(painter, box,
                                                                                                       _style.radius);
  painter.setPen(QPen(_style.border, 1));
  painter.setBrush(_style.box);
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), _style.radius, _style.radius);
}

void BrindleToast::enterEvent(QEnterEvent* event) {
  // Stays while the pointer rests on it.
  _timer->stop();
  QWidget::enterEvent(event);
}

void BrindleToast::leaveEvent(QEvent* event) {
  if (!_leaving) startTimer();
  QWidget::leaveEvent(event);
}

void BrindleToast::startTimer() { _timer->start(_duration); }

void BrindleToast::setProgress(double t, bool entering, bool reduced) {
  const double eased = entering ? curves::easeOutCubic(t) : curves::easeInCubic(t);
  _fade->setOpacity(eased);
  _drop = reduced ? 0 : (1 - eased) * _style.rise;
}

void BrindleToast::animate(bool entering, bool reduced, std::function<void()> finished) {
  if (_animation) {
    _animation->stop();
    _animation->deleteLater();
  }
  // Going out runs the same curve backwards, from where the toast stands now.
  const double from = entering ? 0.0 : std::clamp(_fade->opacity(), 0.0, 1.0);
  _animation = new QVariantAnimation(this);
  _animation->setStartValue(from);
  _animation->setEndValue(entering ? 1.0 : 0.0);
  const int duration = entering ? (reduced ? _style.reducedInDuration : _style.inDuration) : _style.outDuration;
  _animation->setDuration(std::max(1, static_cast<int>(duration * (entering ? 1.0 : std::max(from, 0.01)))));
  auto* toaster = qobject_cast<QWidget*>(parent());
  connect(_animation, &QVariantAnimation::valueChanged, this, [this, entering, reduced, toaster](const QVariant& v) {
    setProgress(v.toDouble(), entering, reduced);
    if (auto* owner = dynamic_cast<BrindleToaster*>(toaster)) owner->relayout();
  });
  connect(_animation, &QVariantAnimation::finished, this, [finished = std::move(finished)] {
    if (finished) finished();
  });
  setProgress(from, entering, reduced);
  _animation->start();
}

}  // namespace app
