#include "vtt_app/updates/status_bar_view.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/app/product_addresses.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_app/updates/restart_to_update.h"
#include "vtt_app/updates/update_flow.h"
#include "vtt_app/updates/whats_new_dialog.h"

namespace app {

namespace {

// The icon at 18 in its colour.
class StatusBarIcon : public QWidget {
 public:
  explicit StatusBarIcon(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }
  void set(char32_t icon, QColor color) {
    _icon = icon;
    _color = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, _icon, QRectF(rect()), _color);
  }

 private:
  char32_t _icon = 0;
  QColor _color;
};

// The text, then the detail after it, on one line, cut with an ellipsis.
class StatusBarWords : public QWidget {
 public:
  explicit StatusBarWords(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFont(appTheme().text.bodyMedium.font());
    setAccessibleName(QString());
  }
  void set(QString text, QString detail) {
    _text = std::move(text);
    _detail = std::move(detail);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString text = metrics.elidedText(_text, Qt::ElideRight, width());
    painter.setPen(StatusBarColors::text);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    const int used = metrics.horizontalAdvance(text);
    if (_detail.isEmpty() || used >= width()) return;
    const QString detail = metrics.elidedText(_detail, Qt::ElideRight, width() - used);
    painter.setPen(StatusBarColors::detail);
    painter.drawText(rect().adjusted(used, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, detail);
  }

 private:
  QString _text, _detail;
};

}  // namespace

StatusBarRow::StatusBarRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(0);
  _iconView = new StatusBarIcon(this);
  row->addWidget(_iconView);
  row->addSpacing(12);
  _words = new StatusBarWords(this);
  row->addWidget(_words, 1);
  _actions = new QWidget(this);
  _actionsRow = new QHBoxLayout(_actions);
  _actionsRow->setContentsMargins(8, 0, 0, 0);
  _actionsRow->setSpacing(8);
  row->addWidget(_actions);

  _progress = new QVariantAnimation(this);
  _progress->setDuration(200);
  _progress->setEasingCurve(QEasingCurve::OutCubic);
  connect(_progress, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _progressShown = value.toDouble();
    update();
  });
  _indeterminate = new QVariantAnimation(this);
  _indeterminate->setDuration(1400);
  _indeterminate->setStartValue(0.0);
  _indeterminate->setEndValue(1.0);
  _indeterminate->setLoopCount(-1);
  connect(_indeterminate, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void StatusBarRow::show(const StatusLook& look) {
  _look = look;
  setObjectName(QStringLiteral("status-bar-") + look.key);
  static_cast<StatusBarIcon*>(_iconView)->set(look.icon, look.iconColor);
  refreshDetail();

  // Actions are made afresh: their operations belong to this look.
  while (QLayoutItem* item = _actionsRow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const StatusAction& action : look.actions) {
    auto* button = new BrindleButton(action.label, action.primary ? BrindleButtonKind::primary : BrindleButtonKind::text,
                                     _actions);
    button->setObjectName(action.key);
    button->setMinimumButtonHeight(28);
    button->setMaximumHeight(28);
    if (action.run) button->setOnPressed(action.run);
    _actionsRow->addWidget(button);
  }
  _actions->setVisible(!look.actions.empty());

  // The row is one live region that speaks its label; the words themselves are not read.
  const QString spoken = look.spoken();
  if (accessibleName() != spoken) {
    setAccessibleName(spoken);
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }

  const bool reduced = BrindleMotion::reduced(this);
  if (look.progress && *look.progress < 0) {
    _progress->stop();
    if (reduced) {
      _indeterminate->stop();
    } else if (_indeterminate->state() != QAbstractAnimation::Running) {
      _indeterminate->start();
    }
  } else {
    _indeterminate->stop();
    const double target = look.progress ? std::clamp(*look.progress, 0.0, 1.0) : 0.0;
    if (reduced || !look.progress) {
      _progress->stop();
      _progressShown = target;
    } else if (target != _progressShown) {
      _progress->stop();
      _progress->setStartValue(_progressShown);
      _progress->setEndValue(target);
      _progress->start();
    }
  }
  update();
}

QString StatusBarRow::shownDetail() const {
  if (!_look.detail || _look.detail->isEmpty()) return {};
  const QWidget* top = window();
  if ((top ? top->width() : width()) < StatusBarView::wideWindow) return {};
  return _look.detail->startsWith(QLatin1Char(' ')) ? *_look.detail : QStringLiteral(" · ") + *_look.detail;
}

void StatusBarRow::refreshDetail() { static_cast<StatusBarWords*>(_words)->set(_look.text, shownDetail()); }

void StatusBarRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshDetail();
}

void StatusBarRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _look.background);
  if (_look.background == StatusBarColors::plain && !_look.progress) {
    painter.fillRect(QRect(0, height() - 1, width(), 1), StatusBarColors::line);
  }
  if (!_look.progress) return;
  const QRect edge(0, height() - 2, width(), 2);
  painter.fillRect(edge, StatusBarColors::track);
  if (*_look.progress >= 0) {
    painter.fillRect(QRect(0, edge.y(), static_cast<int>(std::lround(_progressShown * width())), 2), StatusBarColors::detail);
  } else if (_indeterminate->state() == QAbstractAnimation::Running) {
    // A third of the width running across and off the end.
    const double at = _indeterminate->currentValue().toDouble();
    const int span = width() / 3;
    const int start = static_cast<int>(at * (width() + span)) - span;
    painter.fillRect(QRect(start, edge.y(), span, 2), StatusBarColors::detail);
  }
}

StatusBarView::StatusBarView(platform::ProviderContainer& container, PageStack* stack, QWidget* parent)
    : QWidget(parent), _container(container), _stack(stack) {
  setObjectName(QStringLiteral("status-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(0);
  _openAnimation = new QVariantAnimation(this);
  _openAnimation->setStartValue(0.0);
  _openAnimation->setEndValue(1.0);
  connect(_openAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _openness = value.toDouble();
    placeRows();
  });
  connect(_openAnimation, &QVariantAnimation::finished, this, [this] {
    if (_opening) return;
    // Closed: the last words go now.
    _shown.reset();
    delete _row;
    _row = nullptr;
    delete _outgoing.data();
  });
  // A message already there when the bar starts shows fully open.
  const std::optional<StatusMessage>& first = container.read(statusBarProvider);
  if (first) {
    _shown = first;
    _row = new StatusBarRow(this);
    _row->show(lookOf(*first));
    _opening = true;
    _openness = 1;
    placeRows();
  }
  const platform::ListenOptions later{.fireImmediately = false};
  _watch = container.listen(
      statusBarProvider, [this](const std::optional<StatusMessage>& message) { setMessage(message); }, later);
}

StatusBarView::~StatusBarView() = default;

StatusLook StatusBarView::lookOf(const StatusMessage& message) {
  platform::ProviderContainer& container = _container;
  QPointer<PageStack> stack = _stack;
  const auto sink = AppLog::shared().failureSink("status bar");
  // The navigator's context: the current page of the stack, or none while it is not there.
  const auto context = [stack]() -> QWidget* {
    return stack && stack->current() ? stack->current()->page() : nullptr;
  };
  StatusOperations operations{
      .openDownloadPage =
          [&container, sink] {
            platform::detach(container.read(openBrowserProvider)(QUrl(QString::fromLatin1(downloadUrl))),
                             "Opening the download page", sink);
          },
      .retry = {},
      .cancelDownload = [&container] { container.read(updateStateProvider.notifier()).cancel(); },
      .later = [&container] { container.read(updateStateProvider.notifier()).later(); },
      .download =
          [&container, sink] {
            platform::detach(container.read(updateStateProvider.notifier()).download(), "Downloading an update", sink);
          },
      .openUpdatePage =
          [&container, sink] {
            platform::detach(container.read(updateStateProvider.notifier()).openDownloadPage(),
                             "Opening the download page", sink);
          },
      .restart =
          [&container, context, sink] {
            if (QWidget* page = context()) platform::detach(restartToUpdate(page, container), "Restarting", sink);
          },
      .whatsNew =
          [&container, context, sink](const ReleaseInfo& release) {
            if (QWidget* page = context()) platform::detach(showWhatsNew(page, container, release), "What's new", sink);
          },
  };
  return statusLookOf(message, operations);
}

void StatusBarView::setMessage(std::optional<StatusMessage> message) {
  if (!message) {
    if (_shown && _opening) animateOpen(false);
    return;
  }
  if (_shown == message && _opening) return;
  const StatusLook look = lookOf(*message);
  _shown = std::move(message);
  showLook(look);
  animateOpen(true);
}

void StatusBarView::showLook(const StatusLook& look) {
  const bool reduced = BrindleMotion::reduced(this);
  const bool sameWords = _row && _row->look().key == look.key && _row->look().text == look.text;
  if (_row && (sameWords || reduced || !_opening)) {
    _row->show(look);
    placeRows();
    return;
  }
  if (!_row) {
    _row = new StatusBarRow(this);
    _row->show(look);
    _row->QWidget::show();
    placeRows();
    return;
  }
  // A new look: the old row fades out under the new one.
  delete _outgoing.data();
  delete _fade;
  _outgoing = _row;
  _outgoing->setAccessibleName(QString());
  _row = new StatusBarRow(this);
  _row->show(look);
  _row->QWidget::show();
  auto* incoming = new QGraphicsOpacityEffect(_row);
  incoming->setOpacity(0);
  _row->setGraphicsEffect(incoming);
  auto* outgoing = new QGraphicsOpacityEffect(_outgoing);
  _outgoing->setGraphicsEffect(outgoing);
  _fade = new QVariantAnimation(this);
  _fade->setDuration(fadeTime);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  QPointer<StatusBarRow> row = _row;
  connect(_fade, &QVariantAnimation::valueChanged, this, [incoming, outgoing, row, this](const QVariant& value) {
    if (row && row->graphicsEffect() == incoming) incoming->setOpacity(value.toDouble());
    if (_outgoing && _outgoing->graphicsEffect() == outgoing) outgoing->setOpacity(1 - value.toDouble());
  });
  connect(_fade, &QVariantAnimation::finished, this, [this, row] {
    delete _outgoing.data();
    if (row) row->setGraphicsEffect(nullptr);
    _fade->deleteLater();
    _fade = nullptr;
  });
  placeRows();
  _fade->start();
}

void StatusBarView::animateOpen(bool open) {
  if (_opening == open && (_openAnimation->state() == QAbstractAnimation::Running || _openness == (open ? 1 : 0))) {
    return;
  }
  _opening = open;
  _openAnimation->stop();
  if (BrindleMotion::reduced(this)) {
    _openness = open ? 1 : 0;
    placeRows();
    if (!open) emit _openAnimation->finished();
    return;
  }
  _openAnimation->setDuration(open ? openTime : closeTime);
  _openAnimation->setEasingCurve(QEasingCurve::Linear);
  _openAnimation->setStartValue(_openness);
  _openAnimation->setEndValue(open ? 1.0 : 0.0);
  _openAnimation->start();
}

void StatusBarView::placeRows() {
  const double eased = _opening ? curves::easeOutCubic(_openness) : curves::easeInCubic(_openness);
  const int height = static_cast<int>(std::lround(barHeight * eased));
  setFixedHeight(height);
  // Anchored to the bottom edge: the row slides in from above.
  for (StatusBarRow* row : {_row, _outgoing.data()}) {
    if (!row) continue;
    row->setGeometry(0, height - barHeight, width(), barHeight);
    row->setVisible(height > 0);
  }
}

void StatusBarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeRows();
}

QSize StatusBarView::sizeHint() const { return {0, height()}; }

BrindleStatusBar::BrindleStatusBar(platform::ProviderContainer& container, PageStack* stack, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _bar = new StatusBarView(container, stack, this);
  column->addWidget(_bar);
  stack->setParent(this);
  column->addWidget(stack, 1);
}

}  // namespace app
