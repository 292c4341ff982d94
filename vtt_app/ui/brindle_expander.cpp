/*
 * Shows a heading that opens and closes a column of children. A tap runs `toggle`, which flips
 * `_open` at once and then either jumps to the end, under reduced motion, or starts two
 * animations: one moves `_motion` between 0 and 1, the other turns the chevron. Each step of
 * `_motion` asks for a new layout, and the body answers with its full height times
 * `shownHeight()`. `_open` is the target and `_motion` the position on the way there, so the two
 * differ while a run is under way.
 */
#include "vtt_app/ui/brindle_expander.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

// The body: the children in a column, shown from its top with a share of their height; nothing while closed.
class BrindleExpanderBody : public QWidget {
 public:
  BrindleExpanderBody(BrindleExpander* owner, std::vector<QWidget*> children) : QWidget(owner), _owner(owner) {
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* child : children) column->addWidget(child, 0, Qt::AlignLeft);
    _content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  QWidget* content() const { return _content; }

  int fullHeight(int width) const {
    return _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
  }
  // A full height of 121 at a share of 0.5 gives lround(60.5) = 61. The size hint and
  // `heightForWidth` both pass through here, so the body claims the same share by either path.
  int shown(int full) const { return static_cast<int>(std::lround(full * _owner->shownHeight())); }

  QSize sizeHint() const override {
    const QSize content = _content->sizeHint();
    return {content.width(), shown(content.height())};
  }
  QSize minimumSizeHint() const override { return {_content->minimumSizeHint().width(), sizeHint().height()}; }
  bool hasHeightForWidth() const override { return _content->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return shown(fullHeight(width)); }

 protected:
  void resizeEvent(QResizeEvent*) override { placeContent(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Children that change size have this posted to the content, whose layout they are in, so the
    // body watches for it there; the event still goes on to the content.
    if (watched == _content && event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      placeContent();
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  // The content keeps its whole height; the body's own bounds clip it.
  void placeContent() { _content->setGeometry(0, 0, width(), fullHeight(width())); }

  BrindleExpander* _owner;
  QWidget* _content = nullptr;
};

const BrindleExpanderStyle& BrindleExpanderStyle::standard() {
  static const BrindleExpanderStyle style{.title = appTheme().text.bodyMedium.withColor(palette::onSurface),
                                          .subtitle = appTheme().text.bodySmall.withColor(palette::secondary),
                                          .chevron = palette::secondary,
                                          .wash = BrindleWashStyle::standard()};
  return style;
}

BrindleExpander::BrindleExpander(const QString& title, QString subtitle, std::vector<QWidget*> children,
                                 QWidget* parent, const BrindleExpanderStyle& style)
    : BrindleExpander(styledLabel(title, style.title), std::move(subtitle), std::move(children), parent, style) {}

BrindleExpander::BrindleExpander(QWidget* title, QString subtitle, std::vector<QWidget*> children, QWidget* parent,
                                 const BrindleExpanderStyle& style)
    : QWidget(parent), _style(style) {
  // Only a label title can be renamed later. For another widget `_titleText` stays empty, and so
  // does the label passed to the heading's semantics.
  if (auto* label = qobject_cast<QLabel*>(title)) {
    _titleLabel = label;
    _titleText = label->text();
  }
  if (title) {
    // The title takes the heading's text style, as a label's default text would.
    applyTextStyle(*title, _style.title);
    // Lets presses on the words fall through to the heading beneath, which handles the tap.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  _heading = new BrindlePress(this);
  _heading->setMinimumHeight(_style.minHeadingHeight);
  _heading->setOnTap([this] { toggle(); });
  _heading->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    fillRounded(painter, box, _style.radius, state.wash(_style.wash));
    const double size = _style.chevronSize;
    const QPointF centre(box.right() - size / 2, box.center().y());
    painter.save();
    painter.translate(centre);
    // `_turn` counts whole turns, so the open value of 0.5 is 180 degrees.
    painter.rotate(_turn * 360);
    paintIcon(painter, icons::chevronDown, QRectF(-size / 2, -size / 2, size, size), _style.chevron);
    painter.restore();
  });
  auto* row = new QHBoxLayout(_heading);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* words = new QVBoxLayout;
  words->setContentsMargins(0, 0, 0, 0);
  words->setSpacing(0);
  if (title) words->addWidget(title);
  if (!subtitle.isEmpty()) {
    QLabel* under = styledLabel(subtitle, _style.subtitle);
    under->setAttribute(Qt::WA_TransparentForMouseEvents);
    words->addWidget(under);
  }
  row->addLayout(words, 1);
  // Keeps the words clear of the chevron, which is painted and has no widget in the row.
  row->addSpacing(_style.chevronSize);

  _body = new BrindleExpanderBody(this, std::move(children));
  _body->hide();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(_heading);
  column->addWidget(_body);

  // Linear because `shownHeight()` applies the curve; easing here as well would bend it twice.
  _motionAnimation.setEasingCurve(QEasingCurve::Linear);
  connect(&_motionAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setMotion(value.toDouble()); });
  _turnAnimation.setDuration(_style.duration);
  _turnAnimation.setEasingCurve(curves::easeOutCubicCurve());
  connect(&_turnAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setTurn(value.toDouble()); });
  applySemantics();
}

QWidget* BrindleExpander::body() const { return _body; }

void BrindleExpander::setTitle(const QString& title) {
  if (!_titleLabel || title == _titleText) return;
  _titleText = title;
  _titleLabel->setText(title);
  applySemantics();
}

double BrindleExpander::shownHeight() const {
  // Both directions start fast and settle slowly. Closing runs `_motion` from 1 down, so its
  // elapsed share of time is 1 - `_motion`: at 0.25 three quarters have passed, and the height is
  // 1 less the eased 0.75. Both forms agree at the ends, 0 and 1, so changing curve there causes
  // no jump.
  return _runOpening ? curves::easeOutCubic(_motion) : 1 - curves::easeOutCubic(1 - _motion);
}

void BrindleExpander::toggle() {
  _open = !_open;
  applySemantics();
  const double target = _open ? 1 : 0;
  _motionAnimation.stop();
  _turnAnimation.stop();
  if (BrindleMotion::reduced(this)) {
    setMotion(target);
    setTurn(_open ? 0.5 : 0);
    return;
  }
  // A fresh run picks its curve; a reversal keeps the one under way and takes only the time back.
  if (_motion <= 0 || _motion >= 1) _runOpening = _open;
  _motionAnimation.setStartValue(_motion);
  _motionAnimation.setEndValue(target);
  // The time is scaled to the distance left: with a style duration of 200, reversing an opening at
  // `_motion` 0.4 takes 80 ms. The floor of 1 avoids a run of zero length.
  _motionAnimation.setDuration(
      std::max(1, static_cast<int>(std::lround(_style.duration * std::abs(target - _motion)))));
  _motionAnimation.start();
  _turnAnimation.setStartValue(_turn);
  _turnAnimation.setEndValue(_open ? 0.5 : 0.0);
  _turnAnimation.start();
}

void BrindleExpander::setMotion(double motion) {
  _motion = std::clamp(motion, 0.0, 1.0);
  // At 0 the body is hidden and not merely flat, which keeps the closed children out of reach of
  // the Tab key.
  _body->setVisible(_motion > 0);
  _body->updateGeometry();
}

void BrindleExpander::setTurn(double turn) {
  _turn = turn;
  _heading->update();
}

void BrindleExpander::applySemantics() {
  _heading->setSemantics(BrindleSemantics{.label = _titleText, .expanded = _open});
}

}  // namespace app
