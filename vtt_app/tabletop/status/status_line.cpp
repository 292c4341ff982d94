#include "vtt_app/tabletop/status/status_line.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// The hint or refusal: cut with an ellipsis where the bar is too narrow for it (its whole text then in the
// tooltip), and as wide as its whole text for the keys' fitting.
class StatusLineMessage final : public QLabel {
 public:
  explicit StatusLineMessage(QWidget* parent) : QLabel(parent) {}
  void setMessage(const QString& text) {
    _text = text;
    shorten();
    updateGeometry();
  }
  QSize sizeHint() const override {
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(_text))) + 1, QLabel::sizeHint().height()};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    shorten();
  }

 private:
  void shorten() {
    const bool fits = width() >= sizeHint().width();
    setText(fits ? _text : fontMetrics().elidedText(_text, Qt::ElideRight, width()));
    setToolTip(fits ? QString() : _text);
  }
  QString _text;
};

}  // namespace

StatusLine::StatusLine(ToolController& tools, const Refusal& refusal, std::function<void()> onHide, QWidget* parent)
    : QWidget(parent), _tools(tools), _refusalSource(refusal), _onHide(std::move(onHide)) {
  setObjectName(QStringLiteral("status-line"));
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(barHeight);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, palette::surfaceContainerLow);
  setPalette(colours);
  setAccessibleDescription(QStringLiteral("live"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 4, 0);
  row->setSpacing(0);
  _icon = new QLabel(this);
  _icon->setFixedSize(16, 16);
  row->addWidget(_icon);
  row->addSpacing(8);
  _label = tableLabel(QString(), palette::onSurface, this);
  _label->setObjectName(QStringLiteral("status-line-label"));
  row->addWidget(_label);
  row->addSpacing(8);
  auto* dot = new QLabel(this);
  dot->setFixedSize(3, 3);
  dot->setAutoFillBackground(true);
  QPalette dotColours = dot->palette();
  dotColours.setColor(QPalette::Window, palette::onSurfaceVariant);
  dot->setPalette(dotColours);
  row->addWidget(dot, 0, Qt::AlignVCenter);
  row->addSpacing(8);
  _message = new StatusLineMessage(this);
  setTableLabelColour(_message, palette::onSurfaceVariant);
  _message->setObjectName(QStringLiteral("status-line-message"));
  _message->setMinimumWidth(0);
  _message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _fade = new QGraphicsOpacityEffect(_message);
  _fade->setOpacity(1);
  _message->setGraphicsEffect(_fade);
  row->addWidget(_message, 1);
  _keys = new QWidget(this);
  // The keys take their own width; all the rest is the message's.
  _keys->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  _keysLayout = new QHBoxLayout(_keys);
  _keysLayout->setContentsMargins(0, 0, 0, 0);
  _keysLayout->setSpacing(0);
  row->addWidget(_keys);
  row->addSpacing(8);
  _hide = new BrindleIconButton(icons::close, this);
  _hide->setObjectName(QStringLiteral("status-line-hide"));
  _hide->setTooltip(QStringLiteral("Hide the status line. Settings brings it back."));
  _hide->setFocusPolicy(Qt::NoFocus);
  _hide->setOnPressed([this] {
    if (_onHide) _onHide();
  });
  row->addWidget(_hide);

  _fadeIn = new QVariantAnimation(this);
  _fadeIn->setDuration(fadeMs);
  _fadeIn->setStartValue(0.0);
  _fadeIn->setEndValue(1.0);
  // Both curves run in the second half of the cross-fade.
  connect(_fadeIn, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { _fade->setOpacity(std::clamp(value.toDouble() * 2 - 1, 0.0, 1.0)); });
  _refusalTimer = new QTimer(this);
  _refusalTimer->setSingleShot(true);
  _refusalTimer->setInterval(refusalMs);
  connect(_refusalTimer, &QTimer::timeout, this, [this] {
    _refusal.reset();
    build();
  });

  _toolsListening = _tools.listen([this] {
    if (&_tools.active() != _tool) adopt();
  });
  _refusalListening = _refusalSource.listen([this](const std::optional<std::string>& text) { refused(text); });
  adopt();
}

StatusLine::~StatusLine() {
  _toolsListening = {};
  _hintListening = {};
  _refusalListening = {};
  _refusalTimer->stop();
}

void StatusLine::setHintOf(std::function<StatusHint(const TabletopTool&)> hintOf) {
  _hintOf = std::move(hintOf);
  _hint.reset();
  reread();
}

void StatusLine::adopt() {
  _tool = &_tools.active();
  _hintListening = _tool->hintRevision.listen([this](int) { reread(); });
  _hint.reset();
  reread();
}

void StatusLine::reread() {
  StatusHint hint = _hintOf ? _hintOf(*_tool) : _tool->statusHint();
  if (_hint && *_hint == hint) return;
  _hint = std::move(hint);
  build();
}

void StatusLine::refused(const std::optional<std::string>& refusal) {
  if (!refusal) return;
  _refusalTimer->start();
  _refusal = QString::fromStdString(*refusal);
  build();
}

QString StatusLine::message() const { return _refusal ? *_refusal : (_hint ? _hint->text : QString()); }

void StatusLine::build() {
  ++_builds;
  const QString shown = message();
  if (shown != _lastMessage) {
    ++_changes;
    _lastMessage = shown;
    if (BrindleMotion::reduced(this) || !isVisible()) {
      _fadeIn->stop();
      _fade->setOpacity(1);
    } else {
      _fadeIn->stop();
      _fadeIn->start();
    }
  }
  const char32_t icon = _tool->icon();
  _icon->setPixmap(brindleIcon(icon, palette::onSurfaceVariant).pixmap(16, 16));
  _label->setText(QString::fromStdString(_tool->label()));
  static_cast<StatusLineMessage*>(_message)->setMessage(shown);
  setTableLabelColour(_message, _refusal ? palette::onSurface : palette::onSurfaceVariant);

  // Only a new hint gets here, never a frame: the old key hints go at once so the layout forgets them.
  for (QWidget* widget : _keyWidgets) delete widget;
  _keyWidgets.clear();
  QStringList spoken{_label->text(), shown};
  const std::vector<StatusKey> keys = _hint ? _hint->keys : std::vector<StatusKey>{};
  for (const StatusKey& key : keys) {
    spoken << key.toString();
    auto* hint = new QWidget(_keys);
    auto* row = new QHBoxLayout(hint);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(4);
    auto* cap = tableLabel(QString(), palette::onSurface, hint, 0.85);
    cap->setText(key.key);
    cap->setAlignment(Qt::AlignCenter);
    cap->setMinimumWidth(18);
    cap->setContentsMargins(4, 0, 4, 0);
    cap->setFrameShape(QFrame::Box);
    cap->setObjectName(QStringLiteral("status-key-cap"));
    row->addWidget(cap);
    auto* action = tableLabel(QString(), palette::onSurfaceVariant, hint, 0.85);
    action->setText(key.action);
    row->addWidget(action);
    _keysLayout->addWidget(hint);
    _keyWidgets.push_back(hint);
  }
  setAccessibleName(spoken.join(QStringLiteral(". ")));
  fitKeys();
}

int StatusLine::keysThatFit(double available, double labelWidth, double messageWidth,
                            const std::vector<std::pair<double, double>>& keyWidths) {
  const double room = available - (labelWidth + 24) - (8 + 3 + 8 + 8 + 24) - messageWidth;
  int count = static_cast<int>(keyWidths.size());
  const auto total = [&](int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += 12 + std::max(keyWidths[i].first + 8, 18.0) + 4 + keyWidths[i].second;
    return sum;
  };
  while (count > 0 && total(count) > room) --count;
  return count;
}

void StatusLine::fitKeys() {
  if (!_hint) return;
  // Measured as laid out, so that a key shows only while the message keeps its whole text: a key cap's frame,
  // the bar's own margins and a hide button wider than 24 take room that the bare texts do not.
  std::vector<std::pair<double, double>> widths;
  for (const QWidget* key : _keyWidgets) {
    const QList<QLabel*> parts = key->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    widths.emplace_back(parts.at(0)->sizeHint().width() - 8, parts.at(1)->sizeHint().width());
  }
  const QMargins margins = layout()->contentsMargins();
  const double available = width() - margins.left() - margins.right() - (_hide->sizeHint().width() - 24);
  const int fit = keysThatFit(available, _label->sizeHint().width(), _message->sizeHint().width(), widths);
  for (int i = 0; i < static_cast<int>(_keyWidgets.size()); ++i) _keyWidgets[i]->setVisible(i < fit);
}

int StatusLine::shownKeys() const {
  return static_cast<int>(
      std::count_if(_keyWidgets.begin(), _keyWidgets.end(), [](const QWidget* w) { return !w->isHidden(); }));
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitKeys();
}

void StatusLine::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette::outlineVariant);
  painter.drawLine(0, 0, width(), 0);
}

DockSlideIn::DockSlideIn(int width, QWidget* panel, QWidget* parent)
    : QWidget(parent), _width(std::max(0, width)), _clip(new QWidget(this)), _panel(panel) {
  setObjectName(QStringLiteral("dock-slide-in"));
  _panel->setParent(_clip);
  auto* shadow = new QGraphicsDropShadowEffect(_clip);
  shadow->setColor(QColor(0, 0, 0, 115));
  shadow->setOffset(6, 0);
  shadow->setBlurRadius(20);
  _clip->setGraphicsEffect(shadow);
  _slide = new QVariantAnimation(this);
  _slide->setDuration(slideMs);
  _slide->setEasingCurve(QEasingCurve::OutCubic);
  _slide->setStartValue(0.0);
  _slide->setEndValue(1.0);
  connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _progress = value.toDouble();
    apply();
  });
  apply();
}

bool DockSlideIn::shadowed() const { return _clip->graphicsEffect() && _clip->graphicsEffect()->isEnabled(); }

void DockSlideIn::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_ran || _slide->state() == QAbstractAnimation::Running) return;
  _ran = true;
  if (BrindleMotion::reduced(this)) {
    _progress = 1;
    apply();
    return;
  }
  _slide->start();
}

void DockSlideIn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  apply();
}

void DockSlideIn::apply() {
  // In place, the panel meets the map along its own edge; without the shadow it draws no offscreen pass
  // each time the map under it repaints.
  if (QGraphicsEffect* shadow = _clip->graphicsEffect()) shadow->setEnabled(_progress < 1);
  const int clipWidth = static_cast<int>(std::lround(_progress * _width));
  _clip->setGeometry(0, 0, clipWidth, height());
  // The panel's right edge stays on the clip's, so it comes out from the left.
  _panel->setGeometry(clipWidth - _width, 0, _width, height());
}

}  // namespace app
